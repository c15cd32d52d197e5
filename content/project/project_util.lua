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
-- The room that the next project_util.update() leads to.
local pending_room

-- Leaves the current room for the overlay folder `folder`: the room's screen,
-- scene and level are deleted before it returns. From inside a handler (of a
-- key, a contact, a timer) the room changes at the next project_util.update()
-- instead, so that neither the rest of the handler, nor the rest of the
-- dispatch (the new room's listeners would hear the same key), nor the rest
-- of the onUpdate that started it meets a room that is gone.
function project_util.load_room(folder)
    if Zarnock.handling() then
        pending_room = folder
        return
    end
    project_util.bridge():load_room(folder)
end

-- Key subscriptions cancelled while a key was being delivered: taken out of
-- the core input then, they would make the next listener miss that key, so
-- they go at the next project_util.update().
local cancelled_keys = {}

local function drop_cancelled_keys()
    local cancelled = cancelled_keys
    cancelled_keys = {}
    for _, subscription in ipairs(cancelled) do
        subscription.cancel()
    end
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
        if not listening then
            return
        end
        listening = false
        if Zarnock.handling() then
            cancelled_keys[#cancelled_keys + 1] = subscription
        else
            subscription.cancel()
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
    pending_room = nil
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
-- them all. The room changes in the next project_util.update(), from the
-- room's onUpdate: leaving a room from inside its own key event would delete
-- the listener that is running. A folder that holds no room is reported
-- now, since the key would otherwise lead to an empty room in silence.
function project_util.key_leads_to(key, folder, sound)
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
            pending_room = room.folder
            if room.sound then
                project_util.play_sound(room.sound)
            end
        end
    end)
end

-- Drops the keys given before; then pressing Enter leads to the overlay
-- folder `folder`, playing the sound file `sound` when one is given.
function project_util.enter_leads_to(folder, sound)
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

-- Goes where a key or a handler asked to go; onUpdate calls it every frame,
-- last. True when it has left the room, whose objects are gone then.
function project_util.update()
    if Zarnock.handling() then
        return false
    end
    drop_cancelled_keys()
    if not pending_room then
        return false
    end
    local folder = pending_room
    project_util.release_keys()
    project_util.load_room(folder)
    return true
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
