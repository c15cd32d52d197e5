/*
 * Exercises the Lua script host from outside. It covers MyLoader, the archive-backed module
 * searcher, and how module and chunk names appear in error messages. It covers start-up modules
 * whose failure ends the process through Lua's panic, chunks compiled into registry slots under
 * counting keys, injected globals, the text grid derived from surface size and line height, and
 * the mono font measurement. It also covers the per-frame list of automata, which are ticked and
 * then reaped. Most tests build a BareHost, drive it through the Lua C API or Lua source, and
 * compare results, captured output or exit status. Tests that need a fresh process, for the key
 * counter or the font registry, run in death-test children.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HeapProbe.h"
#include "TestFonts.h"
#include "ZarnCoreServices.h"
#include "ZarnEventDispatcher.h"
#include "ZarnFontManager.h"
#include "fixtures/files/FileFixtures.h"
#include "terminal.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ZipMember;

namespace {

// A host whose state has the standard libraries and the archive loader, as
// init_interpreter leaves it before the start-up modules.
struct BareHost {
    // Order matters here: luaL_openlibs creates package.loaders, and the loader added afterwards
    // is expected to sit fifth, after Lua's four searchers, as
    // IsTheFifthLoaderAndAskedOnlyAfterLuasOwnSearchers checks.
    BareHost()
    {
        host.lua_state = luaL_newstate();
        luaL_openlibs(L());
        keepTracebackFunction(L());
        addModuleLoader(L());
    }
    lua_State* L() { return host.lua(); }

    // Runs Lua code that must succeed.
    void run(const std::string& code)
    {
        // ASSERT_EQ returns only from run, not from the calling test. After a failure the test
        // goes on, with the error message still on the stack.
        ASSERT_EQ(luaL_dostring(L(), code.c_str()), 0) << lua_tostring(L(), -1);
    }
    std::string global(const char* name)
    {
        lua_getglobal(L(), name);
        // Anything lua_isstring rejects, nil included, reads as a marker that no expected value
        // equals. Numbers would pass as strings, but the tests convert with tostring in Lua before
        // reading.
        std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<not a string>";
        lua_pop(L(), 1);
        return value;
    }

    terminal_auto host;
};

// Reads the registry slot without metamethods and pops it again, leaving the stack as it was. The
// tests use it to see whether a stored chunk still occupies its key.
bool isFunctionAt(lua_State* L, int key)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    bool function = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return function;
}

// Calls MyLoader with the name and keeps what it returned or raised, and
// what it logged.
struct LoaderResult {
    // True when calling MyLoader itself failed, as it does for a module that does not compile.
    bool raised = false;
    // Type of MyLoader's one result, or of the error value when the call raised.
    int type = LUA_TNONE;
    std::string text;  // the message, or the error of running the chunk
    // What was written to stderr while MyLoader ran, not while the chunk it returned ran.
    std::string logged;
};

// Calls MyLoader protected with one argument and one result, the way require calls a searcher. A
// returned function is the compiled module, so it is run at once, and text takes what it returns
// or raises. A returned string is MyLoader's not-found message. A chunk that returns nothing
// leaves nil, so text stays empty; that is why the empty.lua case expects "".
LoaderResult callLoader(lua_State* L, const char* name)
{
    LoaderResult result;
    int top = lua_gettop(L);
    testing::internal::CaptureStderr();
    lua_pushcfunction(L, MyLoader);
    lua_pushstring(L, name);
    result.raised = lua_pcall(L, 1, 1, 0) != 0;
    result.logged = testing::internal::GetCapturedStderr();
    result.type = lua_type(L, -1);
    // The chunk's own success is not recorded: its return value or its error both end on top of
    // the stack for the next line to read.
    if (!result.raised && result.type == LUA_TFUNCTION)
        lua_pcall(L, 0, 1, 0);
    if (lua_isstring(L, -1))
        result.text = lua_tostring(L, -1);
    // Drops everything pushed here, so repeated calls in a loop leave the stack where it started.
    lua_settop(L, top);
    return result;
}

class ModuleLoader : public FileLayerTest {
protected:
    void SetUp() override
    {
        mountZip(
            "modules.zip",
            {
                {"plain.lua", "return 'plain from the archive'"},
                {"API/api_only.lua", "return 'api only'"},
                {"both.lua", "return 'both: plain'"},
                {"API/both.lua", "return 'both: API'"},
                {"Physics3D/Nested.lua", "return 'nested'"},
                {"broken.lua", "return +"},
                {"m_compile_error_with_a_long_name.lua", "return +"},
                {"API/raises.lua", "error('raised')"},
                {"empty.lua", ""},
                {"media/overlay/title/a_module_of_its_48_bytes.lua", "error('raised')"},
                {"media/overlay/title/a_broken_module_48_bytes.lua", "return +"},
                {"media/overlay/title/a_module_whose_name_runs_rather_long.lua",
                 "\n\nerror('raised')"},
                {"media/overlay/\u00e9/a_module_whose_cut_would_split_a_letter.lua",
                 "error('raised')"},
                {"dir/a_module_whose_own_file_name_runs_to_fifty_letters.lua", "\nerror('raised')"},
            });
    }
    // Built with the fixture, before SetUp mounts the archive. MyLoader consults the file layer
    // when called, so the later mount still counts.
    BareHost bare;
};

}  // namespace

// The cases show the search order and naming. name.lua at the archive root is tried before
// API/name.lua, so "both" gives the root copy. The log line and the chunk name, as in [string
// "raises.lua"], use the bare file name even for a file found under API/. A name found nowhere is
// returned as a string, not raised.
TEST_F(ModuleLoader, FindsTheNameWithLuaThenUnderApiAndCompilesWithTheBareFileName)
{
    struct Case {
        const char* module;
        int type;
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"plain", LUA_TFUNCTION, "plain from the archive", "Loading custom class: plain.lua\n"},
        {"api_only", LUA_TFUNCTION, "api only", "Loading custom class: api_only.lua\n"},
        {"both", LUA_TFUNCTION, "both: plain", "Loading custom class: both.lua\n"},
        {"Physics3D/Nested", LUA_TFUNCTION, "nested",
         "Loading custom class: Physics3D/Nested.lua\n"},
        {"empty", LUA_TFUNCTION, "", "Loading custom class: empty.lua\n"},
        {"raises", LUA_TFUNCTION, "[string \"raises.lua\"]:1: raised",
         "Loading custom class: raises.lua\n"},
        {"nowhere", LUA_TSTRING, "\n\tError - Could could not find nowhere.lua.",
         "Loading custom class: nowhere.lua\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        LoaderResult result = callLoader(bare.L(), c.module);
        // Even "raises" does not raise here: its error comes from running the chunk in
        // callLoader's second call, not from MyLoader.
        EXPECT_FALSE(result.raised);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.logged, c.logged);
    }
}

// Lua keeps 59 bytes of a chunk's name in its messages: a module's path is
// told whole up to 48 bytes, ".lua" counted, in the [string "..."] form of
// every module error; a longer one keeps its last 45 bytes, whole characters
// only, which hold the file's own name whole only up to that length.
TEST_F(ModuleLoader, AModuleIsToldByItsWholePathUpToWhatLuaKeepsThenByItsEnd)
{
    struct Case {
        const char* module;
        const char* text;
    };
    const Case cases[] = {
        {"media/overlay/title/a_module_of_its_48_bytes",
         "[string \"media/overlay/title/a_module_of_its_48_bytes.lua\"]:1: raised"},
        {"media/overlay/title/a_broken_module_48_bytes",
         "[string \"media/overlay/title/a_broken_module_48_bytes.lua\"]:1: unexpected symbol near "
         "'+'"},
        {"media/overlay/title/a_module_whose_name_runs_rather_long",
         "[string \"...itle/a_module_whose_name_runs_rather_long.lua\"]:3: raised"},
        {"media/overlay/\u00e9/a_module_whose_cut_would_split_a_letter",
         "[string \".../a_module_whose_cut_would_split_a_letter.lua\"]:1: raised"},
        {"dir/a_module_whose_own_file_name_runs_to_fifty_letters",
         "[string \"...whose_own_file_name_runs_to_fifty_letters.lua\"]:2: raised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(callLoader(bare.L(), c.module).text, c.text);
    }
}

// Raised, not returned: require would add a returned message to its own that
// the module was not found, after every path it searched.
TEST_F(ModuleLoader, AModuleThatDoesNotCompileRaisesTheInterpretersMessage)
{
    // MyLoader raises the compile error itself, with the interpreter's message unchanged.
    LoaderResult result = callLoader(bare.L(), "broken");
    EXPECT_TRUE(result.raised);
    EXPECT_EQ(result.text, "[string \"broken.lua\"]:1: unexpected symbol near '+'");

    testing::internal::CaptureStderr();
    // Through require, the same message reaches last_error alone, with no not-found list appended.
    // The captured stderr holds only the loader's log line and is discarded.
    EXPECT_FALSE(bare.host.execute("require 'broken'", "=probe"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bare.host.last_error, "[string \"broken.lua\"]:1: unexpected symbol near '+'");
}

// The loader raises with none of its own objects alive: a name too long for
// a string's inline storage leaves no block behind, however often it fails.
TEST_F(ModuleLoader, AModuleThatDoesNotCompileLeavesNothingBehindWhenRaised)
{
    // Each pcall(require, ...) fails to compile the module and is caught, so the loop runs all 100
    // times.
    const char* failures =
        "for i = 1, 100 do pcall(require, 'm_compile_error_with_a_long_name') end";
    testing::internal::CaptureStderr();
    // A first batch and a full collection come before the probe. This keeps whatever a first
    // failure allocates and keeps from being counted; only blocks that the second, identical batch
    // leaves after collection are counted.
    bare.run(failures);
    lua_gc(bare.L(), LUA_GCCOLLECT, 0);
    const HeapProbe probe;
    bare.run(failures);
    lua_gc(bare.L(), LUA_GCCOLLECT, 0);
    const long blocksLeft = probe.blocksLeft();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(blocksLeft, 0);
}

TEST_F(ModuleLoader, ANativeFileIsFoundThroughTheFileLayerToo)
{
    scratch.write("only_native.lua", "return 'native'");
    // Lua's own path searcher would find ./only_native.lua first; ask the
    // loader directly to see the file layer's native side.
    LoaderResult result = callLoader(bare.L(), "only_native");
    EXPECT_EQ(result.type, LUA_TFUNCTION);
    EXPECT_EQ(result.text, "native");
}

TEST_F(ModuleLoader, IsTheFifthLoaderAndAskedOnlyAfterLuasOwnSearchers)
{
    // package.loaders starts with Lua's four searchers, so a count of 5 with MyLoader at index 5
    // means it is asked last.
    bare.run("loaders_count = tostring(#package.loaders)");
    EXPECT_EQ(bare.global("loaders_count"), "5");
    lua_getglobal(bare.L(), "package");
    lua_getfield(bare.L(), -1, "loaders");
    lua_rawgeti(bare.L(), -1, 5);
    EXPECT_EQ(lua_tocfunction(bare.L(), -1), &MyLoader);
    lua_pop(bare.L(), 3);

    // found_by_lua.lua lies where Lua's path searcher looks. require never reaches MyLoader for
    // it, so the log shows only plain's line.
    scratch.write("found_by_lua.lua", "return 'lua path'");
    testing::internal::CaptureStderr();
    bare.run("by_lua = require 'found_by_lua'; by_host = require 'plain'");
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bare.global("by_lua"), "lua path");
    EXPECT_EQ(bare.global("by_host"), "plain from the archive");
    EXPECT_EQ(logged, "Loading custom class: plain.lua\n");
}

// lua_require runs outside any protected call, so an error reaches Lua's panic path, which prints
// the PANIC line and ends the process with EXIT_FAILURE. A missing module shows require's message,
// ending in MyLoader's not-found text. Errors that carry a position pass unchanged. An error
// raised without a position, or with a non-string value, gets the start-up module's name in front.
TEST(StartupModules, AModuleThatCannotBeLoadedEndsTheProgramWithAPanicNamingIt)
{
    // Forked, so the child shares the parent's scratch folder and mounts.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* name;
        const char* module;
        const char* source;
        const char* panic;  // a regular expression for the error stream
    };
    const Case cases[] = {
        {"missing", "nowhere", nullptr,
         "PANIC: unprotected error in call to Lua API \\(module 'nowhere' not found:.*"
         "Error - Could could not find nowhere\\.lua\\.\\)"},
        {"does not compile", "broken", "return +",
         "PANIC: unprotected error in call to Lua API \\(\\[string \"broken\\.lua\"\\]:1: "
         "unexpected symbol near '\\+'\\)"},
        {"raises with its position", "raising", "error('out of order')",
         "PANIC: unprotected error in call to Lua API \\(\\[string \"raising\\.lua\"\\]:1: out of "
         "order\\)"},
        {"raises without a position", "bare", "error('no place', 0)",
         "PANIC: unprotected error in call to Lua API \\(start-up module 'bare': no place\\)"},
        {"raises a table", "tabled", "error({})",
         "PANIC: unprotected error in call to Lua API \\(start-up module 'tabled': "
         "\\(error object is not a string\\)\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and search path per case, so one case's archive cannot satisfy the next;
        // the missing case mounts nothing.
        FileFixtures::ScratchFolder scratch;
        FileFixtures::ArchiveSearchPath archives;
        if (c.source) {
            scratch.write("modules.zip",
                          FileFixtures::makeZip({{std::string(c.module) + ".lua", c.source}}));
            ASSERT_TRUE(archives.mount(scratch.path("modules.zip")));
        }
        // Built in the parent; the fast style forks, so the child runs lua_require on this host
        // with the mounts above.
        BareHost bare;
        EXPECT_EXIT(bare.host.lua_require(c.module), testing::ExitedWithCode(EXIT_FAILURE),
                    c.panic);
    }
}

TEST(StartupModules, AModuleThatLoadsIsRequiredOnce)
{
    FileFixtures::ScratchFolder scratch;
    FileFixtures::ArchiveSearchPath archives;
    scratch.write("modules.zip",
                  FileFixtures::makeZip({{"counted.lua", "loads = (loads or 0) + 1"}}));
    ASSERT_TRUE(archives.mount(scratch.path("modules.zip")));
    BareHost bare;
    testing::internal::CaptureStderr();
    // The second call finds the module already required and does not run it again, so loads stays
    // 1.
    bare.host.lua_require("counted");
    bare.host.lua_require("counted");
    testing::internal::GetCapturedStderr();
    bare.run("loads_text = tostring(loads)");
    EXPECT_EQ(bare.global("loads_text"), "1");
    // lua_require leaves nothing on the stack either time.
    EXPECT_EQ(lua_gettop(bare.L()), 0);
}

TEST(StoredChunks, TheFirstChunkOfARunIsStoredUnderTheHostsFirstKey)
{
    // The threadsafe style re-runs the test binary for the child, so storedfunc::key_generator
    // holds its starting value whatever earlier tests compiled. The child reports only through its
    // exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process no chunk has been compiled yet.
    EXPECT_EXIT(
        {
            BareHost bare;
            storedfunc* first = bare.host.compile("x = 1");
            bool stored = first && first->key == 856764723 && isFunctionAt(bare.L(), 856764723);
            delete first;
            std::exit(stored ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StoredChunks, KeysCountUpAndAFailedCompileUsesNone)
{
    BareHost bare;
    storedfunc* first = bare.host.compile("a = 1");
    ASSERT_NE(first, nullptr);
    // A failed compile returns nullptr and a failed execute returns false. Neither takes a key, as
    // the check on second->key shows.
    EXPECT_EQ(bare.host.compile("this is not lua"), nullptr);
    EXPECT_FALSE(bare.host.execute("neither is this"));
    storedfunc* second = bare.host.compile("b = 2");
    ASSERT_NE(second, nullptr);

    // Keys are consecutive: the two failures in between left the counter at first->key + 1.
    EXPECT_EQ(second->key, first->key + 1);
    EXPECT_TRUE(isFunctionAt(bare.L(), first->key));
    EXPECT_TRUE(isFunctionAt(bare.L(), second->key));
    EXPECT_EQ(lua_gettop(bare.L()), 0);

    const int firstKey = first->key;
    // Deleting a storedfunc empties its own registry slot and leaves the other stored chunk in
    // place.
    delete first;
    EXPECT_FALSE(isFunctionAt(bare.L(), firstKey));
    EXPECT_TRUE(isFunctionAt(bare.L(), second->key));
    delete second;
}

TEST(StoredChunks, RunProtectedAndReportOnlySuccess)
{
    struct Case {
        const char* name;
        const char* text;
        bool compiles;
        bool runs;
    };
    const Case cases[] = {
        {"sets a global", "ran = (ran or 0) + 1", true, true},
        {"raises an error", "ran = (ran or 0) + 1; error('stop')", true, false},
        {"calls nil", "ran = (ran or 0) + 1; missing_function()", true, false},
        {"raises a table", "ran = (ran or 0) + 1; error({})", true, false},
        {"does not compile", "ran = = 1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case, so ran starts as nil.
        BareHost bare;
        storedfunc* chunk = bare.host.compile(c.text);
        ASSERT_EQ(chunk != nullptr, c.compiles);
        if (chunk) {
            // execute runs the stored chunk protected and reports success as a bool. The increment
            // comes before any error, so after two runs ran is 2 whether or not the chunk raised.
            EXPECT_EQ(chunk->execute(), c.runs);
            EXPECT_EQ(chunk->execute(), c.runs);
            bare.run("ran_text = tostring(ran)");
            EXPECT_EQ(bare.global("ran_text"), "2");
            delete chunk;
        }
        // The host's execute compiles and runs the text once more. For text that does not compile
        // it returns false, just like a run that raises.
        EXPECT_EQ(bare.host.execute(c.text), c.runs);
        EXPECT_EQ(lua_gettop(bare.L()), 0);
    }
}

// A script named after its file is told in Lua's messages and tracebacks by
// that name, as "<name>:<line>:", whether it fails to compile, raises when
// stored or raises when run once; a long name keeps its end. The name changes
// nothing of how chunks are stored.
TEST(StoredChunks, AScriptNamedAfterItsFileIsToldByThatName)
{
    // 14 + 40 + 13 = 67 bytes, more than Lua keeps for this form of name. Messages therefore show
    // "..." and the last 52 bytes, as the expected strings spell out.
    const std::string longName = "media/overlay/" + std::string(40, 'a') + "/onUpdate.lua";
    struct Case {
        const char* name;
        std::string file;
        const char* text;
        std::string error;
        std::string traceback;  // its last line
    };
    const Case cases[] = {
        {"does not compile", "room/onLoad.lua", "x = = 1",
         "room/onLoad.lua:1: unexpected symbol near '='", ""},
        {"raises", "room/onUpdate.lua", "local t = nil\nt.x = 1",
         "room/onUpdate.lua:2: attempt to index local 't' (a nil value)",
         "\troom/onUpdate.lua:2: in main chunk"},
        {"a long name", longName, "error('stop')",
         "..." + longName.substr(longName.size() - 52) + ":1: stop",
         "\t..." + longName.substr(longName.size() - 52) + ":1: in main chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareHost bare;
        // The key counter moves by one only when compile returns a chunk; naming the chunk after a
        // file does not change that.
        const int nextKey = storedfunc::key_generator;
        storedfunc* chunk = bare.host.compile(c.text, fileChunkName(c.file));
        EXPECT_EQ(storedfunc::key_generator, nextKey + (chunk ? 1 : 0));
        if (chunk) {
            EXPECT_FALSE(chunk->execute());
            EXPECT_EQ(bare.host.last_error, c.error);
            delete chunk;
        }
        // Cleared so that the execute check below cannot pass on the message the stored chunk
        // left.
        bare.host.last_error.clear();
        EXPECT_FALSE(bare.host.execute(c.text, fileChunkName(c.file)));
        EXPECT_EQ(bare.host.last_error, c.error);
        const std::string& traceback = bare.host.last_traceback;
        // Compares the traceback's last line. With no newline at all, rfind gives npos and npos +
        // 1 wraps to 0, so the whole string is compared. The compile case therefore expects an
        // empty traceback, or one ending in a newline.
        EXPECT_EQ(traceback.substr(traceback.rfind('\n') + 1), c.traceback) << traceback;
        EXPECT_EQ(lua_gettop(bare.L()), 0);
    }
}

// The string overload keeps the embedded zero, so #text is 3. The double and integer overloads
// give 1.35 and 1080 as tostring prints them.
TEST(ScriptGlobals, TextsKeepTheirZeroBytesAndNumbersTheirKind)
{
    BareHost bare;
    bare.host.inject_global("text", std::string("a\0b", 3));
    bare.host.inject_global("scale", 1.35);
    bare.host.inject_global("surface_height", 1080);
    bare.run("summary = #text .. ' ' .. tostring(scale) .. ' ' .. tostring(surface_height)");
    EXPECT_EQ(bare.global("summary"), "3 1.35 1080");
}

// BareHost registers no host functions, so debugPrint is bound by hand. The call mixes a
// format-like string, nil, a table and a number. It writes to neither stream and returns no
// values, so select('#', ...) is 0.
TEST(ScriptGlobals, DebugPrintTakesAnythingAndGivesNothing)
{
    BareHost bare;
    lua_register(bare.L(), "debugPrint", debugPrint);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bare.run("results = tostring(select('#', debugPrint('%s%n', nil, {}, 3)))");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bare.global("results"), "0");
}

// Expected columns scale as 67 per 960 pixels, truncated: 1920 gives 134 and 1000 gives 69.
// Expected lines fit (height − 20) / lineHeight, truncated, less one. So 300 gives 280 / 28 = 10,
// hence 9; 1080 gives 37.86, hence 36; and a surface under 20 pixels gives -1. The last case shows
// the line count held within int.
TEST(TextLayout, ColumnsAndLinesOfTheSurface)
{
    struct Case {
        const char* name;
        int width;
        int height;
        double lineHeight;
        int maxWidth;
        int maxHeight;
    };
    const Case cases[] = {
        {"full HD with 28 pixel lines", 1920, 1080, 28, 134, 36},
        {"a 960 wide surface has 67 columns", 960, 600, 28, 67, 19},
        {"lines that just fit", 1000, 20 + 28 * 10, 28, 69, 9},
        {"fractional line height", 1280, 720, 27.5, 89, 24},
        {"surface lower than the margin", 100, 10, 28, 6, -1},
        {"no surface", 0, 0, 28, 0, -1},
        {"tiny lines on a huge surface stay in range", 2000000000, 2000000000, 1.0 / 64, 139583333,
         2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text_layout layout = layoutFor(c.width, c.height, c.lineHeight);
        EXPECT_EQ(layout.max_width, c.maxWidth);
        EXPECT_EQ(layout.max_height, c.maxHeight);
    }
}

// Registers the mono font and sets the surface size globals before measuring. The expected grid
// equals the 1920 by 1080 layout case at a 28-pixel line height.
TEST(MonoFont, MeasuresTheMonoFontAtTwentyFourPixels)
{
    CoreServices::getInstance()->getFontManager()->registerFont("mono", TestFonts::kMono);
    surface_width = 1920;
    surface_height = 1080;
    terminal_auto host;
    host.measure_mono_font();
    // DejaVu Sans Mono's line height at 24 pixels, rounded by FreeType.
    EXPECT_EQ(host.line_height, 28.0);
    EXPECT_EQ(host.max_width, 134);
    EXPECT_EQ(host.max_height, 36);
}

// The threadsafe style re-runs the binary, so the font registered by the previous test is absent
// in each child.
TEST(MonoFont, WithoutAUsableFontTheProgramEndsWithALogLine)
{
    // A fresh process: no font is registered there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This source file serves as a file that is not a font; CTest supplies its folder through the
    // environment.
    const char* sourceDir = std::getenv("ZARN_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "CTest sets ZARN_SOURCE_DIR";
    const std::string notAFont = std::string(sourceDir) + "/tests/unit/ScriptHostTest.cpp";
    struct Case {
        const char* name;
        const std::string fontFile;  // registered as "mono"; empty registers nothing
    };
    const Case cases[] = {
        {"no font registered", ""},
        {"a mono font FreeType rejects", notAFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (!c.fontFile.empty())
                    CoreServices::getInstance()->getFontManager()->registerFont("mono", c.fontFile);
                terminal_auto host;
                host.measure_mono_font();
            },
            testing::ExitedWithCode(EXIT_FAILURE), "No usable font for the script host\n");
    }
}

namespace {

// Records its ticks and deletion in a shared log; may append or kill others
// from its tick.
struct Probe : automaton {
    Probe(std::string newName, std::vector<std::string>& newLog)
        : name(std::move(newName)), log(newLog)
    {
    }
    ~Probe() override { log.push_back("delete " + name); }
    void tick() override
    {
        // The base tick runs first and updates lived, as the logged values show. A probe already
        // dead when its turn comes logs nothing, which the reaping test relies on.
        automaton::tick();
        if (dead)
            return;
        log.push_back("tick " + name + " lived " + std::to_string(lived));
        if (onTick)
            onTick();
    }
    std::string name;
    // Refers to the fixture's log. The fixture's destructor deletes the remaining probes in its
    // body, before the log member is destroyed, so their "delete" lines still have somewhere to
    // go.
    std::vector<std::string>& log;
    // Run after logging on each live tick; tests use it to create or kill other objects in the
    // middle of a pass.
    std::function<void()> onTick;
};

// Starts and ends with an empty game object list and the frame counter at 0.
struct Automata : testing::Test {
    // Deletes whatever the test left in the global list and clears the dying queue and the frame
    // counter, so each test starts from nothing.
    ~Automata() override
    {
        for (automaton* object : automata)
            delete object;
        automata.clear();
        dying_auto.clear();
        ticks = 0;
    }
    // One frame pass without the engine's core.
    void frame()
    {
        // ticks moves first, so probes in the first frame see ticks == 1. Ticking precedes
        // reaping, so objects killed during the pass are deleted in that same frame.
        ++ticks;
        tickAutomata();
        reapAutomata();
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(Automata, OnesMadeDuringAPassTickInThatPassAndCountLivedFromTheNext)
{
    Probe* first = new Probe("first", log);
    first->insert();
    // On frame 1 only, first adds late while the pass is under way.
    first->onTick = [&] {
        if (ticks == 1) {
            Probe* late = new Probe("late", log);
            late->insert();
        }
    };
    frame();
    frame();
    // late is ticked in the very pass that made it, with lived 0, and counts 1 from the next
    // frame; first shows 1 and then 2.
    EXPECT_EQ(log, (std::vector<std::string>{"tick first lived 1", "tick late lived 0",
                                             "tick first lived 2", "tick late lived 1"}));
}

TEST_F(Automata, TheDeadAreDeletedAfterEveryTickInTheOrderTheyDied)
{
    Probe* a = new Probe("a", log);
    Probe* b = new Probe("b", log);
    Probe* c = new Probe("c", log);
    for (Probe* probe : {a, b, c})
        probe->insert();
    a->onTick = [&] {
        c->die();
        b->die();
        b->die();  // a second death must not queue it again
    };
    frame();
    // b and c died before their turn, so they log no tick. They are deleted in the order they
    // died, c then b, once each.
    EXPECT_EQ(log, (std::vector<std::string>{"tick a lived 1", "delete c", "delete b"}));
    // Only a remains listed.
    EXPECT_EQ(automata, (automaton_list{a}));
}

TEST_F(Automata, DyingDeletesTheOwnedObjectsAtOnce)
{
    struct Owned : EventDispatcher {
        explicit Owned(int& newDeleted) : deleted(newDeleted) {}
        ~Owned() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    Probe* room = new Probe("room", log);
    room->insert();
    // The null entry is skipped: two deletions from three entries.
    room->owned = {new Owned(deleted), nullptr, new Owned(deleted)};
    room->die();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(room->owned.empty());
    // die empties owned at once, but the object itself stays listed until the frame reaps it.
    EXPECT_EQ(automata.size(), 1u);
    frame();
    EXPECT_TRUE(automata.empty());
}

// Construction makes the host the singleton and deletion clears it. Its tick leaves lived at 0
// even with the frame counter at 5.
TEST_F(Automata, TheHostKeepsNoAgeAndIsTheSingletonWhileItLives)
{
    terminal_auto* host = new terminal_auto();
    EXPECT_EQ(terminal_auto::singleton(), host);
    ticks = 5;
    host->tick();
    EXPECT_EQ(host->lived, 0);
    delete host;
    EXPECT_EQ(terminal_auto::singleton(), nullptr);
}
