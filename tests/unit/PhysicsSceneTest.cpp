// The physics scene over Bullet's dynamics world: bodies that fall and rest,
// the sub-steps of a frame, contact events and what listeners may do from
// inside them (remove bodies, delete entities, delete the scene), lookups of
// the newest child, the upright character that walks a step per sub-step,
// pushes no body it walks into and shoves one it comes down on, vehicles
// that drive along their chassis's z and steer towards its x with the
// wheels placed where the step left it, what the scene frees with an
// entity, the Bullet objects of a character freed once however it ends, and
// the refusals of what would build no body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "SceneTestRig.h"
#include "ZarnEventHandler.h"
#include "ZarnMathTesting.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnSceneEntity.h"
#include "ZarnSceneManager.h"

using namespace Zarnock;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr Number FRAME = 1.0 / 60;

// Counts the contact events it receives and runs a hook for each.
class ContactCounter : public EventHandler {
public:
    void handleEvent(Event* event) override
    {
        ++count;
        last = *static_cast<PhysicsSceneEvent*>(event);
        if (onContact)
            onContact(static_cast<PhysicsSceneEvent*>(event));
    }

    int count = 0;
    PhysicsSceneEvent last;
    std::function<void(PhysicsSceneEvent*)> onContact;
};

std::string quietly(const std::function<void()>& run)
{
    CaptureStderr();
    run();
    return GetCapturedStderr();
}

// The entity's newest physics child as the kind the test made it.
template <typename Child>
Child* childOf(PhysicsScene* scene, SceneEntity* entity)
{
    return static_cast<Child*>(scene->getPhysicsEntityBySceneEntity(entity));
}

// Where the entity is drawn: the translation row of its matrix.
Vector3 drawnAt(SceneEntity* entity)
{
    return entity->getConcatenatedMatrix().getPosition();
}

class PhysicsSceneTest : public SceneTestRig {
protected:
    void SetUp() override { scene->addEventListener(&contacts, PHYSICS_CONTACT); }

    // A plain entity of the given size at the given place; deleted by the test.
    CountingEntity* entityAt(Number x, Number y, Number z, Vector3 size = Vector3(1, 1, 1))
    {
        auto* entity = new CountingEntity();
        entity->deletions = &deletions;
        entity->bBox = size;
        entity->setPosition(x, y, z);
        entities.push_back(entity);
        return entity;
    }

    void TearDown() override
    {
        delete scene;
        for (CountingEntity* entity : entities)
            delete entity;
    }

    // The test's own deletion: the entity leaves the list TearDown frees.
    void deleteEntity(CountingEntity* entity)
    {
        std::erase(entities, entity);
        delete entity;
    }

    // A static 1 x 1 x 1 floor box with its top at y = 0.5.
    PhysicsSceneEntity* floorBox() { return scene->addPhysicsChild(entityAt(0, 0, 0)); }

    int frames(int count, Number seconds = FRAME)
    {
        int steps = 0;
        for (int i = 0; i < count; ++i)
            steps += scene->simulate(seconds);
        return steps;
    }

    PhysicsScene* scene = new PhysicsScene(0);
    ContactCounter contacts;
    std::vector<CountingEntity*> entities;
    int deletions = 0;
};

TEST_F(PhysicsSceneTest, BoxFallsOntoAStaticBoxAndRestsOnItsTop)
{
    floorBox();
    CountingEntity* falling = entityAt(0, 3, 0);
    PhysicsSceneEntity* body = scene->addPhysicsChild(falling, COLLISION_SHAPE_BOX, 1, 1, 0);
    frames(240);
    EXPECT_NEAR(drawnAt(falling).y, 1.0, 0.02);
    EXPECT_NEAR(drawnAt(falling).x, 0.0, 0.02);
    EXPECT_LT(body->rigidBody->getLinearVelocity().length(), 0.05f);
    // The matrix is the body's; the position field keeps the entity's own.
    EXPECT_EQ(falling->getPosition().y, 3);
    EXPECT_EQ(scene->getCollisionByScreenEntity(falling)->lastPosition.y, 3);
    EXPECT_GT(contacts.count, 0);
}

TEST_F(PhysicsSceneTest, ScaledBodyKeepsItsScaleOnScreen)
{
    floorBox();
    CountingEntity* falling = entityAt(0, 3, 0);
    falling->setScale(2, 0.5, 1);
    scene->addPhysicsChild(falling, COLLISION_SHAPE_BOX, 1);
    frames(240);
    const Matrix4 m = falling->getConcatenatedMatrix();
    auto rowLength = [&m](int row) {
        return std::sqrt(m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
    };
    EXPECT_NEAR(rowLength(0), 2, 1e-4);
    EXPECT_NEAR(rowLength(1), 0.5, 1e-4);
    EXPECT_NEAR(rowLength(2), 1, 1e-4);
    // A box half a unit high rests with its centre a quarter above the top.
    EXPECT_NEAR(drawnAt(falling).y, 0.75, 0.02);
}

struct SubStepCase {
    const char* name;
    int maxSubSteps;
    int frameCount;
    Number seconds;
    int expected;
};

TEST_F(PhysicsSceneTest, FramesRunAtMostMaxSubStepsFixedSubSteps)
{
    const SubStepCase cases[] = {
        // Ten 16 ms frames hold 9 whole sub-steps of 1/60 s.
        {"zero: at most one per frame", 0, 10, 0.016, 9},
        {"zero: a long frame still one", 0, 1, 0.1, 1},
        {"negative counts as one", -5, 1, 0.1, 1},
        {"three of six that fit", 3, 1, 0.1, 3},
        {"all six that fit", 10, 1, 0.1, 6},
        // A second at most, and 1 / (1/60) is below 60 in single precision.
        {"a second at most", 100, 1, 5.0, 59},
        {"not a number: none", 4, 1, std::nan(""), 0},
        {"negative time: none", 4, 1, -1.0, 0},
    };
    for (const SubStepCase& c : cases) {
        PhysicsScene stepped(c.maxSubSteps);
        int steps = 0;
        for (int i = 0; i < c.frameCount; ++i)
            steps += stepped.simulate(c.seconds);
        EXPECT_EQ(steps, c.expected) << c.name;
    }
}

TEST_F(PhysicsSceneTest, FrameWithoutASubStepSendsNoEvent)
{
    floorBox();
    // Overlapping from the start: every sub-step has penetrating points.
    scene->addPhysicsChild(entityAt(0, 0.9, 0), COLLISION_SHAPE_BOX, 1);
    ASSERT_EQ(scene->simulate(FRAME), 1);
    const int afterOne = contacts.count;
    ASSERT_GT(afterOne, 0);
    EXPECT_EQ(scene->simulate(0.005), 0);
    EXPECT_EQ(contacts.count, afterOne);
}

// Points placed by hand in a manifold of the world's dispatcher.
TEST_F(PhysicsSceneTest, OnlyPointsBelowDistanceZeroSendEvents)
{
    PhysicsSceneEntity* a = floorBox();
    CollisionSceneEntity* plain = scene->addCollisionChild(entityAt(5, 0, 0));
    btDispatcher* dispatcher = scene->getPhysicsWorld()->getDispatcher();
    btPersistentManifold* manifold =
        dispatcher->getNewManifold(a->rigidBody, plain->collisionObject);
    for (const float distance : {-0.25f, 0.0f, 0.1f}) {
        btManifoldPoint point(btVector3(0, 0.5f, 0), btVector3(0, -0.5f, 0), btVector3(0, 1, 0),
                              distance);
        point.m_positionWorldOnA = btVector3(1, 2, 3);
        point.m_positionWorldOnB = btVector3(4, 5, 6);
        point.m_appliedImpulse = 7;
        manifold->addManifoldPoint(point);
    }
    scene->processWorldCollisions();
    EXPECT_EQ(contacts.count, 1);
    EXPECT_EQ(contacts.last.entityA, a);
    EXPECT_EQ(contacts.last.entityB, nullptr) << "a plain collision child is no physics child";
    EXPECT_EQ(contacts.last.positionOnA.z, 3);
    EXPECT_EQ(contacts.last.positionOnB.x, 4);
    EXPECT_EQ(contacts.last.worldNormalOnB.y, 1);
    EXPECT_EQ(contacts.last.appliedImpulse, 7);
    EXPECT_EQ(contacts.last.getEventType(), "PhysicsSceneEvent");
    EXPECT_EQ(contacts.last.getEventCode(), PHYSICS_CONTACT);
    dispatcher->releaseManifold(manifold);
}

TEST_F(PhysicsSceneTest, NewerOfTwoPhysicsChildrenOfOneEntityIsServed)
{
    CountingEntity* entity = entityAt(0, 10, 0);
    PhysicsSceneEntity* older = scene->trackPhysicsChild(entity, COLLISION_SHAPE_BOX, 1);
    entity->setPosition(20, 10, 0);
    PhysicsSceneEntity* newer = scene->trackPhysicsChild(entity, COLLISION_SHAPE_BOX, 1);
    EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(entity), newer);
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(older->rigidBody), older);
    scene->warpEntity(entity, Vector3(-30, 4, 0), true);
    scene->setVelocity(entity, Vector3(0, 0, 2));
    EXPECT_EQ(newer->rigidBody->getWorldTransform().getOrigin().x(), -30);
    EXPECT_EQ(newer->rigidBody->getLinearVelocity().z(), 2);
    EXPECT_EQ(older->rigidBody->getWorldTransform().getOrigin().x(), 0);
    EXPECT_EQ(older->rigidBody->getLinearVelocity().z(), 0);
    // Removal takes the newer physics child, then the entity's first
    // collision entity, which is the older one.
    scene->removePhysicsChild(entity);
    EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(entity), nullptr);
    EXPECT_EQ(scene->getCollisionByScreenEntity(entity), nullptr);
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 0);
    frames(2);
}

TEST_F(PhysicsSceneTest, LookupByObjectFindsOnlyThisScenesListedBodies)
{
    PhysicsSceneEntity* mine = floorBox();
    PhysicsScene other(0);
    PhysicsSceneEntity* theirs = other.trackPhysicsChild(entityAt(0, 5, 0));
    CollisionSceneEntity* plain = scene->trackCollision(entityAt(3, 0, 0));
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(mine->rigidBody), mine);
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(theirs->rigidBody), nullptr);
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(plain->collisionObject), nullptr);
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(nullptr), nullptr);
    // A character has no rigid body: it is what a null object matches.
    PhysicsCharacter* character =
        scene->addCharacterChild(entityAt(0, 3, 0, Vector3(1, 2, 1)), 1, 1, 0.3);
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(nullptr), character);
    EXPECT_EQ(scene->getPhysicsEntityByCollisionObject(character->ghostObject), nullptr);
}

TEST_F(PhysicsSceneTest, WarpWithoutResetKeepsTheEntityRotationAndTheVelocity)
{
    CountingEntity* entity = entityAt(0, 10, 0);
    entity->setYaw(90);
    PhysicsSceneEntity* body = scene->addPhysicsChild(entity, COLLISION_SHAPE_BOX, 1);
    body->setVelocity(Vector3(1, 0, 0));
    body->warpTo(Vector3(5, 6, 7), false);
    const btTransform& moved = body->rigidBody->getWorldTransform();
    EXPECT_NEAR(std::fabs(moved.getBasis()[0][2]), 1, 1e-5) << "still turned about y";
    EXPECT_EQ(moved.getOrigin().z(), 7);
    EXPECT_EQ(body->rigidBody->getLinearVelocity().x(), 1);
}

// Bullet puts a body to sleep after two seconds at rest; a kick or a warp,
// on the body or through the scene, must wake it.
TEST_F(PhysicsSceneTest, AVelocityOrAWarpWakesABodyAsleepAtRest)
{
    const struct {
        const char* name;
        std::function<void(PhysicsScene*, SceneEntity*, PhysicsSceneEntity*)> move;
        bool rises;  // else it falls back from the warp
    } cases[] = {
        {"the body's velocity",
         [](PhysicsScene*, SceneEntity*, PhysicsSceneEntity* body) {
             body->setVelocity(Vector3(0, 5, 0));
         },
         true},
        {"the scene's velocity",
         [](PhysicsScene* s, SceneEntity* e, PhysicsSceneEntity*) {
             s->setVelocity(e, Vector3(0, 5, 0));
         },
         true},
        {"the body's warp",
         [](PhysicsScene*, SceneEntity*, PhysicsSceneEntity* body) {
             body->warpTo(Vector3(0, 4, 0), true);
         },
         false},
        {"the scene's warp",
         [](PhysicsScene* s, SceneEntity* e, PhysicsSceneEntity*) {
             s->warpEntity(e, Vector3(0, 4, 0), true);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete scene;
        scene = new PhysicsScene(0);
        floorBox();
        CountingEntity* box = entityAt(0, 2, 0);
        PhysicsSceneEntity* body = scene->addPhysicsChild(box, COLLISION_SHAPE_BOX, 1);
        frames(300);
        ASSERT_FALSE(body->rigidBody->isActive()) << "asleep on the floor";
        c.move(scene, box, body);
        frames(20);
        const Number height = body->rigidBody->getWorldTransform().getOrigin().y();
        if (c.rises)
            EXPECT_GT(height, 1.5);
        else
            EXPECT_LT(height, 3.9);
        frames(300);
        EXPECT_NEAR(drawnAt(box).y, 1.0, 0.02) << "back at rest on the floor";
    }
}

// Bullet keeps the contacts of a sleeping pair and wakes neither body when
// the other leaves or moves, nor any body for a new gravity: a floor and two
// boxes asleep on it, one on the other, must not stay where they were.
TEST_F(PhysicsSceneTest, ASupportThatGoesOrANewGravityWakesTheBodiesAsleepOnIt)
{
    // Given the floor and the lower box.
    using Change = std::function<void(PhysicsScene*, CountingEntity*, CountingEntity*)>;
    const struct {
        const char* name;
        Change change;
        bool rises;  // else the upper box falls
        int objectsLeft;
    } cases[] = {
        {"the box below warped away by its body",
         [](PhysicsScene* s, CountingEntity*, CountingEntity* lower) {
             s->getPhysicsEntityBySceneEntity(lower)->warpTo(Vector3(5, 1, 0), true);
         },
         false, 3},
        {"the box below warped away through the scene",
         [](PhysicsScene* s, CountingEntity*, CountingEntity* lower) {
             s->warpEntity(lower, Vector3(5, 1, 0), true);
         },
         false, 3},
        {"the box below removed",
         [](PhysicsScene* s, CountingEntity*, CountingEntity* lower) {
             s->removePhysicsChild(lower);
         },
         false, 2},
        {"the floor removed with removePhysicsChild",
         [](PhysicsScene* s, CountingEntity* floor, CountingEntity*) {
             s->removePhysicsChild(floor);
         },
         false, 2},
        {"the floor removed with removeEntity",
         [](PhysicsScene* s, CountingEntity* floor, CountingEntity*) { s->removeEntity(floor); },
         false, 2},
        {"the floor removed with removeCollision",
         [](PhysicsScene* s, CountingEntity* floor, CountingEntity*) { s->removeCollision(floor); },
         false, 2},
        {"the floor's entity deleted",
         [this](PhysicsScene*, CountingEntity* floor, CountingEntity*) { deleteEntity(floor); },
         false, 2},
        {"the floor removed by a contact listener, when the step ends",
         [this](PhysicsScene* s, CountingEntity* floor, CountingEntity*) {
             contacts.onContact = [s, floor](PhysicsSceneEvent*) {
                 if (s->getPhysicsEntityBySceneEntity(floor))
                     s->removePhysicsChild(floor);
             };
         },
         false, 2},
        {"gravity turned upwards",
         [](PhysicsScene* s, CountingEntity*, CountingEntity*) {
             s->setGravity(Vector3(0, 10, 0));
         },
         true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete scene;
        scene = new PhysicsScene(0);
        contacts.onContact = nullptr;
        scene->addEventListener(&contacts, PHYSICS_CONTACT);
        CountingEntity* floor = entityAt(0, 0, 0);
        scene->addPhysicsChild(floor);
        CountingEntity* lower = entityAt(0, 1, 0);
        CountingEntity* upper = entityAt(0, 2, 0);
        const PhysicsSceneEntity* lowerBody = scene->addPhysicsChild(lower, COLLISION_SHAPE_BOX, 1);
        const PhysicsSceneEntity* upperBody = scene->addPhysicsChild(upper, COLLISION_SHAPE_BOX, 1);
        frames(300);
        ASSERT_EQ(lowerBody->rigidBody->getActivationState(), ISLAND_SLEEPING);
        ASSERT_EQ(upperBody->rigidBody->getActivationState(), ISLAND_SLEEPING);
        ASSERT_NEAR(drawnAt(upper).y, 2.0, 0.02);
        c.change(scene, floor, lower);
        frames(60);
        EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), c.objectsLeft);
        if (c.rises)
            EXPECT_GT(drawnAt(upper).y, 2.5);
        else
            EXPECT_LT(drawnAt(upper).y, 1.5);
    }
    contacts.onContact = nullptr;
}

// A character or a vehicle keeps awake the island of a box resting on it;
// the box, long ready to sleep, falls asleep where it is the moment its
// carrier leaves, unless the carrier wakes it as it goes.
TEST_F(PhysicsSceneTest, ABoxRestingOnACharacterOrAVehicleThatGoesFalls)
{
    std::unique_ptr<PhysicsCharacter> takenOut;
    using Change = std::function<void(PhysicsScene*, SceneEntity*)>;
    const struct {
        const char* name;
        bool vehicle;  // else a character carries the box
        Change change;
    } cases[] = {
        {"the character warped away", false,
         [](PhysicsScene* s, SceneEntity* carrier) {
             childOf<PhysicsCharacter>(s, carrier)->warpCharacter(Vector3(5, 3, 0));
         }},
        {"the character removed", false,
         [](PhysicsScene* s, SceneEntity* carrier) { s->removePhysicsChild(carrier); }},
        {"the character taken out", false,
         [&takenOut](PhysicsScene* s, SceneEntity* carrier) {
             takenOut.reset(childOf<PhysicsCharacter>(s, carrier));
             s->removeCharacterChild(takenOut.get());
         }},
        {"the vehicle warped away", true,
         [](PhysicsScene* s, SceneEntity* carrier) {
             childOf<PhysicsVehicle>(s, carrier)->warpVehicle(Vector3(10, 2, 0));
         }},
        {"the vehicle removed", true,
         [](PhysicsScene* s, SceneEntity* carrier) { s->removePhysicsChild(carrier); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete scene;
        scene = new PhysicsScene(0);
        // The vehicle's chassis rests on the floor as a box: it has no wheels.
        scene->addPhysicsChild(entityAt(0, 0, 0, Vector3(40, 1, 40)));
        SceneEntity* carrier =
            c.vehicle ? entityAt(0, 2, 0, Vector3(2, 0.5, 4)) : entityAt(0, 3, 0, Vector3(1, 2, 1));
        if (c.vehicle)
            scene->addVehicleChild(carrier, 100, 1);
        else
            scene->addCharacterChild(carrier, 1, 1, 0.3);
        frames(60);
        CountingEntity* box = entityAt(0, 4, 0);
        const PhysicsSceneEntity* body = scene->addPhysicsChild(box, COLLISION_SHAPE_BOX, 1);
        frames(400);
        ASSERT_EQ(body->rigidBody->getActivationState(), WANTS_DEACTIVATION);
        const Number restingY = drawnAt(box).y;
        ASSERT_GT(restingY, 1.4) << "on its carrier";
        c.change(scene, carrier);
        frames(60);
        EXPECT_LT(drawnAt(box).y, restingY - 0.4);
    }
}

TEST_F(PhysicsSceneTest, RemoveEntityTakesThePhysicsAndThePlainChild)
{
    CountingEntity* entity = entityAt(0, 0, 0);
    scene->addPhysicsChild(entity);
    scene->trackCollision(entity);
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 2);
    scene->removeEntity(entity);
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 0);
    EXPECT_EQ(scene->getNumEntities(), 0);
    EXPECT_EQ(scene->getCollisionByScreenEntity(entity), nullptr);
}

// The collision scene's own removal finds a physics child first in its list.
TEST_F(PhysicsSceneTest, RemoveCollisionOfAPhysicsChildTakesItOutOfBothLists)
{
    CountingEntity* entity = entityAt(0, 0, 0);
    scene->addPhysicsChild(entity);
    scene->removeCollision(entity);
    EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(entity), nullptr);
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 0);
    frames(2);
}

struct RefusedCase {
    const char* name;
    int type;
};

// The entity joins the scene's list first; only the body is not built.
TEST_F(PhysicsSceneTest, CodesThatBuildNoRigidBodyAddTheEntityWithoutABody)
{
    const RefusedCase cases[] = {{"none", COLLISION_SHAPE_NONE},
                                 {"character", COLLISION_SHAPE_CHARACTER},
                                 {"negative", -1},
                                 {"above the table", 9}};
    int listed = 0;
    for (const RefusedCase& c : cases) {
        CountingEntity* entity = entityAt(0, 0, 0);
        PhysicsSceneEntity* child = nullptr;
        const std::string log = quietly([&] { child = scene->addPhysicsChild(entity, c.type, 1); });
        EXPECT_EQ(child, nullptr) << c.name;
        EXPECT_EQ(log, "Collision shape type " + std::to_string(c.type) +
                           " builds no rigid body; none is made\n")
            << c.name;
        ASSERT_EQ(scene->getNumEntities(), ++listed) << c.name;
        EXPECT_EQ(scene->getEntity(listed - 1), entity) << c.name;
        EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(entity), nullptr) << c.name;
    }
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 0);
    // Tracking alone never lists the entity.
    quietly([&] { scene->trackPhysicsChild(entityAt(0, 0, 0), COLLISION_SHAPE_NONE); });
    EXPECT_EQ(scene->getNumEntities(), listed);
    EXPECT_EQ(scene->addPhysicsChild(nullptr), nullptr);
    EXPECT_EQ(scene->trackPhysicsChild(nullptr), nullptr);
    EXPECT_EQ(scene->getNumEntities(), listed);
    frames(2);
    scene->removeEntity(entities.front());
    EXPECT_EQ(scene->getNumEntities(), listed - 1);
}

TEST_F(PhysicsSceneTest, SecondCollisionSetUpOnAPhysicsSceneIsRefused)
{
    btCollisionWorld* world = scene->getPhysicsWorld();
    const std::string log = quietly([&] { scene->initCollisionScene(); });
    EXPECT_EQ(log, "This scene runs its own world; the collision world is kept\n");
    PhysicsSceneEntity* body = floorBox();
    scene->Update();
    EXPECT_EQ(body->rigidBody->getBroadphaseHandle() != nullptr, true);
    EXPECT_EQ(world->getNumCollisionObjects(), 1);
}

// Listeners change the world from inside the step: with several sub-steps
// per frame, Bullet goes on stepping after the listener returned.
TEST_F(PhysicsSceneTest, ListenerRemovesBodiesAndDeletesEntitiesDuringTheStep)
{
    PhysicsScene* stepped = new PhysicsScene(4);
    stepped->addEventListener(&contacts, PHYSICS_CONTACT);
    std::swap(scene, stepped);
    delete stepped;
    floorBox();
    CountingEntity* removed = entityAt(0, 0.9, 0);
    CountingEntity* killed = entityAt(0.2, 0.9, 0);
    scene->addPhysicsChild(removed, COLLISION_SHAPE_BOX, 1);
    scene->addPhysicsChild(killed, COLLISION_SHAPE_BOX, 1);
    int named = 0;
    bool firstNamedBoth = false;
    contacts.onContact = [&](PhysicsSceneEvent* event) {
        if (contacts.count == 1)
            firstNamedBoth = event->entityA && event->entityB;
        // The children an event names stay alive for the whole dispatch,
        // removed or not (read through, so that a freed one would show).
        for (PhysicsSceneEntity* child : {event->entityA, event->entityB}) {
            if (child && child->getType() == COLLISION_SHAPE_BOX)
                ++named;
        }
        if (scene->getPhysicsEntityBySceneEntity(removed))
            scene->removePhysicsChild(removed);
        if (killed) {
            deleteEntity(killed);
            killed = nullptr;
        }
    };
    EXPECT_EQ(scene->simulate(4 * FRAME + 0.001), 4);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(removed), nullptr);
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 1) << "only the floor stays";
    EXPECT_EQ(scene->getNumEntities(), 1) << "the removed entity left the list, the dead one too";
    EXPECT_GT(named, 0);
    EXPECT_TRUE(firstNamedBoth) << "the first event came before any removal";
    frames(3);
}

TEST_F(PhysicsSceneTest, ListenerDeletesTheSceneDuringItsOwnStep)
{
    PhysicsScene* doomed = new PhysicsScene(4);
    doomed->addEventListener(&contacts, PHYSICS_CONTACT);
    CountingEntity* floor = entityAt(0, 0, 0);
    doomed->addPhysicsChild(floor);
    doomed->addPhysicsChild(entityAt(0, 0.9, 0), COLLISION_SHAPE_BOX, 1);
    doomed->addCharacterChild(entityAt(3, 0.9, 0, Vector3(1, 2, 1)), 1, 1, 0.3);
    PhysicsVehicle* car = doomed->addVehicleChild(entityAt(-3, 2, 0), 10, 1);
    car->addWheel(entityAt(-3, 1, 0), Vector3(0.5, 0, 0.5), Vector3(0, -1, 0), Vector3(-1, 0, 0),
                  0.5, 0.3, true);
    contacts.onContact = [&](PhysicsSceneEvent*) {
        if (doomed) {
            PhysicsScene* dying = doomed;
            doomed = nullptr;
            delete dying;
        }
    };
    EXPECT_EQ(contacts.count, 0);
    const std::string log = quietly([&] { doomed->simulate(4 * FRAME + 0.001); });
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(contacts.count, 1) << "the dispatch stops with the scene";
    EXPECT_NE(log.find("Cleaning scene...\n"), std::string::npos) << log;
    EXPECT_EQ(deletions, 0) << "scene entities are never the scene's";
    floor->setPosition(1, 1, 1);
}

TEST_F(PhysicsSceneTest, CharacterRestsUprightOnABox)
{
    floorBox();
    CountingEntity* body = entityAt(0, 3, 0, Vector3(1, 2, 1));
    PhysicsCharacter* character = scene->addCharacterChild(body, 1, 1, 0.3);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->rigidBody, nullptr);
    EXPECT_EQ(character->getType(), COLLISION_SHAPE_CHARACTER);
    frames(180);
    // Radius 0.5 and height 1 between the hemisphere centres: the centre
    // stands 1 above the top, less the collision margins.
    EXPECT_NEAR(body->getPosition().y, 1.5, 0.06);
    EXPECT_TRUE(character->onGround());
    const btMatrix3x3& basis = character->ghostObject->getWorldTransform().getBasis();
    EXPECT_NEAR(basis[1][1], 1, 1e-5) << "the capsule stands along y";
    const Quaternion q = body->getRotationQuat();
    EXPECT_EQ(q.w, 1);
    EXPECT_EQ(q.x, 0);
    character->warpCharacter(Vector3(7, 8, 9));
    EXPECT_EQ(body->getPosition().x, 7) << "the entity moves at once";
    EXPECT_EQ(body->getPosition().z, 9);
}

TEST_F(PhysicsSceneTest, CharacterTakenOutStaysAliveAndIsNoLongerFound)
{
    CountingEntity* body = entityAt(0, 3, 0, Vector3(1, 2, 1));
    PhysicsCharacter* character = scene->addCharacterChild(body, 1, 1, 0.3);
    scene->removeCharacterChild(character);
    EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(body), nullptr);
    EXPECT_EQ(scene->getNumEntities(), 1);
    EXPECT_EQ(character->ghostObject->getBroadphaseHandle(), nullptr);
    scene->removePhysicsChild(body);
    frames(2);
    character->warpCharacter(Vector3(1, 2, 3));
    EXPECT_EQ(body->getPosition().y, 2);
    delete character;
}

struct MassCase {
    const char* name;
    Number mass;
};

// Bullet's kinematic controller stops the character at a body and pushes
// none, however light: a body moves by the script's velocity, not the walk.
TEST_F(PhysicsSceneTest, ACharacterStopsAtABodyWithoutPushingIt)
{
    for (const MassCase& c : {MassCase{"a crate", 1}, MassCase{"a feather", 0.01}}) {
        SCOPED_TRACE(c.name);
        delete scene;
        scene = new PhysicsScene(0);
        scene->addPhysicsChild(entityAt(0, 0, 0, Vector3(40, 1, 40)));
        CountingEntity* box = entityAt(2, 1, 0);
        scene->addPhysicsChild(box, COLLISION_SHAPE_BOX, c.mass);
        CountingEntity* walker = entityAt(0, 1.5, 0, Vector3(1, 2, 1));
        PhysicsCharacter* character = scene->addCharacterChild(walker, 1, 1, 0.3);
        frames(30);
        character->setWalkDirection(Vector3(0.05, 0, 0));
        frames(120);
        // The capsule's radius and the box's half width keep them 1 apart.
        EXPECT_NEAR(walker->getPosition().x, 1, 0.05) << "walked up to the box";
        EXPECT_NEAR(drawnAt(box).x, 2, 1e-3) << "the box stayed";
        scene->setVelocity(box, Vector3(3, 0, 0));
        frames(30);
        EXPECT_GT(drawnAt(box).x, 2.3) << "the velocity moved it";
    }
}

// From above it is another matter: the capsule comes down a little inside the
// box, and Bullet, which takes the character for a fixed obstacle, pushes the
// box out from under it, however light or heavy the box is. How far depends
// on the scene and its steps: in this bare one, a character that lands near
// an edge shoves the 1-unit box 0.4 aside and drops to the floor; one that
// stands on the middle makes the box wander under it.
TEST_F(PhysicsSceneTest, ACharacterThatLandsOnABodyShovesIt)
{
    const MassCase masses[] = {{"a feather", 0.01}, {"a crate", 1}, {"a heavy crate", 10}};
    for (const MassCase& c : masses) {
        for (const bool nearTheEdge : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (nearTheEdge ? ", near the edge" : ", mid"));
            delete scene;
            scene = new PhysicsScene(0);
            scene->addPhysicsChild(entityAt(0, 0, 0, Vector3(40, 1, 40)));
            CountingEntity* box = entityAt(0, 1, 0);
            scene->addPhysicsChild(box, COLLISION_SHAPE_BOX, c.mass);
            frames(60);
            const Vector3 rested = drawnAt(box);
            CountingEntity* faller = entityAt(nearTheEdge ? 0.6 : 0, 4, 0, Vector3(1, 2, 1));
            scene->addCharacterChild(faller, 1, 1, 0.3);
            frames(nearTheEdge ? 120 : 420);
            const Vector3 moved = drawnAt(box) - rested;
            if (nearTheEdge) {
                EXPECT_NEAR(moved.x, -0.4, 0.02) << "away from the character";
                EXPECT_NEAR(faller->getPosition().y, 1.46, 0.05) << "on the floor beside it";
            } else {
                EXPECT_GT(std::hypot(moved.x, moved.z), 0.1);
                EXPECT_NEAR(faller->getPosition().y, 2.44, 0.05) << "still on the box";
            }
        }
    }
}

struct WalkCase {
    const char* name;
    int maxSubSteps;
    Number seconds;
    int subSteps;
};

// The walk direction is the step of one sub-step of 1/60 s, not a speed:
// a frame that runs four sub-steps walks four steps, one that runs none
// stands still.
TEST_F(PhysicsSceneTest, CharacterWalksItsStepInEverySubStep)
{
    const WalkCase cases[] = {
        {"one sub-step", 0, FRAME, 1},
        {"four sub-steps", 4, 4 * FRAME + 0.001, 4},
        {"a frame too short for one", 4, 0.005, 0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        delete scene;
        scene = new PhysicsScene(c.maxSubSteps);
        scene->addPhysicsChild(entityAt(0, 0, 0, Vector3(40, 1, 40)));
        CountingEntity* walker = entityAt(0, 1.5, 0, Vector3(1, 2, 1));
        PhysicsCharacter* character = scene->addCharacterChild(walker, 1, 1, 0.3);
        frames(30);
        ASSERT_TRUE(character->onGround());
        const Number startX = walker->getPosition().x;
        character->setWalkDirection(Vector3(0.05, 0, 0));
        ASSERT_EQ(scene->simulate(c.seconds), c.subSteps);
        EXPECT_NEAR(walker->getPosition().x - startX, 0.05 * c.subSteps, 1e-4);
    }
}

class VehicleTest : public PhysicsSceneTest {
protected:
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        scene->addPhysicsChild(entityAt(0, 0, 0, Vector3(40, 1, 40)));
        chassis = entityAt(0, 2, 0, Vector3(2, 0.5, 4));
        car = scene->addVehicleChild(chassis, 100, 1);
        ASSERT_NE(car, nullptr);
        wheel = entityAt(0, 0, 0, Vector3(0.6, 0.6, 0.6));
        car->addWheel(wheel, Vector3(1, 0, 1.5), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.3,
                      true);
    }

    CountingEntity* chassis = nullptr;
    CountingEntity* wheel = nullptr;
    PhysicsVehicle* car = nullptr;
};

TEST_F(VehicleTest, WheelIndexEqualToTheCountIsIgnored)
{
    car->applyEngineForce(50, 1);
    car->setSteeringValue(0.3, 1);
    car->setBrake(9, 1);
    const btWheelInfo& info = car->vehicle->getWheelInfo(0);
    EXPECT_EQ(info.m_engineForce, 0);
    EXPECT_EQ(info.m_steering, 0);
    EXPECT_EQ(info.m_brake, 0);
    car->applyEngineForce(50, 0);
    car->setSteeringValue(0.3, 0);
    car->setBrake(9, 0);
    EXPECT_EQ(info.m_engineForce, 50);
    EXPECT_FLOAT_EQ(info.m_steering, 0.3f);
    EXPECT_EQ(info.m_brake, 9);
    EXPECT_EQ(car->vehicle->getNumWheels(), 1);
}

// The five per-wheel defaults are checked through the script row.
TEST_F(VehicleTest, WheelsKeepTheTuningsTravelAndFollowTheChassis)
{
    EXPECT_EQ(car->vehicle->getWheelInfo(0).m_maxSuspensionTravelCm, 500);
    frames(60);
    EXPECT_NEAR(drawnAt(wheel).x, drawnAt(chassis).x + 1, 0.05);
    EXPECT_LT(drawnAt(wheel).y, drawnAt(chassis).y);
}

// The wheel lives in storage of the test's own, so that a write through the
// dead wheel shows in any build.
TEST_F(VehicleTest, AWheelEntityDeletedByItsOwnerIsNoLongerMoved)
{
    alignas(CountingEntity) unsigned char storage[sizeof(CountingEntity)];
    auto* doomed = new (storage) CountingEntity();
    doomed->bBox = Vector3(0.6, 0.6, 0.6);
    car->addWheel(doomed, Vector3(-1, 0, 1.5), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.3,
                  true);
    frames(2);
    doomed->~CountingEntity();
    constexpr unsigned char FILL = 0xA5;
    std::memset(storage, FILL, sizeof storage);
    frames(2);
    EXPECT_EQ(std::count(storage, storage + sizeof storage, FILL), std::ptrdiff_t(sizeof storage));
    EXPECT_NEAR(drawnAt(wheel).x, drawnAt(chassis).x + 1, 0.05) << "the other wheel follows";
}

// The vehicle owns its wheels' matrices as a body owns its entity's: a
// setter on a wheel keeps its value but moves nothing.
TEST_F(VehicleTest, ASetterOnAWheelLeavesItWhereTheVehiclePutsIt)
{
    frames(30);
    const Vector3 placed = drawnAt(wheel);
    wheel->setPosition(5, 5, 5);
    wheel->setYaw(40);
    wheel->updateEntityMatrix();
    EXPECT_NEAR((drawnAt(wheel) - placed).length(), 0, 1e-9);
    EXPECT_EQ(wheel->getPosition().x, 5) << "the wheel keeps the value";
}

TEST_F(VehicleTest, WarpedVehicleIsAtRestUnturnedAtThePlace)
{
    car->applyEngineForce(500, 0);
    car->rigidBody->setAngularVelocity(btVector3(1, 2, 3));
    frames(30);
    car->warpVehicle(Vector3(4, 3, 2));
    const btTransform& at = car->rigidBody->getWorldTransform();
    EXPECT_EQ(at.getOrigin(), btVector3(4, 3, 2));
    EXPECT_EQ(at.getRotation(), btQuaternion::getIdentity());
    EXPECT_EQ(car->rigidBody->getLinearVelocity(), btVector3(0, 0, 0));
    EXPECT_EQ(car->rigidBody->getAngularVelocity(), btVector3(0, 0, 0));
}

// Nothing draws the wheel or the chassis: after the steps their own
// matrices are their places, the wheel beside the chassis and below it;
// warped, the chassis's own matrix is the new place, unturned, at once, and
// the wheel goes along.
TEST_F(VehicleTest, TheOwnMatricesAreThePlacesAfterTheStepsAndAWarp)
{
    frames(60);
    const Vector3 chassisAt = chassis->getTransformMatrix().getPosition();
    const Vector3 wheelAt = wheel->getTransformMatrix().getPosition();
    EXPECT_TRUE(
        vectorsNear(wheelAt, fromBullet(car->vehicle->getWheelTransformWS(0).getOrigin()), 1e-5));
    EXPECT_NEAR(wheelAt.x, chassisAt.x + 1, 0.05);
    EXPECT_LT(wheelAt.y, chassisAt.y);

    car->rigidBody->setAngularVelocity(btVector3(1, 2, 3));
    frames(5);
    ASSERT_GT(std::fabs(chassis->getTransformMatrix()[0][1]), 0.01) << "tilted";
    car->warpVehicle(Vector3(5, 3, 5));
    EXPECT_TRUE(matricesNear(chassis->getTransformMatrix(), translation(5, 3, 5), 1e-6));
    const Vector3 wheelWarped = wheel->getTransformMatrix().getPosition();
    EXPECT_NEAR(wheelWarped.x, 6, 1e-5);
    EXPECT_NEAR(wheelWarped.z, 6.5, 1e-5);
    EXPECT_LT(wheelWarped.y, 3);
}

// A vehicle that leaves its scene lets go of its wheels as of its chassis:
// their setters move them again.
TEST_F(VehicleTest, AVehicleThatLeavesItsSceneLetsGoOfItsWheels)
{
    using Leave = std::function<void(std::unique_ptr<PhysicsScene>&, SceneEntity*)>;
    const std::pair<const char*, Leave> cases[] = {
        {"removePhysicsChild", [](auto& own, SceneEntity* body) { own->removePhysicsChild(body); }},
        {"removeEntity", [](auto& own, SceneEntity* body) { own->removeEntity(body); }},
        {"the scene deleted", [](auto& own, SceneEntity*) { own.reset(); }},
    };
    for (const auto& [name, leave] : cases) {
        SCOPED_TRACE(name);
        auto own = std::make_unique<PhysicsScene>(0);
        CountingEntity* body = entityAt(0, 2, 0, Vector3(2, 0.5, 4));
        CountingEntity* tyre = entityAt(0, 0, 0, Vector3(0.6, 0.6, 0.6));
        own->addVehicleChild(body, 100, 1)
            ->addWheel(tyre, Vector3(1, 0, 1.5), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.3,
                       true);
        for (int i = 0; i < 5; ++i)
            own->simulate(FRAME);
        ASSERT_TRUE(tyre->isMatrixLocked());

        leave(own, body);

        for (CountingEntity* entity : {body, tyre}) {
            entity->setPosition(5, 5, 5);
            entity->updateEntityMatrix();
            EXPECT_TRUE(vectorsNear(drawnAt(entity), Vector3(5, 5, 5), 0));
        }
    }
}

TEST_F(VehicleTest, RemovingTheVehicleTakesItsActionOut)
{
    scene->removePhysicsChild(chassis);
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 1);
    frames(5);
    EXPECT_EQ(scene->getNumEntities(), 1);
}

// The chassis's left, up and forward are its own x, y and z (seen from
// behind, facing +z with +y up, +x lies on the left), and a wheel drives
// along up x axle: with the axle (-1, 0, 0) forward is the chassis's +z
// wherever it is turned, the axle (1, 0, 0) drives it backwards, and a
// positive steering value turns it towards its +x, to the left.
struct DriveCase {
    const char* name;
    Number yaw;
    Number axleX;
    Number steering;
    int forward;  // the sign of the way along the chassis's z at the start
    int left;     // the sign of the way along its x, 0 for straight on
};

// The chassis's unit axis (0 x, 1 y, 2 z) in the world, as it is drawn.
Vector3 drawnAxis(SceneEntity* entity, int axis)
{
    const Matrix4 m = entity->getConcatenatedMatrix();
    Vector3 v(m[axis][0], m[axis][1], m[axis][2]);
    v.Normalize();
    return v;
}

TEST_F(PhysicsSceneTest, EngineForceDrivesAlongTheChassisZAndTheWheelsGoAlong)
{
    const DriveCase cases[] = {
        {"unturned", 0, -1, 0, 1, 0},      {"turned a quarter", 90, -1, 0, 1, 0},
        {"turned back", 180, -1, 0, 1, 0}, {"axle along +x", 0, 1, 0, -1, 0},
        {"steered", 0, -1, 0.3, 1, 1},
    };
    const Vector3 corners[] = {{1, 0, 1.5}, {-1, 0, 1.5}, {1, 0, -1.5}, {-1, 0, -1.5}};
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        delete scene;
        scene = new PhysicsScene(0);
        scene->addPhysicsChild(entityAt(0, 0, 0, Vector3(80, 1, 80)));
        CountingEntity* chassis = entityAt(0, 2, 0, Vector3(2, 0.5, 4));
        chassis->setYaw(c.yaw);
        PhysicsVehicle* car = scene->addVehicleChild(chassis, 100, 1);
        std::vector<CountingEntity*> wheels;
        for (const Vector3& corner : corners) {
            wheels.push_back(entityAt(0, 0, 0, Vector3(0.6, 0.6, 0.6)));
            car->addWheel(wheels.back(), corner, Vector3(0, -1, 0), Vector3(c.axleX, 0, 0), 0.6,
                          0.3, corner.z > 0);
        }
        frames(60);
        const Vector3 start = drawnAt(chassis);
        const Vector3 startForward = drawnAxis(chassis, 2);
        const Vector3 startLeft = drawnAxis(chassis, 0);
        for (int w = 0; w < 4; ++w) {
            car->applyEngineForce(200, w);
            if (corners[w].z > 0)
                car->setSteeringValue(c.steering, w);
        }
        frames(60);
        const Vector3 way = drawnAt(chassis) - start;
        const Number along = way.dot(startForward);
        const Number aside = way.dot(startLeft);
        EXPECT_GT(along * c.forward, 1) << "along " << along;
        if (c.left == 0)
            EXPECT_LT(std::fabs(aside), 0.1 * std::fabs(along)) << "aside " << aside;
        else
            EXPECT_GT(aside * c.left, 0.3) << "aside " << aside;
        // Drawn where the step left the chassis, not a step behind it.
        const btVector3& body = car->rigidBody->getWorldTransform().getOrigin();
        EXPECT_NEAR(drawnAt(chassis).x, body.x(), 1e-5);
        EXPECT_NEAR(drawnAt(chassis).z, body.z(), 1e-5);
        // Each wheel under its corner of the chassis as it stands now.
        const Vector3 forward = drawnAxis(chassis, 2);
        const Vector3 left = drawnAxis(chassis, 0);
        for (int w = 0; w < 4; ++w) {
            const Vector3 offset = drawnAt(wheels[w]) - drawnAt(chassis);
            EXPECT_NEAR(offset.dot(left), corners[w].x, 0.05) << "wheel " << w;
            EXPECT_NEAR(offset.dot(forward), corners[w].z, 0.05) << "wheel " << w;
            EXPECT_LT(drawnAt(wheels[w]).y, drawnAt(chassis).y) << "wheel " << w;
        }
    }
}

// The scene owns what it hands out: an entity that dies takes its
// character or vehicle along, out of the world, and the vehicle's wheel
// entities stay the script's.
TEST_F(PhysicsSceneTest, AnEntityThatDiesTakesItsCharacterOrVehicleAlong)
{
    for (const bool vehicle : {false, true}) {
        SCOPED_TRACE(vehicle ? "vehicle" : "character");
        delete scene;
        scene = new PhysicsScene(0);
        deletions = 0;
        floorBox();
        CountingEntity* carried = entityAt(0, 2, 0, Vector3(1, 2, 1));
        CountingEntity* wheel = entityAt(0, 0, 0);
        if (vehicle)
            scene->addVehicleChild(carried, 10, 1)
                ->addWheel(wheel, Vector3(0, 0, 0), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.3,
                           true);
        else
            scene->addCharacterChild(carried, 1, 1, 0.3);
        frames(10);
        ASSERT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 2);
        deleteEntity(carried);
        EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 1) << "only the floor";
        EXPECT_EQ(scene->getNumEntities(), 1);
        frames(10);
        EXPECT_EQ(deletions, 1) << "the wheel lives on";
    }
}

// Counts the blocks Bullet allocates and frees through its own allocator,
// which every Bullet object's operator new calls: the heap probe of a plain
// build sees the global operator new alone and would miss them. Bullet's
// default allocator comes back at the end; a block may outlive the count,
// since both allocate with malloc.
class BulletBlockCount {
public:
    BulletBlockCount()
    {
        live = 0;
        btAlignedAllocSetCustom(allocate, release);
    }
    ~BulletBlockCount() { btAlignedAllocSetCustom(nullptr, nullptr); }
    BulletBlockCount(const BulletBlockCount&) = delete;
    BulletBlockCount& operator=(const BulletBlockCount&) = delete;

    // Blocks allocated since the count began, less those freed: below 0 when
    // something made before it was freed, or a block was freed twice.
    long blocksLeft() const { return live; }

private:
    static void* allocate(size_t size)
    {
        ++live;
        return std::malloc(size);
    }
    static void release(void* block)
    {
        if (block)
            --live;
        std::free(block);
    }

    static inline long live = 0;
};

// What a script does to a character and its scene, from a contact handler
// inside the step or once the step has returned.
enum class CharacterAct { takeOut, deleteCharacter, deleteEntity, deleteScene };

struct CharacterEndCase {
    const char* name;
    bool inScene;  // else the character is made alone and never added
    std::vector<CharacterAct> duringStep;
    std::vector<CharacterAct> afterStep;
};

// However a character ends, each of its Bullet objects (the controller, the
// ghost with its pair cache, the capsule) is freed once: a character taken
// out and deleted before the step that held its removal back is over too.
TEST_F(PhysicsSceneTest, EveryOrderOfACharactersEndFreesItsBulletObjectsOnce)
{
    using Act = CharacterAct;
    const CharacterEndCase cases[] = {
        {"taken out and deleted outside a step", true, {}, {Act::takeOut, Act::deleteCharacter}},
        {"taken out in the step, deleted after it", true, {Act::takeOut}, {Act::deleteCharacter}},
        {"taken out and deleted in the step", true, {Act::takeOut, Act::deleteCharacter}, {}},
        {"taken out and deleted in the step, then the scene",
         true,
         {Act::takeOut, Act::deleteCharacter, Act::deleteScene},
         {}},
        {"taken out and the scene deleted in the step",
         true,
         {Act::takeOut, Act::deleteScene},
         {Act::deleteCharacter}},
        {"taken out, the scene deleted first",
         true,
         {},
         {Act::takeOut, Act::deleteScene, Act::deleteCharacter}},
        {"its entity deleted in the step", true, {Act::deleteEntity}, {}},
        {"its entity deleted after the step", true, {}, {Act::deleteEntity}},
        {"never added, deleted in the step", false, {Act::deleteCharacter}, {}},
    };
    delete scene;
    scene = nullptr;
    for (const CharacterEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BulletBlockCount bullet;
        scene = new PhysicsScene(4);
        scene->addEventListener(&contacts, PHYSICS_CONTACT);
        floorBox();
        // Sunk into the floor: the first sub-step has a contact.
        scene->addPhysicsChild(entityAt(0, 0.9, 0), COLLISION_SHAPE_BOX, 1);
        CountingEntity* walker = entityAt(3, 0.9, 0, Vector3(1, 2, 1));
        PhysicsCharacter* character = c.inScene ? scene->addCharacterChild(walker, 1, 1, 0.3)
                                                : new PhysicsCharacter(walker, 1, 1, 0.3);
        ASSERT_GT(bullet.blocksLeft(), 0) << "Bullet allocates through the count";
        const auto perform = [&](const std::vector<CharacterAct>& acts) {
            for (const CharacterAct act : acts) {
                switch (act) {
                case Act::takeOut:
                    scene->removeCharacterChild(character);
                    break;
                case Act::deleteCharacter:
                    delete character;
                    break;
                case Act::deleteEntity:
                    deleteEntity(walker);
                    break;
                case Act::deleteScene:
                    delete std::exchange(scene, nullptr);
                    break;
                }
            }
        };
        int handled = 0;
        contacts.onContact = [&](PhysicsSceneEvent*) {
            if (handled++ == 0)
                perform(c.duringStep);
        };
        quietly([&] {
            scene->simulate(4 * FRAME + 0.001);
            perform(c.afterStep);
            delete std::exchange(scene, nullptr);
        });
        EXPECT_GT(handled, 0);
        EXPECT_EQ(bullet.blocksLeft(), 0) << "Bullet blocks left behind, or freed twice below 0";
    }
    contacts.onContact = nullptr;
}

// The entity joins the scene's list first; only the vehicle is not built.
TEST_F(PhysicsSceneTest, VehicleWithoutPositiveMassAddsTheEntityWithoutAVehicle)
{
    int listed = 0;
    for (const MassCase& c :
         {MassCase{"zero", 0}, MassCase{"negative", -2}, MassCase{"not a number", std::nan("")}}) {
        CountingEntity* entity = entityAt(0, 0, 0);
        PhysicsVehicle* refused = nullptr;
        const std::string log =
            quietly([&] { refused = scene->addVehicleChild(entity, c.mass, 1); });
        EXPECT_EQ(refused, nullptr) << c.name;
        EXPECT_EQ(log, "A vehicle needs a mass above 0; none is made\n") << c.name;
        ASSERT_EQ(scene->getNumEntities(), ++listed) << c.name;
        EXPECT_EQ(scene->getEntity(listed - 1), entity) << c.name;
        EXPECT_EQ(scene->getPhysicsEntityBySceneEntity(entity), nullptr) << c.name;
    }
    EXPECT_EQ(scene->getPhysicsWorld()->getNumCollisionObjects(), 0);
    EXPECT_EQ(scene->addVehicleChild(nullptr, 1, 1), nullptr);
    EXPECT_EQ(scene->getNumEntities(), listed);
    frames(2);
}

TEST_F(PhysicsSceneTest, VehicleOutsideASceneTakesNoWheelsAndIgnoresWheelOperations)
{
    PhysicsVehicle loose(entityAt(0, 0, 0), 10, 1, nullptr);
    const std::string log = quietly([&] {
        loose.addWheel(entityAt(0, 0, 0), Vector3(), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.5, 0.3,
                       true);
    });
    EXPECT_EQ(log, "A vehicle outside a physics scene takes no wheels\n");
    EXPECT_TRUE(loose.wheels.empty());
    loose.applyEngineForce(5, 0);
    loose.setBrake(5, 0);
    loose.setSteeringValue(5, 0);
    loose.Update();
    loose.warpVehicle(Vector3(1, 1, 1));
    EXPECT_EQ(loose.rigidBody->getWorldTransform().getOrigin().x(), 1);
}

TEST_F(PhysicsSceneTest, RigidBodyOperationsOnACharacterDoNothing)
{
    CountingEntity* body = entityAt(0, 3, 0, Vector3(1, 2, 1));
    PhysicsCharacter* character = scene->addCharacterChild(body, 1, 1, 0.3);
    character->setFriction(0.2);
    character->setVelocity(Vector3(1, 1, 1));
    character->warpTo(Vector3(9, 9, 9), true);
    scene->warpEntity(body, Vector3(9, 9, 9));
    scene->setVelocity(body, Vector3(1, 2, 3));
    EXPECT_EQ(character->ghostObject->getWorldTransform().getOrigin().x(), 0);
}

// Bodies, characters, vehicles and plain children all in the world at the end.
TEST_F(PhysicsSceneTest, TeardownWithEveryKindOfChildFreesEverythingOnce)
{
    floorBox();
    scene->addPhysicsChild(entityAt(0, 2, 0), COLLISION_SHAPE_SPHERE, 1);
    scene->addCollisionChild(entityAt(3, 0, 0));
    scene->addCharacterChild(entityAt(3, 3, 0, Vector3(1, 2, 1)), 1, 1, 0.3);
    PhysicsVehicle* car = scene->addVehicleChild(entityAt(-3, 2, 0), 10, 1);
    car->addWheel(nullptr, Vector3(0.5, 0, 0.5), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.5, 0.3,
                  true);
    frames(10);
    quietly([&] {
        delete scene;
        scene = nullptr;
    });
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(services->getSceneManager()->getScenes().empty());
    entities.front()->setPosition(1, 1, 1);
}

}  // namespace
