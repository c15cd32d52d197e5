// Room changes that scripts ask project_util for, in the real application
// on SDL's offscreen driver with the packed archives and a few rooms of the
// test's own in the unpacked media archive. The game's clock moves one
// frame's budget per frame, as a frame of the game lasts at least that, so
// the helpers' timer fires in every frame; the checks read the current room
// and the game's Lua state.
// Under the sanitizer build a room freed while something still used it
// would end the run with AddressSanitizer's report.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveFolders.h"
#include "CapturedOutput.h"
#include "LuaExpect.h"
#include "RoomPictureFixture.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

constexpr const char* ASKER = "media/overlay/asker";
constexpr const char* LANDING = "media/overlay/landing";
constexpr const char* REPEATER = "media/overlay/repeater";
constexpr const char* NESTER = "media/overlay/nester";
constexpr const char* RAW = "media/overlay/raw";

// The asker asks for the room `asked_for` when Enter is pressed: from the
// key handler, or, with ask_in_update set, from its next onUpdate, which
// calls project_util.update() last. Right after asking it calls
// leave_after_asking("media/overlay/landing") when the case gives one.
const char* const ASKER_ON_LOAD = R"(-- content/media/media/overlay/asker/onLoad.lua
asker_updates, entered = 0, false
function asker_ask()
    project_util.load_room(asked_for)
    if leave_after_asking then leave_after_asking("media/overlay/landing") end
end
if lead_by_key then
    project_util.key_leads_to(defaults.keys.enter, asked_for)
else
    asker_keys = project_util.on_key(function(key)
        if key ~= defaults.keys.enter then return end
        if ask_in_update then entered = true else asker_ask() end
    end)
end
if fail_on_load then error("the asker's onLoad fails after giving its key") end
)";
// The line of the asker's onLoad that asks for the room.
constexpr int ASKING_LINE = 4;

const char* const ASKER_ON_UPDATE = R"(-- content/media/media/overlay/asker/onUpdate.lua
asker_updates = asker_updates + 1
if entered then
    entered = false
    asker_ask()
    if leave_after_asking then return end
end
project_util.update()
)";

// onClose stops the key and, in the way the case names, asks for the aside
// room.
const char* const ASKER_ON_CLOSE = R"(-- content/media/media/overlay/asker/onClose.lua
if asker_keys then asker_keys.cancel() end
asker_keys = nil
local function ask_and_update(folder)
    project_util.load_room(folder)
    return project_util.update()
end
if ask_on_close == "directly" then
    project_util.load_room("media/overlay/aside")
elseif ask_on_close == "through a coroutine" then
    coroutine.wrap(function() project_util.load_room("media/overlay/aside") end)()
elseif ask_on_close == "in a tail call" then
    return project_util.load_room("media/overlay/aside")
elseif ask_on_close == "and then updating" then
    project_util.load_room("media/overlay/aside")
    project_util.update()
elseif ask_on_close == "through a routine that asks and updates" then
    ask_and_update("media/overlay/aside")
end
)";

// Once `asking` is set, the repeater asks for the landing again and again in
// the way `repeating` names, and never calls project_util.update(): the
// helpers' frame has to carry the request out. A handler of a timer of its
// own rebinds a key listener every frame in the case that asks once.
const char* const REPEATER_ON_LOAD = R"(-- content/media/media/overlay/repeater/onLoad.lua
repeater = {}
local function ask()
    if asking then project_util.load_room("media/overlay/landing") end
end
if repeating == "a timer handler" or repeating == "a handler rebinding a key listener" then
    repeater.keys = project_util.on_key(function() end)
    repeater.timer = Zarncore.Timer(true, 0)
    repeater.ticking = Zarnock.listen(repeater.timer, 0, function()
        if repeating == "a timer handler" then
            ask()
        else
            repeater.keys.cancel()
            repeater.keys = project_util.on_key(function() end)
        end
    end)
elseif repeating == "contacts" or repeating == "contacts of a scene onUpdate steps" then
    -- A box resting on a floor touches it at every step of the scene,
    -- which the scene manager makes after the frame's timers, or onUpdate.
    repeater.physics = Physics3D.PhysicsScene()
    if repeating ~= "contacts" then Zarncore.Scene_setEnabled(repeater.physics, false) end
    repeater.floor = Zarncore.ScenePrimitive(0, 4, 1, 4)
    Zarncore.Entity_setPosition(repeater.floor, 0, -0.5, 0)
    Physics3D.PhysicsScene_addPhysicsChild(repeater.physics, repeater.floor, 0, 0)
    repeater.box = Zarncore.ScenePrimitive(0, 1, 1, 1)
    Zarncore.Entity_setPosition(repeater.box, 0, 0.49, 0)
    Physics3D.PhysicsScene_addPhysicsChild(repeater.physics, repeater.box, 0, 1)
    repeater.touching = Zarnock.listen(repeater.physics, PHYSICS_CONTACT, ask)
elseif repeating == "a held key" then
    project_util.key_leads_to(defaults.keys.enter, "media/overlay/landing")
end
)";

const char* const REPEATER_ON_UPDATE = R"(-- content/media/media/overlay/repeater/onUpdate.lua
if repeating == "a held key" then error("the repeater's onUpdate fails") end
if repeating == "onUpdate" and asking then
    project_util.load_room("media/overlay/landing")
    return
end
if repeating == "contacts of a scene onUpdate steps" then
    Physics3D.PhysicsScene_Update(repeater.physics)
    project_util.update()
end
)";

const char* const REPEATER_ON_CLOSE = R"(-- content/media/media/overlay/repeater/onClose.lua
project_util.release_keys()
if repeater.keys then repeater.keys.cancel() end
if repeater.ticking then
    repeater.ticking.cancel()
    Zarncore.delete_Timer(repeater.timer)
end
if repeater.touching then
    repeater.touching.cancel()
    Physics3D.delete_PhysicsScene(repeater.physics)
    Zarncore.delete_ScenePrimitive(repeater.box)
    Zarncore.delete_ScenePrimitive(repeater.floor)
end
repeater = nil
)";

// The nester asks for the landing and then runs the frame's work itself
// through the row that `frame_work` names, in its onUpdate once `nesting` is
// set, or in its onLoad when `nest_on_load` is. It notes whether it was
// closed, and how many landings there were, when the row returned.
const char* const NESTER_ON_LOAD = R"(-- content/media/media/overlay/nester/onLoad.lua
nester_closed = false
function nester_nest()
    project_util.load_room("media/overlay/landing")
    local services = Zarnock.services()
    if frame_work == "TimerManager_Update" then
        Zarncore.TimerManager_Update(Zarncore.CoreServices_getTimerManager(services))
    elseif frame_work == "CoreServices_Update" then
        Zarncore.CoreServices_Update(services, 16)
    else
        Zarncore.Core_Update(Zarnock.core())
    end
    nested = {closed = nester_closed, landings = landings,
              screen = Zarncore.Screen_getRootEntity(project_util.bridge():room_screen())}
end
if nest_on_load then nester_nest() end
)";

const char* const NESTER_ON_UPDATE = R"(-- content/media/media/overlay/nester/onUpdate.lua
if nesting then
    nesting = false
    nester_nest()
    if update_after_nesting then project_util.update() end
end
)";

// A handler made with the Events rows, not through Zarnock.listen: Enter asks
// for the landing and calls update() at once.
const char* const RAW_ON_LOAD = R"(-- content/media/media/overlay/raw/onLoad.lua
raw_receiver = {}
function raw_receiver:__handleEvent(event)
    if Zarncore.InputEvent_keyCode(event) ~= defaults.keys.enter then return end
    project_util.load_room("media/overlay/landing")
    raw_key = {handling = Zarnock.handling(), updated = project_util.update(), landings = landings}
end
raw_handler = Zarncore.EventHandler(raw_receiver)
Zarncore.EventDispatcher_addEventListener(Zarnock.input(), raw_handler, Zarnock.INPUT_KEY_DOWN)
)";

struct RoomFile {
    const char* path;
    const char* text;
};

const RoomFile ROOM_FILES[] = {
    {"asker/onLoad.lua", ASKER_ON_LOAD},
    {"asker/onUpdate.lua", ASKER_ON_UPDATE},
    {"asker/onClose.lua", ASKER_ON_CLOSE},
    {"repeater/onLoad.lua", REPEATER_ON_LOAD},
    {"repeater/onUpdate.lua", REPEATER_ON_UPDATE},
    {"repeater/onClose.lua", REPEATER_ON_CLOSE},
    {"landing/onLoad.lua", "-- landing/onLoad.lua\nlandings = landings + 1\n"},
    {"landing/onUpdate.lua", "-- landing/onUpdate.lua\nproject_util.update()\n"},
    {"aside/onLoad.lua", "-- aside/onLoad.lua\nasides = asides + 1\n"},
    // Two rooms whose onLoad leave for each other.
    {"ping/onLoad.lua",
     "-- ping/onLoad.lua\nvisits = visits + 1\nproject_util.load_room('media/overlay/pong')\n"},
    {"ping/onUpdate.lua", "-- ping/onUpdate.lua\nproject_util.update()\n"},
    {"pong/onLoad.lua",
     "-- pong/onLoad.lua\nvisits = visits + 1\nproject_util.load_room('media/overlay/ping')\n"},
    {"pong/onUpdate.lua", "-- pong/onUpdate.lua\nproject_util.update()\n"},
    // Two more that do so and have no onUpdate to call update().
    {"quiet_ping/onLoad.lua",
     "-- quiet_ping/onLoad.lua\nvisits = visits + 1\n"
     "project_util.load_room('media/overlay/quiet_pong')\n"},
    {"quiet_pong/onLoad.lua",
     "-- quiet_pong/onLoad.lua\nvisits = visits + 1\n"
     "project_util.load_room('media/overlay/quiet_ping')\n"},
    {"nester/onLoad.lua", NESTER_ON_LOAD},
    {"nester/onUpdate.lua", NESTER_ON_UPDATE},
    {"nester/onClose.lua", "-- nester/onClose.lua\nnester_closed = true\n"},
    // Entered in the game's first frame, it asks in its second onUpdate.
    {"second/onUpdate.lua",
     "-- second/onUpdate.lua\nsecond_updates = (second_updates or 0) + 1\n"
     "if second_updates == 2 then project_util.load_room('media/overlay/landing') end\n"
     "project_util.update()\n"},
    // Asks for the landing and updates at once, noting what update() gave.
    {"eager/onLoad.lua",
     "-- eager/onLoad.lua\nproject_util.load_room('media/overlay/landing')\n"
     "eager_updated = project_util.update()\n"},
    {"raw/onLoad.lua", RAW_ON_LOAD},
    {"raw/onClose.lua", "-- raw/onClose.lua\nZarncore.delete_EventHandler(raw_handler)\n"},
};

// The packed archives, with the test's rooms in the unpacked media archive.
testing::AssertionResult addTestRooms(const fs::path& folder)
{
    testing::AssertionResult added = copyPackedArchivesUnpacking(folder, "media");
    const fs::path overlays = folder / "Internal" / "media.pak" / "media" / "overlay";
    for (const RoomFile& file : ROOM_FILES) {
        if (added)
            added = writeFile(overlays / file.path, file.text);
    }
    return added;
}

// A case of the asker's: its name, and the Lua that sets its globals.
struct GlobalsCase {
    const char* name;
    const char* globals;
};

class RoomRequestTest : public RoomPictureFixture {
protected:
    void SetUp() override
    {
        RoomPictureFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startGame(addTestRooms));
        ASSERT_TRUE(runFrames(2));
        ASSERT_TRUE(runInGame("landings, asides, visits = 0, 0, 0"));
        log.emplace();
    }

    // The asker, with the globals of the case set first; what was written to
    // standard error before is left out of told().
    void enterAsker(const std::string& globals)
    {
        ASSERT_TRUE(runInGame(
            "lead_by_key, fail_on_load, ask_in_update, leave_after_asking, ask_on_close = nil\n" +
            globals));
        toldBefore = log->err().size();
        ASSERT_TRUE(runInGame(std::string("project_util.load_room('") + ASKER + "')"));
        ASSERT_TRUE(runFramesUntil([] { return currentRoom() == ASKER; }, 3));
    }

    // The repeater, asking in the way `repeating` names once the test sets
    // `asking`.
    void enterRepeater(const char* repeating)
    {
        ASSERT_TRUE(runInGame(std::string("asking = false; repeating = '") + repeating + "'"));
        ASSERT_TRUE(runInGame(std::string("project_util.load_room('") + REPEATER + "')"));
        ASSERT_TRUE(runFramesUntil([] { return currentRoom() == REPEATER; }, 3));
    }

    // The lines of standard error since the asker was entered that hold the mark.
    std::vector<std::string> told(const char* mark)
    {
        return linesWith(log->err().substr(toldBefore), {mark});
    }

    std::optional<OutputRecord> log;
    size_t toldBefore = 0;
};

// The game started on the test's rooms with a title of the test's own: its
// onLoad and onUpdate count the title's onUpdate runs, and ask as the test
// gives; the title's onClose of the archives is kept.
class GameStartRequestTest : public RoomPictureFixture {
protected:
    testing::AssertionResult startWithTitle(const std::string& onLoad, const std::string& onUpdate)
    {
        return startGame([&](const fs::path& folder) {
            testing::AssertionResult added = addTestRooms(folder);
            const fs::path title =
                folder / "Internal" / "media.pak" / "media" / "overlay" / "title";
            if (added)
                added = writeFile(title / "onLoad.lua",
                                  "-- title/onLoad.lua\nlandings, title_updates = 0, 0\n" + onLoad);
            if (added)
                added = writeFile(
                    title / "onUpdate.lua",
                    "-- title/onUpdate.lua\ntitle_updates = title_updates + 1\n" + onUpdate);
            return added;
        });
    }
};

// A title's scripts: the case's name, and what its onLoad and onUpdate add.
struct TitleScripts {
    const char* name;
    const char* onLoad;
    const char* onUpdate;
};

void PrintTo(const TitleScripts& scripts, std::ostream* out)
{
    *out << scripts.name;
}

class FirstFrameRequestTest : public GameStartRequestTest,
                              public testing::WithParamInterface<TitleScripts> {};

}  // namespace

// The asker asks for the aside room, but goes first in another way, or asks
// again: the first request goes with the asker, or gives way to the last,
// and the aside room never comes.
TEST_F(RoomRequestTest, ARequestDiesWithTheRoomThatMadeItAndGivesWayToALaterOne)
{
    const GlobalsCase cases[] = {
        {"the key asks, then leaves through bridge:load_room",
         "leave_after_asking = function(folder) project_util.bridge():load_room(folder) end"},
        {"onUpdate asks, then leaves through bridge:load_room",
         "ask_in_update = true\n"
         "leave_after_asking = function(folder) project_util.bridge():load_room(folder) end"},
        {"onUpdate asks, then leaves through the bare row",
         "ask_in_update = true\n"
         "leave_after_asking = function(folder)\n"
         "    Project.project_bridge_load_room(project_util.bridge().__ptr, folder)\n"
         "end"},
        {"the key asks twice", "leave_after_asking = project_util.load_room"},
        {"onUpdate asks twice",
         "ask_in_update = true; leave_after_asking = project_util.load_room"},
    };
    int landings = 0;
    for (const GlobalsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            enterAsker(std::string("asked_for = 'media/overlay/aside'\n") + c.globals));
        pressEnter();
        ASSERT_TRUE(runFramesUntil([] { return currentRoom() == LANDING; }, 2))
            << "the asker leaves for the landing; the room is " << currentRoom();
        ASSERT_TRUE(runFrames(4));
        EXPECT_EQ(currentRoom(), LANDING);
        expectLua(gameLua(), {{"asides", 0, "the asker's first request never came"},
                              {"landings", ++landings}});
        EXPECT_EQ(told("failed"), std::vector<std::string>{});
    }
}

// Inside a handler as outside, a folder that is no text is refused where the
// script gave it, with the line of the handler; the room stays and its
// onUpdate runs on.
TEST_F(RoomRequestTest, AFolderThatIsNoTextIsRefusedAtTheHandlersLineAndTheRoomRunsOn)
{
    struct Case {
        const char* asked;
        const char* type;
    };
    const Case cases[] = {{"42", "number"}, {"nil", "nil"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_NO_FATAL_FAILURE(enterAsker(std::string("asked_for = ") + c.asked));
        pressEnter();
        ASSERT_TRUE(runFrames(3));
        lua_getglobal(gameLua(), "asker_updates");
        const lua_Number updatesAfterTheKey = lua_tonumber(gameLua(), -1);
        lua_pop(gameLua(), 1);
        ASSERT_TRUE(runFrames(3));
        expectLua(gameLua(), {{"asker_updates", updatesAfterTheKey + 3, "onUpdate runs on"}});
        EXPECT_EQ(currentRoom(), ASKER);

        const std::vector<std::string> reports = told("failed");
        ASSERT_EQ(reports.size(), 1u) << "the handler's report alone";
        const std::string refusal = ":" + std::to_string(ASKING_LINE) +
                                    ": bad argument #1 to 'load_room' (string expected, got " +
                                    c.type + ")";
        EXPECT_TRUE(reports[0].starts_with("Script handler for event 13 failed: ")) << reports[0];
        EXPECT_NE(reports[0].find("asker"), std::string::npos) << reports[0];
        EXPECT_TRUE(reports[0].ends_with(refusal)) << reports[0];
    }
}

// A room whose onLoad failed after giving its key has no onUpdate to call
// update(): the key still leads on, once, in the key's own frame, when the
// frame's timers run the helpers' frame.
TEST_F(RoomRequestTest, ARoomWhoseOnLoadFailedIsLeftByItsKeyInTheKeysFrame)
{
    const GlobalsCase cases[] = {
        {"an on_key handler calls project_util.load_room", ""},
        {"a key given to key_leads_to", "lead_by_key = true"},
    };
    int landings = 0;
    for (const GlobalsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(enterAsker(
            std::string("fail_on_load = true; asked_for = 'media/overlay/landing'\n") + c.globals));
        EXPECT_EQ(told("failed").size(), 1u) << "the asker's onLoad failed";
        pressEnter();
        ASSERT_TRUE(runFrames(1));
        EXPECT_EQ(currentRoom(), LANDING);
        ASSERT_TRUE(runFrames(4));
        EXPECT_EQ(currentRoom(), LANDING);
        expectLua(gameLua(), {{"landings", ++landings, "left once"}, {"asker_updates", 0}});
        EXPECT_EQ(told("failed").size(), 1u) << "nothing failed after the onLoad";
    }
}

// The asker's onClose asks for the aside room while the asker is left for
// the landing: the request goes with the asker however it is asked and
// however the asker is left. A closing script that asks and then calls
// update() changes nothing there: no room is built in the middle of the
// change.
TEST_F(RoomRequestTest, ARequestMadeInOnCloseGoesWithItsRoomHoweverTheRoomIsLeft)
{
    const GlobalsCase leavings[] = {
        {"the key's request, carried out by the helpers' frame", ""},
        {"onUpdate's request, carried out by its update()", "ask_in_update = true"},
        {"the key leaves through bridge:load_room",
         "leave_after_asking = function(folder) project_util.bridge():load_room(folder) end"},
        {"onUpdate leaves through bridge:load_room",
         "ask_in_update = true\n"
         "leave_after_asking = function(folder) project_util.bridge():load_room(folder) end"},
    };
    const char* const askings[] = {"directly", "through a coroutine", "in a tail call",
                                   "and then updating", "through a routine that asks and updates"};
    int landings = 0;
    for (const GlobalsCase& leaving : leavings) {
        for (const char* asking : askings) {
            SCOPED_TRACE(std::string(leaving.name) + ", onClose asking " + asking);
            ASSERT_NO_FATAL_FAILURE(enterAsker(std::string("ask_on_close = '") + asking +
                                               "'; asked_for = 'media/overlay/landing'\n" +
                                               leaving.globals));
            pressEnter();
            ASSERT_TRUE(runFramesUntil([] { return currentRoom() == LANDING; }, 2))
                << "the asker leaves for the landing; the room is " << currentRoom();
            ASSERT_TRUE(runFrames(4));
            EXPECT_EQ(currentRoom(), LANDING);
            expectLua(gameLua(), {{"asides", 0, "the request of the closing asker went with it"},
                                  {"landings", ++landings}});
        }
    }
}

// However often the scripts ask again, or cancel and give key listeners
// meanwhile, a request is carried out at the next frame or the one after:
// nothing they call puts the helpers' frame off.
TEST_F(RoomRequestTest, ARequestIsCarriedOutWithinTwoFramesWhateverTheScriptsCallMeanwhile)
{
    struct Case {
        const char* repeating;
        const char* start;
        bool pressing;
    };
    const Case cases[] = {
        {"onUpdate", "asking = true", false},
        {"a timer handler", "asking = true", false},
        {"a handler rebinding a key listener", "project_util.load_room('media/overlay/landing')",
         false},
        {"contacts", "asking = true", false},
        {"a held key", "", true},
    };
    int landings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("asking again by ") + c.repeating);
        ASSERT_NO_FATAL_FAILURE(enterRepeater(c.repeating));
        ASSERT_TRUE(runFrames(3)) << "the repeater's handlers run a while first";
        ASSERT_EQ(currentRoom(), REPEATER);
        ASSERT_TRUE(runInGame(c.start));
        for (int frame = 1; frame <= 2 && currentRoom() != LANDING; ++frame) {
            // A key held down repeats at every frame.
            if (c.pressing)
                platform.postMessage(view->hwnd, WM_KEYDOWN, VK_RETURN, 1 | KEY_WAS_DOWN);
            ASSERT_TRUE(runFrames(1));
        }
        EXPECT_EQ(currentRoom(), LANDING);
        ASSERT_TRUE(runFrames(2));
        expectLua(gameLua(), {{"landings", ++landings, "left once"}});
    }
}

// A contact handler's request waits for the next frame when the engine
// steps the scene, after the frame's timers; when onUpdate steps the scene,
// the handler runs inside onUpdate, and the update() that onUpdate calls
// after the step carries the request out in the same frame.
TEST_F(RoomRequestTest, AContactsRequestComesAtTheFirstUpdateOrHelpersFrameAfterIt)
{
    struct Case {
        const char* repeating;
        int frames;
    };
    const Case cases[] = {{"contacts", 2}, {"contacts of a scene onUpdate steps", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeating);
        ASSERT_NO_FATAL_FAILURE(enterRepeater(c.repeating));
        ASSERT_TRUE(runFrames(3)) << "the box comes to rest";
        ASSERT_TRUE(runInGame("asking = true"));
        for (int frame = 1; frame < c.frames; ++frame) {
            ASSERT_TRUE(runFrames(1));
            EXPECT_EQ(currentRoom(), REPEATER) << "frame " << frame;
        }
        ASSERT_TRUE(runFrames(1));
        EXPECT_EQ(currentRoom(), LANDING);
    }
}

// Two rooms whose onLoad leave for each other take turns frame by frame for
// as long as they run: one room change a frame, whether the old room's
// update(), the new room's first update() in the same frame or the helpers'
// frame comes to it, and none inside another. Rooms with no onUpdate leave
// it all to the helpers' frame, which comes in every frame.
TEST_F(RoomRequestTest, RoomsWhoseOnLoadLeaveForEachOtherTakeTurnsFrameByFrame)
{
    const char* const pairs[] = {"media/overlay/ping", "media/overlay/quiet_ping"};
    for (const char* first : pairs) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(runInGame(std::string("visits = 0; project_util.load_room('") + first + "')"));
        constexpr int FRAMES = 240;
        lua_Number before = 0;
        int changes = 0;
        for (int frame = 0; frame < FRAMES; ++frame) {
            ASSERT_TRUE(runFrames(1));
            lua_getglobal(gameLua(), "visits");
            const lua_Number visits = lua_tonumber(gameLua(), -1);
            lua_pop(gameLua(), 1);
            ASSERT_LE(visits - before, 1) << "at most one room change in frame " << frame;
            changes += visits > before;
            before = visits;
        }
        EXPECT_GE(changes, FRAMES - 2) << "a change in every frame";
        EXPECT_EQ(told("failed"), std::vector<std::string>{});
        ASSERT_TRUE(runInGame(std::string("project_util.bridge():load_room('") + LANDING + "')"));
    }
}

// A script that runs the frame's work itself, through any of the rows that
// do it, fires the helpers' frame inside its own call: the room it runs in
// stays, with all it holds, until the call has returned and the script has
// ended, and the change comes in that frame all the same. Nor does the onLoad
// of a room that the bridge enters build a third room inside that change.
TEST_F(RoomRequestTest, TheFramesWorkRunByAScriptLeavesItsRoomInPlace)
{
    const char* const rows[] = {"TimerManager_Update", "CoreServices_Update", "Core_Update"};
    struct Nesting {
        const char* name;
        const char* globals;
    };
    const Nesting nestings[] = {
        {"onUpdate, leaving the change to the helpers' frame", "nesting = true"},
        {"onUpdate, then calling update()", "nesting = true; update_after_nesting = true"},
        {"the onLoad of a room the bridge enters", "nest_on_load = true"},
    };
    int landings = 0;
    for (const char* row : rows) {
        for (const Nesting& nesting : nestings) {
            SCOPED_TRACE(std::string(row) + " in " + nesting.name);
            ASSERT_TRUE(runInGame(std::string("frame_work = '") + row +
                                  "'; nested, nesting, nest_on_load, update_after_nesting = nil"));
            ASSERT_TRUE(
                runInGame(std::string("project_util.bridge():load_room('") + NESTER + "')"));
            ASSERT_EQ(currentRoom(), NESTER);
            ASSERT_TRUE(runInGame(nesting.globals));
            if (std::string(nesting.globals) == "nest_on_load = true") {
                ASSERT_TRUE(
                    runInGame(std::string("project_util.bridge():load_room('") + NESTER + "')"));
                EXPECT_EQ(currentRoom(), NESTER) << "no room was built inside the change";
            }
            ASSERT_TRUE(runFramesUntil([] { return currentRoom() == LANDING; }, 2))
                << "the nester leaves in its frame or the next; the room is " << currentRoom();
            expectLua(gameLua(), {{"nested.closed", false, "the nester stayed during the row"},
                                  {"nested.landings", landings, "no landing came inside the row"},
                                  {"nested.screen ~= nil", true},
                                  {"landings", ++landings, "then it left once"}});
            EXPECT_EQ(told("failed"), std::vector<std::string>{});
        }
    }
}

// A handler made with the Events rows is a handler to the helpers as one
// given to Zarnock.listen is: update() changes nothing inside it, and the
// room it asks for comes at the key's frame, not inside the key's delivery.
TEST_F(RoomRequestTest, UpdateChangesNothingInsideAHandlerOfTheEventsRows)
{
    ASSERT_TRUE(runInGame(std::string("raw_key = nil; project_util.load_room('") + RAW + "')"));
    ASSERT_TRUE(runFramesUntil([] { return currentRoom() == RAW; }, 3));
    pressEnter();
    ASSERT_TRUE(runFrames(1));
    EXPECT_EQ(currentRoom(), LANDING);
    expectLua(gameLua(), {{"raw_key.handling", true},
                          {"raw_key.updated", false, "update() inside the handler"},
                          {"raw_key.landings", 0, "no landing inside the key's delivery"},
                          {"landings", 1}});
}

// A wrong folder given to the bridge's room rows is refused as the row
// refuses it when a script calls it itself: at the script's line, naming the
// row, inside a handler too. The helpers change rooms as before afterwards.
// A tail call of a method keeps no line of the script that made it, which
// is then named nowhere; the rows themselves are C functions, whose caller
// Lua keeps in a tail call too.
TEST_F(RoomRequestTest, TheBridgesRoomRowsRefuseAWrongFolderAtTheScriptsLine)
{
    const std::string file = "media/overlay/title/onUpdate.lua";
    struct Case {
        const char* call;
        const char* refusal;
        bool placed;
    };
    const Case cases[] = {
        {"project_util.bridge():load_room(42)",
         "bad argument #2 to 'project_bridge_load_room' (string expected, got number)", true},
        {"Project.project_bridge_load_room(project_util.bridge().__ptr, {})",
         "bad argument #2 to 'project_bridge_load_room' (string expected, got table)", true},
        {"Project.project_bridge_fake(42)",
         "bad argument #1 to 'project_bridge_fake' (userdata expected, got number)", true},
        {"return Project.project_bridge_load_room(project_util.bridge().__ptr, 42)",
         "bad argument #2 to 'project_bridge_load_room' (string expected, got number)", true},
        {"return Project.project_bridge_fake(42)",
         "bad argument #1 to 'project_bridge_fake' (userdata expected, got number)", true},
        {"return project_util.bridge():load_room(42)",
         "bad argument #2 to 'project_bridge_load_room' (string expected, got number)", false},
    };
    terminal_auto* host = terminal_auto::singleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_FALSE(host->execute(std::string("local x = 1\n") + c.call, fileChunkName(file)));
        EXPECT_EQ(host->last_error, (c.placed ? file + ":2: " : "") + c.refusal);

        ASSERT_TRUE(host->execute(std::string("-- a key handler\n"
                                              "keys = project_util.on_key(function()\n"
                                              "    ") +
                                      c.call + "\nend)",
                                  fileChunkName(file)))
            << host->last_error;
        toldBefore = log->err().size();
        pressEnter();
        ASSERT_TRUE(runFrames(2)) << "Enter goes down and up";
        ASSERT_TRUE(runInGame("keys.cancel()"));
        const std::vector<std::string> reports = told("failed");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "Script handler for event 13 failed: " +
                                  (c.placed ? file + ":3: " : "") + c.refusal);

        ASSERT_TRUE(runInGame(std::string("project_util.load_room('") + LANDING +
                              "'); updated = project_util.update()"));
        expectLua(gameLua(), {{"updated", true, "no change is left counted as running"}});
        EXPECT_EQ(currentRoom(), LANDING);
    }
}

// However a script calls the bridge's room rows, straight, in a tail call or
// in a coroutine, the change counts as running while the entered room's
// onLoad runs, where update() changes nothing; the helpers carry the request
// out later.
TEST_F(RoomRequestTest, UpdateChangesNothingInsideAChangeTheRowsMakeHoweverTheyAreCalled)
{
    const char* const entries[] = {
        "Project.project_bridge_load_room(project_util.bridge().__ptr, EAGER)",
        "local function enter() return Project.project_bridge_load_room("
        "project_util.bridge().__ptr, EAGER) end\nenter()",
        "coroutine.wrap(function() Project.project_bridge_load_room("
        "project_util.bridge().__ptr, EAGER) end)()",
        "coroutine.wrap(function() project_util.bridge():load_room(EAGER) end)()",
    };
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(runInGame(std::string("EAGER = 'media/overlay/eager'\n") + entry));
        EXPECT_EQ(currentRoom(), "media/overlay/eager");
        expectLua(gameLua(), {{"eager_updated", false, "update() inside the change"}});
        EXPECT_TRUE(runFramesUntil([] { return currentRoom() == LANDING; }, 2));
    }
}

// From the game's first frame on, a request made in onUpdate is carried out
// in that frame, and one made in the title's onLoad at start-up in the first:
// the title runs its onUpdate once.
TEST_P(FirstFrameRequestTest, IsCarriedOutInTheFirstFrame)
{
    ASSERT_TRUE(startWithTitle(GetParam().onLoad, GetParam().onUpdate));
    ASSERT_TRUE(runFrames(1));
    EXPECT_EQ(currentRoom(), LANDING);
    expectLua(gameLua(), {{"title_updates", 1}, {"landings", 1}});
}

INSTANTIATE_TEST_SUITE_P(
    Title, FirstFrameRequestTest,
    testing::Values(
        TitleScripts{"AskedInOnLoad", "project_util.load_room('media/overlay/landing')\n", ""},
        TitleScripts{"AskedInOnUpdateAndLeftToTheHelpersFrame", "",
                     "project_util.load_room('media/overlay/landing')\n"},
        TitleScripts{"AskedInOnUpdateThenUpdating", "",
                     "project_util.load_room('media/overlay/landing')\nproject_util.update()\n"}),
    [](const testing::TestParamInfo<TitleScripts>& param) { return param.param.name; });

// The first frame is a frame of its own to the helpers: a room that update()
// entered in it and that asks in the second frame's onUpdate leaves in the
// second frame.
TEST_F(GameStartRequestTest, ARoomEnteredInTheFirstFrameLeavesInTheSecond)
{
    ASSERT_TRUE(startWithTitle("",
                               "project_util.load_room('media/overlay/second')\n"
                               "project_util.update()\n"));
    ASSERT_TRUE(runFrames(1));
    EXPECT_EQ(currentRoom(), "media/overlay/second");
    ASSERT_TRUE(runFrames(1));
    EXPECT_EQ(currentRoom(), LANDING);
    expectLua(gameLua(), {{"second_updates", 2}});
}
