-- content/media/media/overlay/title/onUpdate.lua
-- The camera circles the title's voxels; the turn is only for show, so a
-- failure there must not stop the room from following Enter.
pcall(project_util.view_level, 2.5, 2.5, 0.5, ticks * defaults.camera.turn_per_tick)
-- Last: a room change asked for and not yet made is made here, and nothing
-- of the room may be used after it. Enter's is made sooner, by the helpers'
-- frame of the frame the key came in.
project_util.update()
