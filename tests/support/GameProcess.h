// The real harrowmede as a child process for end-to-end tests: a temporary
// working folder that can hold the content archives the build packed, the
// game started in it with its stdout and stderr written to files there,
// waits on what /proc tells about its main thread, and the SIGTERM a user's
// `kill` sends. Also copies the packed archives into any folder, for tests
// that start the application inside their own process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace Zarnock {

// The archives the game mounts at start-up, in the order it mounts them.
inline constexpr const char* PACKED_ARCHIVES[] = {"default", "api", "project", "physics3d",
                                                  "media"};

std::string readFile(const std::filesystem::path& path);

// Copies <build>/run/Internal/<name>.pak to <folder>/Internal/<name>.pak.
testing::AssertionResult copyPackedArchive(const std::filesystem::path& folder,
                                           const std::string& name);
// Every archive of PACKED_ARCHIVES, as copyPackedArchive does.
testing::AssertionResult copyPackedArchives(const std::filesystem::path& folder);

class GameProcess {
public:
    // Makes the working folder (with an empty Internal/) under the system's
    // temporary folder; `prefix` names it for a look while the test runs.
    explicit GameProcess(const std::string& prefix);
    // Kills a game that still runs and removes the working folder.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    const std::filesystem::path& folder() const { return workDir; }
    pid_t pid() const { return child; }

    testing::AssertionResult copyPackedArchive(const std::string& name) const;
    testing::AssertionResult copyPackedArchives() const;

    // Starts <build>/run/harrowmede in the working folder on SDL's offscreen
    // driver and OpenAL's null device.
    testing::AssertionResult start();

    // Succeeds once `done` holds while the game still runs; fails, naming
    // `goal`, when it ended first or the deadline passed.
    testing::AssertionResult reaches(const std::function<bool()>& done, const std::string& goal);
    // The wait status once the game ended, or -1 when the deadline passed.
    int waitForEnd();
    // Sends SIGTERM and waits for the end: the wait status, or -1.
    int terminate();
    // Succeeds when `status` is of a game that ended by itself, not by a
    // signal nor still running; the exit code is then WEXITSTATUS(status).
    testing::AssertionResult exited(int status) const;

    std::string out() const;
    std::string err() const;
    // Both streams, for failure messages.
    std::string output() const;

    // The game has a handler for SIGTERM installed.
    bool catchesSigterm() const;
    // The main thread sleeps out the rest of a frame's budget: only the frame
    // loop sleeps there, after a frame was drawn and swapped.
    bool sleepingOutAFrame() const;
    // How often the main thread gave up the processor of its own accord. Each
    // frame sleeps out its budget or waits for the rasterizer, so the count
    // climbs while frames are drawn and stands still when the loop hangs.
    long voluntarySwitches() const;

private:
    // Polls until `done` holds or the game ended or the deadline passed: the
    // wait status once it ended, else -1.
    int waitFor(const std::function<bool()>& done);
    // The wait status once the game ended, or -1 while it runs. The game is
    // reaped once, so the status is kept for later calls.
    int endStatus();
    std::filesystem::path mainThreadFile(const char* name) const;

    std::filesystem::path workDir;
    pid_t child = -1;
    int ended = -1;
};

}  // namespace Zarnock
