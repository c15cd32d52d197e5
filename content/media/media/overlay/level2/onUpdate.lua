-- content/media/media/overlay/level2/onUpdate.lua
Physics3D.PhysicsScene_Update(level2.physics)
-- The camera circles the level, whose floor is 6 x 4 voxels, aiming a voxel
-- above the floor's top so the boxes show below the title.
pcall(project_util.view_level, 3, 2, 2, ticks * defaults.camera.turn_per_tick)
-- Last: a room change asked for and not yet made is made here, and nothing
-- of the room may be used after it. Enter's is made sooner, by the helpers'
-- frame of the frame the key came in.
project_util.update()
