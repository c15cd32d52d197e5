-- SceneEcho: a scene entity that draws another entity at its own place. The
-- exits of a level are echoes of the room's echo block, so what a script hangs
-- on the block shows at every exit.
require "Zarnock"

SceneEcho = class.bound("Project", "SceneEcho", SceneEntity)

return SceneEcho
