-- content/media/media/overlay/title/onUpdate.lua
-- The camera circles the title's voxels; the turn is only for show, so a
-- failure there must not stop the room from following Enter.
pcall(project_util.view_level, 2.5, 2.5, 0.5, ticks * defaults.camera.turn_per_tick)
project_util.update()
