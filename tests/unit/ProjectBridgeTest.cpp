// The project bridge, echo entities and script arrays: help texts read from
// the archives only, echoes that borrow an entity while they draw and give it
// back, meshes made for polygons, and the room operations with a real current
// room, with none after fake, and with rooms that change under a script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FakeRenderer.h"
#include "ScopedCoreServices.h"
#include "SceneEcho.h"
#include "ScriptArrays.h"
#include "ZarnMathTesting.h"
#include "ZarnPolygon.h"
#include "ZarnSceneEntity.h"
#include "ZarnScreenMesh.h"
#include "ZarnockLUA.h"
#include "bridge.h"
#include "fixtures/files/FileFixtures.h"
#include "physics.h"
#include "program.h"
#include "room.h"
#include "save_file.h"
#include "terminal.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Help texts

class BridgeHelpTest : public FileFixtures::FileLayerTest {
protected:
    // Calls the bridge's help with stderr captured, so a test can check what a refused topic logs;
    // the captured text is handed back only when a pointer is given and is dropped otherwise.
    std::string help(const std::string& topic, std::string* logged = nullptr)
    {
        // Capture has to start before the call, or anything help writes to stderr goes to the test
        // output instead of the returned log.
        testing::internal::CaptureStderr();
        const std::string text = bridge.help(topic).getSTLString();
        const std::string log = testing::internal::GetCapturedStderr();
        if (logged)
            *logged = log;
        return text;
    }

    project_bridge bridge;
};

// Each topic's dots, backslashes and colons act as folder separators under media/help/, and the
// expected pages show the rules. A topic without its own .txt falls back to the index.txt in a
// folder of that name, as "Entity.setScale" does. An empty page counts as missing, so "Empty"
// reaches Empty/index.txt, and the empty topic reaches the help index. Both "Vector3(x,y,z)" and
// "Vector3)" must give the Vector3 page.
TEST_F(BridgeHelpTest, TopicsBecomePathsUnderTheHelpFolderWithTheIndexAsFallback)
{
    // Three letters, a NUL and 996 x's make 1000 bytes, so "tail" starts at byte 1000. The
    // expected "abctail" means everything from the NUL to the end of those 1000 bytes is dropped,
    // and reading goes on after them.
    const std::string zeroInFirstChunk = "abc" + std::string(1, '\0') + std::string(996, 'x');
    mountZip("help.zip", {
                             {"media/help/Entity/setPosition.txt", "setPosition page"},
                             {"media/help/Entity/setScale/index.txt", "setScale index"},
                             {"media/help/Vector3.txt", "Vector3 page"},
                             {"media/help/index.txt", "the index"},
                             {"media/help/Empty.txt", ""},
                             {"media/help/Empty/index.txt", "Empty's index"},
                             {"media/help/Zero.txt", std::string(1, '\0') + "hidden"},
                             {"media/help/Chunks.txt", zeroInFirstChunk + "tail"},
                             {"media/help/Exact.txt", std::string(1000, 'e')},
                             {"media/help/Back/Slash.txt", "backslash page"},
                             {"media/help/Colon/Sub.txt", "colon page"},
                         });
    // The scratch folder is on disk, not in the mounted archive, and the "Native" case expects no
    // help from it: help reads only the archives.
    scratch.write("media/help/Native.txt", "a native file");
    struct Case {
        const char* topic;
        std::string expected;
    };
    // Zero.txt starts with a NUL, so nothing before it is left and the topic counts as having no
    // page.
    const Case cases[] = {
        {"Entity.setPosition", "setPosition page"},
        {"Entity.setScale", "setScale index"},
        {"Vector3(x,y,z)", "Vector3 page"},
        {"Vector3)", "Vector3 page"},
        {"", "the index"},
        {"Empty", "Empty's index"},
        {"Zero", "No help found."},
        {"Chunks", "abctail"},
        {"Exact", std::string(1000, 'e')},
        {"Back\\Slash", "backslash page"},
        {"Colon:Sub", "colon page"},
        {"Entity.nowhere", "No help found."},
        {"Native", "No help found."},
    };
    for (const Case& c : cases) {
        // Streaming the topic into the failure message names the case that failed, since all cases
        // share one assertion.
        EXPECT_EQ(help(c.topic), c.expected) << "topic \"" << c.topic << "\"";
    }
}

// Every topic that climbs out of media/help/, or starts at a root or a drive, gives the fallback
// text and a log line, even though media/secret.txt exists in the archive.
TEST_F(BridgeHelpTest, TopicsThatLeaveTheHelpFolderAreRefusedWithALogLine)
{
    mountZip("help.zip", {
                             {"media/secret.txt", "not help"},
                             {"media/help/index.txt", "the index"},
                             {"media/help/secret.txt", "a page named secret"},
                         });
    // The list covers a parent step with either slash, a leading slash or backslash, a drive
    // letter, and "a/../../secret". That last one goes down into a, back to help, then out to
    // media.
    for (const char* topic : {"../secret", "..\\secret", "/media/secret", "\\media\\secret",
                              "C:\\media\\secret", "a/../../secret"}) {
        std::string logged;
        EXPECT_EQ(help(topic, &logged), "No help found.") << topic;
        EXPECT_THAT(logged, HasSubstr("Refusing help topic outside media/help/")) << topic;
    }
    // The same name with no climbing stays inside the help folder and is found, so the refusal
    // depends on the path's shape and not on the name.
    EXPECT_EQ(help("secret"), "a page named secret");
}

// A plain test with no file-layer fixture, so nothing is mounted and every topic gets the fallback
// text.
TEST(BridgeHelp, WithoutArchivesThereIsNoHelp)
{
    project_bridge bridge;
    EXPECT_EQ(bridge.help("Entity").getSTLString(), "No help found.");
}

// Echoes

// Records where the renderer's modelview puts its origin each time it draws.
class PlacedEntity : public SceneEntity {
public:
    // Keeps the translation part of the renderer's current modelview, which is where the parents'
    // and the echo's transforms have put this entity when it draws.
    void Render() override { places.push_back(renderer->getModelviewMatrix().getPosition()); }
    // One entry per Render call, in drawing order.
    std::vector<Vector3> places;
};

// Echoes are held by unique_ptr so that a test can destroy one partway through by erasing it from
// the vector.
class EchoTest : public testing::Test {
protected:
    // An echo at a place, drawing through the test renderer.
    SceneEcho* makeEcho(Entity* echoed, const Vector3& place)
    {
        // The echo is created around the entity it echoes, which may be null.
        echoes.push_back(std::make_unique<SceneEcho>(echoed));
        SceneEcho* echo = echoes.back().get();
        echo->setPosition(place);
        echo->setRenderer(&renderer);
        // The echo's matrix has to be rebuilt after setPosition, or it would still draw at the
        // origin.
        echo->rebuildTransformMatrix();
        return echo;
    }

    FakeRenderer renderer;
    std::vector<std::unique_ptr<SceneEcho>> echoes;
};

// The lamp sits at (0, 1, 0) under its parent, and the echo is at (5, 0, 0). It must be drawn at
// (5, 1, 0): the echo's place plus the lamp's own offset, with nothing from the parent. Afterwards
// it must be the parent's only child again and the echo must hold nothing.
TEST_F(EchoTest, AnEntityWithAParentIsDrawnAtTheEchoAndGivenBack)
{
    SceneEntity parent;
    PlacedEntity lamp;
    parent.addChild(&lamp);
    lamp.setPosition(0, 1, 0);
    lamp.rebuildTransformMatrix();
    SceneEcho* echo = makeEcho(&lamp, Vector3(5, 0, 0));

    echo->transformAndRender();

    ASSERT_EQ(lamp.places.size(), 1u);
    // A tolerance of 0 asks for the exact sum, 5 + 0 and 0 + 1.
    EXPECT_TRUE(vectorsNear(lamp.places[0], Vector3(5, 1, 0), 0));
    EXPECT_EQ(lamp.getParentEntity(), &parent);
    ASSERT_EQ(parent.getNumChildren(), 1u);
    EXPECT_EQ(parent.getChildAtIndex(0), &lamp);
    EXPECT_EQ(echo->getNumChildren(), 0u);
}

// Two echoes draw the same entity over two frames. The expected order east, north, east, north
// shows that each draw borrows the block once and returns it, so the other echo can still find it.
TEST_F(EchoTest, EchoesOfOneEntityDrawItOnceEachAtTheirOwnPlaces)
{
    PlacedEntity block;
    block.rebuildTransformMatrix();
    SceneEcho* east = makeEcho(&block, Vector3(1, 0, 0));
    SceneEcho* north = makeEcho(&block, Vector3(0, 0, 2));
    for (int frame = 0; frame < 2; ++frame) {
        east->transformAndRender();
        north->transformAndRender();
    }
    // East is drawn at (1, 0, 0) and north at (0, 0, 2): the block's own transform is the
    // identity, so only the echo's place counts.
    const std::vector<Vector3> expected = {Vector3(1, 0, 0), Vector3(0, 0, 2), Vector3(1, 0, 0),
                                           Vector3(0, 0, 2)};
    ASSERT_EQ(block.places.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(vectorsNear(block.places[i], expected[i], 0)) << "drawing " << i;
}

// The first echo draws the block and is then destroyed. The block must be left with no parent,
// which is how it started, and the second echo must still draw it at its own place.
TEST_F(EchoTest, DeletingTheEchoThatDrewLastLeavesNoLinkForTheNextEcho)
{
    PlacedEntity block;
    block.rebuildTransformMatrix();
    SceneEcho* first = makeEcho(&block, Vector3(1, 0, 0));
    SceneEcho* second = makeEcho(&block, Vector3(2, 0, 0));
    first->transformAndRender();
    // Erasing the first unique_ptr destroys the echo that drew last.
    echoes.erase(echoes.begin());
    EXPECT_EQ(block.getParentEntity(), nullptr);
    second->transformAndRender();
    ASSERT_EQ(block.places.size(), 2u);
    EXPECT_TRUE(vectorsNear(block.places[1], Vector3(2, 0, 0), 0));
}

// An echo made with no entity still draws whatever children were added to it directly. A child at
// the origin ends up at the echo's place, (3, 0, 0).
TEST_F(EchoTest, AnEchoOfNothingDrawsItsOwnChildren)
{
    PlacedEntity ownChild;
    ownChild.rebuildTransformMatrix();
    SceneEcho* echo = makeEcho(nullptr, Vector3(3, 0, 0));
    echo->addChild(&ownChild);
    echo->transformAndRender();
    ASSERT_EQ(ownChild.places.size(), 1u);
    EXPECT_TRUE(vectorsNear(ownChild.places[0], Vector3(3, 0, 0), 0));
}

// Borrowing an ancestor would move it to the end of the list being drawn,
// where it would be drawn a second time.
TEST_F(EchoTest, AnEchoOfItsOwnAncestorLeavesTheGraphAsItWas)
{
    // Top holds holder, then first, and the echo of holder sits inside holder itself. Drawing top
    // reaches the echo while holder is being drawn, so each entity must still be drawn exactly
    // once, in the same order under the same parent.
    SceneEntity top;
    PlacedEntity first, holder;
    for (Entity* entity : std::vector<Entity*>{&top, &first, &holder})
        entity->rebuildTransformMatrix();
    // Drawing starts at top, so top is the one given the renderer.
    top.setRenderer(&renderer);
    top.addChild(&holder);
    top.addChild(&first);
    SceneEcho* echo = makeEcho(&holder, Vector3());
    // This makes the echo a descendant of the very entity it echoes.
    holder.addChild(echo);

    top.transformAndRender();

    EXPECT_EQ(holder.places.size(), 1u);
    EXPECT_EQ(first.places.size(), 1u);
    ASSERT_EQ(top.getNumChildren(), 2u);
    EXPECT_EQ(top.getChildAtIndex(0), &holder) << "the order of the children stays";
    EXPECT_EQ(holder.getParentEntity(), &top);
    EXPECT_EQ(echo->getNumChildren(), 0u);
}

// Meshes for polygons

TEST(BridgeMeshFor, ThreeVerticesMakeTrianglesAndMoreMakeAFanThatOwnsThePolygon)
{
    // Three vertices give a triangle mesh. Four, five and even two give a fan, so only a count of
    // exactly three picks triangles.
    struct Case {
        const char* name;
        int vertices;
        int meshType;
    };
    const Case cases[] = {
        {"a triangle", 3, MESH_TRIANGLES},
        {"a quad", 4, MESH_TRIANGLE_FAN},
        {"a pentagon", 5, MESH_TRIANGLE_FAN},
        {"a lone edge", 2, MESH_TRIANGLE_FAN},
    };
    project_bridge bridge;
    for (const Case& c : cases) {
        // The polygon is handed to the mesh and freed when the mesh is deleted, so it is not
        // deleted here.
        auto* polygon = new Polygon();
        for (int i = 0; i < c.vertices; ++i)
            polygon->addVertex(i, i * i, 0);
        ScreenMesh* mesh = bridge.meshFor(polygon);
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(mesh->getMesh()->getMeshType(), c.meshType) << c.name;
        ASSERT_EQ(mesh->getMesh()->getPolygonCount(), 1u) << c.name;
        // The mesh must hold the very polygon it was given; a copy would fail this pointer
        // comparison.
        EXPECT_EQ(mesh->getMesh()->getPolygon(0), polygon) << c.name;
        // The mesh comes back with no parent, so whoever takes it has to attach or delete it.
        EXPECT_EQ(mesh->getParentEntity(), nullptr) << c.name;
        delete mesh;  // frees the polygon with it
    }
    // A null polygon gives a null mesh rather than an empty one.
    EXPECT_EQ(bridge.meshFor(nullptr), nullptr);
}

// Script arrays

TEST(ScriptArrays, AreCopiesWithRangeCheckedElements)
{
    // The arrays copy what they are given, and an index outside 0..size-1 in either direction
    // gives the type's empty value: nullptr, "" or the zero vector.
    SceneEntity a, b;
    std::vector<SceneEntity*> entities = {&a, &b};
    EntityArray entityArray(entities);
    // Changing and clearing the source after construction must not reach the array's own copy.
    entities[0] = &b;
    entities.clear();
    EXPECT_EQ(entityArray.size(), 2);
    EXPECT_EQ(entityArray.get(0), &a);
    EXPECT_EQ(entityArray.get(-1), nullptr);
    EXPECT_EQ(entityArray.get(2), nullptr);

    const StringArray strings(std::vector<std::string>{"one"});
    EXPECT_EQ(strings.get(1), "");
    EXPECT_EQ(strings.get(-1), "");
    const VectorArray vectors(std::vector<Vector3>{Vector3(1, 2, 3)});
    EXPECT_TRUE(vectorsNear(vectors.get(1), Vector3(), 0));
    EXPECT_TRUE(vectorsNear(vectors.get(0), Vector3(1, 2, 3), 0));
    // A default-made array is empty.
    EXPECT_EQ(EntityArray().size(), 0);
}

// Rooms

// Room scripts that leave their traces in the globals "opened" and "closed",
// and one whose "onClose" loads a room of its own.
const std::vector<FileFixtures::ZipMember> OVERLAYS = {
    {"media/overlay/first/onLoad.lua", "opened = (opened or '') .. 'first '"},
    {"media/overlay/first/onClose.lua", "closed = (closed or '') .. 'first '"},
    {"media/overlay/second/onLoad.lua", "opened = (opened or '') .. 'second '"},
    {"media/overlay/second/onClose.lua", "closed = (closed or '') .. 'second '"},
    {"media/overlay/hasty/onClose.lua",
     "local b = Project.project_bridge(); "
     "Project.project_bridge_load_room(b, 'media/overlay/second'); "
     "Project.delete_project_bridge(b)"},
};

// A script host whose state has the "Project" library, the content's overlay
// folders in an archive, and core services for the rooms' screens and scenes.
class BridgeRoomTest : public FileFixtures::FileLayerTest {
protected:
    // The Lua stack is emptied after opening the Project library, so that later script runs start
    // from an empty stack.
    void SetUp() override
    {
        host.lua_state = luaL_newstate();
        luaL_openlibs(host.lua());
        lua_pushnil(host.lua());
        luaopen_Project(host.lua());
        lua_settop(host.lua(), 0);
        // The overlay scripts are mounted as an archive, so the rooms' onLoad and onClose are read
        // through the file layer.
        mountZip("media.zip", OVERLAYS);
        // The global save is put aside and replaced with a fresh one, so each test starts from
        // defaults; TearDown puts it back.
        kept = save;
        save = save_file();
        // Rooms may write to stderr while loading and closing. The capture keeps that out of the
        // output and is dropped unchecked in TearDown.
        testing::internal::CaptureStderr();
    }
    // Every automaton is killed and then reaped, so no room outlives the test and leaks into the
    // room singleton of the next one. The save is restored last.
    void TearDown() override
    {
        for (automaton* each : automata)
            each->die();
        reapAutomata();
        testing::internal::GetCapturedStderr();
        save = kept;
    }

    // Reads a Lua global as text, giving "(none)" when lua_tostring can't convert it (nil, for
    // instance); the pop keeps the stack balanced.
    std::string global(const char* name)
    {
        lua_getglobal(host.lua(), name);
        const char* text = lua_tostring(host.lua(), -1);
        std::string value = text ? text : "(none)";
        lua_pop(host.lua(), 1);
        return value;
    }

    // Collects only the room automata not yet marked dead; the dynamic_cast skips any other kind
    // of automaton in the list.
    std::vector<room_auto*> liveRooms() const
    {
        std::vector<room_auto*> rooms;
        for (automaton* each : automata) {
            auto* room = dynamic_cast<room_auto*>(each);
            if (room && !room->dead)
                rooms.push_back(room);
        }
        return rooms;
    }

    // Declared before services, which takes its address. Members are built in declaration order
    // and destroyed in reverse, so the renderer outlives the core services.
    FakeRenderer renderer;
    ScopedCoreServices services{&renderer};
    terminal_auto host;
    project_bridge bridge;
    save_file kept;
};

// Loading a second room kills the first, runs the first's onClose, then the second's onLoad. After
// that, the bridge's room accessors follow the new current room.
TEST_F(BridgeRoomTest, LoadingARoomClosesTheCurrentOneAndOpensTheNewOne)
{
    bridge.load_room("media/overlay/first");
    room_auto* first = room_auto::singleton();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->svg_file, "media/title.svg");
    EXPECT_EQ(first->overlay, "media/overlay/first");
    EXPECT_EQ(global("opened"), "first ");
    EXPECT_EQ(bridge.room_screen(), first->screen);
    EXPECT_EQ(bridge.room_scene(), first->scene);
    // Screen, scene and echo block come straight from the current room, so they are null whenever
    // there is no room (see the fake test).
    EXPECT_EQ(bridge.echoBlock(), first->echo_block);

    bridge.load_room("media/overlay/second");
    EXPECT_TRUE(first->dead);
    EXPECT_EQ(global("closed"), "first ");
    EXPECT_EQ(global("opened"), "first second ");
    ASSERT_NE(room_auto::singleton(), nullptr);
    EXPECT_EQ(room_auto::singleton()->overlay, "media/overlay/second");
    // The first room is dead but may still be in the automata list until it is reaped, which is
    // why the count goes through liveRooms.
    EXPECT_EQ(liveRooms().size(), 1u);
}

// Hasty has no onLoad. Its onClose loads second through a bridge made in Lua. So loading first
// closes hasty, and that opens second ("second "). Second then has to close too ("second ") before
// first opens, leaving "second first " opened and only first alive.
TEST_F(BridgeRoomTest, ARoomLoadedFromOnCloseGivesWayToTheRoomAskedFor)
{
    bridge.load_room("media/overlay/hasty");
    bridge.load_room("media/overlay/first");
    EXPECT_EQ(global("opened"), "second first ");
    EXPECT_EQ(global("closed"), "second ") << "the room onClose loaded was closed too";
    const std::vector<room_auto*> rooms = liveRooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0], room_auto::singleton());
    EXPECT_EQ(rooms[0]->overlay, "media/overlay/first");
}

// Each call returns a new array that copies the room's lists, and playerAt copies the start.
// Clearing the room afterwards must leave all of them unchanged.
TEST_F(BridgeRoomTest, MarkerListsAndThePlayerStartAreCopies)
{
    bridge.load_room("media/overlay/first");
    room_auto* room = room_auto::singleton();
    ASSERT_NE(room, nullptr);
    room->diamonds = {Vector3(10, 5, 0), Vector3(0, 0, 0)};
    // The null second carpet is copied too, so the carpet array still has two entries.
    room->carpets = {room->echo_block, nullptr};
    room->player_start = Vector3(4, 2, 7);

    std::unique_ptr<VectorArray> once(bridge.diamondsAt());
    std::unique_ptr<VectorArray> twice(bridge.diamondsAt());
    std::unique_ptr<EntityArray> carpets(bridge.carpetsAt());
    const Vector3 start = bridge.playerAt();
    // The room is cleared only after every copy is taken, so the checks below can pass only if the
    // copies are independent.
    room->diamonds.clear();
    room->carpets.clear();
    room->player_start = Vector3();

    EXPECT_NE(once.get(), twice.get());
    for (const VectorArray* array : {once.get(), twice.get()}) {
        ASSERT_EQ(array->size(), 2);
        EXPECT_TRUE(vectorsNear(array->get(0), Vector3(10, 5, 0), 0));
    }
    ASSERT_EQ(carpets->size(), 2);
    EXPECT_EQ(carpets->get(0), bridge.echoBlock());
    EXPECT_TRUE(vectorsNear(start, Vector3(4, 2, 7), 0));
}

// Fake closes the current room, running its onClose, and leaves no room current. Every room
// accessor then gives null, and diamondsAt gives an empty array. A second fake with no room must
// do nothing, and the next load works as usual.
TEST_F(BridgeRoomTest, AfterFakeNoRoomIsCurrentUntilTheNextLoad)
{
    bridge.load_room("media/overlay/first");
    room_auto* first = room_auto::singleton();
    room_auto::singleton()->diamonds = {Vector3(1, 1, 0)};
    bridge.fake();
    EXPECT_TRUE(first->dead);
    EXPECT_EQ(global("closed"), "first ");
    EXPECT_EQ(room_auto::singleton(), nullptr);
    EXPECT_EQ(bridge.room_screen(), nullptr);
    EXPECT_EQ(bridge.room_scene(), nullptr);
    EXPECT_EQ(bridge.echoBlock(), nullptr);
    std::unique_ptr<VectorArray> diamonds(bridge.diamondsAt());
    EXPECT_EQ(diamonds->size(), 0);
    bridge.fake();

    bridge.load_room("media/overlay/second");
    ASSERT_NE(room_auto::singleton(), nullptr);
    EXPECT_EQ(room_auto::singleton()->overlay, "media/overlay/second");
}

// Only the loaded room is left living, however many times the game fakes
// and loads: the inert room that fake leaves ticking ends with the next load.
TEST_F(BridgeRoomTest, LoadingARoomEndsTheInertRoomOfAFake)
{
    // Counts every automaton not marked dead and treats each as a room.
    const auto living = [] {
        std::vector<room_auto*> rooms;
        for (automaton* listed : automata) {
            if (!listed->dead)
                rooms.push_back(static_cast<room_auto*>(listed));
        }
        return rooms;
    };
    // Three cycles of load, fake and load. After fake, the one living automaton is inert; after
    // the next load, only the newly loaded room lives.
    for (int cycle = 0; cycle < 3; ++cycle) {
        bridge.load_room("media/overlay/first");
        bridge.fake();
        ASSERT_EQ(living().size(), 1u);
        EXPECT_TRUE(living()[0]->inert);
        bridge.load_room("media/overlay/second");
        ASSERT_EQ(living().size(), 1u) << "cycle " << cycle;
        EXPECT_EQ(living()[0], room_auto::singleton());
        // Reaping between cycles removes the dead, so the final count covers only what is still
        // alive.
        reapAutomata();
    }
    // After the last reap, only the room loaded last is left in the list.
    EXPECT_EQ(automata.size(), 1u);
}

// The saved level is raised and written only when the new level is higher than the save's priority
// of 5. The file written is the current room's drawing.
TEST_F(BridgeRoomTest, TheSavedLevelRisesWithTheCurrentRoomsDrawing)
{
    bridge.load_room("media/overlay/first");
    save.priority = 5;
    struct Case {
        const char* name;
        int level;
        int priority;
        bool written;
    };
    // The written case comes last: once the file exists it stays, so an earlier write would make
    // the later "not written" checks meaningless.
    const Case cases[] = {
        {"a lower level", 2, 5, false},
        {"the same level", 5, 5, false},
        {"a higher level", 6, 6, true},
    };
    for (const Case& c : cases) {
        bridge.set_saved_level(c.level);
        EXPECT_EQ(save.priority, c.priority) << c.name;
        EXPECT_EQ(scratch.exists(save_file::FILE_NAME), c.written) << c.name;
    }
    EXPECT_EQ(bridge.saved_level().getSTLString(), "media/title.svg");
    // A fresh save_file loaded from disk shows what set_saved_level actually wrote, apart from the
    // global save.
    save_file reread;
    reread.load();
    EXPECT_EQ(reread.priority, 6);
    EXPECT_EQ(reread.file, "media/title.svg");
}

// The wall's box reaches 3 along x from its origin and the probe sits at x = 0.5, inside it. Only
// entities added as collision children of the current room's scene are tracked, so the stranger
// finds nothing.
TEST_F(BridgeRoomTest, CollidesAsksTheCurrentRoomsScene)
{
    bridge.load_room("media/overlay/first");
    room_auto* room = room_auto::singleton();
    auto* wall = new SceneEntity();
    wall->bBox = Vector3(3, 1, 1);
    auto* probe = new SceneEntity();
    probe->setPosition(0.5, 0, 0);
    // The entities are kept in the room's owned list instead of being freed in this test.
    room->owned.push_back(wall);
    room->owned.push_back(probe);
    auto* stranger = new SceneEntity();
    room->owned.push_back(stranger);
    room->scene->addCollisionChild(wall, 0, 1);
    room->scene->addCollisionChild(probe, 0, 1);

    EXPECT_EQ(bridge.collides(probe, 0), wall);
    EXPECT_EQ(bridge.collides(stranger, 0), nullptr) << "not tracked";
    // A null entity gives no hit.
    EXPECT_EQ(bridge.collides(nullptr, 0), nullptr);
}

}  // namespace
