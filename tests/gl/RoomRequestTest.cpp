// Room changes that key handlers ask project_util for, in the real
// application on SDL's offscreen driver with the packed archives and a few
// rooms of the test's own in the unpacked media archive. The game's clock
// moves one frame's budget per frame, so the helpers' frame timer fires in
// the frame after a request; the checks read the current room and the
// game's Lua state.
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

// The asker's Enter asks for the room `asked_for`; the test's globals choose
// how it is given and what else leaves the room first: a function that the
// key handler calls (leave_in_key) or one that onUpdate calls at its next
// frame (leave_in_update). onClose stops the key and keeps the request.
const char* const ASKER_ON_LOAD = R"(-- content/media/media/overlay/asker/onLoad.lua
asker_updates = 0
if lead_by_key then
    project_util.key_leads_to(defaults.keys.enter, asked_for)
else
    asker_keys = project_util.on_key(function(key)
        if key == defaults.keys.enter then
            project_util.load_room(asked_for)
            if leave_in_key then leave_in_key("media/overlay/landing") end
            leaving = leave_in_update
        end
    end)
end
if fail_on_load then error("the asker's onLoad fails after giving its key") end
)";
// The line of the asker's onLoad that asks for the room.
constexpr int ASKING_LINE = 8;

const char* const ASKER_ON_UPDATE = R"(-- content/media/media/overlay/asker/onUpdate.lua
asker_updates = asker_updates + 1
if leaving then
    local leave = leaving
    leaving = nil
    leave("media/overlay/landing")
    return
end
project_util.update()
)";

// onClose stops the key and, in the way the case names, asks for the aside
// room.
const char* const ASKER_ON_CLOSE = R"(-- content/media/media/overlay/asker/onClose.lua
if asker_keys then asker_keys.cancel() end
asker_keys = nil
if ask_on_close == "directly" then
    project_util.load_room("media/overlay/aside")
elseif ask_on_close == "through a coroutine" then
    coroutine.wrap(function() project_util.load_room("media/overlay/aside") end)()
elseif ask_on_close == "in a tail call" then
    return project_util.load_room("media/overlay/aside")
end
)";

struct RoomFile {
    const char* path;
    const char* text;
};

const RoomFile ROOM_FILES[] = {
    {"asker/onLoad.lua", ASKER_ON_LOAD},
    {"asker/onUpdate.lua", ASKER_ON_UPDATE},
    {"asker/onClose.lua", ASKER_ON_CLOSE},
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
            "lead_by_key, fail_on_load, leave_in_key, leave_in_update, ask_on_close = nil\n" +
            globals));
        toldBefore = log->err().size();
        ASSERT_TRUE(runInGame(std::string("project_util.load_room('") + ASKER + "')"));
        ASSERT_TRUE(runFramesUntil([] { return currentRoom() == ASKER; }, 3));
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

// The asker's Enter asks for the aside room, but the asker goes first in
// another way; the landing's first update(), and every frame after, leave
// the landing where it is.
TEST_F(RoomRequestTest, ARequestDiesWithTheRoomThatMadeIt)
{
    const GlobalsCase cases[] = {
        {"onUpdate leaves through project_util.load_room",
         "leave_in_update = project_util.load_room"},
        {"onUpdate leaves through bridge:load_room",
         "leave_in_update = function(folder) project_util.bridge():load_room(folder) end"},
        {"onUpdate leaves through the bare row",
         "leave_in_update = function(folder)\n"
         "    Project.project_bridge_load_room(project_util.bridge().__ptr, folder)\n"
         "end"},
        {"the same key leaves through bridge:load_room",
         "leave_in_key = function(folder) project_util.bridge():load_room(folder) end"},
    };
    int landings = 0;
    for (const GlobalsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            enterAsker(std::string("asked_for = 'media/overlay/aside'\n") + c.globals));
        pressEnter();
        ASSERT_TRUE(runFramesUntil([] { return currentRoom() == LANDING; }, 3))
            << "the asker leaves for the landing; the room is " << currentRoom();
        ASSERT_TRUE(runFrames(4));
        EXPECT_EQ(currentRoom(), LANDING);
        expectLua(gameLua(), {{"asides", 0, "the asker's request went with the asker"},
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
// update(): the key still leads on, at the next frame, and once.
TEST_F(RoomRequestTest, ARoomWhoseOnLoadFailedIsLeftByItsKeyAtTheNextFrame)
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
        EXPECT_EQ(currentRoom(), ASKER) << "the key arrived in this frame";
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
// however the asker is left.
TEST_F(RoomRequestTest, ARequestMadeInOnCloseGoesWithItsRoomHoweverTheRoomIsLeft)
{
    const GlobalsCase leavings[] = {
        {"the key's request, carried out by onUpdate's update()", ""},
        {"the key's request, carried out by the helpers' frame", "fail_on_load = true"},
        {"the key leaves through bridge:load_room",
         "leave_in_key = function(folder) project_util.bridge():load_room(folder) end"},
        {"onUpdate leaves through bridge:load_room",
         "leave_in_update = function(folder) project_util.bridge():load_room(folder) end"},
    };
    const char* const askings[] = {"directly", "through a coroutine", "in a tail call"};
    int landings = 0;
    for (const GlobalsCase& leaving : leavings) {
        for (const char* asking : askings) {
            SCOPED_TRACE(std::string(leaving.name) + ", onClose asking " + asking);
            ASSERT_NO_FATAL_FAILURE(enterAsker(std::string("ask_on_close = '") + asking +
                                               "'; asked_for = 'media/overlay/landing'\n" +
                                               leaving.globals));
            pressEnter();
            ASSERT_TRUE(runFramesUntil([] { return currentRoom() == LANDING; }, 3))
                << "the asker leaves for the landing; the room is " << currentRoom();
            ASSERT_TRUE(runFrames(4));
            EXPECT_EQ(currentRoom(), LANDING);
            expectLua(gameLua(), {{"asides", 0, "the request of the closing asker went with it"},
                                  {"landings", ++landings}});
        }
    }
}

// Two rooms whose onLoad leave for each other take turns a frame or two
// apart for as long as they run, each change made at a frame and none inside
// another.
TEST_F(RoomRequestTest, RoomsWhoseOnLoadLeaveForEachOtherTakeTurnsFrameByFrame)
{
    ASSERT_TRUE(runInGame("project_util.load_room('media/overlay/ping')"));
    constexpr int FRAMES = 240;
    std::string previous = currentRoom();
    int changes = 0;
    for (int frame = 0; frame < FRAMES; ++frame) {
        ASSERT_TRUE(runFrames(1));
        lua_getglobal(gameLua(), "visits");
        const lua_Number visits = lua_tonumber(gameLua(), -1);
        lua_pop(gameLua(), 1);
        ASSERT_LE(visits, frame + 1) << "at most one room change a frame";
        if (currentRoom() != previous)
            ++changes;
        previous = currentRoom();
    }
    EXPECT_GE(changes, FRAMES / 2) << "a frame or two apart";
    EXPECT_EQ(told("failed"), std::vector<std::string>{});
}
