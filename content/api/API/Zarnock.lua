-- Zarnock: script classes for the engine objects the game's scripts use, over
-- the "Zarncore" library, the codes of the events the core's input sends, and
-- helpers to reach the running core and to listen to engine events.
require "class"

local function engine(name, base)
    return class.bound("Zarncore", name, base)
end

EventHandler = engine("EventHandler")
EventDispatcher = engine("EventDispatcher", EventHandler)
Event = engine("Event")
InputEvent = engine("InputEvent", Event)
CoreServices = engine("CoreServices", EventDispatcher)
Core = engine("Core", EventDispatcher)
CoreInput = engine("CoreInput", EventDispatcher)
Vector3 = engine("Vector3")
Quaternion = engine("Quaternion")
Matrix4 = engine("Matrix4")
Color = engine("Color")
-- Scene and screen entities begin with their Entity part; their dispatcher
-- part lies further in, so their handles serve only the Entity rows.
Entity = engine("Entity")
SceneEntity = engine("SceneEntity", Entity)
Camera = engine("Camera", SceneEntity)
SceneMesh = engine("SceneMesh", SceneEntity)
ScreenEntity = engine("ScreenEntity", Entity)
Scene = engine("Scene", EventDispatcher)
Screen = engine("Screen", EventDispatcher)

-- Codes 3 to 6 are left out: only screen entities send them, to listeners
-- that no row reaches.
Zarnock = {
    INPUT_MOUSE_DOWN = 0,
    INPUT_MOUSE_UP = 1,
    INPUT_MOUSE_MOVE = 2,
    INPUT_WHEEL_UP = 7,
    INPUT_WHEEL_DOWN = 8,
    INPUT_KEY_DOWN = 13,
    INPUT_KEY_UP = 14,
    INPUT_JOY_BUTTON_DOWN = 15,
    INPUT_JOY_BUTTON_UP = 16,
    INPUT_JOY_AXIS_MOVED = 17,
    INPUT_JOY_ATTACHED = 18,
    INPUT_JOY_DETACHED = 19,
}

function Zarnock.services()
    return Zarncore.CoreServices_getInstance()
end

function Zarnock.core()
    return Zarncore.CoreServices_getCore(Zarnock.services())
end

-- The core's input object, which sends the mouse and key events.
function Zarnock.input()
    return Zarncore.Core_getInput(Zarnock.core())
end

-- What a failing handler's report uses, kept now: a script that replaces
-- `debug`, `string`, `tostring`, `io` or `xpcall` cannot change the report or
-- make it raise into the engine's dispatch, which would end the game.
local traceback, getinfo = debug.traceback, debug.getinfo
local find, sub, match = string.find, string.sub, string.match
local tostring, type, pcall, xpcall, error, select = tostring, type, pcall, xpcall, error, select
local stderr = io.stderr
local write = stderr.write

-- The boundary of a handler's own calls in a traceback: xpcall in listen.
local LISTENER_CALL = "\n\t[C]: in function 'xpcall'"

-- A failing handler's message with Lua's traceback from where the error was
-- raised down to the handler, so an error inside a helper also shows the
-- line of the script that called it. The frames from listen's own call of
-- the handler on are the same for every failure and are left out. An error
-- object that is no text stays as it is.
local function with_traceback(message)
    local text = traceback(message, 2)
    local boundary = type(text) == "string" and find(text, LISTENER_CALL, 1, true)
    if not boundary then
        return text
    end
    local calls = sub(text, 1, boundary - 1)
    return match(calls, "^(.*)\n[^\n]*$") or calls
end

-- The error as text; an error object whose __tostring raises or gives no
-- text is named by its type instead.
local function describe(message)
    local ok, text = pcall(tostring, message)
    if ok and type(text) == "string" then
        return text
    end
    return "(a " .. type(message) .. " error object that cannot be printed)"
end

-- How many handlers are running, one inside another: those given to listen
-- and those made with the EventHandler row alike.
local running = 0

-- Whether the outermost handler running was dispatched by the game's frame
-- loop itself. The engine hands an event to a script object through a C
-- function of its own; from the frame loop, that call is the first on the
-- stack. Under a script that called a row which dispatches
-- (TimerManager_Update, CoreServices_Update, Core_Update,
-- EventDispatcher_dispatchEvent...) the script's own calls lie beneath it.
local outermost_from_frame_loop = false

-- Whether a handler is running, that is whether a dispatch is under way:
-- project_util's update() and cancel() then wait for its next frame. That
-- frame is itself such a handler (of its timer), so a room it enters runs
-- its onLoad with this true.
function Zarnock.handling()
    return running > 0
end

-- Whether the one handler running was dispatched by the game's frame loop,
-- with no other handler and no script beneath it. A handler made inside a
-- coroutine runs on a thread of its own, whose stack shows no script beneath.
function Zarnock.from_frame_loop()
    return running == 1 and outermost_from_frame_loop
end

local function handle(object, event)
    object:__handleEvent(event)
end

-- The object the engine's handler calls in place of the script's own, which
-- it calls in turn, counting the call as running. An error goes on as the
-- script's own would have: to the script whose row started the dispatch, or
-- to the end of the program when the engine dispatched on its own.
local function counting_receiver(object)
    local receiver = {}
    function receiver.__handleEvent(_, event)
        if running == 0 then
            -- Level 1 is this function, 2 the engine's delivery.
            outermost_from_frame_loop = getinfo(3, "l") == nil
        end
        running = running + 1
        local ok, message = pcall(handle, object, event)
        running = running - 1
        if not ok then
            error(message, 0)
        end
    end
    return receiver
end

-- The EventHandler row, which every handler of a script goes through, counts
-- its handler's calls. It keeps the row's own refusal of no argument, at the
-- line of the script that called, and like the row takes the last argument
-- as the object.
local make_handler = Zarncore.EventHandler
function Zarncore.EventHandler(...)
    local count = select("#", ...)
    if count == 0 then
        error("bad argument #1 to 'EventHandler' (value expected)", 2)
    end
    return make_handler(counting_receiver((select(count, ...))))
end

local function report(code, message)
    pcall(write, stderr, "Script handler for event " .. describe(code) .. " failed: " ..
          describe(message) .. "\n")
end

-- Calls handler(event) for every event of `code` that `dispatcher` sends, until
-- the returned subscription's cancel(). The handler runs protected: an error
-- raised into an engine dispatch outside any protected call would end the
-- program, so it is written to standard error instead, once per failing call
-- with Lua's traceback, and the handler keeps listening. Nothing of the
-- report can raise.
function Zarnock.listen(dispatcher, code, handler)
    local receiver = {}
    function receiver:__handleEvent(event)
        local ok, message = xpcall(function() handler(event) end, with_traceback)
        if not ok then
            report(code, message)
        end
    end
    local eventHandler = Zarncore.EventHandler(receiver)
    Zarncore.EventDispatcher_addEventListener(dispatcher, eventHandler, code)
    local subscription = {}
    function subscription.cancel()
        if eventHandler then
            Zarncore.EventDispatcher_removeEventListener(dispatcher, eventHandler, code)
            Zarncore.delete_EventHandler(eventHandler)
            eventHandler = nil
        end
    end
    return subscription
end

return Zarnock
