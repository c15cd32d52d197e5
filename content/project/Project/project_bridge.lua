-- project_bridge: the game's operations on the current room, the save record
-- and the help texts. Every bridge behaves the same; project_util keeps one.
-- Besides the rows (bridge:load_room(folder), bridge:help(topic), ...) it
-- offers the room's lists as Lua tables.
require "Project/VectorArray"
require "Project/EntityArray"

project_bridge = class.bound("Project", "project_bridge")

local getinfo, pcall, error, match, type = debug.getinfo, pcall, error, string.match, type

-- Where the script that called a method below stands, as Lua puts it before
-- an error raised there, "file:line: "; nothing when that caller made a tail
-- call (return bridge:load_room(folder)), since Lua keeps no line of it.
local function caller_place()
    -- 1 is this function, 2 the method.
    local caller = getinfo(3, "Sl")
    if caller and caller.what ~= "tail" and caller.currentline > 0 then
        return caller.short_src .. ":" .. caller.currentline .. ": "
    end
    return ""
end

-- The Project row `name` as a method. A method that the class makes of a
-- row would tell a wrong argument at its own line in class.lua; this one
-- tells it as the script's own call of the row would have, at the script's
-- line and naming the row. Other errors pass on as they are.
local function told_at_caller(name)
    return function(self, ...)
        local ran, message = pcall(Project[name], self.__ptr, ...)
        if ran then
            return
        end
        local argument, reason
        if type(message) == "string" then
            argument, reason = match(message, "^bad argument #(%d+) to '%?'(.*)$")
        end
        if argument then
            message = caller_place() .. "bad argument #" .. argument .. " to '" .. name .. "'" ..
                      reason
        end
        error(message, 0)
    end
end

project_bridge.load_room = told_at_caller("project_bridge_load_room")
project_bridge.fake = told_at_caller("project_bridge_fake")

-- The level's markers as {x, y, z} tables, one per translucent box.
function project_bridge:diamonds()
    return VectorArray.take(self:diamondsAt())
end

-- The boxes of those markers, in the same order.
function project_bridge:carpets()
    return EntityArray.take(self:carpetsAt())
end

return project_bridge
