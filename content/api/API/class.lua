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
-- calls Zarncore.Entity_setPosition(entity.__ptr, 1, 2, 3). A class finds the
-- row at the method's first call, never while a module loads, and keeps it;
-- a method the class or a base defines later by assignment takes its place
-- (rawset passes by the class's __newindex, and the kept row stays). A wrong
-- argument given to such a method is told as the row would tell it, at the
-- line of the script that called the method: bad argument #2 to
-- 'Entity_setPosition'.

local pairs, rawget, rawset, setmetatable, type = pairs, rawget, rawset, setmetatable, type

-- Every method made for a row, with the row's name. A row that refuses an
-- argument finds its caller here, to tell the refusal at the line of the
-- script that called the method, naming the row; anything else a method
-- raises passes on untouched, as it is not caught on the way. The key is
-- METHOD_ROWS_KEY of bindings/ZarnLuaBinding.h, where the bindings read it.
local registry = debug.getregistry()
local method_rows = registry["class.method_rows"] or setmetatable({}, {__mode = "k"})
registry["class.method_rows"] = method_rows

-- Every class's methods made for rows: a name that a class takes on later
-- is forgotten there, in every class, since it may be a base's.
local method_tables = setmetatable({}, {__mode = "k"})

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

-- A method that calls `row` with the handle first. It is the whole method:
-- a pcall or another function in between would cost every call time and
-- depth, and so would looking the row up again at each call.
local function row_method(row, name)
    local method = function(self, ...) return row(self.__ptr, ...) end
    method_rows[method] = name
    return method
end

-- Gives `cls` a new name: methods made for a row of that name are forgotten.
local function define(cls, key, value)
    rawset(cls, key, value)
    for methods in pairs(method_tables) do
        rawset(methods, key, nil)
    end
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
    -- An instance finds a method made for a row at once in `methods`, which
    -- looks anything else up in the class and its bases, then among the
    -- rows, making and keeping the method for a row found.
    local methods = setmetatable({}, {__index = function(methods, key)
        local value = cls[key]
        if value == nil and type(key) == "string" then
            local row, name = find_row(cls, key)
            if row then
                value = row_method(row, name)
                rawset(methods, key, value)
            end
        end
        return value
    end})
    method_tables[methods] = true
    cls.__index = methods
    -- An instance for a handle that a row gave; nil stays nil.
    function cls.wrap(handle)
        if handle == nil then
            return nil
        end
        return setmetatable({__ptr = handle}, cls)
    end
    return setmetatable(cls, {__index = base, __call = construct, __newindex = define})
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
