// The packed sample archives (run/Internal/*.pak, built by zarn_content) hold
// what the start-up and the rooms look up, and their scripts work.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <physfs.h>
#include <AL/al.h>
#include <AL/alc.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveFolders.h"
#include "FakeRenderer.h"
#include "ReadmeBlocks.h"
#include "ScopedCoreServices.h"
#include "ZarnBone.h"
#include "ZarnBoneTrack.h"
#include "ZarnCoreServices.h"
#include "ZarnEvent.h"
#include "ZarnEventDispatcher.h"
#include "ZarnMesh.h"
#include "ZarnSceneMesh.h"
#include "ZarnSkeleton.h"
#include "ZarnSkeletonAnimation.h"
#include "ZarnSound.h"
#include "ZarnSoundManager.h"
#include "ZarnFont.h"
#include "ZarnFontManager.h"
#include "ZarnImage.h"
#include "ZarnInputEvent.h"
#include "ZarnXmlFile.h"
#include "ZarnockLUA.h"
#include "fixtures/files/FileFixtures.h"
#include "terminal.h"

using namespace Zarnock;
namespace fs = std::filesystem;

namespace {

// In the order the game mounts them.
const char* const ARCHIVES[] = {"default", "api", "project", "physics3d", "media"};

// The start-up modules that the libraries' own tables answer, not files.
bool isLibraryTable(const std::string& module)
{
    return module == "Project" || module == "Physics3D";
}

// The archive (by name without ".pak") that serves the path, or "".
std::string archiveOf(const std::string& path)
{
    const char* real = PHYSFS_getRealDir(path.c_str());
    return real ? fs::path(real).stem().string() : "";
}

bool isArchiveFolder(const char* path)
{
    PHYSFS_Stat stat;
    return PHYSFS_stat(path, &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

uint32_t bigEndian(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The tEXt chunks of a PNG file, keyword to text.
std::map<std::string, std::string> pngTexts(const std::string& png)
{
    std::map<std::string, std::string> texts;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = bigEndian(png, at);
        if (length > png.size() - at - 12)
            break;
        if (png.compare(at + 4, 4, "tEXt") == 0) {
            std::string data = png.substr(at + 8, length);
            size_t zero = data.find('\0');
            if (zero != std::string::npos)
                texts[data.substr(0, zero)] = data.substr(zero + 1);
        }
        at += 12 + length;
    }
    return texts;
}

// The archive paths that README.md's table of what rooms can use names in
// backticks (those holding a "/").
std::vector<std::string> readmeContentPaths(const fs::path& readme)
{
    std::ifstream file(readme);
    std::string line;
    while (std::getline(file, line) && line != "### What the archives hold") {
    }
    std::vector<std::string> paths;
    bool inTable = false;
    while (std::getline(file, line) && (!inTable || line.starts_with("|"))) {
        inTable = line.starts_with("|");
        for (size_t open = line.find('`'); open != std::string::npos;) {
            const size_t close = line.find('`', open + 1);
            const std::string quoted = line.substr(open + 1, close - open - 1);
            if (quoted.find('/') != std::string::npos)
                paths.push_back(quoted);
            open = close == std::string::npos ? close : line.find('`', close + 1);
        }
    }
    return paths;
}

// The text with the line numbers of one chunk's frames and messages taken
// out, so that a test pins the frames a helper module adds, not its lines.
std::string withoutLinesOf(std::string text, const std::string& chunk)
{
    const std::string place = "[string \"" + chunk + "\"]:";
    for (size_t at = text.find(place); at != std::string::npos; at = text.find(place, at + 1)) {
        const size_t digits = at + place.size();
        size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        text.replace(digits, end - digits, "N");
    }
    return text;
}

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// The pixel at column x of row y counted from the top, as the level loader
// reads it (the image keeps its bottom row first).
Rgba pixelFromTop(const Image& image, unsigned x, unsigned y)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image.getPixels()) +
                             ((image.getHeight() - 1 - y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Fake engine and game libraries for the module logic: listeners are kept so
// the test can press keys and let the helpers' frame timer fire, and loaded
// rooms are recorded. A room change takes out every listener of the input,
// as the engine's does, calls on_room_closing, the test's stand-in for the
// old room's onClose, makes the new room's echo block and calls
// on_room_loaded, the stand-in for the new room's onLoad, when they are set.
const char* const FAKE_LIBRARIES = R"(
    Zarncore = {
        CoreServices_getInstance = function() return "services" end,
        CoreServices_getCore = function() return "core" end,
        Core_getInput = function() return "input" end,
        EventHandler = function(object) return object end,
        EventDispatcher_addEventListener = function(dispatcher, handler, code)
            listeners[#listeners + 1] = {dispatcher = dispatcher, handler = handler, code = code}
            held[handler] = dispatcher
        end,
        EventDispatcher_removeEventListener = function(dispatcher, handler, code)
            for i = #listeners, 1, -1 do
                if listeners[i].handler == handler then table.remove(listeners, i) end
            end
        end,
        EventDispatcher_dispatchEvent = function(dispatcher, event, code)
            deliver(dispatcher, code, event)
        end,
        Event = function() return "event" end,
        delete_EventHandler = function(handler) held[handler] = nil end,
        InputEvent_keyCode = function(event) return event end,
        Timer = function() return "timer" end,
        -- The real game's timer makes the helpers' frame come every frame.
        Timer_Reset = function() end,
        Timer_Update = function() end,
        Core_getTicksFloat = function() return 1 end,
        Entity_get_custEntityType = function(entity) return entity.type end,
        Entity_set_custEntityType = function(entity, type) entity.type = type end,
        Sound = function(path)
            sounds_made[#sounds_made + 1] = path
            return "sound " .. path
        end,
        Sound_Play = function(sound, loop) played[#played + 1] = sound .. " " .. tostring(loop) end,
    }
    Project = {
        project_bridge = function() return "bridge" end,
        project_bridge_echoBlock = function() return echo end,
        project_bridge_load_room = function(bridge, folder)
            changing = changing + 1
            deepest_change = math.max(deepest_change, changing)
            -- Rooms that enter each other at once would nest without end.
            if changing > 8 then error("room changes nest " .. changing .. " deep") end
            loaded[#loaded + 1] = folder
            for i = #listeners, 1, -1 do
                if listeners[i].dispatcher == "input" then table.remove(listeners, i) end
            end
            if on_room_closing then on_room_closing() end
            echo = {type = ""}
            if on_room_loaded then on_room_loaded() end
            changing = changing - 1
        end,
    }
    -- The game's library tells the helpers how many changes are running.
    debug.getregistry()["project_bridge.changes_running"] = function() return changing end
    echo = {type = ""}
    package.loaded.Project = Project
    package.loaded.Physics3D = {}
    listeners, held, loaded, sounds_made, played = {}, {}, {}, {}, {}
    -- How many room changes are under way, one inside another, and the most.
    changing, deepest_change = 0, 0
    function deliver(dispatcher, code, event)
        for _, entry in ipairs(listeners) do
            if entry.dispatcher == dispatcher and entry.code == code then
                entry.handler:__handleEvent(event)
            end
        end
    end
    function press(key) deliver("input", 13, key) end
    -- The helpers' timer fires, as it does once every frame, after the
    -- rooms' onUpdate and the keys: the frame ends. The frame loop delivers
    -- it with no script beneath, as a coroutine's own stack shows none.
    function next_frame() coroutine.wrap(deliver)("timer", 0, "elapsed") end
    -- A script runs the frame's timers itself, as TimerManager_Update does.
    function run_timers() deliver("timer", 0, "elapsed") end
    function key_listeners()
        local count = 0
        for _, entry in ipairs(listeners) do
            if entry.dispatcher == "input" and entry.code == 13 then count = count + 1 end
        end
        return count
    end
    -- Handlers made for the input and not yet freed, listening or not.
    function input_handlers()
        local count = 0
        for _, dispatcher in pairs(held) do
            if dispatcher == "input" then count = count + 1 end
        end
        return count
    end
)";

class PackedContent : public testing::Test {
protected:
    void SetUp() override
    {
        const char* binaryDir = std::getenv("ZARN_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr) << "CTest sets ZARN_BINARY_DIR";
        ASSERT_TRUE(archives.initialised);
        for (const char* name : ARCHIVES) {
            fs::path pak = fs::path(binaryDir) / "run" / "Internal" / (std::string(name) + ".pak");
            ASSERT_TRUE(archives.mount(pak)) << pak << " (built by the zarn_content target)";
        }
    }

    // A state as the host's before its start-up modules, with the given Lua
    // code run first (fake libraries).
    lua_State* bareState(const char* prelude)
    {
        host.lua_state = luaL_newstate();
        luaL_openlibs(host.lua_state);
        keepTracebackFunction(host.lua_state);
        addModuleLoader(host.lua_state);
        lua_register(host.lua_state, "debugPrint", debugPrint);
        EXPECT_EQ(luaL_dostring(host.lua_state, prelude), 0) << lua_tostring(host.lua_state, -1);
        return host.lua_state;
    }

    // The fake libraries below, with the engine's own rows that open files:
    // the helpers look for a room's files in the mounted archives.
    lua_State* fakeLibraries()
    {
        lua_State* L = bareState(FAKE_LIBRARIES);
        openLibrary(L, {"Engine", zarncoreLibrary().tables});
        lua_pop(L, 1);
        EXPECT_EQ(luaL_dostring(L,
                                "Zarncore.OSBasics_open = Engine.OSBasics_open; "
                                "Zarncore.OSBasics_close = Engine.OSBasics_close"),
                  0);
        return L;
    }

    // The room helpers, loaded over the fake libraries.
    testing::AssertionResult helpersOverFakeLibraries()
    {
        fakeLibraries();
        const std::string loaded = evaluate("require 'project_util' ~= nil");
        if (loaded != "true")
            return testing::AssertionFailure() << "project_util: " << loaded;
        return testing::AssertionSuccess();
    }

    // Runs Lua code quietly (the loader logs every module it reads) and gives
    // its one result as text, or the error.
    std::string evaluate(const std::string& code)
    {
        lua_State* L = host.lua();
        testing::internal::CaptureStderr();
        int failed = luaL_dostring(L, ("return tostring(" + code + ")").c_str());
        testing::internal::GetCapturedStderr();
        std::string result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        lua_settop(L, 0);
        return failed ? "error: " + result : result;
    }

    // Runs a room script that gives key handlers, named as a room names its
    // file, then the presses, and gives what the handlers told on standard
    // error, without the line numbers of project_util.lua.
    std::string toldOnPresses(const std::string& file, const std::string& roomScript,
                              const std::string& presses)
    {
        EXPECT_TRUE(host.execute(roomScript, fileChunkName(file))) << host.last_error;
        testing::internal::CaptureStderr();
        const bool pressed = host.execute(presses);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(pressed) << host.last_error;
        return withoutLinesOf(told, "project_util.lua");
    }

    // Runs Lua code under the chunk name `name`, so that its lines are told
    // as [string "<name>"]:<line>; gives Lua's message when it raised.
    std::string errorOfChunk(const std::string& name, const std::string& code)
    {
        lua_State* L = host.lua();
        if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) == 0 &&
            lua_pcall(L, 0, 0, 0) == 0)
            return "";
        const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<no text>";
        lua_settop(L, 0);
        return message;
    }

    FileFixtures::ArchiveSearchPath archives;
    terminal_auto host;
};

}  // namespace

TEST_F(PackedContent, EveryFileTheStartUpAndTheRoomsLookUpIsInItsArchive)
{
    struct Case {
        const char* path;
        const char* archive;
    };
    // The "default" folder is read while only default.pak is mounted.
    const Case cases[] = {
        {"default/mono.ttf", "default"},
        {"default/default.png", "default"},
        {"media/material/cube.mat", "media"},
        {"media/material/cube.png", "media"},
        {"media/PrintChar21.ttf", "media"},
        {"media/title.svg", "media"},
        {"media/overlay/title/level.png", "media"},
        {"media/overlay/title/onLoad.lua", "media"},
        {"media/overlay/title/onUpdate.lua", "media"},
        {"media/overlay/title/onClose.lua", "media"},
        {"media/overlay/level1/level.png", "media"},
        {"media/overlay/level1/onLoad.lua", "media"},
        {"media/overlay/level1/onUpdate.lua", "media"},
        {"media/overlay/level1/onClose.lua", "media"},
        {"media/overlay/level2/level.png", "media"},
        {"media/overlay/level2/onLoad.lua", "media"},
        {"media/overlay/level2/onUpdate.lua", "media"},
        {"media/overlay/level2/onClose.lua", "media"},
        {"media/arm/arm.mesh", "media"},
        {"media/arm/arm.skeleton", "media"},
        {"media/arm/arm.animation", "media"},
        {"media/help/index.txt", "media"},
        {"media/sound/enter.wav", "media"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(archiveOf(c.path), c.archive);
        EXPECT_FALSE(readArchiveFile(c.path).empty());
    }
    EXPECT_TRUE(isArchiveFolder("media/overlay/title"));
    EXPECT_TRUE(isArchiveFolder("media/overlay/level1"));
    EXPECT_TRUE(isArchiveFolder("media/overlay/level2"));
    // A save record inside an archive would shadow the one the game writes.
    EXPECT_FALSE(PHYSFS_exists("save.xml"));
}

// What the README tells room authors they can use is really there.
TEST_F(PackedContent, EveryPathTheReadmeListsForRoomsIsInTheArchives)
{
    const char* sourceDir = std::getenv("ZARN_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "CTest sets ZARN_SOURCE_DIR";
    const std::vector<std::string> paths = readmeContentPaths(fs::path(sourceDir) / "README.md");
    ASSERT_FALSE(paths.empty()) << "README.md has a table under \"### What the archives hold\"";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_NE(archiveOf(path), "");
        EXPECT_TRUE(isArchiveFolder(path.c_str()) || !readArchiveFile(path).empty());
    }
}

TEST_F(PackedContent, EveryStartUpModuleFileIsFoundAndCompiles)
{
    lua_State* L = bareState("");
    for (const char* module : startupModules()) {
        if (isLibraryTable(module))
            continue;
        SCOPED_TRACE(module);
        const std::string file = std::string(module) + ".lua";
        const std::string path = PHYSFS_exists(file.c_str()) ? file : "API/" + file;
        const std::string source = readArchiveFile(path);
        ASSERT_FALSE(source.empty()) << path;
        EXPECT_EQ(luaL_loadbuffer(L, source.data(), source.size(), file.c_str()), 0)
            << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    // Only the libraries' own tables answer these two.
    EXPECT_FALSE(PHYSFS_exists("Project.lua") || PHYSFS_exists("API/Project.lua"));
    EXPECT_FALSE(PHYSFS_exists("Physics3D.lua") || PHYSFS_exists("API/Physics3D.lua"));
}

TEST_F(PackedContent, TheHostStartsWithTheRealLibrariesAndEveryModule)
{
    CoreServices::getInstance()->getFontManager()->registerFont("mono", "default/mono.ttf");
    surface_width = 1920;
    surface_height = 1080;
    testing::internal::CaptureStderr();
    host.insert();
    std::string logged = testing::internal::GetCapturedStderr();
    automata.erase(host.list_position);

    EXPECT_EQ(logged.find("PANIC"), std::string::npos) << logged;
    EXPECT_GT(host.line_height, 0);
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"require('Project') == Project and type(Project)", "table"},
        {"require('Physics3D') == Physics3D and type(Physics3D)", "table"},
        {"type(Zarncore)", "table"},
        {"Zarnock.INPUT_KEY_DOWN", "13"},
        {"PhysicsScene.base == CollisionScene and CollisionScene.base == Scene", "true"},
        {"PhysicsCharacter.base == PhysicsSceneEntity", "true"},
        {"COLLISION_SHAPE_BOX .. PHYSICS_CONTACT", "00"},
        {"type(StringArray.take) .. type(VectorArray.take) .. type(EntityArray.take)",
         "functionfunctionfunction"},
        {"SceneEcho.base == SceneEntity", "true"},
        {"defaults.first_room", "media/overlay/level1"},
        {"defaults.second_room", "media/overlay/level2"},
        {"type(project_util.enter_leads_to)", "function"},
        {"select('#', debugPrint('anything', 1))", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(evaluate(c.expression), c.value);
    }
}

// Zarnock names the codes of every event the core's input sends, with the
// engine's names and values, and no other input code: codes 3 to 6 come only
// from screen entities, whose listeners no row reaches.
TEST_F(PackedContent, ZarnockNamesTheCoreInputsEventCodesAsTheEngineDoes)
{
    // The enumerator's own name beside its value.
#define NAMED_CODE(code) std::pair<const std::string, int>(#code, code)
    const std::map<std::string, int> engine = {
        NAMED_CODE(INPUT_MOUSE_DOWN),    NAMED_CODE(INPUT_MOUSE_UP),
        NAMED_CODE(INPUT_MOUSE_MOVE),    NAMED_CODE(INPUT_WHEEL_UP),
        NAMED_CODE(INPUT_WHEEL_DOWN),    NAMED_CODE(INPUT_KEY_DOWN),
        NAMED_CODE(INPUT_KEY_UP),        NAMED_CODE(INPUT_JOY_BUTTON_DOWN),
        NAMED_CODE(INPUT_JOY_BUTTON_UP), NAMED_CODE(INPUT_JOY_AXIS_MOVED),
        NAMED_CODE(INPUT_JOY_ATTACHED),  NAMED_CODE(INPUT_JOY_DETACHED),
    };
#undef NAMED_CODE
    lua_State* L = bareState("");
    openLibrary(L, {"Zarncore", zarncoreLibrary().tables});
    lua_pop(L, 1);
    ASSERT_EQ(evaluate("require 'Zarnock' ~= nil"), "true");

    std::map<std::string, int> named;
    lua_getglobal(L, "Zarnock");
    ASSERT_TRUE(lua_istable(L, -1));
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) {
        if (lua_type(L, -2) != LUA_TSTRING)
            continue;
        const std::string name = lua_tostring(L, -2);
        if (!name.starts_with("INPUT_"))
            continue;
        EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << name;
        named[name] = static_cast<int>(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    EXPECT_EQ(named, engine);
}

TEST_F(PackedContent, BoundClassesCallTheirRowsWithTheHandleAndFallBackToTheirBases)
{
    fakeLibraries();
    ASSERT_EQ(evaluate("require 'class' ~= nil"), "true");
    ASSERT_EQ(evaluate(R"((function()
        Toy = {Shape_area = function(h, s) return h .. ':area' .. s end,
               Box_side = function(h) return h .. ':side' end,
               Box = function(a, b) return 'new ' .. a .. b end,
               delete_Box = function(h) freed = h end,
               ShapeList_size = function() return 2 end,
               ShapeList_get = function(h, i) return 'item' .. i end,
               delete_ShapeList = function(h) freed_list = h end}
        Shape = class.bound('Toy', 'Shape')
        Box = class.bound('Toy', 'Box', Shape)
        Crate = class(Box)
        function Crate:label() return 'crate ' .. self:side() end
        ShapeList = class.list(class.bound('Toy', 'ShapeList'), string.upper)
        return true
    end)())"),
              "true");
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"Box.wrap('b'):side()", "b:side"},
        {"Box.wrap('b'):area('!')", "b:area!"},
        {"Crate.wrap('c'):label()", "crate c:side"},
        {"Crate.wrap('c'):area('?')", "c:area?"},
        {"Box('x', 'y').__ptr", "new xy"},
        {"Crate('p', 'q').__ptr", "new pq"},
        {"Box.wrap(nil)", "nil"},
        {"Box.wrap('b').unknown", "nil"},
        {"(function() local b = Box.wrap('gone'); b:delete(); return freed .. tostring(b.__ptr) "
         "end)()",
         "gonenil"},
        {"table.concat(ShapeList.take('list'), ',') .. ' ' .. freed_list", "ITEM0,ITEM1 list"},
        {"#ShapeList.take(nil)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(evaluate(c.expression), c.value);
    }
}

TEST_F(PackedContent, EnterLeadsToTheNextRoomFromTheRoomsUpdateNotFromTheKeyEvent)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    const std::string title = readArchiveFile("media/overlay/title/onLoad.lua");
    const std::string update = readArchiveFile("media/overlay/title/onUpdate.lua");
    const std::string close = readArchiveFile("media/overlay/title/onClose.lua");
    ASSERT_TRUE(host.execute(title));
    host.inject_global("ticks", 1);

    EXPECT_EQ(evaluate("(function() press(32); press(13); return #loaded end)()"), "0");
    EXPECT_EQ(evaluate("table.concat(played, ',')"), "sound media/sound/enter.wav false");
    EXPECT_TRUE(host.execute(update));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1");
    // Once gone, the room's listener is released and Enter does nothing more.
    EXPECT_EQ(evaluate("key_listeners() .. ' ' .. input_handlers()"), "0 0");
    EXPECT_TRUE(host.execute(update));
    EXPECT_TRUE(host.execute(close));
    EXPECT_EQ(evaluate("#loaded"), "1");
}

// Each sound file is loaded once and played again from the start.
TEST_F(PackedContent, PlayingASoundAgainReusesItsFirstLoad)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    EXPECT_EQ(evaluate("(function() project_util.play_sound('a.wav'); "
                       "project_util.play_sound('b.ogg'); project_util.play_sound('a.wav'); "
                       "return table.concat(sounds_made, ',') .. '|' .. #played end)()"),
              "a.wav,b.ogg|3");
}

// The generated chime as the engine loads it from the archive, on the null
// sound driver.
TEST_F(PackedContent, TheTitleChimeIsAShortMonoSoundTheEngineLoads)
{
    std::optional<SoundManager> output;
    if (!alcGetCurrentContext())
        output.emplace();
    ASSERT_NE(alcGetCurrentContext(), nullptr) << "ALSOFT_DRIVERS=null gives a device";
    testing::internal::CaptureStderr();
    auto sound = std::make_unique<Sound>("media/sound/enter.wav");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ALint buffer = 0, size = 0, frequency = 0, channels = 0, bits = 0;
    alGetSourcei(sound->getSoundSource(), AL_BUFFER, &buffer);
    alGetBufferi(ALuint(buffer), AL_SIZE, &size);
    alGetBufferi(ALuint(buffer), AL_FREQUENCY, &frequency);
    alGetBufferi(ALuint(buffer), AL_CHANNELS, &channels);
    alGetBufferi(ALuint(buffer), AL_BITS, &bits);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    // Two notes of 0.15 s.
    EXPECT_EQ(size, 2 * 2 * (22050 * 15 / 100));
    testing::internal::CaptureStderr();
    sound.reset();
    testing::internal::GetCapturedStderr();
}

TEST_F(PackedContent, AKeyGivenBesideEnterLeadsToItsOwnRoomThroughTheSameListener)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(host.execute(readArchiveFile("media/overlay/title/onLoad.lua")));
    ASSERT_TRUE(
        host.execute("project_util.key_leads_to(string.byte('g'), 'media/overlay/level2')"));
    host.inject_global("ticks", 1);
    EXPECT_EQ(evaluate("key_listeners()"), "1");

    EXPECT_EQ(evaluate("(function() press(32); press(103); return #loaded end)()"), "0");
    EXPECT_EQ(evaluate("#played"), "0") << "the key was given no sound";
    EXPECT_TRUE(host.execute(readArchiveFile("media/overlay/title/onUpdate.lua")));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level2");
    EXPECT_EQ(evaluate("input_handlers()"), "0");
}

// The error never reaches the engine's dispatch, which it would end: it is
// told on standard error, once per failing call, with Lua's message and the
// line it was raised on, then Lua's traceback down to the key helper's call
// of the handler, and the handler goes on listening.
TEST_F(PackedContent, AFailingKeyHandlerIsToldOncePerCallAndKeepsListening)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    const std::string told =
        toldOnPresses("media/overlay/keys/onLoad.lua",
                      "calls = 0\n"
                      "project_util.on_key(function(key)\n"
                      "    calls = calls + 1\n"
                      "    if key ~= 32 then error('handler broke on ' .. key) end\n"
                      "end)",
                      "press(13); press(32); press(27)");
    EXPECT_EQ(evaluate("calls"), "3");
    const std::string traceback =
        "stack traceback:\n"
        "\t[C]: in function 'error'\n"
        "\tmedia/overlay/keys/onLoad.lua:4: in function 'handler'\n"
        "\t[string \"project_util.lua\"]:N: in function 'handler'\n";
    EXPECT_EQ(told,
              "Script handler for event 13 failed: media/overlay/keys/onLoad.lua:4: "
              "handler broke on 13\n" +
                  traceback +
                  "Script handler for event 13 failed: media/overlay/keys/onLoad.lua:4: "
                  "handler broke on 27\n" +
                  traceback);
}

// The engine dispatches on its own, outside any protected call: an error
// raised by the report itself would end the game. Whatever the error object
// is, and whatever a script replaced of the globals, each failing call is
// told in one line that says what it can, and the handler keeps listening.
TEST_F(PackedContent, AHandlerReportThatCannotBeMadeAsAskedStillTellsAndNeverRaises)
{
    const struct {
        const char* name;
        const char* sabotage;
        const char* failure;
        const char* firstLine;
    } cases[] = {
        {"an error object whose __tostring raises", "",
         "error(setmetatable({}, {__tostring = function() error('no text') end}))",
         "Script handler for event 5 failed: (a table error object that cannot be printed)"},
        {"an error object whose __tostring gives a table", "",
         "error(setmetatable({}, {__tostring = function() return {} end}))",
         "Script handler for event 5 failed: (a table error object that cannot be printed)"},
        {"tostring replaced", "tostring = function() error('replaced') end", "error('plain', 0)",
         "Script handler for event 5 failed: plain"},
        {"io, xpcall, string and debug gone", "io, xpcall, string, debug = nil, nil, nil, nil",
         "error('plain', 0)", "Script handler for event 5 failed: plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lua_State* L = bareState("");
        openLibrary(L, {"Zarncore", zarncoreLibrary().tables});
        lua_pop(L, 1);
        EventDispatcher dispatcher;
        lua_pushlightuserdata(L, static_cast<EventDispatcher*>(&dispatcher));
        lua_setglobal(L, "dispatcher");
        ASSERT_EQ(evaluate("require 'Zarnock' ~= nil"), "true");
        ASSERT_TRUE(
            host.execute(std::string("calls = 0\n"
                                     "subscription = Zarnock.listen(dispatcher, 5, function()\n"
                                     "    calls = calls + 1\n    ") +
                         c.failure + "\nend)\n" + c.sabotage))
            << host.last_error;
        testing::internal::CaptureStderr();
        dispatcher.dispatchEvent(new Event(), 5);
        dispatcher.dispatchEvent(new Event(), 5);
        const std::string told = testing::internal::GetCapturedStderr();
        std::vector<std::string> reports;
        std::istringstream lines(told);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("Script handler"))
                reports.push_back(line);
        }
        EXPECT_EQ(reports, std::vector<std::string>(2, c.firstLine)) << told;
        lua_getglobal(L, "calls");
        EXPECT_EQ(lua_tonumber(L, -1), 2) << "the handler kept listening";
        lua_pop(L, 1);
        ASSERT_TRUE(host.execute("subscription.cancel()")) << host.last_error;
        lua_close(host.lua_state);
        host.lua_state = nullptr;
    }
}

// A listener that cancels itself while a key is delivered would make the next
// listener miss that key; a handler that leaves the room would hand the same
// key to the next room and free the room under the script that is running.
// The helpers hold both back until project_util.update(), which onUpdate calls
// last and which tells when it has left the room.
TEST_F(PackedContent, KeyHelpersWaitForTheUpdateToCancelAndToLeaveTheRoom)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(
        host.execute("heard = {}\n"
                     "first = project_util.on_key(function(key)\n"
                     "    heard[#heard + 1] = 'first ' .. key\n"
                     "    first.cancel()\n"
                     "end)\n"
                     "second = project_util.on_key(function(key)\n"
                     "    heard[#heard + 1] = 'second ' .. key\n"
                     "    if key == 13 then project_util.load_room('media/overlay/level1') end\n"
                     "end)"))
        << host.last_error;
    EXPECT_EQ(evaluate("(function() press(32); return table.concat(heard, ',') end)()"),
              "first 32,second 32");
    EXPECT_EQ(evaluate("key_listeners()"), "2") << "nothing changed in the key";
    EXPECT_EQ(evaluate("project_util.update()"), "false");
    EXPECT_EQ(evaluate("key_listeners() .. ' ' .. input_handlers()"), "1 1");

    EXPECT_EQ(evaluate("(function() press(13); return table.concat(heard, ',') end)()"),
              "first 32,second 32,second 13");
    EXPECT_EQ(evaluate("#loaded .. ' ' .. key_listeners()"), "0 1") << "nothing changed in the key";
    EXPECT_EQ(evaluate("project_util.update()"), "true");
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1");
    EXPECT_EQ(evaluate("project_util.update()"), "false");
    EXPECT_EQ(evaluate("#loaded"), "1");
    ASSERT_TRUE(host.execute("second.cancel()"));
    EXPECT_EQ(evaluate("input_handlers()"), "0");
}

// A request belongs to the room that made it. When that room goes first in
// another way (onUpdate leaving through the bridge or the bare row, another
// handler of the same key), the next room's update() and the helpers' next
// frame leave the next room where it is.
TEST_F(PackedContent, ARoomChangeAskedForInAHandlerGoesWithTheRoomThatAsked)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    struct Case {
        const char* name;
        const char* change;
        bool inTheKey;
    };
    const Case cases[] = {
        {"onUpdate leaves through the bridge",
         "project_util.bridge():load_room('media/overlay/level2')", false},
        {"onUpdate leaves through the bare row",
         "Project.project_bridge_load_room(project_util.bridge().__ptr, 'media/overlay/level2')",
         false},
        {"the same key leaves through the bridge",
         "project_util.bridge():load_room('media/overlay/level2')", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.execute(std::string("loaded = {}\n"
                                             "asking = project_util.on_key(function(key)\n"
                                             "    project_util.load_room('media/overlay/level1')\n"
                                             "    ") +
                                 (c.inTheKey ? c.change : "") + "\nend)"))
            << host.last_error;
        ASSERT_TRUE(host.execute("press(13)")) << host.last_error;
        if (!c.inTheKey) {
            ASSERT_TRUE(host.execute(c.change)) << host.last_error;
        }
        EXPECT_EQ(evaluate("project_util.update()"), "false");
        ASSERT_TRUE(host.execute("next_frame()")) << host.last_error;
        EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level2");
        ASSERT_TRUE(host.execute("asking.cancel()"));
        EXPECT_EQ(evaluate("input_handlers()"), "0");
    }
}

// A folder that is no text is refused at the helper's call, inside a handler
// as outside one, where the script gave it; nothing is left for update() to
// fail on, so the room's onUpdate would run on.
TEST_F(PackedContent, AFolderThatIsNoTextIsRefusedAtTheCallThatGaveIt)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    struct Case {
        const char* call;
        const char* refusal;
    };
    const Case cases[] = {
        {"project_util.load_room(42)",
         "bad argument #1 to 'load_room' (string expected, got number)"},
        {"project_util.load_room(nil)",
         "bad argument #1 to 'load_room' (string expected, got nil)"},
        {"project_util.key_leads_to(103, 42)",
         "bad argument #2 to 'key_leads_to' (string expected, got number)"},
        {"project_util.enter_leads_to()",
         "bad argument #1 to 'enter_leads_to' (string expected, got nil)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(errorOfChunk("room.lua", std::string("local x = 1\n") + c.call),
                  std::string("[string \"room.lua\"]:2: ") + c.refusal);
        ASSERT_EQ(errorOfChunk("keys.lua", std::string("keys = project_util.on_key(function()\n"
                                                       "    ") +
                                               c.call + "\nend)"),
                  "");
        testing::internal::CaptureStderr();
        const bool pressed = host.execute("press(32)");
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(pressed) << host.last_error;
        EXPECT_EQ(told.substr(0, told.find('\n')),
                  std::string("Script handler for event 13 failed: [string \"keys.lua\"]:2: ") +
                      c.refusal);
        EXPECT_EQ(evaluate("project_util.update()"), "false");
        EXPECT_EQ(evaluate("#loaded"), "0");
        ASSERT_TRUE(host.execute("keys.cancel()"));
    }
}

// A room whose onLoad failed has no onUpdate to call update(): the helpers'
// own timer carries a request out at the next frame. Whichever of the two
// comes first leaves the room, and the other finds nothing left to do.
TEST_F(PackedContent, ARequestIsCarriedOutOnceByTheUpdateOrByTheNextFrame)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    const char* const asking =
        "asking = project_util.on_key(function()\n"
        "    project_util.load_room('media/overlay/level' .. #loaded + 1)\n"
        "end)";
    ASSERT_TRUE(host.execute(asking));
    ASSERT_TRUE(host.execute("press(13); next_frame()"));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1") << "no update() came";
    EXPECT_EQ(evaluate("project_util.update()"), "false");
    ASSERT_TRUE(host.execute("next_frame()"));
    EXPECT_EQ(evaluate("#loaded"), "1");

    ASSERT_TRUE(host.execute("asking.cancel()\n" + std::string(asking)));
    ASSERT_TRUE(host.execute("press(13)"));
    EXPECT_EQ(evaluate("project_util.update()"), "true");
    ASSERT_TRUE(host.execute("next_frame(); next_frame()"));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1,media/overlay/level2");
    ASSERT_TRUE(host.execute("asking.cancel()"));
    EXPECT_EQ(evaluate("input_handlers()"), "0");
}

// The helpers tell rooms apart without sending anything: a script's
// listener of any code hears only the events sent to it, and one that
// cancels itself while it hears one cannot make a request miss its turn.
TEST_F(PackedContent, AScriptsListenerHearsOnlyWhatWasSentToItAndCannotDropARequest)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(
        host.execute("heard = 0\n"
                     "asking = project_util.on_key(function()\n"
                     "    project_util.load_room('media/overlay/level1')\n"
                     "end)\n"
                     "counter = Zarnock.listen(Zarnock.input(), -1, function()\n"
                     "    heard = heard + 1\n"
                     "end)\n"
                     "quitter = Zarnock.listen(Zarnock.input(), -1, function()\n"
                     "    quitter.cancel()\n"
                     "end)"))
        << host.last_error;
    ASSERT_TRUE(host.execute("press(13)"));
    EXPECT_EQ(evaluate("project_util.update()"), "true");
    EXPECT_EQ(evaluate("table.concat(loaded, ',') .. ' heard ' .. heard"),
              "media/overlay/level1 heard 0");

    ASSERT_TRUE(
        host.execute("counter = Zarnock.listen(Zarnock.input(), -1, function()\n"
                     "    heard = heard + 1\n"
                     "end)\n"
                     "Zarncore.EventDispatcher_dispatchEvent(Zarnock.input(), "
                     "Zarncore.Event(), -1)"));
    EXPECT_EQ(evaluate("heard"), "1") << "the room's own event, once";
}

// A request made while a room closes goes with that room, however it is
// made and whatever the closing script is called, and however the room was
// left: update() changes nothing while the room closes, so a closing script
// that asks and then updates builds no room in the middle of the change.
TEST_F(PackedContent, ARequestMadeWhileItsRoomClosesGoesWithIt)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(
        host.execute("closing_handler = Zarnock.listen('closer', 99, function()\n"
                     "    project_util.load_room('media/overlay/aside')\n"
                     "end)"));
    struct Case {
        const char* name;
        const char* onClose;
    };
    const Case cases[] = {
        {"directly", "project_util.load_room('media/overlay/aside')"},
        {"through pcall", "pcall(project_util.load_room, 'media/overlay/aside')"},
        {"through a coroutine",
         "coroutine.wrap(function() project_util.load_room('media/overlay/aside') end)()"},
        {"in a tail call", "return project_util.load_room('media/overlay/aside')"},
        {"in a handler", "deliver('closer', 99)"},
        {"and then updating",
         "project_util.load_room('media/overlay/aside')\n"
         "project_util.update()"},
        {"through a routine that asks and updates",
         "local function go(folder)\n"
         "    project_util.load_room(folder)\n"
         "    return project_util.update()\n"
         "end\n"
         "go('media/overlay/aside')"},
    };
    const char* const chunkNames[] = {"@media/overlay/garden/onClose.lua",
                                      "@media/title.svg (zarnock:onClose)", "=renamed"};
    const char* const leavings[] = {"project_util.update()", "next_frame()",
                                    "project_util.bridge():load_room('media/overlay/level1')"};
    for (const Case& c : cases) {
        for (const char* chunkName : chunkNames) {
            for (const char* leaving : leavings) {
                SCOPED_TRACE(std::string(c.name) + ", " + chunkName + ", " + leaving);
                ASSERT_TRUE(host.execute(std::string("on_room_closing = assert(loadstring([[") +
                                         c.onClose + "]], '" + chunkName + "'))"))
                    << host.last_error;
                ASSERT_TRUE(
                    host.execute(std::string("loaded = {}\n"
                                             "project_util.load_room('media/overlay/level1')\n") +
                                 leaving + "\non_room_closing = nil"))
                    << host.last_error;
                ASSERT_TRUE(host.execute("project_util.update(); next_frame(); next_frame()"));
                EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1");
            }
        }
    }
}

// The helpers know rooms by the name they write on each room's echo block: a
// script that writes a name there makes the room a new one, and its request
// is lost; one that writes the same name on every room makes the rooms one,
// and a request survives a change through the bridge.
TEST_F(PackedContent, TheEchoBlocksNameIsTheRoomToTheHelpers)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    struct Case {
        const char* name;
        const char* beforeAsking;
        const char* afterAsking;
        const char* loads;
    };
    const Case cases[] = {
        {"a name written over the room's", "", "echo.type = 'mine'", ""},
        {"the name cleared", "", "echo.type = ''", ""},
        {"one name on every room, left through the bridge",
         "on_room_loaded = function() echo.type = 'every room' end\n"
         "echo.type = 'every room'",
         "project_util.bridge():load_room('media/overlay/title')\n"
         "on_room_loaded = nil",
         "media/overlay/title,media/overlay/level1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.execute("loaded = {}; next_frame()\n" + std::string(c.beforeAsking) +
                                 "\nproject_util.load_room('media/overlay/level1')\n" +
                                 c.afterAsking + "\nnext_frame()"))
            << host.last_error;
        EXPECT_EQ(evaluate("table.concat(loaded, ',')"), c.loads);
    }
}

// Giving Enter a room, as onUpdate does when an exit opens, drops the keys
// given before and keeps a room change a handler asked for;
// release_keys, which onClose calls, drops that too.
TEST_F(PackedContent, EnterLeadsToKeepsARequestThatReleaseKeysDrops)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    struct Case {
        const char* afterTheKey;
        const char* loads;
    };
    const Case cases[] = {
        {"project_util.enter_leads_to('media/overlay/level2')", "media/overlay/level1"},
        {"project_util.release_keys()", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterTheKey);
        ASSERT_TRUE(host.execute(
            "loaded = {}\n"
            "asking = project_util.on_key(function(key)\n"
            "    if key == 32 then project_util.load_room('media/overlay/level1') end\n"
            "end)\n"
            "press(32)"))
            << host.last_error;
        ASSERT_TRUE(host.execute(c.afterTheKey)) << host.last_error;
        ASSERT_TRUE(host.execute("project_util.update(); next_frame()"));
        EXPECT_EQ(evaluate("table.concat(loaded, ',')"), c.loads);
        ASSERT_TRUE(host.execute("asking.cancel(); project_util.release_keys()"));
    }
}

// load_room never changes the room before it returns, outside a handler
// too: the room and what it holds are there for the rest of the script, and
// the change is made by update() or the helpers' frame, never both in one
// frame: what the next room asks for in the frame that update() entered it
// waits for the next frame.
TEST_F(PackedContent, ARoomAskedToChangeOutsideAnyHandlerStaysUntilUpdateOrTheHelpersFrame)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    EXPECT_EQ(evaluate("(function()\n"
                       "    local before = echo\n"
                       "    project_util.load_room('media/overlay/level1')\n"
                       "    return #loaded .. ' ' .. tostring(echo == before)\n"
                       "end)()"),
              "0 true");
    EXPECT_EQ(evaluate("project_util.update()"), "true");
    ASSERT_TRUE(host.execute("project_util.load_room('media/overlay/level2'); next_frame()"));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1");
    ASSERT_TRUE(host.execute("next_frame()"));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1,media/overlay/level2");
}

// Two rooms whose onLoad leave for each other take turns, one room change a
// frame, never one inside another, for as long as they do. A frame is the
// old room's update(), the update() of the room it entered, which ticks in
// the same frame, and then the helpers' frame: only the first changes the
// room, and the helpers' frame leaves what the new room asked for to the
// next frame's update().
TEST_F(PackedContent, RoomsWhoseOnLoadLeaveForEachOtherTakeTurnsWithoutNesting)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(
        host.execute("on_room_loaded = function()\n"
                     "    local other = loaded[#loaded] == 'ra' and 'rb' or 'ra'\n"
                     "    project_util.load_room(other)\n"
                     "end\n"
                     "project_util.load_room('ra')"));
    constexpr int FRAMES = 500;
    for (int frame = 1; frame <= FRAMES; ++frame) {
        ASSERT_TRUE(host.execute("project_util.update(); project_util.update(); next_frame()"))
            << host.last_error;
        ASSERT_EQ(evaluate("#loaded"), std::to_string(frame)) << "frame " << frame;
    }
    EXPECT_EQ(evaluate("deepest_change"), "1");
    EXPECT_EQ(evaluate("loaded[1] .. loaded[2] .. loaded[" + std::to_string(FRAMES) + "]"),
              "rarbrb");
}

// The keys that lead to rooms belong to the room that gave them: after a
// room change that no release_keys followed, the new room's keys lead to
// its own rooms and the old ones to none.
TEST_F(PackedContent, KeysOfARoomLeftWithoutReleasingThemLeadNoMore)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(
        host.execute("project_util.key_leads_to(103, 'media/overlay/level1')\n"
                     "project_util.bridge():load_room('media/overlay/title')\n"
                     "project_util.key_leads_to(13, 'media/overlay/level2')"))
        << host.last_error;
    ASSERT_TRUE(host.execute("press(103); project_util.update(); next_frame()"));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/title");
    ASSERT_TRUE(host.execute("press(13); project_util.update()"));
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/title,media/overlay/level2");
}

// An error raised inside a helper heads the report with the helper's line;
// the traceback under it reaches the line of the room script that called the
// helper. The engine's own Sound row refuses the missing path.
TEST_F(PackedContent, AnErrorInsideAHelperIsTracedToTheRoomScriptsLine)
{
    lua_State* L = fakeLibraries();
    ASSERT_EQ(luaL_dostring(L, "Zarncore.Sound = Engine.Sound"), 0);
    ASSERT_EQ(evaluate("require 'project_util' ~= nil"), "true");
    EXPECT_EQ(toldOnPresses("media/overlay/garden/onLoad.lua",
                            "-- content/media/media/overlay/garden/onLoad.lua\n"
                            "project_util.on_key(function(key)\n"
                            "    project_util.play_sound(nil)\n"
                            "end)",
                            "press(32)"),
              "Script handler for event 13 failed: [string \"project_util.lua\"]:N: "
              "bad argument #1 to 'Sound' (string expected, got nil)\n"
              "stack traceback:\n"
              "\t[C]: in function 'Sound'\n"
              "\t[string \"project_util.lua\"]:N: in function 'play_sound'\n"
              "\tmedia/overlay/garden/onLoad.lua:3: in function 'handler'\n"
              "\t[string \"project_util.lua\"]:N: in function 'handler'\n");
}

// A coroutine runs on a stack of its own: its error reaches the room script's
// report as the error of the call that ran it, whose place Lua puts before
// the coroutine's, and the traceback stops at that call. So does a handler's.
TEST_F(PackedContent, AnErrorInsideACoroutineIsToldAtTheCallThatRanIt)
{
    lua_State* L = bareState("");
    openLibrary(L, {"Zarncore", zarncoreLibrary().tables});
    lua_pop(L, 1);
    ASSERT_EQ(evaluate("require 'Zarnock' ~= nil"), "true");
    const std::string file = "media/overlay/garden/onLoad.lua";
    // The coroutine raises on line 3; line 6 runs it.
    const std::string prelude =
        "-- the garden\n"
        "local function open_chest()\n"
        "    error('the chest is locked')\n"
        "end\n"
        "local co, step = coroutine.create(open_chest), "
        "coroutine.wrap(open_chest)\n";
    const std::string message = file + ":6: " + file + ":3: the chest is locked";
    struct Case {
        const char* name;
        const char* line6;
        const char* caller;
    };
    const Case cases[] = {
        {"a wrap function", "step()", "step"},
        {"error passing on a failed resume",
         "local ok, message = coroutine.resume(co); error(message)", "error"},
        {"assert of a resume", "assert(coroutine.resume(co))", "assert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(host.execute(prelude + c.line6, fileChunkName(file)));
        EXPECT_EQ(host.last_error, message);
        EXPECT_EQ(host.last_traceback, std::string("\nstack traceback:\n\t[C]: in function '") +
                                           c.caller + "'\n\t" + file + ":6: in main chunk");
    }

    EventDispatcher dispatcher;
    lua_pushlightuserdata(L, static_cast<EventDispatcher*>(&dispatcher));
    lua_setglobal(L, "dispatcher");
    ASSERT_TRUE(host.execute(prelude + "subscription = Zarnock.listen(dispatcher, 5, function() "
                                       "step() end)",
                             fileChunkName(file)))
        << host.last_error;
    testing::internal::CaptureStderr();
    dispatcher.dispatchEvent(new Event(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Script handler for event 5 failed: " + message +
                  "\nstack traceback:\n\t[C]: in function 'step'\n\t" + file +
                  ":6: in function 'handler'\n");
    ASSERT_TRUE(host.execute("subscription.cancel()")) << host.last_error;
}

// Every handler a script makes counts as running, one made with the
// EventHandler row as one given to Zarnock.listen, and Zarnock tells whether
// the game's frame loop dispatched it or a script's row did. A handler's
// error still goes back to the script whose row dispatched, and leaves
// nothing counted.
TEST_F(PackedContent, ZarnockCountsEveryHandlerAndTellsWhoDispatchedIt)
{
    lua_State* L = bareState("");
    openLibrary(L, {"Zarncore", zarncoreLibrary().tables});
    lua_pop(L, 1);
    ASSERT_EQ(evaluate("require 'Zarnock' ~= nil"), "true");
    EventDispatcher dispatcher;
    lua_pushlightuserdata(L, static_cast<EventDispatcher*>(&dispatcher));
    lua_setglobal(L, "dispatcher");
    ASSERT_TRUE(
        host.execute("seen = {}\n"
                     "local function note(kind)\n"
                     "    seen[#seen + 1] = kind .. ' ' .. tostring(Zarnock.handling()) .. ' ' ..\n"
                     "                      tostring(Zarnock.from_frame_loop())\n"
                     "end\n"
                     "local raw = {}\n"
                     "function raw:__handleEvent() note('raw') end\n"
                     "raw_handler = Zarncore.EventHandler(raw)\n"
                     "Zarncore.EventDispatcher_addEventListener(dispatcher, raw_handler, 5)\n"
                     "listening = Zarnock.listen(dispatcher, 5, function() note('listen') end)\n"
                     "relaying = Zarnock.listen(dispatcher, 6, function()\n"
                     "    Zarncore.EventDispatcher_dispatchEvent(dispatcher, Zarncore.Event(), 5)\n"
                     "end)\n"
                     "local failing = {}\n"
                     "function failing:__handleEvent() error('the raw handler fails') end\n"
                     "failing_handler = Zarncore.EventHandler(failing)\n"
                     "Zarncore.EventDispatcher_addEventListener(dispatcher, failing_handler, 7)\n",
                     fileChunkName("raw.lua")))
        << host.last_error;
    struct Case {
        const char* name;
        std::function<void()> dispatch;
        const char* seen;
    };
    const Case cases[] = {
        {"the frame loop", [&] { dispatcher.dispatchEvent(new Event(), 5); },
         "raw true true, listen true true"},
        {"a script's row",
         [&] {
             EXPECT_TRUE(host.execute(
                 "Zarncore.EventDispatcher_dispatchEvent(dispatcher, Zarncore.Event(), 5)"));
         },
         "raw true false, listen true false"},
        {"a handler's row", [&] { dispatcher.dispatchEvent(new Event(), 6); },
         "raw true false, listen true false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.execute("seen = {}"));
        c.dispatch();
        EXPECT_EQ(evaluate("table.concat(seen, ', ')"), c.seen);
        EXPECT_EQ(evaluate("Zarnock.handling()"), "false");
    }

    EXPECT_EQ(evaluate("select(2, pcall(Zarncore.EventDispatcher_dispatchEvent, dispatcher, "
                       "Zarncore.Event(), 7))"),
              "raw.lua:15: the raw handler fails");
    EXPECT_EQ(evaluate("Zarnock.handling()"), "false");
    EXPECT_EQ(errorOfChunk("bare.lua", "local x = 1\nZarncore.EventHandler()"),
              "[string \"bare.lua\"]:2: bad argument #1 to 'EventHandler' (value expected)");
    ASSERT_TRUE(
        host.execute("listening.cancel(); relaying.cancel()\n"
                     "Zarncore.delete_EventHandler(raw_handler)\n"
                     "Zarncore.delete_EventHandler(failing_handler)"));
}

// A key's request waits for the next frame when that frame's onUpdate has
// changed the room already; and an Enter handler that gives Enter another
// room while the press is delivered makes that press lead there, whether it
// listened before the keys that lead to rooms or after them.
TEST_F(PackedContent, AKeyWaitsAfterAChangeAndFollowsABindingGivenDuringItsPress)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    ASSERT_TRUE(
        host.execute("project_util.load_room('media/overlay/level1'); project_util.update()\n"
                     "project_util.key_leads_to(103, 'media/overlay/level2')\n"
                     "press(103); next_frame()"))
        << host.last_error;
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1");
    EXPECT_EQ(evaluate("project_util.update()"), "true") << "the next frame's onUpdate";
    EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/level1,media/overlay/level2");

    const char* const rebinding =
        "rebinding = project_util.on_key(function(key)\n"
        "    if key == 13 then project_util.enter_leads_to('media/overlay/title') end\n"
        "end)\n";
    const std::string enter = "project_util.enter_leads_to('media/overlay/level1')\n";
    const std::string orders[] = {rebinding + enter, enter + rebinding};
    for (const std::string& order : orders) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(host.execute("loaded = {}; next_frame()\n" + order +
                                 "press(13); project_util.update(); rebinding.cancel()"))
            << host.last_error;
        EXPECT_EQ(evaluate("table.concat(loaded, ',')"), "media/overlay/title");
    }
}

// A script that runs the frame's timers itself fires the helpers' frame
// inside its own call: in a room script, a handler or the onLoad of a room
// the bridge enters, the room stays, and the change comes at the frame.
TEST_F(PackedContent, TheHelpersFrameChangesNoRoomUnderAScript)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    struct Case {
        const char* name;
        const char* asking;
        const char* loadsAtOnce;
    };
    const Case cases[] = {
        {"a room script", "project_util.load_room('media/overlay/level2'); run_timers()", ""},
        {"a key handler",
         "keys = project_util.on_key(function()\n"
         "    project_util.load_room('media/overlay/level2'); run_timers()\n"
         "end)\n"
         "press(13); keys.cancel()",
         ""},
        {"the onLoad of a room the bridge enters",
         "on_room_loaded = function()\n"
         "    project_util.load_room('media/overlay/level2'); run_timers()\n"
         "end\n"
         "project_util.bridge():load_room('media/overlay/level1')\n"
         "on_room_loaded = nil",
         "media/overlay/level1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.execute(std::string("loaded = {}\n") + c.asking)) << host.last_error;
        EXPECT_EQ(evaluate("table.concat(loaded, ',')"), c.loadsAtOnce);
        ASSERT_TRUE(host.execute("next_frame()")) << host.last_error;
        EXPECT_EQ(evaluate("loaded[#loaded]"), "media/overlay/level2");
        EXPECT_EQ(evaluate("deepest_change"), "1") << "no change inside another";
    }
}

// README.md's example, run as printed in a garden onLoad.lua, writes what the
// README shows under it: the coroutine's traceback holds the line inside the
// coroutine that raised.
TEST_F(PackedContent, TheReadmesCoroutineExampleWritesTheCoroutinesOwnLines)
{
    const std::string part = "### When something goes wrong";
    std::vector<std::string> blocks;
    ASSERT_TRUE(readReadmePartBlocks(part, blocks));
    const std::string heading = "-- a coroutine's own lines, told where it failed";
    const auto example = std::find_if(blocks.begin(), blocks.end(), [&](const std::string& b) {
        return firstLine(b) == heading;
    });
    ASSERT_TRUE(example != blocks.end())
        << "README.md's \"" << part << "\" has no code block whose first line is " << heading;
    ASSERT_TRUE(example + 1 != blocks.end()) << "the example's output follows it";
    const std::string& printed = *(example + 1);

    bareState("");
    const std::string file = "media/overlay/garden/onLoad.lua";
    testing::internal::CaptureStderr();
    const bool ran = host.execute(*example, fileChunkName(file));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran) << host.last_error;
    EXPECT_EQ(written, printed);

    // The place of the message, "<file>:<line>:", is a frame of the traceback.
    const size_t line = written.find(':', file.size() + 1);
    ASSERT_TRUE(written.starts_with(file + ":") && line != std::string::npos) << written;
    const std::string raised = written.substr(0, line + 1);
    EXPECT_NE(written.find("\n\t" + raised + " in function <" + file + ":"), std::string::npos)
        << written;
}

// A misspelled folder would otherwise give a dead room with nothing said:
// key_leads_to tells it when the key is given, load_room when it asks.
TEST_F(PackedContent, AFolderWithoutARoomIsToldWhereItIsGiven)
{
    ASSERT_TRUE(helpersOverFakeLibraries());
    struct Folder {
        const char* name;
        const char* path;
        bool told;
    };
    const Folder folders[] = {
        {"a room of the archives", "media/overlay/level1", false},
        {"a room written with a trailing slash", "media/overlay/level2/", false},
        {"a misspelled room", "media/overlay/levle1", true},
        {"a folder holding no room's files", "media/help", true},
        {"a file", "media/title.svg", true},
    };
    struct Asking {
        const char* call;
        const char* then;
        const char* told;
    };
    const Asking askings[] = {
        {"project_util.key_leads_to(103, '%')", "press(103)", "key 103 leads to"},
        {"project_util.load_room('%')", "", "load_room asks for"},
    };
    for (const Asking& asking : askings) {
        for (const Folder& folder : folders) {
            SCOPED_TRACE(std::string(asking.call) + ", " + folder.name);
            std::string call = asking.call;
            call.replace(call.find('%'), 1, folder.path);
            testing::internal::CaptureStderr();
            const bool given = host.execute(call);
            const std::string told = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(given) << host.last_error;
            EXPECT_EQ(told, folder.told ? std::string("project_util: ") + asking.told + " \"" +
                                              folder.path + "\", which holds no room\n"
                                        : "");
            // It still leads there, at the next update(): the room it gives is
            // empty.
            ASSERT_TRUE(host.execute(std::string(asking.then) + "\nproject_util.update()"));
            EXPECT_EQ(evaluate("loaded[#loaded]"), folder.path);
            ASSERT_TRUE(host.execute("next_frame()"));
        }
    }
}

TEST_F(PackedContent, EveryRoomScriptCompiles)
{
    lua_State* L = bareState("");
    for (const char* room : {"title", "level1", "level2"}) {
        for (const char* script : {"onLoad", "onUpdate", "onClose"}) {
            const std::string path = std::string("media/overlay/") + room + "/" + script + ".lua";
            SCOPED_TRACE(path);
            const std::string source = readArchiveFile(path);
            EXPECT_EQ(luaL_loadbuffer(L, source.data(), source.size(), path.c_str()), 0)
                << lua_tostring(L, -1);
            lua_settop(L, 0);
        }
    }
}

TEST_F(PackedContent, LevelImagesCarryTheirGridSizeAndVoxels)
{
    struct Case {
        const char* path;
        const char* x;
        const char* y;
        const char* z;
    };
    const Case cases[] = {
        {"media/overlay/title/level.png", "5", "5", "1"},
        {"media/overlay/level1/level.png", "4", "2", "3"},
        {"media/overlay/level2/level.png", "6", "2", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::map<std::string, std::string> texts = pngTexts(readArchiveFile(c.path));
        EXPECT_EQ(texts["VoxelGridDimX"], c.x);
        EXPECT_EQ(texts["VoxelGridDimY"], c.y);
        EXPECT_EQ(texts["VoxelGridDimZ"], c.z);
        testing::internal::CaptureStderr();
        Image image(c.path);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(image.isLoaded());
        EXPECT_GE(image.getWidth(), unsigned(std::atoi(c.x) * std::atoi(c.z)));
        EXPECT_GE(image.getHeight(), unsigned(std::atoi(c.y)));
    }

    Image level("media/overlay/level1/level.png");
    ASSERT_TRUE(level.isLoaded());
    const Rgba empty{0, 0, 0, 0}, grey{0x80, 0x80, 0x80, 0xFF}, start{0xFF, 0xFF, 0xFF, 0xFF},
        marker{0xFF, 0xD7, 0x00, 0x5A}, exit{0, 0, 0, 0xFF};
    for (unsigned column = 0; column < 12; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(pixelFromTop(level, column, 1), grey);
        Rgba top = column == 0 ? start : column == 5 ? marker : column == 11 ? exit : empty;
        EXPECT_EQ(pixelFromTop(level, column, 0), top);
    }
}

// No list to keep: a text drawing added to content/levels/ is packed as its
// room's level image.
TEST_F(PackedContent, EveryLevelDrawingIsPackedAsItsRoomsLevelImage)
{
    const char* sourceDir = std::getenv("ZARN_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "CTest sets ZARN_SOURCE_DIR";
    int drawings = 0;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(sourceDir) / "content" / "levels")) {
        if (entry.path().extension() != ".txt")
            continue;
        ++drawings;
        const std::string image = "media/overlay/" + entry.path().stem().string() + "/level.png";
        SCOPED_TRACE(image);
        std::ifstream source(entry.path());
        std::string keyword, x, y, z;
        while (source >> keyword && keyword != "size")
            source.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        source >> x >> y >> z;
        EXPECT_EQ(archiveOf(image), "media");
        std::map<std::string, std::string> texts = pngTexts(readArchiveFile(image));
        EXPECT_EQ(texts["VoxelGridDimX"], x);
        EXPECT_EQ(texts["VoxelGridDimY"], y);
        EXPECT_EQ(texts["VoxelGridDimZ"], z);
    }
    EXPECT_GE(drawings, 3);
}

TEST_F(PackedContent, TheArmIsASkinnedMeshWhoseAnimationTurnsEveryJoint)
{
    FakeRenderer renderer;
    ScopedCoreServices services(&renderer);
    SceneMesh arm("media/arm/arm.mesh");
    EXPECT_EQ(arm.getMesh()->getPolygonCount(), 15u) << "four sides and a top for each joint";
    arm.loadSkeleton("media/arm/arm.skeleton");
    Skeleton* skeleton = arm.getSkeleton();
    ASSERT_EQ(skeleton->getNumBones(), 3);
    EXPECT_EQ(skeleton->getBone(2)->getParentBone(), skeleton->getBone(1));
    skeleton->addAnimation("wave", "media/arm/arm.animation");
    skeleton->playAnimation("wave", false);
    SkeletonAnimation* wave = skeleton->getCurrentAnimation();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getDuration(), 2);
    ASSERT_EQ(wave->getNumBoneTracks(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(wave->getBoneTrack(i)->hasRotationTween()) << i;
        EXPECT_EQ(wave->getBoneTrack(i)->getTargetBone(), skeleton->getBone(i));
    }
}

TEST_F(PackedContent, TheBoxMaterialUsesTheCubeTextureBesideIt)
{
    TiXmlDocument document;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadXmlDocument(document, "media/material/cube.mat"));
    testing::internal::GetCapturedStdout();
    TiXmlElement* material =
        document.RootElement()->FirstChildElement("materials")->FirstChildElement();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->Attribute("name"), "CubeMaterial");
    TiXmlElement* shader = material->FirstChildElement("shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->Attribute("type"), "fixed");
    TiXmlElement* texture = shader->FirstChildElement("textures")->FirstChildElement("texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetText(), "cube.png");
}

TEST_F(PackedContent, TheTitleDrawingHasAPositiveHeight)
{
    TiXmlDocument document;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadXmlDocument(document, "media/title.svg"));
    testing::internal::GetCapturedStdout();
    TiXmlNode* svg = document.FirstChild("svg");
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(svg->ToElement(), nullptr);
    double height = 0;
    ASSERT_EQ(svg->ToElement()->QueryDoubleAttribute("height", &height), TIXML_SUCCESS);
    EXPECT_GT(height, 0);
}

TEST_F(PackedContent, TheFontsAreTrueTypeFilesFreeTypeAccepts)
{
    for (const char* path : {"default/mono.ttf", "media/PrintChar21.ttf"}) {
        SCOPED_TRACE(path);
        Font font(path);
        EXPECT_TRUE(font.isValid());
    }
}
