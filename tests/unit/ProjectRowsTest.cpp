// The "Project" rows as scripts call them: slot checks before any call, the
// optional and required booleans of Slerp and Squad, integer slots rounded to
// even, new heap results and arrays that scripts free, fixed results of the
// unused registry, and the room rows while no room is current.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LuaTestState.h"
#include "ScriptArrays.h"
#include "ZarnMatrix4.h"
#include "ZarnQuaternion.h"
#include "ZarnSceneEntity.h"
#include "ZarnMathTesting.h"
#include "ZarnVector3.h"
#include "ZarnockLUA.h"
#include "fixtures/files/FileFixtures.h"
#include "room.h"
#include "save_file.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Opens the Zarnock and Project libraries into the test state and makes one bridge, the global
// "bridge", for each test. TearDown deletes that bridge through its own delete row.
class ProjectRowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        lua_State* L = lua.state();
        luaopen_Zarnock(L);
        lua_settop(L, 0);
        lua_pushnil(L);
        luaopen_Project(L);
        lua_settop(L, 0);
        // The global "null" is a handle holding a null pointer. Tests use it to pass an object
        // slot that is present but empty.
        lua.setHandle("null", nullptr);
        run("bridge = Project.project_bridge()");
    }
    void TearDown() override { run("Project.delete_project_bridge(bridge)"); }

    // lua.run gives back an empty string on success and the error text otherwise, so a failing
    // script shows its code and message.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // Reads the object behind a global handle as a T; the caller has to know the handle's real
    // type.
    template <typename T>
    T& object(const char* name)
    {
        return *static_cast<T*>(lua.handle(name));
    }

    LuaTestState lua;
};

// A script call that must fail, with a fragment its error message must contain.
struct RejectedCall {
    const char* name;
    const char* code;
    const char* error;
};

// Squad's seventh slot must be a real boolean; leaving it out, nil and a number are all rejected.
// A null handle is refused wherever an object would be read. A missing or null bridge, a number
// for a topic, and text for a level are all refused before the bridge runs.
TEST_F(ProjectRowsTest, SlotsOfTheWrongKindAreRejectedBeforeTheBridgeIsCalled)
{
    run("q = Zarncore.Quaternion(1, 0, 0, 0); e = Zarncore.Vector3(0, 0, 0)");
    const RejectedCall cases[] = {
        {"Squad without its flag", "Project.project_bridge_Squad(bridge, 0.5, q, q, q, q)",
         "bad argument #7"},
        {"Squad with nil for its flag",
         "Project.project_bridge_Squad(bridge, 0.5, q, q, q, q, nil)", "boolean expected"},
        {"Squad with a number for its flag",
         "Project.project_bridge_Squad(bridge, 0.5, q, q, q, q, 1)", "bad argument #7"},
        {"a null quaternion is not read", "Project.project_bridge_qmult(bridge, null, q)",
         "bad argument #2"},
        {"a number for a quaternion", "Project.project_bridge_qmult(bridge, q, 1)",
         "bad argument #3"},
        {"a null matrix is not read", "Project.project_bridge_mmult(bridge, null, null)",
         "bad argument #2"},
        {"no bridge", "Project.project_bridge_help(nil, 'x')", "bad argument #1"},
        {"a null bridge", "Project.project_bridge_clear(null)", "bad argument #1"},
        {"a help topic that is no string", "Project.project_bridge_help(bridge, 12)",
         "string expected"},
        {"load_room without a folder", "Project.project_bridge_load_room(bridge)",
         "bad argument #2"},
        {"collides without a margin", "Project.project_bridge_collides(bridge, e)",
         "bad argument #3"},
        {"set_saved_level with text", "Project.project_bridge_set_saved_level(bridge, '3')",
         "number expected"},
        {"an array index that is no number", "Project.EntityArray_get(bridge, 'first')",
         "bad argument #2"},
        {"an echo of nothing", "Project.SceneEcho(nil)", "bad argument #1"},
        {"deleting nil", "Project.delete_EntityArray(nil)", "bad argument #1"},
        {"deleting a number", "Project.delete_SceneEcho(5)", "bad argument #1"},
    };
    for (const RejectedCall& c : cases) {
        // Each case's name goes into the failure message, since all cases share one assertion.
        EXPECT_THAT(lua.run(c.code), HasSubstr(c.error)) << c.name;
    }
    // Leaving Squad's flag out also gives the "boolean expected" message.
    EXPECT_THAT(lua.run("Project.project_bridge_Squad(bridge, 0.5, q, q, q, q)"),
                HasSubstr("boolean expected"));
    run("Zarncore.delete_Quaternion(q); Zarncore.delete_Vector3(e)");
}

// Only a true in slot 5 picks the shortest path. Leaving it out, false, and even the number 1 all
// give the long way, so the flag is optional here and a number is not taken as true.
TEST_F(ProjectRowsTest, SlerpTakesShortestPathOnlyFromABooleanInSlot5)
{
    // Opposite hemispheres: the two paths give different quaternions.
    const Quaternion from(1, 0, 0, 0);
    // The dot product with from is 1 * -0.6 = -0.6, which is below zero, so the shortest path and
    // the long way differ.
    const Quaternion to(-0.6, 0.8, 0, 0);
    const Quaternion longWay = Quaternion::Slerp(0.25, from, to, false);
    const Quaternion shortWay = Quaternion::Slerp(0.25, from, to, true);
    // If the two results matched, the cases below could not tell the flag's effect apart.
    ASSERT_NE(longWay, shortWay);
    run("a = Zarncore.Quaternion(1, 0, 0, 0); b = Zarncore.Quaternion(-0.6, 0.8, 0, 0)");
    struct Case {
        const char* name;
        const char* tail;
        Quaternion expected;
    };
    const Case cases[] = {
        {"four slots", ")", longWay},
        {"a number in slot 5", ", 1)", longWay},
        {"false", ", false)", longWay},
        {"true", ", true)", shortWay},
    };
    for (const Case& c : cases) {
        run(std::string("r = Project.project_bridge_Slerp(bridge, 0.25, a, b") + c.tail);
        EXPECT_EQ(object<Quaternion>("r"), c.expected) << c.name;
        run("Zarncore.delete_Quaternion(r)");
    }
    run("Zarncore.delete_Quaternion(a); Zarncore.delete_Quaternion(b)");
}

// Squad passes its flag through unchanged for both values, returns a new quaternion each time, and
// leaves its four arguments as they were. All four inputs are unit quaternions: 0.8² + 0.6² = 1.
TEST_F(ProjectRowsTest, SquadPassesItsFlagAndCopiesTheFourQuaternions)
{
    const Quaternion p(1, 0, 0, 0), a(0.8, 0.6, 0, 0), b(0.6, 0, 0.8, 0), q(-0.6, 0, 0, 0.8);
    run("p = Zarncore.Quaternion(1, 0, 0, 0); a = Zarncore.Quaternion(0.8, 0.6, 0, 0); "
        "b = Zarncore.Quaternion(0.6, 0, 0.8, 0); q = Zarncore.Quaternion(-0.6, 0, 0, 0.8)");
    for (bool shortest : {false, true}) {
        run(std::string("r = Project.project_bridge_Squad(bridge, 0.4, p, a, b, q, ") +
            (shortest ? "true" : "false") + ")");
        EXPECT_EQ(object<Quaternion>("r"), Quaternion::Squad(0.4, p, a, b, q, shortest))
            << shortest;
        // The result is a different object from p, so deleting r leaves p alive.
        EXPECT_NE(lua.handle("r"), lua.handle("p")) << "a new quaternion";
        run("Zarncore.delete_Quaternion(r)");
    }
    EXPECT_EQ(object<Quaternion>("p"), p) << "the arguments stay as they were";
    run("for _, x in ipairs({p, a, b, q}) do Zarncore.delete_Quaternion(x) end");
}

// mmult(t, s) must equal t * s and qmult(z, x) must equal z * x, with neither row swapping its
// operands.
TEST_F(ProjectRowsTest, ProductsKeepTheOrderOfTheirArguments)
{
    // Row vectors: translating by (1, 2, 3) and then scaling by 2 moves the
    // origin to (2, 4, 6); the other order would give (1, 2, 3).
    run("t = Zarncore.Matrix4(); Zarncore.Matrix4_setPosition(t, 1, 2, 3); "
        "two = Zarncore.Vector3(2, 2, 2); s = Zarncore.Matrix4(); Zarncore.Matrix4_setScale(s, "
        "two); "
        "m = Project.project_bridge_mmult(bridge, t, s)");
    const Vector3 origin = object<Matrix4>("m").getPosition();
    EXPECT_EQ(origin.x, 2);
    EXPECT_EQ(origin.y, 4);
    EXPECT_EQ(origin.z, 6);

    // Both are unit quaternions, since 0.64 + 0.36 = 1.
    const Quaternion aboutZ(0.8, 0, 0, 0.6), aboutX(0.6, 0.8, 0, 0);
    // Guards the check: if these two products were equal, a swapped order would go unnoticed.
    ASSERT_NE(aboutZ * aboutX, aboutX * aboutZ);
    run("z = Zarncore.Quaternion(0.8, 0, 0, 0.6); x = Zarncore.Quaternion(0.6, 0.8, 0, 0); "
        "r = Project.project_bridge_qmult(bridge, z, x)");
    EXPECT_EQ(object<Quaternion>("r"), aboutZ * aboutX);
    run("Zarncore.delete_Vector3(two); Zarncore.delete_Matrix4(t); Zarncore.delete_Matrix4(s); "
        "Zarncore.delete_Matrix4(m); "
        "Zarncore.delete_Quaternion(z); Zarncore.delete_Quaternion(x); "
        "Zarncore.delete_Quaternion(r)");
}

// Indices round half to even: 0.5 goes to 0, 1.5 and 2.5 to 2, and -0.4 to 0. -0.6 becomes -1,
// which is out of range and gives nil, as 3 and -1 do. The expected second entry for 2^32 + 1
// shows that it ends up as index 1.
TEST_F(ProjectRowsTest, ArrayIndicesRoundToEvenAndOutOfRangeGivesTheEmptyValue)
{
    SceneEntity first, second, third;
    // The arrays are made here and freed by the script's delete rows at the end.
    lua.setHandle("entities", new EntityArray(std::vector<SceneEntity*>{&first, &second, &third}));
    lua.setHandle("names", new StringArray(std::vector<std::string>{"north", "south"}));
    lua.setHandle("points", new VectorArray(std::vector<Vector3>{Vector3(1, 2, 3)}));
    struct Case {
        const char* index;
        SceneEntity* expected;
    };
    const Case cases[] = {
        {"0", &first},   {"0.5", &first},  {"1.5", &third},
        {"2.5", &third}, {"-0.4", &first}, {"-0.6", nullptr},
        {"3", nullptr},  {"-1", nullptr},  {"2^32 + 1", &second},
    };
    for (const Case& c : cases) {
        run(std::string("e = Project.EntityArray_get(entities, ") + c.index + ")");
        if (c.expected) {
            EXPECT_EQ(lua.handle("e"), c.expected) << c.index;
        } else {
            // An out-of-range entity index gives nil in the script, not a null handle.
            EXPECT_EQ(lua.type("e"), LUA_TNIL) << c.index;
        }
    }
    run("n = Project.EntityArray_size(entities); s = Project.StringArray_get(names, 1); "
        "past = Project.StringArray_get(names, 2); ns = Project.StringArray_size(names); "
        "v = Project.VectorArray_get(points, 0); none = Project.VectorArray_get(points, 1)");
    EXPECT_EQ(lua.number("n"), 3);
    EXPECT_EQ(lua.number("ns"), 2);
    EXPECT_EQ(lua.text("s"), "south");
    // Past the end, a string array gives "" and a vector array gives a new zero vector; both
    // vectors must be deleted.
    EXPECT_EQ(lua.text("past"), "");
    EXPECT_EQ(object<Vector3>("v").z, 3);
    EXPECT_TRUE(vectorsNear(object<Vector3>("none"), Vector3(), 0));
    EXPECT_NE(lua.handle("none"), lua.handle("v"));
    run("Zarncore.delete_Vector3(v); Zarncore.delete_Vector3(none); "
        "Project.delete_EntityArray(entities); Project.delete_StringArray(names); "
        "Project.delete_VectorArray(points)");
    // Deleting an entity array leaves the listed entities' parents untouched.
    EXPECT_EQ(first.getParentEntity(), nullptr) << "the entities were only listed";
}

// Each delete row must return with no error when handed the null handle.
TEST_F(ProjectRowsTest, DeleteRowsIgnoreANullHandle)
{
    for (const char* row : {"delete_SceneEcho", "delete_EntityArray", "delete_StringArray",
                            "delete_VectorArray", "delete_project_bridge"}) {
        EXPECT_EQ(lua.run(std::string("Project.") + row + "(null)"), "") << row;
    }
}

// Every call to the constructor makes a new bridge, and room_objs makes a new, empty string array
// on each call. select('#') shows that deleting a bridge returns no values.
TEST_F(ProjectRowsTest, EveryBridgeAndEveryRegistryListIsNew)
{
    run("other = Project.project_bridge(); "
        "a = Project.project_bridge_room_objs(bridge); b = "
        "Project.project_bridge_room_objs(other); "
        "na = Project.StringArray_size(a); nb = Project.StringArray_size(b); "
        "results = select('#', Project.delete_project_bridge(other))");
    EXPECT_NE(lua.handle("other"), lua.handle("bridge"));
    EXPECT_NE(lua.handle("a"), lua.handle("b"));
    EXPECT_EQ(lua.number("na"), 0);
    EXPECT_EQ(lua.number("nb"), 0);
    EXPECT_EQ(lua.number("results"), 0);
    run("Project.delete_StringArray(a); Project.delete_StringArray(b)");
}

// The room registry keeps nothing. room_id, room_a and room_b give nil, room_name gives an empty
// string rather than nil, and remove and clear return no values.
TEST_F(ProjectRowsTest, TheUnkeptRegistryGivesFixedResults)
{
    run("e = Zarncore.Vector3(0, 0, 0); "
        "id = Project.project_bridge_room_id(bridge, 'door'); "
        "name = Project.project_bridge_room_name(bridge, e); "
        "ra = Project.project_bridge_room_a(bridge); rb = Project.project_bridge_room_b(bridge); "
        "removed = select('#', Project.project_bridge_room_remove(bridge, e)); "
        "cleared = select('#', Project.project_bridge_clear(bridge)); "
        "Zarncore.delete_Vector3(e)");
    EXPECT_EQ(lua.type("id"), LUA_TNIL);
    EXPECT_EQ(lua.type("name"), LUA_TSTRING);
    EXPECT_EQ(lua.text("name"), "");
    EXPECT_EQ(lua.type("ra"), LUA_TNIL);
    EXPECT_EQ(lua.type("rb"), LUA_TNIL);
    EXPECT_EQ(lua.number("removed"), 0);
    EXPECT_EQ(lua.number("cleared"), 0);
}

// With no current room, the room rows give nil, fake creates no room, playerAt gives a new zero
// vector, and the marker rows give new empty arrays. Each of these must still be freed by the
// script.
TEST_F(ProjectRowsTest, WithoutACurrentRoomTheRoomRowsGiveEmptyResults)
{
    // A room left over from another test would make this test meaningless, so its absence is
    // checked first.
    ASSERT_EQ(room_auto::singleton(), nullptr);
    run("e = Zarncore.Vector3(0, 0, 0); "
        "screen = Project.project_bridge_room_screen(bridge); "
        "scene = Project.project_bridge_room_scene(bridge); "
        "block = Project.project_bridge_echoBlock(bridge); "
        "hit = Project.project_bridge_collides(bridge, e, 1); "
        "Project.project_bridge_fake(bridge); "
        "start = Project.project_bridge_playerAt(bridge); "
        "diamonds = Project.project_bridge_diamondsAt(bridge); "
        "carpets = Project.project_bridge_carpetsAt(bridge); "
        "nd = Project.VectorArray_size(diamonds); nc = Project.EntityArray_size(carpets)");
    for (const char* name : {"screen", "scene", "block", "hit"}) {
        EXPECT_EQ(lua.type(name), LUA_TNIL) << name;
    }
    EXPECT_EQ(room_auto::singleton(), nullptr) << "fake made no room";
    EXPECT_TRUE(vectorsNear(object<Vector3>("start"), Vector3(), 0));
    EXPECT_EQ(lua.number("nd"), 0);
    EXPECT_EQ(lua.number("nc"), 0);
    run("Zarncore.delete_Vector3(e); Zarncore.delete_Vector3(start); "
        "Project.delete_VectorArray(diamonds); Project.delete_EntityArray(carpets)");
}

// getEntity gives back the same entity the echo was made with, and bBox asks about the echo
// itself, giving the unit box. After drawing and deleting the echo, the echoed entity must have no
// parent.
TEST_F(ProjectRowsTest, EchoRowsKeepTheEchoedEntityAndGiveTheUnitBox)
{
    SceneEntity echoed;
    echoed.custEntityType = "lantern";
    lua.setHandle("echoed", &echoed);
    run("echo = Project.SceneEcho(echoed); back = Project.SceneEcho_getEntity(echo); "
        "box = Project.project_bridge_bBox(bridge, echo); "
        "kind = Project.project_bridge_custEntityType(bridge, echoed); "
        "Project.SceneEcho_transformAndRender(echo); Project.delete_SceneEcho(echo)");
    EXPECT_EQ(lua.handle("back"), &echoed);
    EXPECT_TRUE(vectorsNear(object<Vector3>("box"), Vector3(1, 1, 1), 0));
    EXPECT_EQ(lua.text("kind"), "lantern");
    EXPECT_EQ(echoed.getParentEntity(), nullptr) << "the deleted echo left no link behind";
    run("Zarncore.delete_Vector3(box)");
}

// The global save is swapped for a fresh one after the base setup and restored before the bridge
// is deleted.
class ProjectRowsSaveTest : public ProjectRowsTest {
protected:
    void SetUp() override
    {
        ProjectRowsTest::SetUp();
        kept = save;
        save = save_file();
    }
    void TearDown() override
    {
        save = kept;
        ProjectRowsTest::TearDown();
    }

    // The save file is looked for in this scratch folder.
    FileFixtures::ScratchFolder folder;
    save_file kept;
};

// 4.5 rounds to 4, which is below the priority of 5, so nothing changes and nothing is written.
// 6.5 rounds to 6, which rises, so 6 is written. With no room current, saved_level gives the
// drawing stored in the save.
TEST_F(ProjectRowsSaveTest, TheSavedLevelRoundsItsSlotAndWritesOnlyWhenItRises)
{
    save.priority = 5;
    save.file = "media/title.svg";
    // Captured only to keep the call's stderr out of the test output; the text is dropped.
    testing::internal::CaptureStderr();
    run("Project.project_bridge_set_saved_level(bridge, 4.5)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(save.priority, 5);
    EXPECT_FALSE(folder.exists(save_file::FILE_NAME)) << "nothing to write";

    testing::internal::CaptureStderr();
    run("Project.project_bridge_set_saved_level(bridge, 6.5); "
        "file = Project.project_bridge_saved_level(bridge)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(save.priority, 6) << "6.5 rounds to even";
    EXPECT_EQ(lua.text("file"), "media/title.svg") << "no room: the drawing of the last save";
    EXPECT_THAT(folder.read(save_file::FILE_NAME), HasSubstr("priority=\"6\""));
}

// Only the Project library is opened, since help takes and returns plain strings. The file-layer
// base lets the test mount a help archive.
class ProjectRowsHelpTest : public FileFixtures::FileLayerTest {
protected:
    void SetUp() override
    {
        lua_pushnil(lua.state());
        luaopen_Project(lua.state());
        lua_settop(lua.state(), 0);
    }

    LuaTestState lua;
};

// Help reaches the script as a Lua string, and a missing topic gives the same fallback text as in
// C++.
TEST_F(ProjectRowsHelpTest, HelpComesBackAsAScriptString)
{
    mountZip("help.zip", {{"media/help/Entity/setPosition.txt", "Moves the entity."}});
    ASSERT_EQ(lua.run("b = Project.project_bridge(); "
                      "found = Project.project_bridge_help(b, 'Entity.setPosition'); "
                      "missing = Project.project_bridge_help(b, 'Entity.nowhere'); "
                      "Project.delete_project_bridge(b)"),
              "");
    EXPECT_EQ(lua.text("found"), "Moves the entity.");
    EXPECT_EQ(lua.text("missing"), "No help found.");
}

}  // namespace
