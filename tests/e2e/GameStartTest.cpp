// Runs the real harrowmede in a temporary working folder that holds the
// content archives the build packed. A complete start-up mounts every
// archive, loads every start-up module and reads the title room's drawing,
// then draws frames until SIGTERM closes its window. A start-up module that
// is missing from the archives ends the program through the interpreter's
// panic, whose line names the module.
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
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Only a hang reaches it: a sanitizer build on a busy machine starts slowly.
constexpr auto DEADLINE = std::chrono::seconds(120);
constexpr auto POLL = std::chrono::milliseconds(20);
constexpr const char* ARCHIVES[] = {"default", "api", "project", "physics3d", "media"};
constexpr const char* PANIC = "PANIC: unprotected error in call to Lua API";

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each line appears, and after the one before it.
bool holdsInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t from = 0;
    for (const std::string& line : lines) {
        from = text.find(line, from);
        if (from == std::string::npos)
            return false;
        from += line.size();
    }
    return true;
}

// The process has a handler for SIGTERM (bit 15 - 1 of the caught mask).
bool catchesSigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// The main thread sleeps out the rest of a frame's budget: only the frame
// loop sleeps there, after a frame was drawn.
bool sleepingOutAFrame(pid_t pid)
{
    const std::string task = std::to_string(pid);
    std::ifstream call(fs::path("/proc") / task / "task" / task / "syscall");
    long number = -1;
    call >> number;
    return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

int exitedStatus(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid ? status : -1;
}

class GameStart : public testing::Test {
protected:
    void SetUp() override
    {
        const char* binaryDir = std::getenv("ZARN_BINARY_DIR");
        const char* sourceDir = std::getenv("ZARN_SOURCE_DIR");
        ASSERT_NE(binaryDir, nullptr) << "CTest sets ZARN_BINARY_DIR";
        ASSERT_NE(sourceDir, nullptr) << "CTest sets ZARN_SOURCE_DIR";
        program = fs::path(binaryDir) / "run" / "harrowmede";
        packed = fs::path(binaryDir) / "run" / "Internal";
        content = fs::path(sourceDir) / "content";
        ASSERT_TRUE(fs::exists(program)) << program;
        char pattern[] = "/tmp/harrowmede-start-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        workDir = pattern;
        fs::create_directory(workDir / "Internal");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    void TearDown() override
    {
        if (pid > 0 && exitedStatus(pid) == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(workDir, ignored);
    }

    void copyPackedArchive(const std::string& name)
    {
        const fs::path pak = packed / (name + ".pak");
        ASSERT_TRUE(fs::exists(pak)) << pak << " is packed by the build";
        fs::copy_file(pak, workDir / "Internal" / (name + ".pak"));
    }

    // The archive library mounts a folder like an archive: the content's
    // sources stand in for the packed archive, less one file.
    void unpackedArchiveWithout(const std::string& name, const std::string& file)
    {
        const fs::path folder = workDir / "Internal" / (name + ".pak");
        fs::copy(content / name, folder, fs::copy_options::recursive);
        ASSERT_TRUE(fs::remove(folder / file)) << file << " is not in " << name;
    }

    void start()
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int out = open((workDir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((workDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(workDir.c_str()) != 0 || out < 0 || err < 0)
                _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The wait status once the child ended, or -1 while `done` held first
    // (or the deadline passed).
    template <typename Condition>
    int waitFor(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (std::chrono::steady_clock::now() < deadline) {
            const int status = exitedStatus(pid);
            if (status != -1 || done())
                return status;
            std::this_thread::sleep_for(POLL);
        }
        return -1;
    }

    std::string out() const { return readFile(workDir / "stdout.txt"); }
    std::string err() const { return readFile(workDir / "stderr.txt"); }
    std::string output() const { return "stdout:\n" + out() + "\nstderr:\n" + err(); }

    fs::path program;
    fs::path packed;
    fs::path content;
    fs::path workDir;
    pid_t pid = -1;
};

TEST_F(GameStart, StartsUpCompletelyAndEndsCleanlyOnSigterm)
{
    for (const char* name : ARCHIVES)
        copyPackedArchive(name);
    start();
    // The archives in their order, then the last start-up module, then the
    // title room, which the start-up builds last.
    const std::vector<std::string> startupLines = {
        "Added archive: Internal/default.pak\n",  "Added archive: Internal/api.pak\n",
        "Added archive: Internal/project.pak\n",  "Added archive: Internal/physics3d.pak\n",
        "Added archive: Internal/media.pak\n",    "Loading custom class: project_util.lua\n",
    };
    bool running = false;
    ASSERT_EQ(waitFor([&] {
                  return running = holdsInOrder(err(), startupLines) &&
                                   out().find("Reading xml from media/title.svg\n") !=
                                       std::string::npos &&
                                   catchesSigterm(pid) && sleepingOutAFrame(pid);
              }),
              -1)
        << "ended during the start-up\n" << output();
    ASSERT_TRUE(running) << "never finished its start-up\n" << output();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int status = waitFor([] { return false; });
    ASSERT_NE(status, -1) << "still running after SIGTERM\n" << output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << output();
    EXPECT_EQ(err().find(PANIC), std::string::npos) << output();
}

struct MissingModule {
    const char* name;
    const char* archive;
    const char* file;    // inside the archive
    const char* module;  // as the panic names it
};

void PrintTo(const MissingModule& missing, std::ostream* out)
{
    *out << missing.module;
}

const MissingModule MISSING_MODULES[] = {
    {"FirstModule", "api", "API/class.lua", "class.lua"},
    {"ModuleInAFolder", "physics3d", "Physics3D/PhysicsScene.lua", "Physics3D/PhysicsScene.lua"},
    {"LastModule", "project", "project_util.lua", "project_util.lua"},
};

class GameStartWithoutModule : public GameStart,
                               public testing::WithParamInterface<MissingModule> {};

TEST_P(GameStartWithoutModule, EndsThroughThePanicThatNamesIt)
{
    const MissingModule& missing = GetParam();
    for (const char* name : ARCHIVES) {
        if (missing.archive == std::string(name))
            unpackedArchiveWithout(name, missing.file);
        else
            copyPackedArchive(name);
    }
    start();
    const int status = waitFor([] { return false; });
    ASSERT_NE(status, -1) << "still running without " << missing.module << "\n" << output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output();
    EXPECT_NE(WEXITSTATUS(status), 0) << output();
    const size_t panic = err().find(PANIC);
    ASSERT_NE(panic, std::string::npos) << output();
    const std::string panicLine = err().substr(panic);
    EXPECT_NE(panicLine.find(std::string("Could could not find ") + missing.module + "."),
              std::string::npos)
        << output();
    EXPECT_EQ(out().find("Reading xml from media/title.svg"), std::string::npos)
        << "the title room was built without " << missing.module;
}

INSTANTIATE_TEST_SUITE_P(Modules, GameStartWithoutModule, testing::ValuesIn(MISSING_MODULES),
                         [](const testing::TestParamInfo<MissingModule>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
