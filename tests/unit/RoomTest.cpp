// Rooms: base names, overlay folders read from the archives into object
// trees, which script wins between the drawing and the overlay folder, the
// room scripts' runs and failures, Escape, and what a dying room leaves
// behind. Rooms are built over the fake core and the recording renderer, with
// a bare script host; drawings and overlays come from test zips. No GL.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "LoggingScreenEntity.h"
#include "ScreenDrawRig.h"
#include "ZarnLifetime.h"
#include "ZarnObject.h"
#include "ZarnSceneManager.h"
#include "ZarnScreen.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenManager.h"
#include "ZarnockLUA.h"
#include "ZarnockTemplateApp.h"
#include "bridge.h"
#include "fixtures/files/FileFixtures.h"
#include "program.h"
#include "room.h"
#include "terminal.h"

using namespace Zarnock;
using FileFixtures::ArchiveSearchPath;
using FileFixtures::ScratchFolder;
using FileFixtures::ZipMember;

namespace {

constexpr int ESCAPE = 27;

const char* const DRAWING =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"600\""
    " zarnock:onLoad=\"source = 'drawing'\""
    " zarnock:onUpdate=\"updated_by = 'drawing'\""
    " zarnock:onClose=\"closed_by = 'drawing'\">"
    "<rect x=\"100\" y=\"50\" width=\"20\" height=\"10\"/></svg>";

// The lines of a log that rooms wrote about their scripts.
std::string roomLines(const std::string& log)
{
    std::istringstream stream(log);
    std::string lines;
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind("Room \"", 0) == 0)
            lines += line + "\n";
    }
    return lines;
}

// The rooms' reports about their scripts: each of their lines with the
// traceback under it.
std::string roomReports(const std::string& log)
{
    return reportsStarting(log, "Room \"");
}

TEST(RoomBaseName, KeepsTheLastPathPartWithoutItsLastExtension)
{
    struct Case {
        const char* name;
        std::string path;
        std::string base;
    };
    const Case cases[] = {
        {"folder", "media/overlay/title", "title"},
        {"script file", "media/overlay/title/onLoad.lua", "onLoad"},
        {"trailing slash and two dots", "a/b.c.d/", "b.c"},
        {"bare name", "onClose", "onClose"},
        {"only a leading dot", ".hidden", ""},
        {"only slashes", "///", ""},
        {"empty", "", ""},
        {"dot in a folder only", "a.b/c", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        getBaseName(path);
        EXPECT_EQ(path, c.base);
    }
}

class OverlayTree : public testing::Test {
protected:
    void mount(const std::vector<ZipMember>& members)
    {
        scratch.write("overlay.zip", FileFixtures::makeZip(members));
        ASSERT_TRUE(archives.mount(scratch.path("overlay.zip")));
    }
    ~OverlayTree() override { Clear(tree); }

    ScratchFolder scratch;
    ArchiveSearchPath archives;
    Object tree;
};

TEST_F(OverlayTree, FoldersBecomeContainersAndFilesWholeStrings)
{
    const std::string zeros("a\0b\0c", 5);
    const std::string long_text(3000, 'x');
    mount({{"room/onLoad.lua", "x = 1"},
           {"room/data.bin", zeros},
           {"room/long.txt", long_text},
           {"room/deep/inner.lua", "inner"}});
    loadFromTree(tree, "room");

    ASSERT_EQ(tree.root.type, ENTRY_CONTAINER);
    EXPECT_EQ(tree.root.name.getSTLString(), "room");
    std::vector<std::string> names;
    for (ObjectEntry* child : tree.root.children)
        names.push_back(child->name.getSTLString());
    // The archive library lists names in byte order.
    EXPECT_EQ(names, (std::vector<std::string>{"data", "deep", "long", "onLoad"}));
    EXPECT_EQ(tree.root["data"]->type, ENTRY_STRING);
    EXPECT_EQ(tree.root["data"]->stringVal.getSTLString(), zeros) << "zero bytes are kept";
    EXPECT_EQ(tree.root["long"]->stringVal.getSTLString(), long_text) << "read past one chunk";
    ObjectEntry* deep = tree.root["deep"];
    ASSERT_EQ(deep->type, ENTRY_CONTAINER);
    ASSERT_EQ(deep->children.size(), 1u);
    EXPECT_EQ((*deep)["inner"]->stringVal.getSTLString(), "inner");
}

TEST_F(OverlayTree, TwoFilesOfOneBaseNameKeepTheOneListedFirst)
{
    mount({{"room/onUpdate.txt", "txt"}, {"room/onUpdate.lua", "lua"}});
    loadFromTree(tree, "room");
    EXPECT_EQ(tree.root["onUpdate"]->stringVal.getSTLString(), "lua");
}

TEST_F(OverlayTree, MissingAndNativeFoldersGiveOneEmptyString)
{
    mount({{"other/onLoad.lua", "x = 1"}});
    scratch.write("native/onLoad.lua", "native = true");
    for (const char* path : {"missing/room", "native"}) {
        SCOPED_TRACE(path);
        loadFromTree(tree, path);
        EXPECT_EQ(tree.root.type, ENTRY_STRING);
        EXPECT_EQ(tree.root.stringVal.getSTLString(), "");
        EXPECT_TRUE(tree.root.children.empty());
    }
}

TEST_F(OverlayTree, ReadingAgainReplacesTheOldEntries)
{
    mount({{"a/one.lua", "1"}, {"b/two.lua", "2"}});
    loadFromTree(tree, "a");
    loadFromTree(tree, "b");
    ASSERT_EQ(tree.root.children.size(), 1u);
    EXPECT_EQ(tree.root.children[0]->name.getSTLString(), "two");
}

// Rooms over the fake core: `cor` and `appView` are the rig's, the host is a
// bare Lua state with the standard libraries, and the drawing and overlay
// folders come from one test zip.
class Rooms : public ScreenDrawRig {
protected:
    void SetUp() override
    {
        ScreenDrawRig::SetUp();
        cor = &rig->core;
        appView = &rig->view;
        surface_height = 1080;
        host.lua_state = luaL_newstate();
        luaL_openlibs(L());
        keepTracebackFunction(L());
        lua_register(L(), "load_room", loadRoom);
        lua_register(L(), "kill_current", killCurrent);
    }

    void TearDown() override
    {
        for (automaton* listed : automata)
            listed->die();
        reapAutomata();
        cor = nullptr;
        appView = nullptr;
        ticks = 0;
        ScreenDrawRig::TearDown();
    }

    lua_State* L() { return host.lua(); }

    // Each zip under a name of its own: a mounted archive must not change.
    void mount(const std::vector<ZipMember>& members)
    {
        const std::string name = "rooms" + std::to_string(++zips) + ".zip";
        scratch.write(name, FileFixtures::makeZip(members));
        ASSERT_TRUE(archives.mount(scratch.path(name)));
    }

    room_auto* insertRoom(const std::string& svg, const std::string& overlay, bool inert = false)
    {
        auto* room = new room_auto(svg, overlay, inert);
        testing::internal::CaptureStdout();
        room->insert();
        testing::internal::GetCapturedStdout();
        return room;
    }

    // Watches on what the drawing put on the room's screen, and on the
    // screen; the room frees them all when it dies.
    std::vector<LifetimeWatch> drawnEntities(room_auto* room)
    {
        std::vector<LifetimeWatch> drawn;
        for (ScreenEntity* entity : room->screen->getChildren()) {
            if (entity != room->screen->getRootEntity())
                drawn.push_back(entity->watchLife());
        }
        return drawn;
    }

    static size_t living(const std::vector<LifetimeWatch>& watches)
    {
        return std::count_if(watches.begin(), watches.end(),
                             [](const LifetimeWatch& watch) { return watch.alive(); });
    }

    std::string global(const char* name)
    {
        lua_getglobal(L(), name);
        const std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "nil";
        lua_pop(L(), 1);
        return value;
    }

    void pressKey(int key)
    {
        rig->core.getInput()->setKeyState(key, static_cast<wchar16>(key), true, 0);
    }

    bool quitAsked() const
    {
        for (const MSG& message : rig->platform.queuedCopy()) {
            if (message.message == WM_CLOSE && message.hwnd == rig->view.hwnd)
                return true;
        }
        return false;
    }

    void drainMessages()
    {
        MSG message;
        while (rig->platform.peekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // load_room(folder): a room of no drawing with that overlay, as the
    // bridge's load_room makes one after the current room died.
    static int loadRoom(lua_State* L)
    {
        const std::string overlay = luaL_checkstring(L, 1);
        if (room_auto* current = room_auto::singleton())
            current->die();
        (new room_auto("", overlay, false))->insert();
        return 0;
    }

    static int killCurrent(lua_State*)
    {
        if (room_auto* current = room_auto::singleton())
            current->die();
        return 0;
    }

    ScratchFolder scratch;
    ArchiveSearchPath archives;
    terminal_auto host;
    int zips = 0;
};

TEST_F(Rooms, OverlayScriptsReplaceThoseOfTheDrawing)
{
    mount({{"media/title.svg", DRAWING},
           {"media/overlay/files/onLoad.lua", "source = 'file'"},
           {"media/overlay/files/onUpdate.lua", "updated_by = 'file'"}});
    room_auto* room = insertRoom("media/title.svg", "media/overlay/files");

    const std::vector<LifetimeWatch> drawn = drawnEntities(room);
    EXPECT_EQ(drawn.size(), 1u) << "the drawing's rectangle";
    const LifetimeWatch screen = room->screen->watch();
    EXPECT_EQ(global("source"), "file");
    EXPECT_TRUE(room->on_load.empty()) << "emptied after its run";
    ++ticks;
    room->tick();
    EXPECT_EQ(global("updated_by"), "file");
    room->die();
    EXPECT_EQ(global("closed_by"), "drawing") << "the overlay has no onClose";
    EXPECT_EQ(living(drawn), 0u) << "the dead room freed its drawing";
    EXPECT_FALSE(screen.alive());
}

TEST_F(Rooms, TheDrawingsScriptsRunWithoutAnOverlay)
{
    mount({{"media/title.svg", DRAWING}});
    room_auto* room = insertRoom("media/title.svg", "");
    EXPECT_EQ(global("source"), "drawing");
    room->tick();
    EXPECT_EQ(global("updated_by"), "drawing");
}

TEST_F(Rooms, TheReplacedDrawingChunkLeavesTheRegistry)
{
    mount({{"media/title.svg", DRAWING}, {"media/overlay/files/onUpdate.lua", "x = 1"}});
    const int drawingKey = storedfunc::key_generator;
    room_auto* room = insertRoom("media/title.svg", "media/overlay/files");
    lua_rawgeti(L(), LUA_REGISTRYINDEX, drawingKey);
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
    ASSERT_NE(room->on_update, nullptr);
    EXPECT_EQ(room->on_update->key, drawingKey + 1);
}

// Each failure is one line on standard error, naming the room and the script
// with Lua's message, which names the script by its file.
TEST_F(Rooms, AFailingScriptCostsTheRoomItsUpdateAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* onLoad;
        const char* onUpdate;
        const char* onClose;
        std::string updates;  // after three frames
        std::string logged;
    };
    const Case cases[] = {
        {"onLoad raises", "error('no')", "updates = (updates or '') .. 'u'", "", "nil",
         "Room \"media/overlay/onLoad raises\": script \"onLoad\" failed: "
         "media/overlay/onLoad raises/onLoad.lua:1: no\n"},
        {"onUpdate raises once", "", "updates = (updates or '') .. 'u'\nlocal t = nil; t.x = 1", "",
         "u",
         "Room \"media/overlay/onUpdate raises once\": script \"onUpdate\" failed: "
         "media/overlay/onUpdate raises once/onUpdate.lua:2: "
         "attempt to index local 't' (a nil value)\n"},
        {"onUpdate does not compile", "", "updates = = 1", "", "nil",
         "Room \"media/overlay/onUpdate does not compile\": script \"onUpdate\" failed: "
         "media/overlay/onUpdate does not compile/onUpdate.lua:1: unexpected symbol near '='\n"},
        {"onClose raises", "", "updates = (updates or '') .. 'u'", "error('shut')", "uuu",
         "Room \"media/overlay/onClose raises\": script \"onClose\" failed: "
         "media/overlay/onClose raises/onClose.lua:1: shut\n"},
        {"onClose raises a message of two lines", "", "updates = (updates or '') .. 'u'",
         "error('two\\nlines', 0)", "uuu",
         "Room \"media/overlay/onClose raises a message of two lines\": script \"onClose\" "
         "failed: two lines\n"},
        {"all run", "", "updates = (updates or '') .. 'u'", "", "uuu", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("media/overlay/") + c.name;
        std::vector<ZipMember> members = {{folder + "/onUpdate.lua", c.onUpdate}};
        if (*c.onLoad)
            members.push_back({folder + "/onLoad.lua", c.onLoad});
        if (*c.onClose)
            members.push_back({folder + "/onClose.lua", c.onClose});
        mount(members);
        lua_pushnil(L());
        lua_setglobal(L(), "updates");
        testing::internal::CaptureStderr();
        room_auto* room = insertRoom("", folder);
        for (int frame = 0; frame < 3; ++frame)
            room->tick();
        EXPECT_NE(room->screen, nullptr) << "the room keeps what it built";
        room->die();
        EXPECT_EQ(roomLines(testing::internal::GetCapturedStderr()), c.logged)
            << "once per failure";
        EXPECT_EQ(global("updates"), c.updates);
    }
}

// Under the line with Lua's message, a script that raised has Lua's
// traceback from the raising call down to the script's own line, so an error
// inside a helper still shows where the script called it. Lua names a script
// of the overlay folder by its file, as the archives list it, and one of the
// drawing by the drawing and the attribute. Calls that ran before the script
// began are not its own: a room loaded from another room's onUpdate shows
// none of that onUpdate. A script that does not compile ran no call, and has
// no traceback.
TEST_F(Rooms, AnErrorInsideAHelperIsTracedDownToTheRoomScriptsOwnLine)
{
    const std::string helpers =
        "helpers = {}\n"
        "function helpers.fail(where)\n"
        "    error('the helper broke in ' .. where)\n"
        "end\n";
    ASSERT_EQ(luaL_loadbuffer(L(), helpers.data(), helpers.size(), "helpers.lua"), 0);
    ASSERT_EQ(lua_pcall(L(), 0, 0, 0), 0) << lua_tostring(L(), -1);
    mount({{"media/overlay/calls/onLoad.lua", "-- calls/onLoad.lua\nhelpers.fail('onLoad')"},
           {"media/overlay/updates/onUpdate.lua",
            "-- updates/onUpdate.lua\nlocal where = 'onUpdate'\nhelpers.fail(where)"},
           {"media/overlay/leaves/onUpdate.lua",
            "-- leaves/onUpdate.lua\nload_room('media/overlay/calls')"},
           {"media/overlay/broken/onLoad.lua", "-- broken/onLoad.lua\nx = = 1"},
           {"media/overlay/texts/onLoad.txt", "\n\nhelpers.fail('onLoad.txt')"},
           {"media/loads.svg",
            "<svg height=\"600\" zarnock:onLoad=\"helpers.fail('the drawing')\"/>"},
           {"media/updates.svg",
            "<svg height=\"600\" zarnock:onUpdate=\"local x = 1; helpers.fail('a frame')\"/>"},
           {"media/broken.svg", "<svg height=\"600\" zarnock:onUpdate=\"x = = 1\"/>"},
           {"media/closes.svg",
            "<svg height=\"600\" zarnock:onClose=\"helpers.fail('closing')\"/>"}});
    const std::string helperFrames =
        "stack traceback:\n"
        "\t[C]: in function 'error'\n"
        "\t[string \"helpers.lua\"]:3: in function 'fail'\n";
    const std::string callsFailed =
        "Room \"media/overlay/calls\": script \"onLoad\" failed: "
        "[string \"helpers.lua\"]:3: the helper broke in onLoad\n" +
        helperFrames + "\tmedia/overlay/calls/onLoad.lua:2: in main chunk\n";
    struct Case {
        const char* svg;
        const char* overlay;
        std::string reported;
    };
    const Case cases[] = {
        {"", "media/overlay/calls", callsFailed},
        {"", "media/overlay/updates",
         "Room \"media/overlay/updates\": script \"onUpdate\" failed: "
         "[string \"helpers.lua\"]:3: the helper broke in onUpdate\n" +
             helperFrames + "\tmedia/overlay/updates/onUpdate.lua:3: in main chunk\n"},
        {"", "media/overlay/leaves", callsFailed},
        {"", "media/overlay/broken",
         "Room \"media/overlay/broken\": script \"onLoad\" failed: "
         "media/overlay/broken/onLoad.lua:2: unexpected symbol near '='\n"},
        {"", "media/overlay/texts",
         "Room \"media/overlay/texts\": script \"onLoad\" failed: "
         "[string \"helpers.lua\"]:3: the helper broke in onLoad.txt\n" +
             helperFrames + "\tmedia/overlay/texts/onLoad.txt:3: in main chunk\n"},
        {"media/loads.svg", "",
         "Room \"media/loads.svg\": script \"onLoad\" failed: "
         "[string \"helpers.lua\"]:3: the helper broke in the drawing\n" +
             helperFrames + "\tmedia/loads.svg (zarnock:onLoad):1: in main chunk\n"},
        {"media/updates.svg", "",
         "Room \"media/updates.svg\": script \"onUpdate\" failed: "
         "[string \"helpers.lua\"]:3: the helper broke in a frame\n" +
             helperFrames + "\tmedia/updates.svg (zarnock:onUpdate):1: in main chunk\n"},
        {"media/broken.svg", "",
         "Room \"media/broken.svg\": script \"onUpdate\" failed: "
         "media/broken.svg (zarnock:onUpdate):1: unexpected symbol near '='\n"},
        {"media/closes.svg", "",
         "Room \"media/closes.svg\": script \"onClose\" failed: "
         "[string \"helpers.lua\"]:3: the helper broke in closing\n" +
             helperFrames + "\tmedia/closes.svg (zarnock:onClose):1: in main chunk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.svg ? c.svg : c.overlay);
        testing::internal::CaptureStderr();
        room_auto* room = insertRoom(c.svg, c.overlay);
        room->tick();
        room->die();
        EXPECT_EQ(roomReports(testing::internal::GetCapturedStderr()), c.reported);
    }
}

TEST_F(Rooms, TicksCountTheFramesAfterTheOneTheRoomWasMadeIn)
{
    mount({{"media/overlay/count/onUpdate.lua", "seen = (seen or '') .. ticks .. ','"}});
    ticks = 7;
    room_auto* room = insertRoom("", "media/overlay/count");
    room->tick();
    ++ticks;
    room->tick();
    ++ticks;
    room->tick();
    EXPECT_EQ(global("seen"), "0,1,2,");
}

TEST_F(Rooms, EscapeQuitsAndOtherKeysDoNothing)
{
    struct Case {
        const char* name;
        bool inert;
        int key;
        bool quits;
    };
    const Case cases[] = {
        {"escape", false, ESCAPE, true},
        {"enter", false, 13, false},
        {"a letter", false, 'A', false},
        {"escape in an inert room", true, ESCAPE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room_auto* room = insertRoom("", "", c.inert);
        pressKey(c.key);
        EXPECT_EQ(quitAsked(), c.quits);
        room->die();
        drainMessages();
    }
}

TEST_F(Rooms, AnInertRoomBuildsNothingAndIsNeverCurrent)
{
    room_auto* current = insertRoom("", "");
    const size_t screens = services()->getScreenManager()->getScreens().size();
    const size_t scenes = services()->getSceneManager()->getScenes().size();
    room_auto* inert = insertRoom("", "", true);
    EXPECT_EQ(room_auto::singleton(), current);
    EXPECT_EQ(inert->screen, nullptr);
    EXPECT_EQ(services()->getScreenManager()->getScreens().size(), screens);
    EXPECT_EQ(services()->getSceneManager()->getScenes().size(), scenes);
}

TEST_F(Rooms, ADeadRoomLeavesNoScreenSceneListenerOrCurrentRoom)
{
    mount({{"media/overlay/closing/onClose.lua", "closed = 'yes'"}});
    InputRecorder earlier;
    earlier.listen(rig->core.getInput(), {INPUT_KEY_DOWN});
    room_auto* room = insertRoom("", "media/overlay/closing");
    const auto& screens = services()->getScreenManager()->getScreens();
    ASSERT_NE(std::find(screens.begin(), screens.end(), room->screen), screens.end());
    const size_t screensBefore = screens.size();

    room->die();
    EXPECT_EQ(global("closed"), "yes");
    EXPECT_EQ(screens.size(), screensBefore - 1) << "the room's screen left the manager";
    EXPECT_TRUE(services()->getSceneManager()->getScenes().empty());
    EXPECT_TRUE(room->owned.empty());
    EXPECT_EQ(room_auto::singleton(), nullptr);
    pressKey(ESCAPE);
    EXPECT_TRUE(earlier.records.empty()) << "the listeners of the room's life are gone";
    EXPECT_FALSE(quitAsked());
    ASSERT_EQ(dying_auto.size(), 1u);
    reapAutomata();
    EXPECT_TRUE(automata.empty());
}

// The core services stay subscribed through every room change, so mouse and
// key input keeps reaching the screens, while what listened during the old
// room's life hears nothing more.
TEST_F(Rooms, InputReachesTheScreenOfARoomLoadedAfterAnother)
{
    mount({{"media/overlay/first/onLoad.lua", "first = 'loaded'"}});
    CoreInput* input = rig->core.getInput();
    const size_t servicesOnly = input->getRegistrationCount();
    InputRecorder earlier;
    earlier.listen(input, {INPUT_KEY_DOWN, INPUT_MOUSE_DOWN});
    insertRoom("", "media/overlay/first");
    testing::internal::CaptureStdout();
    for (const char* room : {"media/overlay/second", "media/overlay/third"}) {
        lua_getglobal(L(), "load_room");
        lua_pushstring(L(), room);
        ASSERT_EQ(lua_pcall(L(), 1, 0, 0), 0);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(input->getRegistrationCount(), servicesOnly + 1) << "the services and the room";

    std::vector<std::string> log;
    LoggingScreenEntity box(&log, "box");
    placeBox(box, 300, 200);
    room_auto::singleton()->screen->addChild(&box);
    input->setMousePosition(310, 190, 0);
    input->setMouseButtonState(0, true, 0);
    pressKey('g');
    room_auto::singleton()->screen->removeChild(&box);
    EXPECT_EQ(log,
              (std::vector<std::string>{"box.move 310,190", "box.down 10,-10", "box.keydown 103"}));
    EXPECT_TRUE(earlier.records.empty());
}

constexpr int ENTER = 13;
constexpr const char* NEXT_ROOM = "media/overlay/next";

// Listeners of the core input made through the script rows, as a room's
// onLoad makes them: hear(name) notes the name in `heard` for each event of
// the code `pressed` (or the code given), and one that leaves then loads the
// room `next_room` through the bridge's row.
const char* const HEARING_LISTENERS = R"(
    heard, handlers = {}, {}
    local services = Zarncore.CoreServices_getInstance()
    input = Zarncore.Core_getInput(Zarncore.CoreServices_getCore(services))
    bridge = Project.project_bridge()
    function hear(name, leaves, code)
        local receiver = {}
        function receiver:__handleEvent()
            heard[#heard + 1] = name
            if leaves then Project.project_bridge_load_room(bridge, next_room) end
        end
        local handler = Zarncore.EventHandler(receiver)
        handlers[#handlers + 1] = handler
        Zarncore.EventDispatcher_addEventListener(input, handler, code or pressed)
    end
)";

// A screen entity of a room's screen that leaves for the next room through
// the bridge when a key reaches its hook or a mouse button its own listener.
class LeavingEntity : public ScreenEntity {
public:
    LeavingEntity() { addEventListener(this, INPUT_MOUSE_DOWN); }
    void onKeyDown(ZarnKEY, wchar16) override { leave(); }
    void handleEvent(Event*) override { leave(); }

private:
    // The old room frees this entity meanwhile, so nothing of it is read after.
    static void leave() { project_bridge().load_room(NEXT_ROOM); }
};

// The core input walks its list by place. A room change leaves the core
// services (which hand input to the screens) at its head, then the new room's
// Escape listener and the listeners its onLoad adds. Walking on from a script
// listener of the old room, the delivery skips as many of the new room's
// listeners as the old room had up to that listener, its Escape listener and
// listeners of other events counted; walking on from inside the services, it
// reaches every one of them.
TEST_F(Rooms, AKeyThatChangesTheRoomReachesTheNextRoomsListenersBeyondTheChangersPlace)
{
    struct Case {
        const char* name;
        int pressed;
        const char* onLoad;  // the first room's listeners
        bool entityLeaves;
        const char* heard;
    };
    const Case cases[] = {
        {"the first listener leaves", INPUT_KEY_DOWN, "hear('a1', true); hear('a2'); hear('a3')",
         false, "a1 b2 b3 b4 b5"},
        {"a middle listener leaves", INPUT_KEY_DOWN, "hear('a1'); hear('a2', true); hear('a3')",
         false, "a1 a2 b3 b4 b5"},
        {"the last listener leaves", INPUT_KEY_DOWN, "hear('a1'); hear('a2'); hear('a3', true)",
         false, "a1 a2 a3 b4 b5"},
        {"a listener of another event stands before the one that leaves", INPUT_KEY_DOWN,
         "hear('a1'); hear('up', false, key_up); hear('a2', true); hear('a3')", false,
         "a1 a2 b4 b5"},
        {"a screen entity's key hook leaves", INPUT_KEY_DOWN, "hear('a1'); hear('a2')", true,
         "b1 b2 b3 b4 b5"},
        {"a screen entity's mouse listener leaves", INPUT_MOUSE_DOWN, "hear('a1'); hear('a2')",
         true, "b1 b2 b3 b4 b5"},
    };
    std::vector<ZipMember> members = {
        {"media/title.svg", "<svg height=\"600\"/>"},
        {std::string(NEXT_ROOM) + "/onLoad.lua", "for i = 1, 5 do hear('b' .. i) end"}};
    for (size_t i = 0; i < std::size(cases); ++i)
        members.push_back(
            {"media/overlay/first" + std::to_string(i) + "/onLoad.lua", cases[i].onLoad});
    mount(members);
    luaopen_Zarnock(L());
    lua_pushnil(L());
    luaopen_Project(L());
    lua_settop(L(), 0);
    lua_pushstring(L(), NEXT_ROOM);
    lua_setglobal(L(), "next_room");
    lua_pushinteger(L(), INPUT_KEY_UP);
    lua_setglobal(L(), "key_up");
    ASSERT_TRUE(host.execute(HEARING_LISTENERS)) << host.last_error;

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        lua_pushinteger(L(), c.pressed);
        lua_setglobal(L(), "pressed");
        testing::internal::CaptureStdout();
        project_bridge().load_room("media/overlay/first" + std::to_string(i));
        room_auto* first = room_auto::singleton();
        if (first && c.entityLeaves) {
            auto* entity = new LeavingEntity();
            placeBox(*entity, 300, 200);
            first->screen->addChild(entity);
            first->owned.push_back(entity);
        }
        if (c.pressed == INPUT_KEY_DOWN) {
            pressKey(ENTER);
        } else {
            rig->core.getInput()->setMousePosition(310, 190, 0);
            rig->core.getInput()->setMouseButtonState(0, true, 0);
        }
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(first && first->dead);
        ASSERT_NE(room_auto::singleton(), nullptr);
        EXPECT_EQ(room_auto::singleton()->overlay, NEXT_ROOM);
        ASSERT_TRUE(host.execute("result = table.concat(heard, ' ')")) << host.last_error;
        EXPECT_EQ(global("result"), c.heard);
        testing::internal::CaptureStdout();
        room_auto::singleton()->die();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(
            host.execute("for _, handler in ipairs(handlers) do "
                         "Zarncore.delete_EventHandler(handler) end "
                         "heard, handlers = {}, {}"))
            << host.last_error;
    }
    ASSERT_TRUE(host.execute("Project.delete_project_bridge(bridge)")) << host.last_error;
}

TEST_F(Rooms, ARoomThatOnCloseLoadsKeepsEscapeAndBecomesCurrent)
{
    mount({{"media/overlay/first/onClose.lua", "load_room('media/overlay/second')"},
           {"media/overlay/second/onLoad.lua", "second = 'loaded'"}});
    room_auto* first = insertRoom("", "media/overlay/first");
    testing::internal::CaptureStdout();
    first->die();
    testing::internal::GetCapturedStdout();

    room_auto* second = room_auto::singleton();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(global("second"), "loaded");
    EXPECT_EQ(dying_auto.size(), 1u) << "the first room died once";
    pressKey(ESCAPE);
    EXPECT_TRUE(quitAsked());
}

TEST_F(Rooms, DyingAgainFromInsideOnCloseDoesNothing)
{
    mount({{"media/overlay/twice/onClose.lua", "closes = (closes or 0) + 1; kill_current()"}});
    room_auto* room = insertRoom("", "media/overlay/twice");
    room->die();
    room->die();
    EXPECT_EQ(global("closes"), "1");
    EXPECT_EQ(dying_auto.size(), 1u);
}

TEST_F(Rooms, ARoomLoadedDuringAPassTicksInThatPassWithTicksZero)
{
    mount({{"media/overlay/old/onUpdate.lua", "load_room('media/overlay/new')"},
           {"media/overlay/new/onUpdate.lua", "seen = (seen or '') .. ticks .. ','"}});
    room_auto* old = insertRoom("", "media/overlay/old");
    ++ticks;
    testing::internal::CaptureStdout();
    tickAutomata();
    EXPECT_NE(room_auto::singleton(), old) << "asked while the old room still lives";
    reapAutomata();
    ++ticks;
    tickAutomata();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(global("seen"), "0,1,");
    EXPECT_EQ(automata.size(), 1u) << "the old room was reaped";
}

TEST_F(Rooms, RebirthAsInertLeavesNoCurrentRoom)
{
    room_auto* room = insertRoom("", "");
    room->rebirth(true);
    EXPECT_EQ(room_auto::singleton(), nullptr);
    ASSERT_EQ(automata.size(), 2u);
    auto* reborn = static_cast<room_auto*>(automata.back());
    EXPECT_TRUE(reborn->inert);
    pressKey(ESCAPE);
    EXPECT_TRUE(quitAsked()) << "the inert room still listens";
}

}  // namespace
