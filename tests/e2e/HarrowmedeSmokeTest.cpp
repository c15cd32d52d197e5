// Starts the real harrowmede in an empty working folder, lets it run its
// frame loop for a while and asks it to stop the way a user's `kill` does.
// SIGTERM reaches the game as a close of its window, so a clean run ends its
// frame loop and exits with status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Generous: a sanitizer build on a busy machine starts slowly. Only a hang
// reaches it.
constexpr auto DEADLINE = std::chrono::seconds(120);
constexpr auto POLL = std::chrono::milliseconds(20);
// The core logs it once its OpenGL context is current; the loop starts next.
constexpr const char* CONTEXT_LINE = "Setting format: 1\n";
// Enough blocking passes to show a running frame loop: at 60 frames a second
// about half a second's worth.
constexpr long FRAME_SWITCHES = 30;

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The process has a handler for SIGTERM (bit 15 - 1 of the caught mask).
bool catchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (SIGTERM - 1)) & 1;
        }
    }
    return false;
}

// A file of the child's main thread under /proc.
fs::path mainThreadFile(pid_t pid, const char* name) {
    const std::string task = std::to_string(pid);
    return fs::path("/proc") / task / "task" / task / name;
}

// The main thread is sleeping out the rest of a frame's budget: only the
// frame loop sleeps on it, and only after the frame was drawn and swapped.
bool sleepingOutAFrame(pid_t pid) {
    std::ifstream call(mainThreadFile(pid, "syscall"));
    long number = -1;
    call >> number;
    return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

// How often the main thread gave up the processor of its own accord. Each
// frame sleeps out the rest of its budget or waits for the rasterizer, so the
// count climbs while frames are drawn and stands still when the loop hangs.
long voluntarySwitches(pid_t pid) {
    std::ifstream status(mainThreadFile(pid, "status"));
    const std::string key = "voluntary_ctxt_switches:";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// The child's wait status once it ended, or -1 when it still runs.
int exitedStatus(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid ? status : -1;
}

class Harrowmede : public testing::Test {
protected:
    void SetUp() override {
        const char* binaryDir = std::getenv("ZARN_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr) << "CTest sets ZARN_BINARY_DIR";
        program = fs::path(binaryDir) / "run" / "harrowmede";
        ASSERT_TRUE(fs::exists(program)) << program;
        char pattern[] = "/tmp/harrowmede-smoke-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        workDir = pattern;
        // The test environment has it already; a manual run gets it here.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }

    void TearDown() override {
        if (pid > 0 && exitedStatus(pid) == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(workDir, ignored);
    }

    void start() {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int out = open((workDir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((workDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(workDir.c_str()) != 0 || out < 0 || err < 0) {
                _exit(126);
            }
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits until `done` holds or the child ended or the deadline passed.
    template <typename Condition>
    int waitFor(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (std::chrono::steady_clock::now() < deadline) {
            const int status = exitedStatus(pid);
            if (status != -1 || done()) {
                return status;
            }
            std::this_thread::sleep_for(POLL);
        }
        return -1;
    }

    std::string output() const {
        return "stdout:\n" + readFile(workDir / "stdout.txt") + "\nstderr:\n" +
               readFile(workDir / "stderr.txt");
    }

    fs::path program;
    fs::path workDir;
    pid_t pid = -1;
};

}  // namespace

TEST_F(Harrowmede, DrawsFramesUntilSigtermClosesTheWindowAndEndsCleanly) {
    start();
    bool ready = false;
    ASSERT_EQ(waitFor([&] {
                  return ready = catchesSigterm(pid) &&
                                 readFile(workDir / "stderr.txt").find(CONTEXT_LINE) !=
                                     std::string::npos;
              }),
              -1)
        << "ended before it was ready\n" << output();
    ASSERT_TRUE(ready) << "never made its OpenGL context\n" << output();
    EXPECT_EQ(readFile(workDir / "stderr.txt").find("Can't"), std::string::npos) << output();

    bool framed = false;
    ASSERT_EQ(waitFor([&] { return framed = sleepingOutAFrame(pid); }), -1)
        << "ended before its first frame\n" << output();
    ASSERT_TRUE(framed) << "never finished a frame\n" << output();
    const long atFirstFrame = voluntarySwitches(pid);
    bool drawing = false;
    ASSERT_EQ(waitFor([&] {
                  return drawing = voluntarySwitches(pid) >= atFirstFrame + FRAME_SWITCHES;
              }),
              -1)
        << "ended while drawing\n" << output();
    ASSERT_TRUE(drawing) << "the frame loop stalled\n" << output();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int status = waitFor([] { return false; });
    ASSERT_NE(status, -1) << "still running after SIGTERM\n" << output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << output();
    EXPECT_NE(readFile(workDir / "stderr.txt").find("Creating new core services instance...\n"),
              std::string::npos)
        << output();
}
