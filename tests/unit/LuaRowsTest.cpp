// The three script libraries against the checked-in lists of their row
// names (bindings/rows/*.txt): each library registers exactly the rows its
// list names. Also how the openers make, record and reuse their tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HeapProbe.h"
#include "LuaTestState.h"
#include "ZarnLuaBinding.h"
#include "ZarnCoreServices.h"
#include "ZarnockLUA.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

struct RowClass {
    std::string name;
    std::vector<std::string> rows;
};

std::vector<RowClass> readRowList(const std::string& fileName)
{
    const char* source = std::getenv("ZARN_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/bindings/rows/" + fileName);
    EXPECT_TRUE(file.is_open()) << fileName;
    std::vector<RowClass> classes;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "class") {
            classes.push_back({second, {}});
        } else if (!classes.empty()) {
            classes.back().rows.push_back(first);
        } else {
            ADD_FAILURE() << "a row before any class: " << line;
        }
    }
    return classes;
}

struct Library {
    const char* table;
    const char* listFile;
    lua_CFunction opener;
    size_t rowCount;
    size_t classCount;
};

const Library libraries[] = {
    {"Zarncore", "zarncore.txt", luaopen_Zarnock, 1202, 86},
    {"Physics3D", "physics3d.txt", luaopen_Physics3D, 78, 7},
    {"Project", "project.txt", luaopen_Project, 41, 5},
};

// The names in the library's table after opening it (slot 1 empty, so the
// services are left alone); every value must be a C function.
std::set<std::string> registeredRows(const Library& library)
{
    LuaTestState lua;
    lua_State* L = lua.state();
    lua_pushnil(L);
    EXPECT_EQ(library.opener(L), 1);
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        EXPECT_TRUE(lua_iscfunction(L, -1)) << lua_tostring(L, -2);
        names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

TEST(LuaRowsTest, TheListsNameEveryRowOnceUnderItsClass)
{
    for (const Library& library : libraries) {
        const std::vector<RowClass> classes = readRowList(library.listFile);
        std::set<std::string> seen;
        size_t rows = 0;
        for (const RowClass& c : classes) {
            EXPECT_EQ(std::count(c.rows.begin(), c.rows.end(), "delete_" + c.name), 1) << c.name;
            for (const std::string& row : c.rows) {
                EXPECT_TRUE(seen.insert(row).second) << "twice: " << row;
                const bool named =
                    row == c.name || row == "delete_" + c.name || row.rfind(c.name + "_", 0) == 0;
                EXPECT_TRUE(named) << row << " under " << c.name;
            }
            rows += c.rows.size();
        }
        EXPECT_EQ(rows, library.rowCount) << library.table;
        EXPECT_EQ(classes.size(), library.classCount) << library.table;
    }
}

TEST(LuaRowsTest, EachLibraryRegistersExactlyTheListedRows)
{
    for (const Library& library : libraries) {
        std::set<std::string> listed;
        for (const RowClass& c : readRowList(library.listFile))
            listed.insert(c.rows.begin(), c.rows.end());
        const std::set<std::string> registered = registeredRows(library);
        for (const std::string& name : registered)
            EXPECT_TRUE(listed.count(name)) << library.table << " registers unknown row " << name;
        for (const std::string& name : listed)
            EXPECT_TRUE(registered.count(name)) << library.table << " lacks row " << name;
    }
}

TEST(LuaRowsTest, OpenersRecordTheirTablesInPackageLoadedAndReuseThem)
{
    LuaTestState lua;
    lua_State* L = lua.state();
    for (const Library& library : libraries) {
        lua_pushnil(L);
        library.opener(L);
        lua_pushnil(L);
        library.opener(L);
        EXPECT_TRUE(lua_rawequal(L, -1, -3)) << library.table << " is made once";
        lua_settop(L, 0);
    }
    EXPECT_EQ(lua.run("assert(package.loaded.Zarncore == Zarncore); "
                      "assert(require('Project') == Project); "
                      "assert(require('Physics3D') == Physics3D)"),
              "");
}

TEST(LuaRowsTest, TheServicesOpenersInstallTheHandleInSlot1)
{
    LuaTestState lua;
    lua_State* L = lua.state();
    // Stand-ins that are never dereferenced: getInstance only hands them back.
    alignas(CoreServices) static char hostServices[1];
    alignas(CoreServices) static char earlier[1];
    auto* host = reinterpret_cast<CoreServices*>(hostServices);
    for (const lua_CFunction opener : {luaopen_Project, luaopen_Physics3D}) {
        CoreServices::setInstance(reinterpret_cast<CoreServices*>(earlier));
        lua_pushlightuserdata(L, host);
        testing::internal::CaptureStderr();
        EXPECT_EQ(opener(L), 1);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr("Overriding core instance...\n"));
        EXPECT_EQ(CoreServices::getInstance(), host);
        EXPECT_EQ(lua_touserdata(L, 1), host) << "slot 1 stays for the next opener";
        lua_settop(L, 0);

        // Anything but a handle in slot 1 leaves the services alone.
        CoreServices::setInstance(reinterpret_cast<CoreServices*>(earlier));
        lua_newtable(L);
        opener(L);
        EXPECT_EQ(CoreServices::getInstance(), reinterpret_cast<CoreServices*>(earlier));
        lua_settop(L, 0);
    }
    CoreServices::setInstance(nullptr);
}

// The three libraries, with the content's script modules on Lua's path.
testing::AssertionResult openGameModules(LuaTestState& lua)
{
    const char* source = std::getenv("ZARN_SOURCE_DIR");
    if (!source)
        return testing::AssertionFailure() << "the test runs with ZARN_SOURCE_DIR set";
    lua_State* L = lua.state();
    for (const Library& library : libraries) {
        lua_pushnil(L);
        library.opener(L);
        lua_settop(L, 0);
    }
    const std::string content = std::string(source) + "/content/";
    lua_pushstring(L, (content + "api/API/?.lua;" + content + "project/?.lua").c_str());
    lua_setglobal(L, "path");
    return testing::AssertionSuccess();
}

// The bridge that project_util shares is a script object of API/class.lua:
// the Project rows take the handle it keeps in __ptr, and its methods pass
// that handle on.
TEST(LuaRowsTest, TheSharedBridgeIsAScriptObjectWhoseMethodsPassItsHandle)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(lua.run("package.path = path; require 'project_util'; "
                      "bridge = project_util.bridge(); "
                      "byMethod = bridge:room_objs(); "
                      "byRow = Project.project_bridge_room_objs(bridge.__ptr)"),
              "");
    lua.expect({
        {"type(bridge)", "table"},
        {"type(bridge.__ptr)", "userdata"},
        {"project_util.bridge() == bridge", true, "one bridge is shared"},
        {"type(byMethod)", "userdata", "a new list, a plain handle"},
        {"type(byRow)", "userdata"},
        {"byMethod ~= byRow", true, "each call makes its own list"},
    });
    EXPECT_THAT(lua.run("Project.project_bridge_room_objs(bridge)"),
                HasSubstr("bad argument #1 to 'project_bridge_room_objs' "
                          "(userdata expected, got table)"))
        << "the script object is no handle";
    EXPECT_EQ(lua.run("Project.delete_StringArray(byMethod); Project.delete_StringArray(byRow); "
                      "Project.delete_project_bridge(bridge.__ptr)"),
              "");
}

// API/class.lua records the methods it makes for rows under the registry key
// that the bindings read, METHOD_ROWS_KEY, which both spell.
TEST(LuaRowsTest, ClassModuleRecordsItsMethodsUnderTheKeyTheBindingsRead)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(lua.run("package.path = path; require 'Zarnock'\n"
                      "v = Vector3.wrap(Zarncore.Vector3(3, 4, 0))\n"
                      "v:get_x()"),
              "");
    lua_getfield(lua.state(), LUA_REGISTRYINDEX, METHOD_ROWS_KEY);
    lua_setglobal(lua.state(), "recorded");
    lua.expect({
        {"type(recorded)", "table"},
        {"recorded[v.get_x]", "Vector3_get_x", "the method made at the first call"},
    });
    EXPECT_EQ(lua.run("v:delete()"), "");
}

// A method of a script class tells a wrong argument as a call of its row
// would: at the line of the script that called it, naming the row. A tail
// call of the method leaves Lua no line of its caller to name. Results and
// other errors pass through unchanged.
TEST(LuaRowsTest, AMethodTellsAWrongArgumentAtItsCallersLineNamingTheRow)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(
        lua.run("package.path = path; require 'Zarnock'\n"
                "v = Vector3.wrap(Zarncore.Vector3(3, 4, 0))\n"
                "function in_coroutine() local ok, message = coroutine.resume(\n"
                "    coroutine.create(function() v:set(1, {}, 3) end)) error(message, 0) end\n"
                "function named_elsewhere() return v:set(1, 'y', 3) end"),
        "");
    struct Case {
        const char* call;
        const char* told;
    };
    const Case cases[] = {
        {"v:set(1, 'y', 3)",
         "[string \"test\"]:2: bad argument #3 to 'Vector3_set' (number expected, got string)"},
        {"return v:set(1, 'y', 3)",
         "bad argument #3 to 'Vector3_set' (number expected, got string)"},
        {"named_elsewhere()", "bad argument #3 to 'Vector3_set' (number expected, got string)"},
        {"in_coroutine()",
         "[string \"test\"]:4: bad argument #3 to 'Vector3_set' (number expected, got table)"},
        {"setmetatable({}, Vector3):set(1, 2, 3)",
         "[string \"test\"]:2: bad argument #1 to 'Vector3_set' (userdata expected, got nil)"},
        {"Vector3.wrap(v.__ptr):nosuchrow()",
         "[string \"test\"]:2: attempt to call method 'nosuchrow' (a nil value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(lua.run(std::string("local x = 1\n") + c.call), c.told);
    }
    lua.expect({
        {"v:length()", 5.0, "a result comes through"},
        {"select('#', v:length())", 1.0},
        {"select('#', v:set(6, 8, 0))", 0.0, "no result stays none"},
        {"v:length()", 10.0},
    });
    EXPECT_EQ(lua.run("Zarncore.delete_Vector3(v.__ptr)"), "");
}

// A row that runs out of memory through a method is told at the line of the
// script that called the method, as its refusals are.
TEST(LuaRowsTest, AMethodsRowOutOfMemoryIsToldAtTheCallersLine)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(lua.run("package.path = path; require 'Zarnock'\n"
                      "Mesh = class.bound('Zarncore', 'Mesh')\n"
                      "m = Mesh(1)"),
              "");
    std::string told;
    {
        // Lua allocates through realloc: inside the budget only the row asks
        // operator new for memory.
        MemoryBudget budget(std::size_t{64} << 20);
        told = lua.run("local x = 1\nm:createCylinder(1, 1, 2147483647)");
    }
    EXPECT_EQ(told, "[string \"test\"]:2: not enough memory");
    EXPECT_EQ(lua.run("m:delete()"), "");
}

// Script for the tests below: a dispatcher of the Zarnock module whose
// listener for code 5 runs `listener`, and dispatch_by_row and
// dispatch_by_method, which send it an event through the row and through the
// method.
const char* const dispatching = R"(
package.path = path; require 'Zarnock'
d = EventDispatcher.wrap(Zarncore.EventDispatcher())
handler = Zarncore.EventHandler({__handleEvent = function() listener() end})
d:addEventListener(handler, 5)
function dispatch_by_row() Zarncore.EventDispatcher_dispatchEvent(d.__ptr, Zarncore.Event(), 5) end
function dispatch_by_method() d:dispatchEvent(Zarncore.Event(), 5) end
function told(dispatch) local ok, message = pcall(dispatch) return message end
)";

// A refusal raised under a method by another row, which Lua itself called,
// keeps Lua's own words: only the method's own row is named by the method.
TEST(LuaRowsTest, AMethodNamesOnlyItsOwnRowsRefusal)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(lua.run(dispatching), "");
    ASSERT_EQ(lua.run("function listener() string.gsub('a', 'a', Zarncore.Vector3_set) end"), "");
    lua.expect({
        {"told(dispatch_by_row)", "bad argument #1 to '?' (userdata expected, got string)"},
        {"told(dispatch_by_method)", "bad argument #1 to '?' (userdata expected, got string)"},
    });
    EXPECT_EQ(lua.run("d:removeAllHandlers(); Zarncore.delete_EventHandler(handler); d:delete()"),
              "");
}

// Handlers that dispatch again, one inside another, go as deep through the
// method as through its row before Lua runs out of C stack.
TEST(LuaRowsTest, AMethodCostsNoDepthOverItsRow)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(lua.run(dispatching), "");
    ASSERT_EQ(lua.run("function depth_by(dispatch)\n"
                      "    local depth = 0\n"
                      "    function listener() depth = depth + 1; dispatch() end\n"
                      "    local message = told(dispatch)\n"
                      "    return depth, message\n"
                      "end\n"
                      "row_depth, row_told = depth_by(dispatch_by_row)\n"
                      "method_depth, method_told = depth_by(dispatch_by_method)"),
              "");
    EXPECT_THAT(lua.text("row_told"), HasSubstr("stack overflow"));
    EXPECT_THAT(lua.text("method_told"), HasSubstr("stack overflow"));
    EXPECT_GT(lua.number("row_depth"), 10);
    EXPECT_EQ(lua.number("method_depth"), lua.number("row_depth"));
    EXPECT_EQ(lua.run("d:removeAllHandlers(); Zarncore.delete_EventHandler(handler); d:delete()"),
              "");
}

// A method made for a row at its first call gives way to a method that the
// class or a base defines later; the row is the one the library holds at
// that first call, not while the module loaded.
TEST(LuaRowsTest, AMethodFollowsWhatClassesAndLibrariesDefineBeforeOrAfter)
{
    LuaTestState lua;
    ASSERT_TRUE(openGameModules(lua));
    ASSERT_EQ(lua.run("package.path = path; require 'Zarnock'\n"
                      "Point = class(Vector3)\n"
                      "p = Point.wrap(Zarncore.Vector3(3, 4, 0))\n"
                      "before = p:length()\n"
                      "function Vector3:length() return 'defined' end\n"
                      "defined = p:length()\n"
                      "Vector3.length = nil\n"
                      "local row = Zarncore.Vector3_get_x\n"
                      "Zarncore.Vector3_get_x = function(handle) return row(handle) * 10 end\n"
                      "replaced = p:get_x()\n"
                      "Zarncore.Vector3_get_x = row"),
              "");
    lua.expect({
        {"before", 5.0},
        {"defined", "defined", "the base's own method, defined after the row's was made"},
        {"p:length()", 5.0, "the row again once the definition is gone"},
        {"replaced", 30.0, "the row the library held at the first call"},
    });
    EXPECT_EQ(lua.run("p:delete()"), "");
}

}  // namespace
