-- The camera circles the level, whose floor is 4 x 3 voxels.
pcall(project_util.view_level, 2, 1, 1.5, ticks * defaults.camera.turn_per_tick)
require("media/overlay/level1/fountain").update(ticks)
project_util.update()
