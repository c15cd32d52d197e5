// The rows of the "Physics3D" library called from real Lua on real scenes:
// optional arguments and their defaults, results by value, by address and as
// new records, the two `enabled` flags on one physics entity's handle, wheel
// indices past the wheels, and a contact event that reaches a script's
// "__handleEvent" inside a step that a protected script started.
#include <gtest/gtest.h>

#include <string>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "FakeCoreRig.h"
#include "LuaTestState.h"
#include "SceneTestRig.h"
#include "ZarnCollisionScene.h"
#include "ZarnLuaBinding.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnSceneManager.h"
#include "ZarnockLUA.h"

using namespace Zarnock;

namespace {

// Opens "Zarncore" as Z and "Physics3D" as P; slot 1 is left empty, so the
// services stay the test's.
void openLibraries(LuaTestState& lua)
{
    lua.openZarncore();
    lua_State* L = lua.state();
    lua_pushnil(L);
    // luaopen_Physics3D leaves its table on top; setglobal pops it into P, and settop then drops
    // the nil left in slot 1.
    luaopen_Physics3D(L);
    lua_setglobal(L, "P");
    lua_settop(L, 0);
}

// Reads the group from the broadphase proxy, so it works only on objects already added to a world;
// a body of no world has a null handle.
short filterGroupOf(const btCollisionObject* object)
{
    return static_cast<short>(object->getBroadphaseHandle()->m_collisionFilterGroup);
}

// Before each test there is a physics scene s and an entity e with a 1×1×1 box standing at y = 2;
// TearDown deletes the scene first, then e, so a test frees only what it adds itself.
class LuaRowsPhysicsTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        openLibraries(lua);
        // Entity_get_bBox returns the field's address, so setting that vector changes e's box.
        run("s = P.PhysicsScene(); e = Z.SceneEntity(); "
            "Z.Vector3_set(Z.Entity_get_bBox(e), 1, 1, 1); Z.Entity_setPosition(e, 0, 2, 0)");
        scene = static_cast<PhysicsScene*>(lua.handle("s"));
        entity = static_cast<SceneEntity*>(lua.handle("e"));
    }

    void TearDown() override { run("P.delete_PhysicsScene(s); Z.delete_SceneEntity(e)"); }

    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    LuaTestState lua;
    PhysicsScene* scene = nullptr;
    SceneEntity* entity = nullptr;
};

TEST_F(LuaRowsPhysicsTest, PhysicsSceneWithoutAnArgumentStepsLikeZero)
{
    // SetUp's P.PhysicsScene() got no argument; both scenes give 1 from simulate(0.1), and both
    // are registered with the scene manager.
    run("z = P.PhysicsScene(0)");
    auto* zero = static_cast<PhysicsScene*>(lua.handle("z"));
    EXPECT_EQ(scene->simulate(0.1), 1);
    EXPECT_EQ(zero->simulate(0.1), 1);
    EXPECT_EQ(services->getSceneManager()->getScenes().size(), 2u) << "both registered";
    run("P.delete_PhysicsScene(z)");
}

TEST_F(LuaRowsPhysicsTest, CollisionChildDefaultsToABoxInGroupOne)
{
    // addCollisionChild with no further arguments gives a box in group 1; trackCollision with 2
    // and 4 gives a sphere in group 4, but only the added child counts among the scene's entities.
    run("c = P.CollisionScene(); a = P.CollisionScene_addCollisionChild(c, e); "
        "t = P.CollisionSceneEntity_getType(a); "
        "b = P.CollisionScene_trackCollision(c, e, 2, 4); tb = P.CollisionSceneEntity_getType(b); "
        "n = Z.Scene_getNumEntities(c); shape = P.CollisionSceneEntity_getConvexShape(a)");
    auto* child = static_cast<CollisionSceneEntity*>(lua.handle("a"));
    lua.expect({
        {"t", COLLISION_SHAPE_BOX},
        {"tb", COLLISION_SHAPE_SPHERE},
    });
    EXPECT_EQ(filterGroupOf(child->collisionObject), 1);
    EXPECT_EQ(filterGroupOf(static_cast<CollisionSceneEntity*>(lua.handle("b"))->collisionObject),
              4);
    lua.expect({{"n", 1, "tracking does not list the entity"}});
    EXPECT_EQ(lua.handle("shape"), child->convexShape);
    run("P.delete_CollisionScene(c)");
}

TEST_F(LuaRowsPhysicsTest, TrackPhysicsChildDefaultsToAStaticBoxThatHoldsFast)
{
    // The defaults give a box of zero inverse mass, friction 1, restitution 0, group 1, and
    // tracking does not list it; the second row's arguments 2, 3, 0.5, 0.25 and 8 come out as a
    // sphere with inverse mass 1/3, friction 0.5, restitution 0.25 and group 8, and that one is
    // listed.
    run("p = P.PhysicsScene_trackPhysicsChild(s, e); t = P.PhysicsSceneEntity_getType(p); "
        "same = P.PhysicsScene_getPhysicsEntityBySceneEntity(s, e) == p");
    auto* child = static_cast<PhysicsSceneEntity*>(lua.handle("p"));
    lua.expect({
        {"t", COLLISION_SHAPE_BOX},
        {"same", true},
    });
    EXPECT_EQ(child->rigidBody->getInvMass(), 0);
    EXPECT_EQ(child->rigidBody->getFriction(), 1);
    EXPECT_EQ(child->rigidBody->getRestitution(), 0);
    EXPECT_EQ(filterGroupOf(child->rigidBody), 1);
    EXPECT_EQ(scene->getNumEntities(), 0);
    // The rigid body's address goes to Lua so the lookup by collision object can be asked about
    // it.
    lua.setHandle("body", child->rigidBody);
    run("found = P.PhysicsScene_getPhysicsEntityByCollisionObject(s, body) == p; "
        "q = P.PhysicsScene_addPhysicsChild(s, e, 2, 3, 0.5, 0.25, 8)");
    lua.expect({{"found", true}});
    auto* ball = static_cast<PhysicsSceneEntity*>(lua.handle("q"));
    EXPECT_EQ(ball->getType(), COLLISION_SHAPE_SPHERE);
    EXPECT_NEAR(ball->rigidBody->getInvMass(), 1.0 / 3, 1e-6);
    EXPECT_EQ(ball->rigidBody->getFriction(), 0.5);
    EXPECT_EQ(ball->rigidBody->getRestitution(), 0.25);
    EXPECT_EQ(filterGroupOf(ball->rigidBody), 8);
    EXPECT_EQ(scene->getNumEntities(), 1);
    // After removeEntity the lookup by scene entity answers nil.
    run("P.PhysicsScene_removeEntity(s, e); gone = P.PhysicsScene_getPhysicsEntityBySceneEntity(s, "
        "e)");
    lua.expect({{"gone", kNil}});
}

TEST_F(LuaRowsPhysicsTest, TheTwoEnabledFlagsOfOneHandleAreSeparate)
{
    // Both classes have a field named enabled; each class's rows reach their own. Setting the base
    // field with nil stores false and leaves the derived field at the false set earlier.
    run("p = P.PhysicsScene_addPhysicsChild(s, e, 0, 1); "
        "P.PhysicsSceneEntity_set_enabled(p, false); own = P.PhysicsSceneEntity_get_enabled(p); "
        "base = P.CollisionSceneEntity_get_enabled(p); "
        "P.CollisionSceneEntity_set_enabled(p, nil); base2 = "
        "P.CollisionSceneEntity_get_enabled(p); "
        "own2 = P.PhysicsSceneEntity_get_enabled(p); lp = "
        "P.CollisionSceneEntity_get_lastPosition(p)");
    auto* child = static_cast<PhysicsSceneEntity*>(lua.handle("p"));
    lua.expect({
        {"own", false},
        {"base", true},
        {"base2", false},
        {"own2", false},
    });
    // The qualified name reaches the base's field that the derived one hides.
    EXPECT_FALSE(child->CollisionSceneEntity::enabled);
    EXPECT_EQ(lua.handle("lp"), &child->lastPosition);
}

TEST_F(LuaRowsPhysicsTest, WarpEntityResetsTheRotationOnlyForTrue)
{
    // The yaw is set before the body is made, so the body starts a quarter turn about y.
    run("Z.Entity_setYaw(e, 90); p = P.PhysicsScene_addPhysicsChild(s, e, 0, 1)");
    auto* child = static_cast<PhysicsSceneEntity*>(lua.handle("p"));
    // For an unturned basis this element is 0; a quarter turn about y makes it ±1.
    auto turned = [child] {
        return std::fabs(child->rigidBody->getWorldTransform().getBasis()[0][2]) > 0.99f;
    };
    // nil, a number and a missing argument all keep the rotation, while the position still moves:
    // z becomes 3 from v = (1, 2, 3).
    run("v = Z.Vector3(1, 2, 3); P.PhysicsScene_warpEntity(s, e, v, nil)");
    EXPECT_TRUE(turned()) << "nil";
    run("P.PhysicsScene_warpEntity(s, e, v, 1)");
    EXPECT_TRUE(turned()) << "a number is no boolean";
    run("P.PhysicsScene_warpEntity(s, e, v)");
    EXPECT_TRUE(turned()) << "missing";
    EXPECT_EQ(child->rigidBody->getWorldTransform().getOrigin().z(), 3);
    run("P.PhysicsScene_warpEntity(s, e, v, true)");
    EXPECT_FALSE(turned());
    // On the entity row the boolean is required, and leaving it out is an error.
    EXPECT_NE(lua.run("P.PhysicsSceneEntity_warpTo(p, v)"), "") << "required on the entity";
    // With v = (1, 2, 3), the velocity row gives y = 2 and the gravity row gives x = 1.
    run("P.PhysicsSceneEntity_warpTo(p, v, false); P.PhysicsScene_setVelocity(s, e, v); "
        "P.PhysicsSceneEntity_setFriction(p, 0.25); P.PhysicsScene_setGravity(s, v); "
        "Z.delete_Vector3(v)");
    EXPECT_EQ(child->rigidBody->getLinearVelocity().y(), 2);
    EXPECT_EQ(child->rigidBody->getFriction(), 0.25);
    EXPECT_EQ(scene->getPhysicsWorld()->getGravity().x(), 1);
}

TEST_F(LuaRowsPhysicsTest, AddWheelTakesFiveDefaultsAndRequiresTheFrontFlag)
{
    // The first wheel takes the five defaults; the second is given 1 to 5, and stiffness 1 with
    // roll influence 5 shows that the first and last of them land there.
    run("car = P.PhysicsScene_addVehicleChild(s, e, 10, 1); w = Z.SceneEntity(); "
        "c = Z.Vector3(1, 0, 1); d = Z.Vector3(0, -1, 0); x = Z.Vector3(-1, 0, 0); "
        "P.PhysicsVehicle_addWheel(car, w, c, d, x, 0.5, 0.3, true); "
        "P.PhysicsVehicle_addWheel(car, w, c, d, x, 0.5, 0.3, false, 1, 2, 3, 4, 5); "
        "tuning = P.PhysicsVehicle_get_tuning(car)");
    auto* car = static_cast<PhysicsVehicle*>(lua.handle("car"));
    ASSERT_EQ(car->wheels.size(), 2u);
    const btWheelInfo& first = car->vehicle->getWheelInfo(0);
    EXPECT_EQ(first.m_suspensionStiffness, 20);
    EXPECT_EQ(first.m_wheelsDampingRelaxation, 1);
    EXPECT_EQ(first.m_wheelsDampingCompression, 4);
    EXPECT_EQ(first.m_frictionSlip, 10000);
    EXPECT_EQ(first.m_rollInfluence, 0.5);
    EXPECT_TRUE(first.m_bIsFrontWheel);
    const btWheelInfo& second = car->vehicle->getWheelInfo(1);
    EXPECT_EQ(second.m_suspensionStiffness, 1);
    EXPECT_EQ(second.m_rollInfluence, 5);
    EXPECT_FALSE(second.m_bIsFrontWheel);
    EXPECT_EQ(lua.handle("tuning"), &car->tuning);
    // The vehicle's tuning keeps its own stiffness of 5.88, apart from the wheel defaults of 20.
    EXPECT_FLOAT_EQ(car->tuning.m_suspensionStiffness, 5.88f);
    EXPECT_EQ(filterGroupOf(car->rigidBody), 1);
    // nil is not taken for the front flag: the row fails with "boolean expected" and adds no
    // wheel.
    const std::string error = lua.run("P.PhysicsVehicle_addWheel(car, w, c, d, x, 0.5, 0.3, nil)");
    EXPECT_NE(error.find("boolean expected"), std::string::npos) << error;
    EXPECT_EQ(car->wheels.size(), 2u);
    // Engine force goes to wheel 1 and steering to wheel 0; warpVehicle moves the chassis to c, so
    // its x becomes 1.
    run("P.PhysicsVehicle_applyEngineForce(car, 30, 1); P.PhysicsVehicle_setBrake(car, 2, 2); "
        "P.PhysicsVehicle_setSteeringValue(car, 0.5, 0); P.PhysicsVehicle_warpVehicle(car, c); "
        "P.PhysicsVehicle_Update(car)");
    EXPECT_EQ(car->vehicle->getWheelInfo(1).m_engineForce, 30);
    EXPECT_EQ(car->vehicle->getWheelInfo(0).m_steering, 0.5);
    EXPECT_EQ(car->rigidBody->getWorldTransform().getOrigin().x(), 1);
    // The vehicle leaves the scene before TearDown deletes it.
    run("P.PhysicsScene_removePhysicsChild(s, e); Z.delete_SceneEntity(w); "
        "Z.delete_Vector3(c); Z.delete_Vector3(d); Z.delete_Vector3(x)");
}

// A wheel index comes through the integer conversion: a negative, huge or
// rounded-up one must land past the wheels, where the rows ignore it, and
// never on a wheel.
TEST_F(LuaRowsPhysicsTest, WheelRowsIgnoreAnIndexPastTheWheels)
{
    // Two wheels are made, so only indices 0 and 1 are wheels.
    run("car = P.PhysicsScene_addVehicleChild(s, e, 10, 1); w = Z.SceneEntity(); "
        "c = Z.Vector3(1, 0, 1); d = Z.Vector3(0, -1, 0); x = Z.Vector3(-1, 0, 0); "
        "for i = 1, 2 do P.PhysicsVehicle_addWheel(car, w, c, d, x, 0.5, 0.3, true) end");
    auto* car = static_cast<PhysicsVehicle*>(lua.handle("car"));
    const struct {
        const char* name;
        const char* index;
    } cases[] = {
        {"minus one", "-1"},
        {"the count", "2"},
        {"far past", "1000"},
        {"1.5 rounds to 2", "1.5"},
        {"2^31 wraps negative", "2^31"},
        {"2^32 - 1 wraps to -1", "2^32 - 1"},
    };
    for (const auto& c : cases) {
        // Each case sets i from a Lua expression and runs all three wheel rows; across every case
        // the engine force, steering and brake of both wheels must stay 0.
        run(std::string("i = ") + c.index +
            "; P.PhysicsVehicle_applyEngineForce(car, 30, i); "
            "P.PhysicsVehicle_setSteeringValue(car, 0.5, i); P.PhysicsVehicle_setBrake(car, 2, i)");
        for (int wheel = 0; wheel < 2; ++wheel) {
            const btWheelInfo& info = car->vehicle->getWheelInfo(wheel);
            EXPECT_EQ(info.m_engineForce, 0) << c.name << ", wheel " << wheel;
            EXPECT_EQ(info.m_steering, 0) << c.name << ", wheel " << wheel;
            EXPECT_EQ(info.m_brake, 0) << c.name << ", wheel " << wheel;
        }
    }
    // 2^32 + 1 keeps its low 32 bits: the second wheel.
    run("P.PhysicsVehicle_applyEngineForce(car, 30, 2^32 + 1)");
    EXPECT_EQ(car->vehicle->getWheelInfo(1).m_engineForce, 30);
    EXPECT_EQ(car->vehicle->getWheelInfo(0).m_engineForce, 0);
    run("P.PhysicsScene_removePhysicsChild(s, e); Z.delete_SceneEntity(w); "
        "Z.delete_Vector3(c); Z.delete_Vector3(d); Z.delete_Vector3(x)");
}

TEST_F(LuaRowsPhysicsTest, CharacterRowsWalkWarpAndAnswerOnGround)
{
    // The character is warped to (4, 5, 6), and after Update e stands at y = 5; onGround must
    // answer with a boolean.
    run("ch = P.PhysicsScene_addCharacterChild(s, e, 1, 1, 0.3); "
        "t = P.PhysicsSceneEntity_getType(ch); g = P.PhysicsCharacter_onGround(ch); "
        "v = Z.Vector3(4, 5, 6); P.PhysicsCharacter_warpCharacter(ch, v); "
        "P.PhysicsCharacter_setWalkDirection(ch, v); "
        "P.PhysicsCharacter_setJumpSpeed(ch, 3); P.PhysicsCharacter_setFallSpeed(ch, 20); "
        "P.PhysicsCharacter_setMaxJumpHeight(ch, 2); P.PhysicsCharacter_jump(ch); "
        "P.PhysicsCharacter_Update(ch)");
    auto* character = static_cast<PhysicsCharacter*>(lua.handle("ch"));
    lua.expect({
        {"t", COLLISION_SHAPE_CHARACTER},
        {"type(g)", "boolean"},
    });
    EXPECT_EQ(entity->getPosition().y, 5);
    EXPECT_EQ(filterGroupOf(character->ghostObject), 1);
    // Removal drops the lookup to nil; the test still frees ch itself afterwards.
    run("P.PhysicsScene_removeCharacterChild(s, ch); Z.delete_Vector3(v); "
        "left = P.PhysicsScene_getPhysicsEntityBySceneEntity(s, e); P.delete_PhysicsCharacter(ch)");
    lua.expect({{"left", kNil}});
}

TEST_F(LuaRowsPhysicsTest, ConstructorRowsMakeObjectsOfNoScene)
{
    // None of these objects is added to a scene. createCollisionShape with 0 returns a new box
    // shape that the test frees; with 1 it returns nil. The vehicle gets v in its raycaster slot.
    run("ce = P.CollisionSceneEntity(e, 2); cs = P.CollisionSceneEntity_createCollisionShape(ce, "
        "e, 0); "
        "none = P.CollisionSceneEntity_createCollisionShape(ce, e, 1); "
        "se = P.CollisionSceneEntity_getSceneEntity(ce); P.CollisionSceneEntity_Update(ce); "
        "pe = P.PhysicsSceneEntity(e, 0, 2, 0.5, 0.1); pt = P.PhysicsSceneEntity_getType(pe); "
        "pse = P.PhysicsSceneEntity_getSceneEntity(pe); P.PhysicsSceneEntity_Update(pe); "
        "v = Z.Vector3(1, 0, 0); P.PhysicsSceneEntity_setVelocity(pe, v); "
        "veh = P.PhysicsVehicle(e, 5, 1, v); pc = P.PhysicsCharacter(e, 1, 1, 0.3); "
        "ev = P.PhysicsSceneEvent(); imp = P.PhysicsSceneEvent_get_appliedImpulse(ev); "
        "P.PhysicsSceneEvent_set_appliedImpulse(ev, 2.5); imp2 = "
        "P.PhysicsSceneEvent_get_appliedImpulse(ev); "
        "pa = P.PhysicsSceneEvent_get_positionOnA(ev); pb = "
        "P.PhysicsSceneEvent_get_positionOnB(ev); "
        "nb = P.PhysicsSceneEvent_get_worldNormalOnB(ev);");
    auto* shape = static_cast<btCollisionShape*>(lua.handle("cs"));
    EXPECT_EQ(shape->getShapeType(), BOX_SHAPE_PROXYTYPE);
    delete shape;
    lua.expect({
        {"none", kNil},
        {"pt", 0},
    });
    EXPECT_EQ(lua.handle("se"), entity);
    EXPECT_EQ(lua.handle("pse"), entity);
    auto* loose = static_cast<PhysicsSceneEntity*>(lua.handle("pe"));
    EXPECT_EQ(loose->rigidBody->getLinearVelocity().x(), 1);
    // A null broadphase handle shows the body was never added to a world, yet its velocity setter
    // still works.
    EXPECT_EQ(loose->rigidBody->getBroadphaseHandle(), nullptr) << "in no world";
    // A vehicle of no scene has no Bullet vehicle.
    EXPECT_EQ(static_cast<PhysicsVehicle*>(lua.handle("veh"))->vehicle, nullptr);
    auto* event = static_cast<PhysicsSceneEvent*>(lua.handle("ev"));
    lua.expect({
        {"imp", 0},
        {"imp2", 2.5},
    });
    // The three position fields come back as addresses inside the event.
    EXPECT_EQ(lua.handle("pa"), &event->positionOnA);
    EXPECT_EQ(lua.handle("pb"), &event->positionOnB);
    EXPECT_EQ(lua.handle("nb"), &event->worldNormalOnB);
    EXPECT_EQ(event->getEventType(), "PhysicsSceneEvent");
    // nil is refused in the raycaster slot, so a handle is required there.
    EXPECT_NE(lua.run("P.PhysicsVehicle(e, 5, 1, nil)"), "") << "the raycaster slot is a handle";
    run("P.delete_CollisionSceneEntity(ce); P.delete_PhysicsSceneEntity(pe); "
        "P.delete_PhysicsVehicle(veh); P.delete_PhysicsCharacter(pc); "
        "P.delete_PhysicsSceneEvent(ev); Z.delete_Vector3(v)");
}

// A body and a vehicle of no scene: nothing steps them, so the entity
// follows its setters; deleted first, it is nil to them, and freeing them
// afterwards reads nothing of it.
TEST_F(LuaRowsPhysicsTest, ABodyOfNoSceneLeavesItsEntityToItsSettersAndForgetsItWhenItGoes)
{
    // b is also passed as the vehicle's raycaster argument. Since nothing steps the body,
    // setPosition and a matrix update put b at x = 3. After b is deleted, both objects give nil
    // for their entity, and their Update and delete rows run without it.
    run("b = Z.ScenePrimitive(0, 1, 1, 1); pe = P.PhysicsSceneEntity(b, 0, 1, 1, 0); "
        "veh = P.PhysicsVehicle(b, 1, 1, b); "
        "Z.Entity_setPosition(b, 3, 1, 0); Z.Entity_updateEntityMatrix(b); "
        "m = Z.Entity_getConcatenatedMatrix(b); p = Z.Matrix4_getPosition(m); "
        "x = Z.Vector3_get_x(p); Z.delete_Vector3(p); Z.delete_Matrix4(m); "
        "Z.delete_ScenePrimitive(b); "
        "body = P.PhysicsSceneEntity_getSceneEntity(pe); "
        "chassis = P.PhysicsSceneEntity_getSceneEntity(veh); "
        "P.PhysicsSceneEntity_Update(pe); P.PhysicsVehicle_Update(veh); "
        "P.delete_PhysicsSceneEntity(pe); P.delete_PhysicsVehicle(veh)");
    lua.expect({
        {"x", 3},
        {"body", kNil},
        {"chassis", kNil},
    });
}

TEST_F(LuaRowsPhysicsTest, PairAndRayTestsReturnNewRecordsEvenForUntrackedEntities)
{
    // o is never tracked, yet testCollision still returns a new record, with collided false. The
    // ray from y = 10 down to -10 meets e's top at 2 + 0.5 = 2.5.
    run("c = P.CollisionScene(); o = Z.SceneEntity(); a = P.CollisionScene_addCollisionChild(c, "
        "e); "
        "P.CollisionScene_Update(c); r = P.CollisionScene_testCollision(c, e, o); "
        "r2 = P.CollisionScene_testCollisionOnCollisionChild(c, a, a); "
        "r3 = P.CollisionScene_testCollisionOnCollisionChild_Convex(c, a, a); "
        "from = Z.Vector3(0, 10, 0); to = Z.Vector3(0, -10, 0); "
        "hit = P.CollisionScene_getFirstEntityInRay(c, from, to); "
        "byScreen = P.CollisionScene_getCollisionByScreenEntity(c, e) == a; "
        "P.CollisionScene_enableCollision(c, e, false); on = "
        "P.CollisionSceneEntity_get_enabled(a); "
        "P.CollisionScene_adjustForCollision(c, a); P.CollisionScene_initCollisionScene(c); "
        "P.CollisionScene_removeCollision(c, e); gone = "
        "P.CollisionScene_getCollisionByScreenEntity(c, e); "
        "P.CollisionScene_removeEntity(c, e)");
    lua.expect({
        {"byScreen", true},
        {"on", false},
        {"gone", kNil},
    });
    EXPECT_NE(lua.handle("r"), nullptr);
    EXPECT_FALSE(static_cast<CollisionResult*>(lua.handle("r"))->collided);
    EXPECT_NE(lua.handle("r2"), nullptr);
    EXPECT_NE(lua.handle("r3"), lua.handle("r2"));
    EXPECT_EQ(static_cast<RayTestResult*>(lua.handle("hit"))->hitEntity, entity);
    EXPECT_NEAR(static_cast<RayTestResult*>(lua.handle("hit"))->hitPosition.y, 2.5, 1e-4);
    // Each result row returned a new record that the test frees itself.
    for (const char* record : {"r", "r2", "r3"})
        delete static_cast<CollisionResult*>(lua.handle(record));
    delete static_cast<RayTestResult*>(lua.handle("hit"));
    run("P.delete_CollisionScene(c); Z.delete_SceneEntity(o); Z.delete_Vector3(from); "
        "Z.delete_Vector3(to)");
}

// Physics scenes that the rows step: the core's elapsed time, made positive
// here, drives each step.
class LuaRowsPhysicsStepTest : public testing::Test {
protected:
    // The fake platform's ticks are advanced before one core update, so the elapsed time the
    // physics steps read is above zero.
    void SetUp() override
    {
        rig.platform.ticks = 500000;
        rig.core.updateCore();
        ASSERT_GT(rig.core.getElapsed(), 0);
        openLibraries(lua);
    }

    FakeCoreRig rig;
    LuaTestState lua;
};

// A rigid body moves its entity by the entity's matrix: the position rows
// keep the starting place while the world matrix follows the fall.
TEST_F(LuaRowsPhysicsStepTest, AFallingBodyMovesItsEntitysMatrixButNotItsPosition)
{
    // The box gets mass 1 and is stepped 30 times; yOf frees each vector that comes back by value.
    // The position rows keep 5 while the concatenated matrix follows the fall.
    ASSERT_EQ(lua.run(R"(
        s = P.PhysicsScene()
        box = Z.SceneEntity(); Z.Vector3_set(Z.Entity_get_bBox(box), 1, 1, 1)
        Z.Entity_setPosition(box, 0, 5, 0)
        P.PhysicsScene_addPhysicsChild(s, box, 0, 1)
        for step = 1, 30 do P.PhysicsScene_Update(s) end
        local function yOf(vector)
            local y = Z.Vector3_get_y(vector)
            Z.delete_Vector3(vector)
            return y
        end
        position = yOf(Z.Entity_getPosition(box))
        combined = yOf(Z.Entity_getCombinedPosition(box))
        local world = Z.Entity_getConcatenatedMatrix(box)
        fallen = yOf(Z.Matrix4_getPosition(world))
        Z.delete_Matrix4(world)
    )"),
              "");
    lua.expect({
        {"position", 5, "the starting place"},
        {"combined", 5, "the starting place"},
        {"fallen < 4.5", true, "half a second of free fall is more than a metre"},
        {"fallen > 0", true},
    });
    ASSERT_EQ(lua.run("P.delete_PhysicsScene(s); Z.delete_SceneEntity(box)"), "");
}

// The contact events reach the script inside the step of a physics scene
// that a protected script asked to update; the core's elapsed time drives it.
TEST_F(LuaRowsPhysicsStepTest, ErrorInAContactListenerReachesThePcallOfTheUpdate)
{
    // The floor is a default static box at the origin; the 1-high box at y = 0.9 overlaps it by
    // 0.1, so the first step has a contact. error with level 0 gives the bare message, so err is
    // exactly "contact 1".
    ASSERT_EQ(lua.run(R"(
        s = P.PhysicsScene(4)
        floor = Z.SceneEntity(); Z.Vector3_set(Z.Entity_get_bBox(floor), 1, 1, 1)
        box = Z.SceneEntity(); Z.Vector3_set(Z.Entity_get_bBox(box), 1, 1, 1)
        Z.Entity_setPosition(box, 0, 0.9, 0)
        P.PhysicsScene_addPhysicsChild(s, floor)
        body = P.PhysicsScene_addPhysicsChild(s, box, 0, 1)
        seen = 0
        listener = {}
        function listener:__handleEvent(event)
            seen = seen + 1
            impulse = P.PhysicsSceneEvent_get_appliedImpulse(event)
            -- removing the body from its own contact waits for the step's end
            P.PhysicsScene_removePhysicsChild(s, box)
            error("contact " .. seen, 0)
        end
        handler = Z.EventHandler(listener)
        Z.EventDispatcher_addEventListener(s, handler, 0)
        ok, err = pcall(P.PhysicsScene_Update, s)
        left = P.PhysicsScene_getPhysicsEntityBySceneEntity(s, box)
    )"),
              "");
    lua.expect({
        {"ok", false},
        {"err", "contact 1"},
        {"left", kNil},
        {"seen >= 1", true},
        {"type(impulse)", "number"},
    });
    // After the step the world holds only the floor, so the removal asked for inside the listener
    // was done.
    auto* scene = static_cast<PhysicsScene*>(lua.handle("s"));
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 1);
    // No script call is left open once the error has unwound to the pcall.
    EXPECT_EQ(ScriptCall::innermost(), nullptr);
    ASSERT_EQ(lua.run("P.delete_PhysicsScene(s); Z.delete_EventHandler(handler); "
                      "Z.delete_SceneEntity(floor); Z.delete_SceneEntity(box)"),
              "");
}

}  // namespace
