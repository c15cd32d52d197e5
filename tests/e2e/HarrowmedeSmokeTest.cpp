// Starts the real harrowmede in a working folder with the packed archives,
// lets it run its frame loop for a while and asks it to stop the way a
// user's `kill` does. SIGTERM reaches the game as a close of its window, so
// a clean run ends its frame loop and exits with status 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "GameProcess.h"

using namespace Zarnock;

namespace {

// The core logs it once its OpenGL context is current; the loop starts next.
constexpr const char* CONTEXT_LINE = "Setting format: 1\n";
// Enough blocking passes to show a running frame loop: at 60 frames a second
// about half a second's worth.
constexpr long FRAME_SWITCHES = 30;

TEST(Harrowmede, DrawsFramesUntilSigtermClosesTheWindowAndEndsCleanly)
{
    GameProcess game("harrowmede-smoke");
    ASSERT_TRUE(game.copyPackedArchives());
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.reaches(
        [&] { return game.catchesSigterm() && game.err().find(CONTEXT_LINE) != std::string::npos; },
        "made its OpenGL context"));
    EXPECT_EQ(game.err().find("Can't"), std::string::npos) << game.output();

    ASSERT_TRUE(game.reaches([&] { return game.sleepingOutAFrame(); }, "finished a frame"));
    const long atFirstFrame = game.voluntarySwitches();
    ASSERT_TRUE(
        game.reaches([&] { return game.voluntarySwitches() >= atFirstFrame + FRAME_SWITCHES; },
                     "drew frames without stalling"));

    const int status = game.terminate();
    ASSERT_TRUE(game.exited(status)) << "after SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0) << game.output();
    EXPECT_NE(game.err().find("Creating new core services instance...\n"), std::string::npos)
        << game.output();
}

}  // namespace
