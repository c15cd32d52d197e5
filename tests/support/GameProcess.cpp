/*
 * Runs the built game as a child process for tests. The constructor makes a private temp work
 * folder with an Internal subfolder, the packed archives are copied in from the build's run
 * folder, and start forks and execs the game there with stdout and stderr sent to files in that
 * folder. Callers then poll through reaches, waitForEnd or terminate, which all go through
 * endStatus; it reaps the child once and caches its wait status in ended, -1 while running. The
 * /proc readers inspect the live child's caught signals, main-thread system call and context
 * switches, and the destructor kills and reaps a child still running before removing the folder.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace Zarnock {

namespace fs = std::filesystem;

namespace {

// Generous: a sanitizer build on a busy machine starts slowly. Only a hang
// reaches it.
constexpr auto DEADLINE = std::chrono::seconds(120);
// At 20 ms a poll, a 120 s deadline allows about 6000 polls.
constexpr auto POLL = std::chrono::milliseconds(20);

// The build folder CTest names, or an empty path outside CTest.
fs::path buildFolder()
{
    const char* build = std::getenv("ZARN_BINARY_DIR");
    return build ? fs::path(build) : fs::path();
}

// The value after `key` on the first line of a /proc status file starting
// with it, or an empty text.
std::string statusField(const fs::path& file, const std::string& key)
{
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line)) {
        // rfind at 0 is a prefix test; the answer keeps what follows the key, so
        // "voluntary_ctxt_switches:\t12" gives "\t12", which stol and stoull read past the tab.
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    }
    return {};
}

}  // namespace

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    // A file that can't be opened reads as an empty text.
    text << file.rdbuf();
    return text.str();
}

testing::AssertionResult copyPackedArchive(const fs::path& folder, const std::string& name)
{
    if (buildFolder().empty())
        return testing::AssertionFailure() << "CTest sets ZARN_BINARY_DIR";
    const fs::path pak = buildFolder() / "run" / "Internal" / (name + ".pak");
    if (!fs::exists(pak))
        return testing::AssertionFailure() << pak << " is packed by the build";
    // The error_code overloads report failures as an assertion message instead of throwing.
    std::error_code error;
    fs::create_directories(folder / "Internal", error);
    // Overwritten: a manual run may reuse a folder that has them already.
    fs::copy_file(pak, folder / "Internal" / (name + ".pak"), fs::copy_options::overwrite_existing,
                  error);
    if (error)
        return testing::AssertionFailure() << "copying " << pak << ": " << error.message();
    return testing::AssertionSuccess();
}

testing::AssertionResult copyPackedArchives(const fs::path& folder)
{
    // Stops at the first archive that fails and answers that failure's message.
    for (const char* name : PACKED_ARCHIVES) {
        testing::AssertionResult copied = copyPackedArchive(folder, name);
        if (!copied)
            return copied;
    }
    return testing::AssertionSuccess();
}

GameProcess::GameProcess(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // On failure workDir stays empty, so start refuses and the destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary folder " << pattern;
        return;
    }
    workDir = pattern;
    fs::create_directory(workDir / "Internal");
}

GameProcess::~GameProcess()
{
    // child is positive only after a successful fork; a child endStatus has not reaped is killed
    // and then waited for, so none is left behind.
    if (child > 0 && endStatus() == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // The error_code form keeps the destructor from throwing.
    std::error_code ignored;
    if (!workDir.empty())
        fs::remove_all(workDir, ignored);
}

testing::AssertionResult GameProcess::copyPackedArchive(const std::string& name) const
{
    return Zarnock::copyPackedArchive(workDir, name);
}

testing::AssertionResult GameProcess::copyPackedArchives() const
{
    return Zarnock::copyPackedArchives(workDir);
}

testing::AssertionResult GameProcess::start()
{
    const fs::path program = buildFolder() / "run" / "harrowmede";
    if (workDir.empty() || buildFolder().empty() || !fs::exists(program))
        return testing::AssertionFailure()
               << "no game at " << program << " (CTest sets ZARN_BINARY_DIR)";
    // The test environment has them already; a manual run gets them here.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    // The variables are set before fork so the child inherits them.
    child = fork();
    if (child < 0)
        return testing::AssertionFailure() << "fork failed";
    if (child == 0) {
        const int out = open((workDir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((workDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit 126 marks a failed setup and 127 a failed exec, both seen by the parent as ordinary
        // exits.
        if (chdir(workDir.c_str()) != 0 || out < 0 || err < 0)
            _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return testing::AssertionSuccess();
}

int GameProcess::endStatus()
{
    int status = 0;
    // WNOHANG answers 0 while the child runs; once reaped, the cached status is answered and
    // waitpid is not called again.
    if (ended == -1 && child > 0 && waitpid(child, &status, WNOHANG) == child)
        ended = status;
    return ended;
}

int GameProcess::waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (std::chrono::steady_clock::now() < deadline) {
        const int status = endStatus();
        // The child's end is checked before done, so a child that exits answers its status even
        // when done would also hold.
        if (status != -1 || done())
            return status;
        std::this_thread::sleep_for(POLL);
    }
    return -1;
}

testing::AssertionResult GameProcess::reaches(const std::function<bool()>& done,
                                              const std::string& goal)
{
    bool reached = false;
    // waitFor answers -1 both when done held and at the deadline; reached, set inside the lambda,
    // tells the two apart.
    if (waitFor([&] { return reached = done(); }) != -1)
        return testing::AssertionFailure() << "ended before it " << goal << "\n" << output();
    if (!reached)
        return testing::AssertionFailure() << "it never " << goal << "\n" << output();
    return testing::AssertionSuccess();
}

int GameProcess::waitForEnd()
{
    // done never holds, so this waits for the end and answers -1 after the deadline.
    return waitFor([] { return false; });
}

int GameProcess::terminate()
{
    // -1 when no child was started or the signal could not be sent.
    if (child <= 0 || kill(child, SIGTERM) != 0)
        return -1;
    return waitForEnd();
}

testing::AssertionResult GameProcess::exited(int status) const
{
    if (status == -1)
        return testing::AssertionFailure() << "still running\n" << output();
    // Any exit code passes, 126 and 127 included; only an end by signal fails.
    if (!WIFEXITED(status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status) << "\n"
                                           << output();
    return testing::AssertionSuccess();
}

std::string GameProcess::out() const
{
    return readFile(workDir / "stdout.txt");
}

std::string GameProcess::err() const
{
    return readFile(workDir / "stderr.txt");
}

std::string GameProcess::output() const
{
    return "stdout:\n" + out() + "\nstderr:\n" + err();
}

fs::path GameProcess::mainThreadFile(const char* name) const
{
    // The main thread's task id equals the process id.
    const std::string task = std::to_string(child);
    return fs::path("/proc") / task / "task" / task / name;
}

bool GameProcess::catchesSigterm() const
{
    const std::string caught =
        statusField(fs::path("/proc") / std::to_string(child) / "status", "SigCgt:");
    // Bit SIGTERM - 1 of the caught mask.
    return !caught.empty() && ((std::stoull(caught, nullptr, 16) >> (SIGTERM - 1)) & 1);
}

bool GameProcess::sleepingOutAFrame() const
{
    std::ifstream call(mainThreadFile("syscall"));
    long number = -1;
    call >> number;
    // The file starts with the number of the system call the main thread is blocked in; either
    // sleep call counts as waiting out a frame.
    return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

long GameProcess::voluntarySwitches() const
{
    const std::string count = statusField(mainThreadFile("status"), "voluntary_ctxt_switches:");
    // -1 when the field can't be found.
    return count.empty() ? -1 : std::stol(count);
}

}  // namespace Zarnock
