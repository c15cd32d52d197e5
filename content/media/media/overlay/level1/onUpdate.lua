-- content/media/media/overlay/level1/onUpdate.lua
-- The camera circles the level, whose floor is 4 x 3 voxels, aiming a voxel
-- and a half above the floor's top so the arm and the fountain show below the
-- title.
pcall(project_util.view_level, 2, 2.5, 1.5, ticks * defaults.camera.turn_per_tick)
require("media/overlay/level1/fountain").update(ticks)
-- Last: a room change asked for and not yet made is made here, and nothing
-- of the room may be used after it. Enter's is made sooner, by the helpers'
-- frame of the frame the key came in.
project_util.update()
