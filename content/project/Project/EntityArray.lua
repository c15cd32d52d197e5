-- EntityArray: a list of scene entities from the game's library, owned by the
-- script; the entities stay their room's. EntityArray.take(handle) gives them
-- as SceneEntity objects and frees the list.
require "Zarnock"

EntityArray = class.list(class.bound("Project", "EntityArray"), SceneEntity.wrap)

return EntityArray
