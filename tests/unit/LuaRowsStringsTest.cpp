// The rows of strings, files, byte buffers, object entries and resources that
// do more than a plain call: positions and sizes through 4-byte cells, -1 for
// a failed search, script strings, text setters and the file layer's results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "LuaTestState.h"
#include "ZarnObject.h"
#include "ZarnString.h"
#include "ZarnockLUA.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Each test gets its own Lua state with the Zarncore library open and the String text, holding
// "abcabc", bound to the global s; the positions in the cases below count bytes of those six.
class LuaRowsStringsTest : public testing::Test {
protected:
    void SetUp() override
    {
        lua.openZarncore();
        lua.setHandle("s", &text);
    }

    // An empty result means the script ran; on failure the script itself is printed, and the
    // ASSERT leaves only this helper, so the calling test goes on.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // A 4-byte cell holding value, as the global `name`.
    void cell(const char* name, std::uint32_t value)
    {
        // A deque keeps earlier elements in place when it grows, so handles already given to the
        // script stay valid as more cells are added; a vector could move them.
        cells.push_back(value);
        lua.setHandle(name, &cells.back());
    }

    String text{"abcabc"};
    std::deque<std::uint32_t> cells;
    LuaTestState lua;
};

// row is the Zarncore function called, what the text searched for, position the value stored in
// the cell passed as the start, expected the number the script gets back.
struct SearchCase {
    const char* name;
    const char* row;
    const char* what;
    std::uint32_t position;
    int expected;
};

TEST_F(LuaRowsStringsTest, SearchesTakeTheirPositionThroughACellAndGiveMinus1ForNothing)
{
    // On "abcabc": finding "abc" from 1 skips index 0 and gives 3; an empty text is found at any
    // start up to the size, so 6 gives 6 but 7 gives -1; find_last_of "ab" from a start past every
    // index gives 4, the last b.
    const SearchCase cases[] = {
        {"first occurrence", "String_find", "c", 0, 2},
        {"from a later start", "String_find", "abc", 1, 3},
        {"absent text", "String_find", "x", 0, -1},
        {"empty text at a start within", "String_find", "", 6, 6},
        {"empty text beyond the end", "String_find", "", 7, -1},
        {"last occurrence from beyond the end", "String_rfind", "abc", 0xFFFFFFFFu, 3},
        {"last occurrence at or before", "String_rfind", "abc", 2, 0},
        {"last of any byte", "String_find_last_of", "ab", 0xFFFFFFFFu, 4},
        {"last of an empty set", "String_find_last_of", "", 0xFFFFFFFFu, -1},
    };
    for (const SearchCase& c : cases) {
        // Each case adds a fresh cell and rebinds at to it; the earlier cells stay alive in the
        // deque.
        cell("at", c.position);
        run(std::string("found = Zarncore.") + c.row + "(s, '" + c.what + "', at)");
        EXPECT_EQ(lua.number("found"), c.expected) << c.name;
    }
}

TEST_F(LuaRowsStringsTest, SubstrReadsStartAndCountFromCells)
{
    cell("one", 1);
    cell("three", 3);
    cell("beyond", 9);
    // Start 1 and count 3 give "bca"; a start of 9, past the six bytes, gives an empty script
    // string instead of an error.
    run("part = Zarncore.String_substr(s, one, three); none = Zarncore.String_substr(s, beyond, "
        "three)");
    lua.expect({
        {"part", "bca"},
        {"none", ""},
    });
}

TEST_F(LuaRowsStringsTest, TheContentsFieldIsTheStringsOwnAddress)
{
    run("same = Zarncore.String_get_contents(s) == s; size = Zarncore.String_size(s); "
        "bytes = Zarncore.String_c_str(s)");
    lua.expect({
        {"same", true},
        {"size", 6},
    });
    // The handle equals text.c_str(), so the row hands out the object's own bytes.
    EXPECT_EQ(lua.handle("bytes"), text.c_str());
}

TEST_F(LuaRowsStringsTest, TextResultsAreScriptStringsAndLeaveTheObjectAlone)
{
    // These two conversions take nil for the object; IntToString turns 2.5 into "2" and
    // NumberToString writes 1.5 as "1.50".
    run("upper = Zarncore.String_toUpperCase(s); swapped = Zarncore.String_replace(s, 'a', 'x'); "
        "number = Zarncore.String_NumberToString(nil, 1.5); "
        "integer = Zarncore.String_IntToString(nil, 2.5)");
    lua.expect({
        {"upper", "ABCABC"},
        {"swapped", "xbcxbc"},
        {"number", "1.50"},
        {"integer", "2"},
    });
    // toUpperCase and replace gave new script strings; the bound String still holds its old text.
    EXPECT_EQ(text.getSTLString(), "abcabc");
}

TEST_F(LuaRowsStringsTest, TheFileLayerReadsAndSeeksThroughCells)
{
    // The process id in the name keeps concurrent test runs from sharing one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lua_rows_" + std::to_string(getpid()) + ".txt");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("0123456789", file);
        std::fclose(file);
    }
    // Eight zeroed bytes: the five read leave zeros after them, so the buffer ends as a C string.
    char buffer[8] = {};
    lua.setHandle("buffer", buffer);
    cell("one", 1);
    cell("five", 5);
    // -2 stored as an unsigned 4-byte value; read back as signed, a relative seek (whence 1) after
    // the five bytes read lands at 5 - 2 = 3.
    cell("back", static_cast<std::uint32_t>(-2));
    lua_pushstring(lua.state(), path.c_str());
    lua_setglobal(lua.state(), "path");
    run(R"(
        missing = Zarncore.OSBasics_open(nil, path .. '.missing', 'rb')
        f = Zarncore.OSBasics_open(nil, path, 'rb')
        got = Zarncore.OSBasics_read(nil, buffer, one, five, f)
        Zarncore.OSBasics_seek(nil, f, back, 1)
        at = Zarncore.OSBasics_tell(nil, f)
        closed = Zarncore.OSBasics_close(nil, f)
    )");
    std::filesystem::remove(path);
    lua.expect({
        {"missing", kNil},
        {"got", 5},
        {"at", 3, "the offset cell holds a signed 4-byte value"},
        {"closed", 0},
    });
    EXPECT_EQ(std::string(buffer), "01234");
}

TEST_F(LuaRowsStringsTest, AddingChildrenCountsThemAndGivesANewHandleEachTime)
{
    // Clear and delete_ObjectEntry run last, after the children's handles and the count have been
    // read.
    run(R"(
        root = Zarncore.ObjectEntry()
        a = Zarncore.ObjectEntry_addChild(root, 'a')
        b = Zarncore.ObjectEntry_addChild(root, 'b')
        c = Zarncore.ObjectEntry_addChild(root, 'c')
        length = Zarncore.ObjectEntry_get_length(root)
        distinct = a ~= b and b ~= c and a ~= c
        name = Zarncore.ObjectEntry_get_name(b)
        Zarncore.ObjectEntry_Clear(root)
        Zarncore.delete_ObjectEntry(root)
    )");
    lua.expect({
        {"length", 3},
        {"distinct", true},
        {"name", "b"},
    });
}

TEST_F(LuaRowsStringsTest, TextFieldsTakeNumbersAndRefuseOtherValues)
{
    // The name setter turns the number 12 into the text "12"; the full path setter refuses a
    // boolean with Lua's own argument error.
    run("entry = Zarncore.OSFileEntry(); Zarncore.OSFileEntry_set_name(entry, 12); "
        "name = Zarncore.OSFileEntry_get_name(entry)");
    lua.expect({{"name", "12"}});
    EXPECT_THAT(
        lua.run("Zarncore.OSFileEntry_set_fullPath(entry, true)"),
        HasSubstr("bad argument #2 to 'OSFileEntry_set_fullPath' (string expected, got boolean)"));
    run("Zarncore.delete_OSFileEntry(entry)");
}

TEST_F(LuaRowsStringsTest, ByteBuffersGiveTheirTextAndTheirBlock)
{
    // A new Data gives nil for its block; after setFromString it gives a handle.
    run(R"(
        data = Zarncore.Data()
        empty = Zarncore.Data_getData(data)
        Zarncore.Data_setFromString(data, 'hello', 0)
        back = Zarncore.Data_getAsString(data, 0)
        block = Zarncore.Data_getData(data)
        Zarncore.delete_Data(data)
    )");
    lua.expect({
        {"empty", kNil},
        {"back", "hello"},
        {"block", kHandle},
    });
}

TEST_F(LuaRowsStringsTest, AResourceManagerReadsNoFile)
{
    // The path names the source tree's CMakeLists.txt; readFile still gives false, and a lookup of
    // an unknown name with type 1 gives nil.
    const char* source = std::getenv("ZARN_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "the test runs with ZARN_SOURCE_DIR set";
    lua_pushstring(lua.state(), (std::string(source) + "/CMakeLists.txt").c_str());
    lua_setglobal(lua.state(), "path");
    run("manager = Zarncore.ResourceManager(); read = Zarncore.ResourceManager_readFile(manager, "
        "path); "
        "none = Zarncore.ResourceManager_getResource(manager, 1, 'nothing'); "
        "Zarncore.delete_ResourceManager(manager)");
    lua.expect({
        {"read", false},
        {"none", kNil},
    });
}

}  // namespace
