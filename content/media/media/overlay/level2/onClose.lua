-- content/media/media/overlay/level2/onClose.lua
project_util.release_keys()
-- The listener goes first, then the scene with its bodies, then the boxes,
-- which leave the room's scene as they die.
level2.listening.cancel()
Physics3D.delete_PhysicsScene(level2.physics)
for _, box in ipairs(level2.boxes) do
    Zarncore.delete_ScenePrimitive(box)
end
io.write("level2: ", level2.contacts, " contacts\n")
level2 = nil
