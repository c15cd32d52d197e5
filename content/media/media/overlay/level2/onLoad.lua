-- content/media/media/overlay/level2/onLoad.lua
-- The second level: boxes fall onto the voxel level in a physics scene of
-- the room's own and come to rest; a contact listener counts their contacts.
-- Enter goes back to the title.
project_util.bridge():set_saved_level(2)
project_util.enter_leads_to(defaults.title_room)

level2 = {contacts = 0, boxes = {}}
-- Stepped by onUpdate rather than by the scene manager, so that contact
-- listeners run inside the room's protected script.
level2.physics = Physics3D.PhysicsScene()
Zarncore.Scene_setEnabled(level2.physics, false)

local room_scene = project_util.bridge():room_scene()
-- The level's boxes hold still: static bodies, tracked but not drawn twice.
for i = 0, Zarncore.Scene_getNumEntities(room_scene) - 1 do
    local entity = Zarncore.Scene_getEntity(room_scene, i)
    local size = Zarncore.Entity_get_bBox(entity)
    if Zarncore.Vector3_get_x(size) > 0 and Zarncore.Vector3_get_y(size) > 0 then
        Physics3D.PhysicsScene_trackPhysicsChild(level2.physics, entity)
    end
end

-- The falling boxes are drawn by the room's scene and moved by the physics one.
local drop = defaults.level2
for i, place in ipairs(drop.places) do
    local box = Zarncore.ScenePrimitive(0, drop.size, drop.size, drop.size)
    Zarncore.Entity_setColor(box, 0.9, 0.4 + 0.06 * i, 0.2, 1)
    Zarncore.Entity_setPosition(box, place[1], place[2], place[3])
    Zarncore.Scene_addEntity(room_scene, box)
    Physics3D.PhysicsScene_trackPhysicsChild(level2.physics, box, 0, drop.mass, 0.8, 0.1)
    level2.boxes[i] = box
end

level2.listening = Zarnock.listen(level2.physics, PHYSICS_CONTACT, function()
    level2.contacts = level2.contacts + 1
end)
