-- class: the small object model the other modules build on.
--
--   Point = class()                  -- a class; class(Base) derives one
--   function Point:__init(x, y) self.x, self.y = x, y end
--   local p = Point(1, 2)            -- calling a class makes an instance
--
-- class.bound(library, name, base) makes the class of an engine object that a
-- script library ("Zarncore", "Physics3D" or "Project") serves. An instance
-- keeps the engine handle in `__ptr`. A method that neither the class nor its
-- bases define is the library row "<name>_<method>" of the nearest bound
-- class on the way up, called with the handle first: entity:setPosition(1, 2, 3)
-- calls Zarncore.Entity_setPosition(entity.__ptr, 1, 2, 3). Rows are looked up
-- when they are called, never while a module loads. A wrong argument given
-- to such a method is told as the row would tell it, at the line of the
-- script that called the method: bad argument #2 to 'Entity_setPosition'.

local getinfo, pcall, error, match, type = debug.getinfo, pcall, error, string.match, type

-- The row for `method`, and its name, from the class up through its bases.
local function find_row(cls, method)
    while cls do
        local library = rawget(cls, "__library")
        local name = library and rawget(cls, "__name") .. "_" .. method
        local row = name and _G[library] and _G[library][name]
        if row then
            return row, name
        end
        cls = rawget(cls, "base")
    end
end

-- The results of a method's protected call of the row `name`. A refusal of
-- an argument is raised again as the script's own call of the row would
-- have told it, at the line of the script that called the method and naming
-- the row, where the protected call knows neither; other errors pass on as
-- they are. The method calls this in a tail call, so level 2 stands for the
-- method and level 3 is the script; when the script made a tail call of the
-- method, Lua keeps no line of it, and the refusal names no place.
local function row_results(name, ran, ...)
    if ran then
        return ...
    end
    local message = ...
    local argument, reason
    if type(message) == "string" then
        argument, reason = match(message, "^bad argument #(%d+) to '%?'(.*)$")
    end
    if argument then
        local caller = getinfo(3, "Sl")
        local place = ""
        if caller and caller.what ~= "tail" and caller.currentline > 0 then
            place = caller.short_src .. ":" .. caller.currentline .. ": "
        end
        message = place .. "bad argument #" .. argument .. " to '" .. name .. "'" .. reason
    end
    error(message, 0)
end

local function construct(cls, ...)
    local object = setmetatable({}, cls)
    if cls.__init then
        cls.__init(object, ...)
    end
    return object
end

local function new_class(base)
    local cls = {base = base}
    cls.__index = function(object, key)
        local value = cls[key]
        if value == nil and type(key) == "string" then
            local row, name = find_row(cls, key)
            if row then
                return function(self, ...) return row_results(name, pcall(row, self.__ptr, ...)) end
            end
        end
        return value
    end
    -- An instance for a handle that a row gave; nil stays nil.
    function cls.wrap(handle)
        if handle == nil then
            return nil
        end
        return setmetatable({__ptr = handle}, cls)
    end
    return setmetatable(cls, {__index = base, __call = construct})
end

local function bound(library, name, base)
    local cls = new_class(base)
    cls.__library = library
    cls.__name = name
    -- A new engine object through the class's constructor row.
    function cls:__init(...)
        self.__ptr = _G[library][name](...)
    end
    -- Frees the engine object through the class's delete row.
    function cls:delete()
        _G[library]["delete_" .. name](self.__ptr)
        self.__ptr = nil
    end
    return cls
end

-- Gives a bound class of a list row family (<name>_size, <name>_get from 0)
-- items(), the elements as a Lua list from 1, each passed through `convert`
-- when given, and take(handle), which returns the items and frees the list.
local function list(cls, convert)
    function cls:items()
        local items = {}
        for i = 0, self:size() - 1 do
            local item = self:get(i)
            items[#items + 1] = convert and convert(item) or item
        end
        return items
    end
    function cls.take(handle)
        local array = cls.wrap(handle)
        if array == nil then
            return {}
        end
        local items = array:items()
        array:delete()
        return items
    end
    return cls
end

class = setmetatable({bound = bound, list = list}, {
    __call = function(_, base) return new_class(base) end,
})

return class
