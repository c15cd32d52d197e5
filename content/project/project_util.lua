-- project_util: helpers for the room scripts of the overlay folders.
require "Project/project_bridge"
require "defaults"

project_util = {}

local shared_bridge

-- The one bridge the room scripts share.
function project_util.bridge()
    if shared_bridge == nil then
        shared_bridge = project_bridge()
    end
    return shared_bridge
end

local room_keys
local key_rooms = {}

-- Refuses a folder that is no text at the line of the script that called
-- the helper `helper`: the bridge's row would refuse it only when the room
-- changes, which from inside a handler is later and far from the mistake.
local function check_folder(folder, argument, helper)
    if type(folder) ~= "string" then
        error(string.format("bad argument #%d to '%s' (string expected, got %s)", argument, helper,
                            type(folder)), 3)
    end
end

-- Core input listeners cancelled while a handler was running: taken out
-- during a delivery, they would make the next listener miss that event, so
-- they go when the helpers next settle the room (see settle below).
local cancelled_listeners = {}

local function cancel_listener(subscription)
    if Zarnock.handling() then
        cancelled_listeners[#cancelled_listeners + 1] = subscription
    else
        subscription.cancel()
    end
end

local function drop_cancelled_listeners()
    local cancelled = cancelled_listeners
    cancelled_listeners = {}
    for _, subscription in ipairs(cancelled) do
        subscription.cancel()
    end
end

-- A code that no engine event has, sent only to ask room marks.
local ROOM_MARK = -1

-- A mark of the current room: a listener of the core input, where a room
-- that goes takes out every script's listener, however it is left (through
-- the helpers, a bridge or the bare row). The room's screen handle cannot
-- serve: the next room's screen may be made at the address the last freed.
local function mark_room()
    local mark = {}
    mark.listening = Zarnock.listen(Zarnock.input(), ROOM_MARK, function()
        mark.heard = true
    end)
    return mark
end

-- Whether the room that made the mark is the current room.
local function is_current(mark)
    mark.heard = false
    Zarncore.EventDispatcher_dispatchEvent(Zarnock.input(), Zarncore.Event(), ROOM_MARK)
    return mark.heard
end

-- The room change a handler asked for: the folder, and the mark of the room
-- that asked, with which the request dies.
local request

local function drop_request()
    if request then
        cancel_listener(request.mark.listening)
        request = nil
    end
end

-- Drops the listeners cancelled during a delivery, then carries out the
-- current room's request, once; a request of a room that has gone dies.
-- True when it has left the room.
local function settle()
    drop_cancelled_listeners()
    if not request then
        return false
    end
    if not is_current(request.mark) then
        drop_request()
        return false
    end
    local folder = request.folder
    project_util.release_keys()
    project_util.bridge():load_room(folder)
    return true
end

-- The helpers' own frame timer, made at the first request and kept for the
-- whole game: its handler settles what onUpdate did not, so a room whose
-- onUpdate is gone (a failed onLoad drops it) still follows its keys. No
-- room owns the timer, so a room freed during its delivery frees nothing the
-- delivery still walks.
local frame_timer
local TIMER_ELAPSED = 0

-- A reset timer only notes the time at its next update and fires at the one
-- after, in the next frame (a frame lasts its budget, so the clock has
-- moved): onUpdate, which runs between the two, settles first when it calls
-- project_util.update().
local function settle_next_frame()
    if frame_timer == nil then
        frame_timer = Zarncore.Timer(true, 0)
        Zarnock.listen(frame_timer, TIMER_ELAPSED, settle)
    end
    Zarncore.Timer_Reset(frame_timer)
end

local function request_room(folder)
    drop_request()
    request = {folder = folder, mark = mark_room()}
    settle_next_frame()
end

-- Leaves the current room for the overlay folder `folder`: the room's screen,
-- scene and level are deleted before it returns. From inside a handler (of a
-- key, a contact, a timer) the room changes at the next project_util.update()
-- instead, or at the next frame when onUpdate does not call it, so that
-- neither the rest of the handler, nor the rest of the dispatch (the new
-- room's listeners would hear the same key), nor the rest of the onUpdate
-- that started it meets a room that is gone. Such a request belongs to the
-- room that made it: if that room goes first, the request goes with it.
function project_util.load_room(folder)
    check_folder(folder, 1, "load_room")
    if Zarnock.handling() then
        request_room(folder)
        return
    end
    project_util.bridge():load_room(folder)
end

-- Calls handler(key) for every key pressed, until the subscription's cancel(),
-- after which it is called no more, even for a key being delivered. A room
-- that goes drops every key listener, so each room listens anew.
function project_util.on_key(handler)
    local listening = true
    local subscription = Zarnock.listen(Zarnock.input(), Zarnock.INPUT_KEY_DOWN, function(event)
        if listening then
            handler(Zarncore.InputEvent_keyCode(event))
        end
    end)
    local keys = {}
    function keys.cancel()
        if listening then
            listening = false
            cancel_listener(subscription)
        end
    end
    return keys
end

-- Stops the current room's key listening, and drops a room change asked for
-- and not yet made; onClose calls it.
function project_util.release_keys()
    if room_keys then
        room_keys.cancel()
        room_keys = nil
    end
    key_rooms = {}
    drop_request()
end

-- The files a room's overlay folder is made of, as the sample rooms name them.
local room_files = {"level.png", "onLoad.lua", "onUpdate.lua", "onClose.lua"}

-- Whether the archives hold any of a room's files in `folder`. The archives
-- list no folders to scripts, so their files are looked for one by one.
local function holds_room(folder)
    local prefix = string.sub(folder, -1) == "/" and folder or folder .. "/"
    for _, name in ipairs(room_files) do
        local file = Zarncore.OSBasics_open(nil, prefix .. name, "rb")
        if file then
            Zarncore.OSBasics_close(nil, file)
            return true
        end
    end
    return false
end

-- Pressing the key `key` (a key code, as defaults.keys lists some) leads to
-- the overlay folder `folder`, playing the sound file `sound` when one is
-- given. A room may give several keys, each its room; release_keys drops
-- them all. The key asks for the room change as project_util.load_room does
-- inside a handler: leaving a room from inside its own key event would
-- delete the listener that is running. A folder that holds no room is
-- reported now, since the key would otherwise lead to an empty room in
-- silence.
function project_util.key_leads_to(key, folder, sound)
    check_folder(folder, 2, "key_leads_to")
    if not holds_room(folder) then
        io.stderr:write("project_util: key ", tostring(key), " leads to \"", tostring(folder),
                        "\", which holds no room\n")
    end
    key_rooms[key] = {folder = folder, sound = sound}
    if room_keys then
        return
    end
    room_keys = project_util.on_key(function(pressed)
        local room = key_rooms[pressed]
        if room then
            request_room(room.folder)
            if room.sound then
                project_util.play_sound(room.sound)
            end
        end
    end)
end

-- Drops the keys given before; then pressing Enter leads to the overlay
-- folder `folder`, playing the sound file `sound` when one is given.
function project_util.enter_leads_to(folder, sound)
    check_folder(folder, 1, "enter_leads_to")
    project_util.release_keys()
    project_util.key_leads_to(defaults.keys.enter, folder, sound)
end

local sounds = {}

-- Plays the sound file `path` once. Each file is loaded once and kept for the
-- whole game, so it plays on across a room change.
function project_util.play_sound(path)
    if sounds[path] == nil then
        sounds[path] = Zarncore.Sound(path)
    end
    Zarncore.Sound_Play(sounds[path], false)
end

-- Goes where a key or a handler of the current room asked to go; onUpdate
-- calls it every frame, last. True when it has left the room, whose objects
-- are gone then.
function project_util.update()
    if Zarnock.handling() then
        return false
    end
    return settle()
end

-- Places the room scene's camera on a circle around (cx, cy, cz), turned by
-- `angle` radians, looking at the centre.
function project_util.view_level(cx, cy, cz, angle)
    local scene = project_util.bridge():room_scene()
    if scene == nil then
        return
    end
    local camera = Camera.wrap(Zarncore.Scene_getDefaultCamera(scene))
    local view = defaults.camera
    camera:setPosition(cx + view.distance * math.sin(angle), cy + view.height,
                       cz + view.distance * math.cos(angle))
    local centre = Zarncore.Vector3(cx, cy, cz)
    local up = Zarncore.Vector3(0, 1, 0)
    camera:lookAt(centre, up)
    Zarncore.delete_Vector3(centre)
    Zarncore.delete_Vector3(up)
end

return project_util
