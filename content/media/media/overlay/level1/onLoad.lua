-- content/media/media/overlay/level1/onLoad.lua
-- The first level: reaching it is saved. Enter leads to the second level.
project_util.bridge():set_saved_level(1)
project_util.enter_leads_to(defaults.second_room)
-- A jointed arm waves on the floor, its bones drawn over it; onClose deletes it.
-- It stands half again its size in a free voxel beside the floor's middle,
-- clear of the gold marker, which would hide it from most of the camera's turn.
level1_arm = { scene = project_util.bridge():room_scene() }
if level1_arm.scene ~= nil then
    local arm = Zarncore.SceneMesh("media/arm/arm.mesh")
    Zarncore.SceneMesh_loadSkeleton(arm, "media/arm/arm.skeleton")
    local skeleton = Zarncore.SceneMesh_getSkeleton(arm)
    Zarncore.Skeleton_addAnimation(skeleton, "wave", "media/arm/arm.animation")
    Zarncore.Skeleton_playAnimation(skeleton, "wave")
    Zarncore.Skeleton_bonesVisible(skeleton, true)
    Zarncore.Entity_setColor(arm, 0.9, 0.55, 0.2, 1)
    Zarncore.Entity_setScale(arm, 1.5, 1.5, 1.5)
    Zarncore.Entity_setPosition(arm, 2.5, 1, 0.5)
    Zarncore.Scene_addEntity(level1_arm.scene, arm)
    level1_arm.mesh = arm
end
require("media/overlay/level1/fountain").start(project_util.bridge():room_scene())
