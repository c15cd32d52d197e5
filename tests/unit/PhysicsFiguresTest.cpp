// The figures a script author reads off the physics scene and relies on:
// which contact points of a resting body send events and what their
// impulses add up to, the size of a character's capsule from its entity's
// box, a vehicle's wheels (the axis a wheel entity spins about, the units of
// the engine force, the steering and the brake, and what the front-wheel
// flag changes), and a body that leaves its scene with its entity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "SceneTestRig.h"
#include "ZarnEventHandler.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnSceneEntity.h"

using namespace Zarnock;

namespace {

constexpr Number FRAME = 1.0 / 60;
// The scene's gravity, and so the weight of a mass of 1 in one sub-step.
constexpr Number GRAVITY = 10;
// Where a floor made by floorAt(0) has its top.
constexpr Number FLOOR_TOP = 0.5;

// Keeps every contact event of the frames it listens to.
class ContactLog : public EventHandler {
public:
    void handleEvent(Event* event) override
    {
        events.push_back(*static_cast<PhysicsSceneEvent*>(event));
    }

    Number impulseSum() const
    {
        Number sum = 0;
        for (const PhysicsSceneEvent& event : events)
            sum += event.appliedImpulse;
        return sum;
    }

    std::vector<PhysicsSceneEvent> events;
};

// The impulses of every contact point in the world, sent or not.
Number impulseOfEveryPoint(PhysicsScene& scene)
{
    Number sum = 0;
    btDispatcher* pairs = scene.getPhysicsWorld()->getDispatcher();
    for (int i = 0; i < pairs->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = pairs->getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); ++p)
            sum += manifold->getContactPoint(p).getAppliedImpulse();
    }
    return sum;
}

Vector3 drawnAt(const SceneEntity& entity)
{
    return entity.getConcatenatedMatrix().getPosition();
}

// The entity's own axis (0 x, 1 y, 2 z) in the world, as it is drawn, unit long.
Vector3 drawnAxis(const SceneEntity& entity, int axis)
{
    const Matrix4 m = entity.getConcatenatedMatrix();
    Vector3 v(m[axis][0], m[axis][1], m[axis][2]);
    v.Normalize();
    return v;
}

class PhysicsFiguresTest : public SceneTestRig {
protected:
    // An entity of the given box at the given place, freed by the fixture.
    SceneEntity* entityAt(Vector3 place, Vector3 box = Vector3(1, 1, 1))
    {
        entities.push_back(std::make_unique<SceneEntity>());
        SceneEntity* entity = entities.back().get();
        entity->bBox = box;
        entity->setPosition(place.x, place.y, place.z);
        return entity;
    }

    // A wide static floor, its top at FLOOR_TOP.
    void addFloor() { scene->addPhysicsChild(entityAt(Vector3(), Vector3(200, 1, 200))); }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            scene->simulate(FRAME);
    }

    // Declared first, freed last: the scene goes before the entities.
    std::vector<std::unique_ptr<SceneEntity>> entities;
    std::unique_ptr<PhysicsScene> scene = std::make_unique<PhysicsScene>(0);
};

// A body at rest lies within a hair of what holds it, so which of its
// points overlap (distance below 0, the points that send events) is a matter
// of rounding. Every point holds its share of the weight all the same: the
// sphere's one point all of it, the box's sent corners only part of it.
TEST_F(PhysicsFiguresTest, ARestingBodySendsOnlyItsOverlappingPointsAndTheirShareOfItsWeight)
{
    struct Case {
        const char* name;
        int shape;
        Vector3 place;
        Number yaw;
        int events;
        Number sentShare;
    };
    const Case cases[] = {
        {"a sphere", COLLISION_SHAPE_SPHERE, {0, 1.2, 0}, 0, 1, 1.0},
        {"a sphere elsewhere, within a hair", COLLISION_SHAPE_SPHERE, {0.3, 1.2, 0.2}, 0, 0, 0},
        {"a box", COLLISION_SHAPE_BOX, {0.3, 1.2, 0.2}, 0, 2, 0.5},
        {"a box turned and placed elsewhere", COLLISION_SHAPE_BOX, {-1.1, 1.2, 0.6}, 51, 3, 0.688},
    };
    constexpr Number MASS = 2;
    const Number weight = MASS * GRAVITY * FRAME;  // 0.333 a sub-step
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<PhysicsScene>(0);
        ContactLog log;
        scene->addEventListener(&log, PHYSICS_CONTACT);
        addFloor();
        SceneEntity* body = entityAt(c.place);
        body->setYaw(c.yaw);
        scene->addPhysicsChild(body, c.shape, MASS);
        frames(300);
        log.events.clear();
        frames(1);
        EXPECT_NEAR(drawnAt(*body).y, FLOOR_TOP + 0.5, 1e-3) << "at rest on the floor";
        EXPECT_EQ(log.events.size(), size_t(c.events));
        EXPECT_NEAR(log.impulseSum(), c.sentShare * weight, 2e-3);
        EXPECT_NEAR(impulseOfEveryPoint(*scene), weight, 1e-3) << "all points hold it up";
    }
}

// The capsule stands upright: radius half the box's width, and a straight
// part half the box's height long between its two half spheres, whatever
// the box's depth and the entity's scale. At rest its entity stands half
// the capsule's height above the floor, less 0.04 that it sinks into it.
TEST_F(PhysicsFiguresTest, ACharactersCapsuleComesFromItsBoxsWidthAndHeight)
{
    struct Case {
        const char* name;
        Vector3 box;
        Number scale;
        Number restsAbove;
    };
    const Case cases[] = {
        {"a cylinder 0.6 wide and 1.4 high", {0.6, 1.4, 0.6}, 1, 0.61},
        {"a box 1 x 2 x 1", {1, 2, 1}, 1, 0.96},
        {"the same scaled 2", {1, 2, 1}, 2, 0.96},
        {"a box 0.5 x 0.5 x 0.5", {0.5, 0.5, 0.5}, 1, 0.335},
        {"a box 2 x 1 x 2", {2, 1, 2}, 1, 1.21},
        {"a box deeper than wide", {1, 1, 3}, 1, 0.71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<PhysicsScene>(0);
        addFloor();
        SceneEntity* walker = entityAt(Vector3(0, 4, 0), c.box);
        walker->setScale(c.scale, c.scale, c.scale);
        const Number half = c.box.y / 4 + c.box.x / 2;
        EXPECT_NEAR(half - 0.04, c.restsAbove, 1e-9) << "the reckoning";
        PhysicsCharacter* character = scene->addCharacterChild(walker, 1, 1, 0.3);
        frames(300);
        EXPECT_TRUE(character->onGround());
        EXPECT_NEAR(walker->getPosition().y - FLOOR_TOP, c.restsAbove, 0.005);
    }
}

// Deleting the entity frees its body, whether the scene lists the entity
// or only tracks it: what lay on the body falls, as through empty space.
TEST_F(PhysicsFiguresTest, DeletingABodysEntityTakesTheBodyOutOfItsScene)
{
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "addPhysicsChild" : "trackPhysicsChild");
        scene = std::make_unique<PhysicsScene>(0);
        addFloor();
        auto lower = std::make_unique<SceneEntity>();
        lower->bBox = Vector3(1, 1, 1);
        lower->setPosition(0, 1, 0);
        if (listed)
            scene->addPhysicsChild(lower.get(), COLLISION_SHAPE_BOX, 1);
        else
            scene->trackPhysicsChild(lower.get(), COLLISION_SHAPE_BOX, 1);
        SceneEntity* upper = entityAt(Vector3(0, 2, 0));
        scene->addPhysicsChild(upper, COLLISION_SHAPE_BOX, 1);
        frames(120);
        ASSERT_NEAR(drawnAt(*upper).y, 2, 1e-3) << "resting on the lower box";
        const int listedBefore = scene->getNumEntities();
        lower.reset();
        EXPECT_EQ(scene->getNumEntities(), listedBefore - (listed ? 1 : 0));
        EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 2) << "the floor, the upper";
        frames(120);
        EXPECT_NEAR(drawnAt(*upper).y, 1, 1e-3) << "fallen to the floor";
    }
}

// A chassis 2 x 0.5 x 4 of mass 100 on four wheels at its corners, each
// with the direction (0, -1, 0) and the axle (-1, 0, 0), settled on the floor.
class VehicleFiguresTest : public PhysicsFiguresTest {
protected:
    static constexpr Number MASS = 100;

    void build(bool frontFlags = true)
    {
        scene = std::make_unique<PhysicsScene>(0);
        addFloor();
        chassis = entityAt(Vector3(0, 2, 0), Vector3(2, 0.5, 4));
        car = scene->addVehicleChild(chassis, MASS, 1);
        ASSERT_NE(car, nullptr);
        wheels.clear();
        for (const Vector3 corner :
             {Vector3(1, 0, 1.5), Vector3(-1, 0, 1.5), Vector3(1, 0, -1.5), Vector3(-1, 0, -1.5)}) {
            wheels.push_back(entityAt(Vector3(), Vector3(0.6, 0.6, 0.6)));
            scene->addEntity(wheels.back());
            car->addWheel(wheels.back(), corner, Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.3,
                          frontFlags && corner.z > 0);
        }
        frames(60);
    }

    void onEveryWheel(void (PhysicsVehicle::*operation)(Number, unsigned int), Number value)
    {
        for (unsigned int w = 0; w < wheels.size(); ++w)
            (car->*operation)(value, w);
    }

    Number forwardSpeed() const { return car->rigidBody->getLinearVelocity().z(); }

    SceneEntity* chassis = nullptr;
    PhysicsVehicle* car = nullptr;
    std::vector<SceneEntity*> wheels;
};

// The wheel entity's own x runs along the axle (the other way round), its y
// up the suspension and its z forward; the wheel spins about that x, and a
// steering value turns it that many radians about the chassis's up. A
// cylinder, which stands along its own y, rolled a quarter turn under the
// wheel entity lies along the axle.
TEST_F(VehicleFiguresTest, AWheelEntitySpinsAboutItsOwnXAlongTheAxle)
{
    build();
    SceneEntity* shown = entityAt(Vector3());
    shown->setRoll(90);
    shown->rebuildTransformMatrix();
    wheels[0]->addChild(shown);
    onEveryWheel(&PhysicsVehicle::applyEngineForce, 100);
    std::vector<Vector3> ups;
    for (int i = 0; i < 4; ++i) {
        frames(5);
        EXPECT_NEAR(drawnAxis(*wheels[0], 0).dot(drawnAxis(*chassis, 0)), 1, 1e-3) << i;
        EXPECT_NEAR(std::fabs(drawnAxis(*shown, 1).dot(drawnAxis(*chassis, 0))), 1, 1e-3) << i;
        ups.push_back(drawnAxis(*wheels[0], 1));
    }
    EXPECT_LT(ups[0].dot(ups[1]), 0.99) << "rolling turns its y about its x";
    onEveryWheel(&PhysicsVehicle::setSteeringValue, 0.3);
    frames(1);
    EXPECT_NEAR(drawnAxis(*wheels[0], 0).dot(drawnAxis(*chassis, 0)), std::cos(0.3), 2e-3);
}

// The engine force is a force on the chassis's mass, in mass x units a
// second squared; the wheels weigh nothing.
TEST_F(VehicleFiguresTest, EngineForceSpeedsTheChassisUpByForceOverMass)
{
    build();
    constexpr Number FORCE = 100;
    onEveryWheel(&PhysicsVehicle::applyEngineForce, FORCE);
    frames(60);
    EXPECT_NEAR(forwardSpeed(), 4 * FORCE / MASS, 0.01) << "after one second";
}

// A brake is the most impulse a wheel takes off the roll in a sub-step, and
// holds only while the wheel's engine force is 0; with neither, it rolls free.
TEST_F(VehicleFiguresTest, ABrakeHoldsOnlyAWheelWithoutEngineForce)
{
    struct Case {
        const char* name;
        Number force;
        Number brake;
        Number slowing;  // units a second, over half a second
    };
    const Case cases[] = {
        {"no brake, no force: it rolls on", 0, 0, 0},
        {"a brake of 1 on each wheel", 0, 1, 4 * 1 * 60 / MASS * 0.5},
        {"a brake under an engine force", 50, 20, -4 * 50 / MASS * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        onEveryWheel(&PhysicsVehicle::applyEngineForce, 400);
        frames(60);
        onEveryWheel(&PhysicsVehicle::applyEngineForce, c.force);
        onEveryWheel(&PhysicsVehicle::setBrake, c.brake);
        const Number before = forwardSpeed();
        ASSERT_GT(before, 10);
        frames(30);
        EXPECT_NEAR(before - forwardSpeed(), c.slowing, 0.01);
    }
}

// Bullet keeps the flag and reads it nowhere: a wheel steers when the
// steering row names it, front or not.
TEST_F(VehicleFiguresTest, TheFrontWheelFlagChangesNothingInTheDrive)
{
    std::vector<Vector3> ends;
    for (const bool frontFlags : {true, false}) {
        build(frontFlags);
        onEveryWheel(&PhysicsVehicle::applyEngineForce, 200);
        onEveryWheel(&PhysicsVehicle::setSteeringValue, 0.3);
        frames(60);
        ends.push_back(drawnAt(*chassis));
    }
    EXPECT_GT(ends[0].x, 0.5) << "steered towards its +x";
    EXPECT_EQ(ends[0].x, ends[1].x);
    EXPECT_EQ(ends[0].z, ends[1].z);
}

}  // namespace
