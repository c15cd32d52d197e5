#include "terminal.h"

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "OSBasics.h"
#include "ZarnCoreServices.h"
#include "ZarnFont.h"
#include "ZarnFontManager.h"
#include "ZarnLogger.h"
#include "ZarnockLUA.h"

namespace Zarnock {

namespace {

// 24 points at 72 dots per inch is 24 pixels; FreeType sizes are 26.6.
constexpr FT_F26Dot6 MONO_CHAR_SIZE = 24 * 64;
constexpr FT_UInt MONO_DPI = 72;

// Truncation toward zero, kept inside the int range.
int truncateToInt(double value)
{
    if (!(value > INT_MIN))
        return INT_MIN;
    if (!(value < INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// The module file, or null. The loader's chunk name never carries "API/".
OSFILE* openModule(const std::string& fileName)
{
    OSFILE* file = OSBasics::open(fileName, "r");
    return file ? file : OSBasics::open("API/" + fileName, "r");
}

// A module's name in Lua's messages is [string "<file>"], the form Lua
// gives a chunk named by its text, but made here: Lua cuts a file in that
// form at 43 bytes, losing the file's own name at the end of a long path,
// and tells a name given after '=' as it is, up to LUA_IDSIZE - 1 bytes.
constexpr char STRING_FORM_OPEN[] = "[string \"";
constexpr char STRING_FORM_CLOSE[] = "\"]";
constexpr size_t MODULE_NAME_ROOM =
    LUA_IDSIZE - 1 - (sizeof STRING_FORM_OPEN - 1) - (sizeof STRING_FORM_CLOSE - 1);
constexpr char CUT_MARK[] = "...";

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The text whole when it fits in `room` bytes, else its end behind "...",
// starting on a whole UTF-8 character.
std::string endWithin(const std::string& text, size_t room)
{
    if (text.size() <= room)
        return text;
    size_t from = text.size() - (room - (sizeof CUT_MARK - 1));
    while (from < text.size() && isUtf8Continuation(text[from]))
        ++from;
    return CUT_MARK + text.substr(from);
}

std::string moduleChunkName(const std::string& fileName)
{
    return std::string("=") + STRING_FORM_OPEN + endWithin(fileName, MODULE_NAME_ROOM) +
           STRING_FORM_CLOSE;
}

// Pushes the compiled chunk, or the message why there is none, and tells
// which. Only the bytes really read are compiled: a short read must not add
// trailing zeros. No C++ exception may leave this Lua loader, so the buffer is
// allocated nothrow.
bool pushModuleChunk(lua_State* L, OSFILE* file, const std::string& fileName)
{
    long length = OSBasics::measure(file);
    std::unique_ptr<char[]> bytes(length >= 0 ? new (std::nothrow) char[static_cast<size_t>(length)]
                                              : nullptr);
    if (!bytes) {
        lua_pushstring(L, ("Could not read " + fileName + ".").c_str());
        return false;
    }
    size_t got = OSBasics::read(bytes.get(), 1, static_cast<size_t>(length), file);
    return luaL_loadbuffer(L, bytes.get(), got, moduleChunkName(fileName).c_str()) == 0;
}

enum class ModuleFile { chunk, missing, broken };

// Pushes the compiled chunk of the module `name`, or the message why there is
// none. Its strings are gone when it returns, so that the loader may raise.
ModuleFile pushModule(lua_State* L, const char* name)
{
    const std::string fileName = std::string(name) + ".lua";
    Logger::log("Loading custom class: %s\n", fileName.c_str());
    OSFILE* file = openModule(fileName);
    if (!file) {
        lua_pushstring(L, ("\n\tError - Could could not find " + fileName + ".").c_str());
        return ModuleFile::missing;
    }
    const bool compiled = pushModuleChunk(L, file, fileName);
    OSBasics::close(file);
    return compiled ? ModuleFile::chunk : ModuleFile::broken;
}

// The messages of a missing, broken or failing module file hold its name.
bool namesModule(const char* message, const char* name)
{
    return message && std::string(message).find(std::string(name) + ".lua") != std::string::npos;
}

// A start-up module that fails must say which it is in the panic line. Other
// errors (a C function's, error() at level 0, a non-string) get the module's
// name in front. The error is raised again from this unprotected call, so the
// panic still ends the program; no C++ object is alive when it is raised.
int requireNamed(lua_State* L)
{
    const char* name = lua_tostring(L, 1);
    lua_getglobal(L, "require");
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 0, 0) == 0)
        return 0;
    const char* message = lua_tostring(L, -1);
    if (!namesModule(message, name)) {
        lua_pushfstring(L, "start-up module '%s': %s", name,
                        message ? message : "(error object is not a string)");
    }
    return lua_error(L);
}

// Takes the error object of a failed compile or call off the stack.
std::string popError(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::string text = message ? message : "(error object is not a string)";
    lua_pop(L, 1);
    return text;
}

// Registry keys of the host's own: their addresses are unique.
const char TRACEBACK_FUNCTION_KEY = 0;
const char LAST_TRACEBACK_KEY = 0;

void pushKey(lua_State* L, const char& key)
{
    lua_pushlightuserdata(L, const_cast<char*>(&key));
}

// The protected call's message handler: leaves Lua's traceback, from the
// frame that raised the error down, in the registry and passes the error on
// as it is, so that the message stays Lua's own.
int keepTraceback(lua_State* L)
{
    pushKey(L, LAST_TRACEBACK_KEY);
    pushKey(L, TRACEBACK_FUNCTION_KEY);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushliteral(L, "");
    lua_pushinteger(L, 2);  // level 1 is this handler
    lua_call(L, 2, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 1;
}

// Takes the traceback the handler left.
std::string takeTraceback(lua_State* L)
{
    pushKey(L, LAST_TRACEBACK_KEY);
    lua_rawget(L, LUA_REGISTRYINDEX);
    std::string traceback = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    pushKey(L, LAST_TRACEBACK_KEY);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return traceback;
}

// The number of active calls (Lua and C) on the state's stack.
int callDepth(lua_State* L)
{
    lua_Debug frame;
    int depth = 0;
    while (lua_getstack(L, depth, &frame))
        ++depth;
    return depth;
}

// The traceback without its last `count` frame lines: those of the calls
// that were running before the host's call began. When Lua left out the
// middle of a deep stack ("..."), cutting could take the called chunk's own
// line, so the traceback stays whole.
std::string withoutLastFrames(const std::string& traceback, int count)
{
    size_t end = traceback.size();
    for (int frame = 0; frame < count; ++frame) {
        const size_t line = end ? traceback.rfind("\n\t", end - 1) : std::string::npos;
        if (line == std::string::npos || traceback.compare(line, end - line, "\n\t...") == 0)
            return traceback;
        end = line;
    }
    return traceback.substr(0, end);
}

}  // namespace

std::span<const char* const> startupModules()
{
    static const char* const STARTUP_MODULES[] = {
        "class",
        "Zarnock",
        "Project",
        "Physics3D",
        "Physics3D/CollisionScene",
        "Physics3D/CollisionSceneEntity",
        "Physics3D/PhysicsCharacter",
        "Physics3D/PhysicsScene",
        "Physics3D/PhysicsSceneEntity",
        "Physics3D/PhysicsSceneEvent",
        "Project/StringArray",
        "Project/VectorArray",
        "Project/EntityArray",
        "Project/SceneEcho",
        "Project/project_bridge",
        "defaults",
        "project_util",
    };
    return STARTUP_MODULES;
}

terminal_auto* terminal_auto::_singleton = nullptr;
int storedfunc::key_generator = storedfunc::FIRST_KEY;

terminal_auto::terminal_auto()
{
    _singleton = this;
}

terminal_auto::~terminal_auto()
{
    if (_singleton == this)
        _singleton = nullptr;
    if (lua_state)
        lua_close(lua_state);
}

void terminal_auto::insert()
{
    automaton::insert();
    init_interpreter();
    measure_mono_font();
}

void terminal_auto::init_interpreter()
{
    lua_state = luaL_newstate();
    if (!lua_state) {
        Logger::log("Could not create the script interpreter\n");
        std::exit(EXIT_FAILURE);
    }
    lua_State* L = lua_state;
    luaL_openlibs(L);
    keepTracebackFunction(L);
    luaopen_Zarnock(L);
    lua_pop(L, 1);
    // The two later openers take the services from stack slot 1.
    lua_pushlightuserdata(L, CoreServices::getInstance());
    luaopen_Project(L);
    lua_pop(L, 1);
    luaopen_Physics3D(L);
    lua_pop(L, 1);
    lua_pop(L, 1);
    addModuleLoader(L);
    lua_register(L, "debugPrint", debugPrint);
    for (const char* name : startupModules())
        lua_require(name);
}

void terminal_auto::lua_require(const char* name)
{
    lua_pushcfunction(lua_state, requireNamed);
    lua_pushstring(lua_state, name);
    lua_call(lua_state, 1, 0);
}

void terminal_auto::measure_mono_font()
{
    Font* font = CoreServices::getInstance()->getFontManager()->getFontByName("mono");
    FT_Face face = font ? font->getFace() : nullptr;
    if (!face || FT_Set_Char_Size(face, MONO_CHAR_SIZE, MONO_CHAR_SIZE, MONO_DPI, MONO_DPI) != 0 ||
        face->size->metrics.height <= 0) {
        Logger::log("No usable font for the script host\n");
        std::exit(EXIT_FAILURE);
    }
    line_height = face->size->metrics.height / 64.0;
    text_layout layout = layoutFor(surface_width, surface_height, line_height);
    max_width = layout.max_width;
    max_height = layout.max_height;
}

storedfunc* terminal_auto::compile(const std::string& text, const std::string& chunkName)
{
    if (!load(text, chunkName))
        return nullptr;
    storedfunc* chunk = new storedfunc(this);
    lua_rawseti(lua_state, LUA_REGISTRYINDEX, chunk->key);
    return chunk;
}

bool terminal_auto::execute(const std::string& text, const std::string& chunkName)
{
    return load(text, chunkName) && call_protected();
}

bool terminal_auto::load(const std::string& text, const std::string& chunkName)
{
    if (luaL_loadbuffer(lua_state, text.data(), text.size(), chunkName.c_str()) == 0)
        return true;
    last_error = popError(lua_state);
    last_traceback.clear();
    return false;
}

bool terminal_auto::call_protected()
{
    lua_State* L = lua_state;
    const int callerFrames = callDepth(L);
    const int handler = lua_gettop(L);
    lua_pushcfunction(L, keepTraceback);
    lua_insert(L, handler);
    const bool ran = lua_pcall(L, 0, 0, handler) == 0;
    if (!ran) {
        last_error = popError(L);
        last_traceback = withoutLastFrames(takeTraceback(L), callerFrames);
    }
    lua_remove(L, handler);
    return ran;
}

void terminal_auto::inject_global(std::string name, std::string value)
{
    lua_pushlstring(lua_state, value.data(), value.size());
    lua_setglobal(lua_state, name.c_str());
}

void terminal_auto::inject_global(std::string name, double value)
{
    lua_pushnumber(lua_state, value);
    lua_setglobal(lua_state, name.c_str());
}

void terminal_auto::inject_global(std::string name, int value)
{
    lua_pushinteger(lua_state, value);
    lua_setglobal(lua_state, name.c_str());
}

storedfunc::storedfunc(terminal_auto* newHost) : host(newHost), key(key_generator++) {}

storedfunc::~storedfunc()
{
    lua_State* L = host ? host->lua() : nullptr;
    if (!L)
        return;
    lua_pushnil(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, key);
}

bool storedfunc::execute()
{
    lua_rawgeti(host->lua(), LUA_REGISTRYINDEX, key);
    return host->call_protected();
}

text_layout layoutFor(int surfaceWidth, int surfaceHeight, double lineHeight)
{
    text_layout layout;
    layout.max_width = truncateToInt(surfaceWidth / 960.0 * 67);
    layout.max_height = truncateToInt(std::trunc((surfaceHeight - 20) / lineHeight) - 1);
    return layout;
}

// A module that is there but does not compile is raised, so that require
// tells the compiler's file and line first instead of calling the module not
// found and adding the message after every path it searched.
int MyLoader(lua_State* L)
{
    if (pushModule(L, luaL_checkstring(L, 1)) == ModuleFile::broken)
        return lua_error(L);
    return 1;
}

void addModuleLoader(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        ++count;
    }
    lua_pushcfunction(L, MyLoader);
    lua_rawseti(L, -2, count + 1);
    lua_pop(L, 2);
}

std::string fileChunkName(const std::string& name)
{
    return "@" + name;
}

int debugPrint(lua_State*)
{
    return 0;
}

void keepTracebackFunction(lua_State* L)
{
    pushKey(L, TRACEBACK_FUNCTION_KEY);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace Zarnock
