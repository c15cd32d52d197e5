// Core_Shutdown called from each place a room's scripts run, in the real
// application on SDL's offscreen driver with the packed archives and room
// scripts of the test's own in the unpacked media archive. The frame of the
// call still ends and no frame follows: an onUpdate runs after the call only
// where that frame, or the first frame after the title's start-up, had still
// to run one. Every onUpdate notes its room once the call was made.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveFolders.h"
#include "RoomPictureFixture.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

constexpr const char* SHUTDOWN = "shut = true\nZarncore.Core_Shutdown(Zarnock.core())\n";
constexpr const char* TO_PROBE = "project_util.load_room('media/overlay/probe')\n";
constexpr const char* UPDATE = "project_util.update()\n";
// The frame loop stops within this many passes of any case's call.
constexpr int FRAME_LIMIT = 20;

// A room script under media/overlay/ and what it does besides noting its
// room; the title's onClose stays the archives' own.
using RoomScript = std::pair<const char*, std::string>;

struct ShutdownCase {
    const char* name;
    std::vector<RoomScript> scripts;
    bool pressEnter = false;
    // The rooms whose onUpdate ran after the call, in order, comma-separated.
    const char* updatesAfter;
};

void PrintTo(const ShutdownCase& c, std::ostream* out)
{
    *out << c.name;
}

const ShutdownCase CASES[] = {
    {"InTheTitlesOnLoadAtStartUp", {{"title/onLoad.lua", SHUTDOWN}}, false, "title"},
    {"InAnOnUpdate",
     {{"title/onUpdate.lua", "if ticks == 3 then\n" + std::string(SHUTDOWN) + "end\n"}},
     false,
     ""},
    {"InAKeyHandler",
     {{"title/onLoad.lua",
       "keys = project_util.on_key(function()\n" + std::string(SHUTDOWN) + "end)\n"}},
     true,
     ""},
    {"InATimerHandler",
     {{"title/onLoad.lua",
       "timer = Zarncore.Timer(true, 30)\n"
       "ticking = Zarnock.listen(timer, 0, function()\n" +
           std::string(SHUTDOWN) + "end)\n"}},
     false,
     ""},
    {"InTheOnLoadOfARoomAnOnUpdateEntered",
     {{"title/onLoad.lua", TO_PROBE}, {"probe/onLoad.lua", SHUTDOWN}},
     false,
     "probe"},
    {"InTheOnLoadOfARoomTheHelpersFrameEntered",
     {{"title/onLoad.lua", TO_PROBE},
      {"title/onUpdate.lua", "-- no update(): the helpers' frame changes the room\n"},
      {"probe/onLoad.lua", SHUTDOWN}},
     false,
     ""},
    {"InTheOnCloseOfARoomAnOnUpdateLeft",
     {{"title/onLoad.lua", TO_PROBE},
      {"title/onClose.lua", "project_util.release_keys()\n" + std::string(SHUTDOWN)}},
     false,
     "probe"},
    {"InAnOnUpdateThatThenEntersARoomThroughTheBridge",
     {{"title/onUpdate.lua", "if ticks == 3 then\n" + std::string(SHUTDOWN) +
                                 "project_util.bridge():load_room('media/overlay/probe')\nend\n"}},
     false,
     "probe"},
    {"InAnOnUpdateThatThenEntersARoom",
     {{"title/onUpdate.lua",
       "if ticks == 3 then\n" + std::string(TO_PROBE) + SHUTDOWN + "end\n" + UPDATE}},
     false,
     "probe"},
};

// Every onUpdate first notes its room once the call was made, then does what
// the case gives, by default update().
std::string roomScript(const std::string& file, const std::string& text)
{
    const std::string room = file.substr(0, file.find('/'));
    if (file.ends_with("onUpdate.lua"))
        return "if shut then after[#after + 1] = '" + room + "' end\n" + text;
    if (file == "title/onLoad.lua")
        return "after = {}\n" + text;
    return text;
}

testing::AssertionResult writeRoomScripts(const fs::path& folder,
                                          const std::vector<RoomScript>& scripts)
{
    std::map<std::string, std::string> files = {
        {"title/onLoad.lua", ""}, {"title/onUpdate.lua", UPDATE}, {"probe/onUpdate.lua", UPDATE}};
    for (const auto& [file, text] : scripts)
        files[file] = text;
    testing::AssertionResult written = copyPackedArchivesUnpacking(folder, "media");
    const fs::path overlays = folder / "Internal" / "media.pak" / "media" / "overlay";
    for (const auto& [file, text] : files) {
        if (written)
            written = writeFile(overlays / file, roomScript(file, text));
    }
    return written;
}

class CoreShutdownTest : public RoomPictureFixture,
                         public testing::WithParamInterface<ShutdownCase> {
protected:
    // Passes of the frame loop until the game stops, at most the limit.
    int passesUntilTheGameStops()
    {
        int passes = 0;
        bool running = true;
        runFrameLoop([&] {
            running = app->Update();
            ++passes;
            return running && passes < FRAME_LIMIT;
        });
        return running ? -1 : passes;
    }

    static std::string updatesAfter()
    {
        if (!runInGame("noted = table.concat(after, ',')"))
            return "(the game's Lua state could not be read)";
        lua_getglobal(gameLua(), "noted");
        const char* noted = lua_tostring(gameLua(), -1);
        std::string text = noted ? noted : "(no note)";
        lua_pop(gameLua(), 1);
        return text;
    }
};

}  // namespace

TEST_P(CoreShutdownTest, OnUpdateRunsAfterTheCallOnlyWhereTheFrameStillHadToRunIt)
{
    const ShutdownCase& c = GetParam();
    ASSERT_TRUE(
        startGame([&](const fs::path& folder) { return writeRoomScripts(folder, c.scripts); }));
    if (c.pressEnter)
        pressEnter();
    EXPECT_GT(passesUntilTheGameStops(), 0) << "the game stops";
    EXPECT_EQ(updatesAfter(), c.updatesAfter);
}

INSTANTIATE_TEST_SUITE_P(Places, CoreShutdownTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<ShutdownCase>& test) {
                             return std::string(test.param.name);
                         });
