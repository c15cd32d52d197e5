-- content/media/media/overlay/level1/onClose.lua
require("media/overlay/level1/fountain").stop()
project_util.release_keys()
-- The waving arm goes with its room.
if level1_arm ~= nil and level1_arm.mesh ~= nil then
    Zarncore.Scene_removeEntity(level1_arm.scene, level1_arm.mesh)
    Zarncore.delete_SceneMesh(level1_arm.mesh)
end
level1_arm = nil
