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
elseif repeating == "contacts" then
    -- A box resting on a floor touches it at every step of the scene,
    -- which the scene manager makes after the frame's timers.
    repeater.physics = Physics3D.PhysicsScene()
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

// Two rooms whose onLoad leave for each other take turns frame by frame for
// as long as they run: one room change a frame, whether the old room's
// update(), the new room's first update() in the same frame or the helpers'
// frame comes to it, and none inside another.
TEST_F(RoomRequestTest, RoomsWhoseOnLoadLeaveForEachOtherTakeTurnsFrameByFrame)
{
    ASSERT_TRUE(runInGame("project_util.load_room('media/overlay/ping')"));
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
}
