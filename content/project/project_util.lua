-- project_util: helpers for the room scripts of the overlay folders.
require "Zarnock"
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

-- Refuses a folder that is no text at the line of the script that called
-- the helper `helper`: the bridge's row would refuse it only when the room
-- changes, which is later and far from the mistake.
local function check_folder(folder, argument, helper)
    if type(folder) ~= "string" then
        error(string.format("bad argument #%d to '%s' (string expected, got %s)", argument, helper,
                            type(folder)), 3)
    end
end

-- Which room is current, as a name of the helpers' own that they write into
-- the custom type of the room's echo block: every room makes a new echo
-- block, with no custom type, even where it takes the place of the last
-- room's in memory. A script that writes the field over makes the room a
-- new one to the helpers, and its request not yet carried out dies. Nil
-- while no room is current.
local rooms_named = 0

local function current_room()
    local echo = project_util.bridge():echoBlock()
    if echo == nil then
        return nil
    end
    local name = Zarncore.Entity_get_custEntityType(echo)
    if name == "" then
        rooms_named = rooms_named + 1
        name = "project_util room " .. rooms_named
        Zarncore.Entity_set_custEntityType(echo, name)
    end
    return name
end

-- The room change asked for: the folder, and the room that asked, with which
-- the request dies.
local request

-- Core input listeners cancelled while a handler was running: taken out
-- during a delivery, they would make the next listener miss that event, so
-- they go at the next update() or the helpers' next frame.
local cancelled_listeners = {}

local function drop_cancelled_listeners()
    local cancelled = cancelled_listeners
    cancelled_listeners = {}
    for _, subscription in ipairs(cancelled) do
        subscription.cancel()
    end
end

-- How many room changes of the bridge are running, one inside another:
-- load_room, or fake, which rebuilds the room inert, called from any script
-- or from the helpers. While one runs, the room that goes runs its onClose
-- and the room that comes its onLoad, and update() changes nothing: a
-- request carried out there would build a room in the middle of the change,
-- which the change then tears down. The game's library counts the changes
-- itself and leaves the function that tells the count in the registry.
local changes_running = debug.getregistry()["project_bridge.changes_running"]

-- The helpers count frames by their own timer, of interval 0. The timer
-- manager updates every timer once a frame, every frame of the game lasts
-- at least its 16 ms budget, and a timer of interval 0 fires at an update a
-- millisecond or more after the time it noted last; so the timer fires once
-- in every frame, the game's first too, since the helpers make it note a
-- time a millisecond back (its first update would otherwise only note the
-- time). It fires when the frame's timers run: after every room's onUpdate
-- and the frame's keys, before the tweens, the scenes (and their contacts)
-- and the drawing, and before the timers that room scripts make, which come
-- later in the manager's list. Its handler, the helpers' frame, carries out
-- the request still waiting and then counts the frame as ended. Should a
-- frame ever pass without it, that frame counts with the next, and a
-- request waits a frame more. No room owns the timer, so a room change in
-- its handler frees nothing that is delivering; but the room it enters runs
-- its onLoad inside that handler, with Zarnock.handling() true.
--
-- A script that runs the frame's work itself, through a row such as
-- TimerManager_Update, CoreServices_Update or Core_Update, fires the timer
-- inside its own call, where the room it runs in must stay. The helpers'
-- frame then only makes the timer note a millisecond back again, so that
-- the frame loop's own timer pass fires it all the same.
local TIMER_ELAPSED = 0

-- The helpers' frame: its timer and listener, kept for the game's life; the
-- frames it has ended; and the count at which the helpers last changed the
-- room. A frame's onUpdate, its keys and its helpers' frame see one count;
-- the handlers that run after the helpers' frame (timers, tweens, contacts)
-- see the next, with the next frame's onUpdate. The helpers change the room
-- at most once a count: a room entered from an onUpdate runs its own first
-- onUpdate in the same frame, and would otherwise leave at once for where
-- its onLoad asked to go, and the next room likewise, without end.
local frame = {ended = 0}

-- Carries out the current room's request, once: a request of a room that
-- has gone dies, and one that comes when the helpers have changed the room
-- in this frame already waits for the next. True when it has left the room.
local function carry_out_request()
    if request and request.room ~= current_room() then
        request = nil
    end
    if not request or frame.changed_in == frame.ended then
        return false
    end
    frame.changed_in = frame.ended
    local folder = request.folder
    project_util.release_keys()
    project_util.bridge():load_room(folder)
    return true
end

-- Makes the timer fire at its next update, by having it note the time a
-- millisecond back. Before a core runs, nothing updates the timers.
local function fire_at_next_update(timer)
    local core = Zarnock.core()
    if core == nil then
        return
    end
    local now = Zarncore.Core_getTicksFloat(core) * 1000
    Zarncore.Timer_Reset(timer)
    Zarncore.Timer_Update(timer, now - 1)
end

local function end_frame()
    if not Zarnock.from_frame_loop() then
        fire_at_next_update(frame.timer)
        return
    end
    drop_cancelled_listeners()
    carry_out_request()
    frame.ended = frame.ended + 1
end

frame.timer = Zarncore.Timer(true, 0)
fire_at_next_update(frame.timer)
frame.listening = Zarnock.listen(frame.timer, TIMER_ELAPSED, end_frame)

local function cancel_listener(subscription)
    if Zarnock.handling() then
        cancelled_listeners[#cancelled_listeners + 1] = subscription
    else
        subscription.cancel()
    end
end

local function request_room(folder)
    request = {folder = folder, room = current_room()}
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

-- Tells at once that `folder` holds no room, since the change would
-- otherwise lead to an empty room in silence; `asking` names what leads there.
local function tell_if_no_room(asking, folder)
    if not holds_room(folder) then
        io.stderr:write("project_util: ", asking, " \"", folder, "\", which holds no room\n")
    end
end

-- Asks to leave the current room for the overlay folder `folder`. The room
-- changes at the next project_util.update(), which onUpdate calls last, or
-- else at the helpers' frame; never before this returns, so the rest of the
-- script, handler or dispatch that asked meets the room it knew. The request
-- belongs to the current room: if that room goes first, left in another way
-- or closing as it asks, the request goes with it. Of several requests, the
-- last is carried out.
function project_util.load_room(folder)
    check_folder(folder, 1, "load_room")
    tell_if_no_room("load_room asks for", folder)
    request_room(folder)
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

-- The keys that lead to rooms: the room that gave them, its listener, and
-- for each key its folder and sound. They lead only while that room is
-- current.
local room_keys

local function drop_room_keys()
    if room_keys then
        room_keys.listening.cancel()
        room_keys = nil
    end
end

-- Stops the current room's keys that lead to rooms, and drops a room change
-- asked for and not yet made; onClose calls it.
function project_util.release_keys()
    drop_room_keys()
    request = nil
end

local function listen_for_room_keys()
    local keys = {room = current_room(), leads = {}}
    keys.listening = project_util.on_key(function(pressed)
        local lead = keys.leads[pressed]
        if lead and keys.room == current_room() then
            request_room(lead.folder)
            if lead.sound then
                project_util.play_sound(lead.sound)
            end
        end
    end)
    return keys
end

-- Pressing the key `key` (a key code, as defaults.keys lists some) leads to
-- the overlay folder `folder`, playing the sound file `sound` when one is
-- given. A room may give several keys, each its room; release_keys drops
-- them all, and so does a room change. The key asks for the room change as
-- project_util.load_room does. A folder that holds no room is reported now,
-- since the key would otherwise lead to an empty room in silence.
function project_util.key_leads_to(key, folder, sound)
    check_folder(folder, 2, "key_leads_to")
    tell_if_no_room("key " .. tostring(key) .. " leads to", folder)
    if room_keys and room_keys.room ~= current_room() then
        drop_room_keys()
    end
    room_keys = room_keys or listen_for_room_keys()
    room_keys.leads[key] = {folder = folder, sound = sound}
end

-- Drops the keys given before; then pressing Enter leads to the overlay
-- folder `folder`, playing the sound file `sound` when one is given. A room
-- change asked for and not yet made stays asked for.
function project_util.enter_leads_to(folder, sound)
    check_folder(folder, 1, "enter_leads_to")
    drop_room_keys()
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

-- Goes where the current room asked to go, by load_room or a key; onUpdate
-- calls it every frame, last. True when it has left the room, whose objects
-- are gone then. It changes nothing inside a handler, since the dispatch
-- under way would go on in a room that is gone, nor while the bridge changes
-- the room (in the onClose of the room that goes and the onLoad of the one
-- that comes): the helpers' frame makes the change then.
function project_util.update()
    if Zarnock.handling() or changes_running() > 0 then
        return false
    end
    drop_cancelled_listeners()
    return carry_out_request()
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
