// Ends the real harrowmede through Core_Shutdown in its room scripts, in each
// order a room change and the end can come in: in the start-up room, in a
// room entered from it (by its onUpdate, or by the helpers' frame inside the
// core's frame), two rooms on, in the onClose of the room that goes and in
// the frame of a room change. The archives are the packed ones, with
// "media.pak" unpacked into a folder of that name that holds the case's
// room scripts. Each run ends by itself with status 0, and the sanitizer
// build's leak check at exit finds nothing: a room that died in the last
// frame is freed like every other.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveFolders.h"
#include "GameProcess.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

constexpr const char* SHUTDOWN_LINE = "shutting down";
constexpr const char* SHUTDOWN =
    "print('shutting down')\n"
    "Zarncore.Core_Shutdown(Zarnock.core())\n";
constexpr const char* TO_PROBE = "project_util.load_room('media/overlay/probe')\n";
constexpr const char* TO_SECOND_PROBE = "project_util.load_room('media/overlay/probe2')\n";
// Without project_util.update() in onUpdate, the helpers' frame makes the
// room change asked for, inside the core's frame.
constexpr const char* NO_UPDATE = "-- the helpers' frame changes the room\n";
constexpr const char* QUIET = "-- nothing to do\n";
constexpr const char* LEAK_REPORT = "LeakSanitizer";

// A script file under media/overlay/ and its text; the content's own title
// scripts stay where a case names none.
using RoomScript = std::pair<const char*, std::string>;

struct GameEnd {
    const char* name;
    std::vector<RoomScript> scripts;
};

const GameEnd GAME_ENDS[] = {
    {"InTheStartUpRoomsOnLoad", {{"title/onLoad.lua", SHUTDOWN}}},
    {"InTheStartUpRoomsOnUpdate", {{"title/onUpdate.lua", SHUTDOWN}}},
    {"InTheOnLoadOfARoomItsOnUpdateEntered",
     {{"title/onLoad.lua", TO_PROBE}, {"probe/onLoad.lua", SHUTDOWN}}},
    {"InTheOnLoadOfARoomTheHelpersFrameEntered",
     {{"title/onLoad.lua", TO_PROBE},
      {"title/onUpdate.lua", NO_UPDATE},
      {"probe/onLoad.lua", SHUTDOWN}}},
    {"InTheOnUpdateOfARoomTheHelpersFrameEntered",
     {{"title/onLoad.lua", TO_PROBE},
      {"title/onUpdate.lua", NO_UPDATE},
      {"probe/onLoad.lua", QUIET},
      {"probe/onUpdate.lua", SHUTDOWN}}},
    {"TwoRoomsOnFromTheStartUpRoom",
     {{"title/onLoad.lua", TO_PROBE},
      {"title/onUpdate.lua", NO_UPDATE},
      {"probe/onLoad.lua", TO_SECOND_PROBE},
      {"probe/onUpdate.lua", NO_UPDATE},
      {"probe2/onLoad.lua", SHUTDOWN}}},
    {"InTheOnCloseOfTheStartUpRoom",
     {{"title/onLoad.lua", TO_PROBE},
      {"title/onUpdate.lua", NO_UPDATE},
      {"title/onClose.lua", SHUTDOWN},
      {"probe/onLoad.lua", QUIET}}},
    {"InTheFrameOfARoomChange",
     {{"title/onUpdate.lua", std::string(TO_PROBE) + SHUTDOWN + "project_util.update()\n"},
      {"probe/onLoad.lua", QUIET}}},
};

void PrintTo(const GameEnd& end, std::ostream* out)
{
    *out << end.name;
}

class GameEndTest : public testing::TestWithParam<GameEnd> {
protected:
    testing::AssertionResult prepare(const std::vector<RoomScript>& scripts) const
    {
        testing::AssertionResult copied = copyPackedArchivesUnpacking(game.folder(), "media");
        const fs::path overlay = game.folder() / "Internal" / "media.pak" / "media" / "overlay";
        for (const auto& [file, text] : scripts) {
            if (!copied)
                break;
            copied = writeFile(overlay / file, text);
        }
        return copied;
    }

    GameProcess game{"harrowmede-end"};
};

}  // namespace

TEST_P(GameEndTest, EndsWithStatusZeroAndLeavesNoRoomUnfreed)
{
    ASSERT_TRUE(prepare(GetParam().scripts));
    ASSERT_TRUE(game.start());
    const int status = game.waitForEnd();
    ASSERT_TRUE(game.exited(status)) << game.output();
    EXPECT_NE(game.out().find(SHUTDOWN_LINE), std::string::npos)
        << "the scripts never reached the shutdown\n"
        << game.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << game.output();
    EXPECT_EQ(game.err().find(LEAK_REPORT), std::string::npos) << game.output();
}

INSTANTIATE_TEST_SUITE_P(Orders, GameEndTest, testing::ValuesIn(GAME_ENDS),
                         [](const testing::TestParamInfo<GameEnd>& test) {
                             return std::string(test.param.name);
                         });
