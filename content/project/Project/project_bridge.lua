-- project_bridge: the game's operations on the current room, the save record
-- and the help texts. Every bridge behaves the same; project_util keeps one.
-- Besides the rows (bridge:load_room(folder), bridge:help(topic), ...) it
-- offers the room's lists as Lua tables.
require "Project/VectorArray"
require "Project/EntityArray"

project_bridge = class.bound("Project", "project_bridge")

-- The level's markers as {x, y, z} tables, one per translucent box.
function project_bridge:diamonds()
    return VectorArray.take(self:diamondsAt())
end

-- The boxes of those markers, in the same order.
function project_bridge:carpets()
    return EntityArray.take(self:carpetsAt())
end

return project_bridge
