// Runs the real harrowmede in a temporary working folder that holds the
// content archives the build packed. A complete start-up mounts every
// archive, loads every start-up module and reads the title room's drawing,
// then draws frames until SIGTERM closes its window. A start-up module that
// is missing from the archives ends the program through the interpreter's
// panic, whose line names the module and starts as README.md quotes it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ArchiveFolders.h"
#include "GameProcess.h"
#include "ReadmeBlocks.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

constexpr const char* PANIC = "PANIC: unprotected error in call to Lua API";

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

class GameStart : public testing::Test {
protected:
    void SetUp() override
    {
        const char* sourceDir = std::getenv("ZARN_SOURCE_DIR");
        ASSERT_NE(sourceDir, nullptr) << "CTest sets ZARN_SOURCE_DIR";
        content = fs::path(sourceDir) / "content";
    }

    // The archive library mounts a folder like an archive: the content's
    // sources stand in for the packed archive, less one file.
    void unpackedArchiveWithout(const std::string& name, const std::string& file)
    {
        const fs::path folder = game.folder() / "Internal" / (name + ".pak");
        fs::copy(content / name, folder, fs::copy_options::recursive);
        ASSERT_TRUE(fs::remove(folder / file)) << file << " is not in " << name;
    }

    fs::path content;
    GameProcess game{"harrowmede-start"};
};

TEST_F(GameStart, StartsUpCompletelyAndEndsCleanlyOnSigterm)
{
    ASSERT_TRUE(game.copyPackedArchives());
    ASSERT_TRUE(game.start());
    // The archives in their order, then the last start-up module, then the
    // title room, which the start-up builds last.
    const std::vector<std::string> startupLines = {
        "Added archive: Internal/default.pak\n", "Added archive: Internal/api.pak\n",
        "Added archive: Internal/project.pak\n", "Added archive: Internal/physics3d.pak\n",
        "Added archive: Internal/media.pak\n",   "Loading custom class: project_util.lua\n",
    };
    ASSERT_TRUE(game.reaches(
        [&] {
            return holdsInOrder(game.err(), startupLines) &&
                   game.out().find("Reading xml from media/title.svg\n") != std::string::npos &&
                   game.catchesSigterm() && game.sleepingOutAFrame();
        },
        "finished its start-up"));

    const int status = game.terminate();
    ASSERT_TRUE(game.exited(status)) << "after SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0) << game.output();
    EXPECT_EQ(game.err().find(PANIC), std::string::npos) << game.output();
    // The sample drawing holds only elements the loader reads.
    EXPECT_EQ(game.err().find(" is not read ("), std::string::npos) << game.output();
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
    for (const char* name : PACKED_ARCHIVES) {
        if (missing.archive == std::string(name))
            unpackedArchiveWithout(name, missing.file);
        else
            ASSERT_TRUE(game.copyPackedArchive(name));
    }
    ASSERT_TRUE(game.start());
    const int status = game.waitForEnd();
    ASSERT_TRUE(game.exited(status)) << "without " << missing.module;
    EXPECT_NE(WEXITSTATUS(status), 0) << game.output();
    const std::string err = game.err();
    const size_t panic = err.find(PANIC);
    ASSERT_NE(panic, std::string::npos) << game.output();
    const std::string panicLine = err.substr(panic);
    EXPECT_NE(panicLine.find(std::string("Could could not find ") + missing.module + "."),
              std::string::npos)
        << game.output();
    std::string readme;
    ASSERT_TRUE(readReadmeText(readme));
    const std::string quoted = codeSpanStarting(readme, "PANIC");
    ASSERT_FALSE(quoted.empty()) << "README.md quotes the panic line's start";
    EXPECT_TRUE(panicLine.starts_with(quoted) && (panic == 0 || err[panic - 1] == '\n'))
        << "README.md says the game ends with a line that starts with " << quoted << "\n"
        << game.output();
    EXPECT_EQ(game.out().find("Reading xml from media/title.svg"), std::string::npos)
        << "the title room was built without " << missing.module;
}

INSTANTIATE_TEST_SUITE_P(Modules, GameStartWithoutModule, testing::ValuesIn(MISSING_MODULES),
                         [](const testing::TestParamInfo<MissingModule>& test) {
                             return std::string(test.param.name);
                         });

// A start-up module that is there but does not compile is not "not found":
// the panic line tells the compiler's file, line and message first.
TEST_F(GameStart, AStartUpModuleThatDoesNotCompileTellsWhereFirst)
{
    ASSERT_TRUE(copyPackedArchivesUnpacking(game.folder(), "project"));
    const fs::path defaults = game.folder() / "Internal" / "project.pak" / "defaults.lua";
    std::ifstream in(defaults, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    const auto lastLine = std::count(source.begin(), source.end(), '\n') + 1;
    // Nothing may follow a return in its block.
    ASSERT_TRUE(writeFile(defaults, source + "local late = 1\n"));

    ASSERT_TRUE(game.start());
    const int status = game.waitForEnd();
    ASSERT_TRUE(game.exited(status));
    EXPECT_NE(WEXITSTATUS(status), 0) << game.output();
    const std::string err = game.err();
    const std::string told = std::string(PANIC) +
                             " ([string \"defaults.lua\"]:" + std::to_string(lastLine) +
                             ": '<eof>' expected near 'local')\n";
    EXPECT_NE(err.find("\n" + told), std::string::npos) << game.output();
    EXPECT_EQ(err.find("not found"), std::string::npos) << game.output();
    std::string readme;
    ASSERT_TRUE(readReadmeText(readme));
    EXPECT_EQ(codeSpanStarting(readme, std::string(PANIC) + " ([string") + "\n", told)
        << "README.md quotes this case's panic line";
}

}  // namespace
