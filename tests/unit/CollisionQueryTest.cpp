// The game's collision query: which level entity a tracked entity touches
// near its own centre (a box shrunk by half a unit, grown by the margin), the
// query seeing the entity where it is now, a body that a physics scene drops
// queried where it falls and left falling, and the contacts that are skipped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CapturedOutput.h"
#include "SceneTestRig.h"
#include "ZarnMathTesting.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnScenePrimitive.h"
#include "physics.h"

using namespace Zarnock;

class CollisionQueryTest : public SceneTestRig {
protected:
    SceneEntity* entityAt(Number x, Number y, Number z, Vector3 size)
    {
        entities.push_back(std::make_unique<SceneEntity>());
        SceneEntity* entity = entities.back().get();
        entity->bBox = size;
        entity->setPosition(x, y, z);
        return entity;
    }

    // A level box as the voxel loader adds it: type 0, group 1.
    SceneEntity* levelBox(Number x, Number y, Number z, Vector3 size)
    {
        SceneEntity* box = entityAt(x, y, z, size);
        scene.addCollisionChild(box, COLLISION_SHAPE_BOX, 1);
        return box;
    }

    // A small player-like entity, tracked by the scene.
    SceneEntity* probeAt(Number x, Number y, Number z)
    {
        SceneEntity* probe = entityAt(x, y, z, Vector3(0.4, 0.4, 0.4));
        scene.trackCollision(probe);
        return probe;
    }

    std::vector<std::unique_ptr<SceneEntity>> entities;
    ExtCollisionScene scene;
};

struct ClosenessCase {
    const char* name;
    Vector3 boxSize;
    Vector3 probe;
    double margin;
    bool found;
};

// Level boxes centred at (5, 5, 5).
TEST_F(CollisionQueryTest, ClosenessRuleShrinksByHalfAUnitAndGrowsByTheMargin)
{
    const ClosenessCase cases[] = {
        {"unit box, exact centre, margin 0", {1, 1, 1}, {5, 5, 5}, 0, true},
        {"unit box, 0.1 off centre, margin 0", {1, 1, 1}, {5.1, 5, 5}, 0, false},
        {"unit box, 0.1 off centre, margin 0.2", {1, 1, 1}, {5.1, 5, 5}, 0.2, true},
        {"unit box, 0.25 off in z, margin 0.25", {1, 1, 1}, {5, 5, 5.25}, 0.25, true},
        {"long box, 1 along x, margin 0", {3, 1, 1}, {6, 5, 5}, 0, true},
        {"long box, 1.1 along x, margin 0", {3, 1, 1}, {6.1, 5, 5}, 0, false},
        {"long box, 0.1 along y, margin 0", {3, 1, 1}, {5, 5.1, 5}, 0, false},
        {"long box, 1.3 along x, margin 0.3", {3, 1, 1}, {6.3, 5, 5}, 0.3, true},
        {"negative margin, exact centre", {1, 1, 1}, {5, 5, 5}, -0.01, false},
    };
    for (const ClosenessCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneEntity* box = levelBox(5, 5, 5, c.boxSize);
        SceneEntity* probe = probeAt(c.probe.x, c.probe.y, c.probe.z);
        scene.Update();
        EXPECT_EQ(scene.collidesWith(probe, c.margin), c.found ? box : nullptr);
        scene.removeEntity(box);
        scene.removeCollision(probe);
    }
}

// The box is the found entity's bBox along the world's axes, whatever its
// turn and scale, while its shape turns and scales with it: a box long in x
// turned a quarter about y touches a probe 1 along z, found there only with
// a margin of 1, and no longer touches one 1 along x; a unit box scaled 4
// touches a probe 1.5 from its middle but is found only within 0.5 of it
// with a margin of 0.5. Level boxes centred at (5, 5, 5).
TEST_F(CollisionQueryTest, TheBoxIsTheBoundingBoxNeitherTurnedNorScaled)
{
    struct Case {
        const char* name;
        Vector3 boxSize;
        Number yaw;
        Number scale;
        Vector3 probe;
        double margin;
        bool found;
    };
    const Case cases[] = {
        {"long box, 1 along x", {3, 1, 1}, 0, 1, {6, 5, 5}, 0, true},
        {"long box turned to z, 1 along z", {3, 1, 1}, 90, 1, {5, 5, 6}, 0, false},
        {"long box turned to z, 1 along z, margin 1", {3, 1, 1}, 90, 1, {5, 5, 6}, 1, true},
        {"long box turned to z, 1 along x", {3, 1, 1}, 90, 1, {6, 5, 5}, 0, false},
        {"unit box scaled 4, 1.5 along x, margin 0.5", {1, 1, 1}, 0, 4, {6.5, 5, 5}, 0.5, false},
        {"unit box scaled 4, 0.5 along x, margin 0.5", {1, 1, 1}, 0, 4, {5.5, 5, 5}, 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneEntity* box = entityAt(5, 5, 5, c.boxSize);
        box->setYaw(c.yaw);
        box->setScale(c.scale, c.scale, c.scale);
        scene.addCollisionChild(box, COLLISION_SHAPE_BOX, 1);
        SceneEntity* probe = probeAt(c.probe.x, c.probe.y, c.probe.z);
        scene.Update();
        EXPECT_EQ(scene.collidesWith(probe, c.margin), c.found ? box : nullptr);
        scene.removeEntity(box);
        scene.removeCollision(probe);
    }
}

// Exit markers stand for runs of any length with a 1 x 1 x 1 bounding box.
TEST_F(CollisionQueryTest, ExitMarkerBoundIsTheMargin)
{
    SceneEntity* exit = levelBox(0, 0, 0, Vector3(1, 1, 1));
    SceneEntity* probe = probeAt(0.3, 0, 0);
    scene.Update();
    EXPECT_EQ(scene.collidesWith(probe, 0.29), nullptr);
    EXPECT_EQ(scene.collidesWith(probe, 0.31), exit);
}

// No collision pass between the move and the query.
TEST_F(CollisionQueryTest, QuerySeesTheEntityWhereItIsNow)
{
    SceneEntity* near = levelBox(0, 0, 0, Vector3(1, 1, 1));
    SceneEntity* far = levelBox(10, 0, 0, Vector3(1, 1, 1));
    SceneEntity* probe = probeAt(0, 0, 0);
    scene.Update();
    EXPECT_EQ(scene.collidesWith(probe, 0), near);
    probe->setPosition(10, 0, 0);
    EXPECT_EQ(scene.collidesWith(probe, 0), far);
    const CollisionSceneEntity* tracked = scene.getCollisionByScreenEntity(probe);
    EXPECT_EQ(tracked->lastPosition.x, 10);
    probe->setPosition(20, 0, 0);
    EXPECT_EQ(scene.collidesWith(probe, 5), nullptr);
}

// Where the entity is drawn: the translation row of its matrix.
Vector3 drawnAt(const SceneEntity* entity)
{
    return entity->getConcatenatedMatrix().getPosition();
}

Vector3 bodyPlace(const PhysicsSceneEntity* body)
{
    return fromBullet(body->rigidBody->getWorldTransform().getOrigin());
}

// The README's crate, also tracked by the room's scene: a disabled physics
// scene stepped by hand drops it onto the floor, and every frame the query
// asks about it after the step, then the room's scene runs its collision
// pass as the scene manager does before drawing. Neither puts the crate or
// its body back where they started: it lands, and is then in the zone,
// which holds where it lands and not where it started.
TEST_F(CollisionQueryTest, ABodyThePhysicsDropsIsQueriedWhereItFallsAndLands)
{
    constexpr Number FRAME = 1.0 / 60;
    constexpr int FRAMES = 160;
    SceneEntity* floor = levelBox(0, 0, 0, Vector3(4, 1, 4));
    SceneEntity* zone = entityAt(0, 1.5, 0, Vector3(3, 3, 3));
    scene.trackCollision(zone);
    PhysicsScene physics(0);
    physics.setEnabled(false);
    physics.trackPhysicsChild(floor);
    SceneEntity* crate = entityAt(0, 3, 0, Vector3(0.5, 0.5, 0.5));
    const PhysicsSceneEntity* body = physics.trackPhysicsChild(crate, COLLISION_SHAPE_BOX, 1);
    scene.trackCollision(crate);

    int framesMovedByQuery = 0;
    int framesMovedByPass = 0;
    SceneEntity* found = nullptr;
    for (int frame = 0; frame < FRAMES; ++frame) {
        physics.simulate(FRAME);
        const Vector3 stepped = drawnAt(crate);
        const Vector3 bodyAt = bodyPlace(body);
        found = scene.collidesWith(crate, 0.1);
        if (!vectorsNear(drawnAt(crate), stepped, 0) || !vectorsNear(bodyPlace(body), bodyAt, 0))
            ++framesMovedByQuery;
        scene.Update();
        if (!vectorsNear(drawnAt(crate), stepped, 0))
            ++framesMovedByPass;
    }
    EXPECT_EQ(framesMovedByQuery, 0);
    EXPECT_EQ(framesMovedByPass, 0);
    EXPECT_NEAR(drawnAt(crate).y, 0.75, 0.05) << "on the floor's top, 0.5, half its height up";
    EXPECT_EQ(crate->getPosition().y, 3) << "the position keeps the start";
    EXPECT_EQ(found, zone);
}

// The other side too: a zone that the physics drops is found where it lands,
// by a still probe standing there, and not where it started.
TEST_F(CollisionQueryTest, AZoneThePhysicsDropsIsFoundWhereItLands)
{
    SceneEntity* floor = levelBox(0, 0, 0, Vector3(4, 1, 4));
    PhysicsScene physics(0);
    physics.setEnabled(false);
    physics.trackPhysicsChild(floor);
    SceneEntity* zone = entityAt(0, 6, 0, Vector3(3, 3, 3));
    physics.trackPhysicsChild(zone, COLLISION_SHAPE_BOX, 1);
    scene.trackCollision(zone);
    SceneEntity* probe = probeAt(0, 2, 0);
    for (int frame = 0; frame < 160; ++frame) {
        physics.simulate(1.0 / 60);
        scene.Update();
    }
    ASSERT_NEAR(drawnAt(zone).y, 2, 0.05) << "on the floor's top, 0.5, half its height up";
    EXPECT_EQ(scene.collidesWith(probe, 0.1), zone);
}

// A torus of radius 3 and tube 0.3 is drawn 6.6 wide: a probe on its tube,
// 3.25 out, touches the collision box made from it and passes the query.
TEST_F(CollisionQueryTest, AProbeOnATorussTubeTouchesIt)
{
    entities.push_back(std::make_unique<ScenePrimitive>(PRIMITIVE_TORUS, 3, 0.3, 48, 12, 0));
    SceneEntity* torus = entities.back().get();
    scene.addCollisionChild(torus, COLLISION_SHAPE_BOX, 1);
    SceneEntity* probe = probeAt(3.25, 0, 0);
    scene.Update();
    EXPECT_EQ(scene.collidesWith(probe, 0.5), torus);
}

// The probe overlaps two boxes that both pass; one of them is the answer.
TEST_F(CollisionQueryTest, SeveralPassingContactsGiveOneOfThem)
{
    SceneEntity* left = levelBox(-0.5, 0, 0, Vector3(2, 1, 1));
    SceneEntity* right = levelBox(0.5, 0, 0, Vector3(2, 1, 1));
    SceneEntity* probe = probeAt(0, 0, 0);
    scene.Update();
    SceneEntity* found = scene.collidesWith(probe, 0);
    EXPECT_TRUE(found == left || found == right);
}

TEST_F(CollisionQueryTest, EntitiesWithoutACollisionObjectGiveNull)
{
    levelBox(0, 0, 0, Vector3(1, 1, 1));
    SceneEntity* untracked = entityAt(0, 0, 0, Vector3(1, 1, 1));
    SceneEntity* shapeless = entityAt(0, 0, 0, Vector3(1, 1, 1));
    CaptureStderr();
    scene.trackCollision(shapeless, COLLISION_SHAPE_NONE);
    GetCapturedStderr();
    scene.Update();
    EXPECT_EQ(scene.collidesWith(untracked, 10), nullptr);
    EXPECT_EQ(scene.collidesWith(shapeless, 10), nullptr);
    EXPECT_EQ(scene.collidesWith(nullptr, 10), nullptr);
}

// Bullet hands the callback two wrapped objects per contact point.
class FindOneCallbackTest : public CollisionQueryTest {
protected:
    btScalar report(FindOneCallback& callback, const btCollisionObject* first,
                    const btCollisionObject* second)
    {
        const btCollisionObjectWrapper firstWrap(nullptr, first->getCollisionShape(), first,
                                                 first->getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper secondWrap(nullptr, second->getCollisionShape(), second,
                                                  second->getWorldTransform(), -1, -1);
        btManifoldPoint point;
        return callback.addSingleResult(point, &firstWrap, 0, 0, &secondWrap, 0, 0);
    }

    const btCollisionObject* objectOf(SceneEntity* entity)
    {
        return scene.getCollisionByScreenEntity(entity)->collisionObject;
    }
};

struct ReportCase {
    const char* name;
    std::vector<int> seconds;  // indexes into {a, b, far, queried, foreign}
    int expected;              // index of the found entity, -1 for null
};

// a and b pass at the query point (0, 0, 0); far does not.
TEST_F(FindOneCallbackTest, LastPassingSecondObjectWins)
{
    SceneEntity* a = levelBox(0, 0, 0, Vector3(1, 1, 1));
    SceneEntity* b = levelBox(0, 0, 0, Vector3(2, 2, 2));
    SceneEntity* far = levelBox(9, 0, 0, Vector3(1, 1, 1));
    SceneEntity* queried = probeAt(0, 0, 0);
    btBoxShape foreignShape(btVector3(1, 1, 1));
    btCollisionObject foreign;
    foreign.setCollisionShape(&foreignShape);
    const btCollisionObject* objects[] = {objectOf(a), objectOf(b), objectOf(far),
                                          objectOf(queried), &foreign};
    SceneEntity* entitiesByIndex[] = {a, b, far, queried, nullptr};
    const ReportCase cases[] = {
        {"one passing", {0}, 0},
        {"two passing, the last wins", {0, 1}, 1},
        {"two passing, other order", {1, 0}, 0},
        {"a failing one keeps the earlier", {1, 2}, 1},
        {"only failing", {2}, -1},
        {"the queried object itself is skipped", {0, 3}, 0},
        {"an untracked object is skipped", {1, 4}, 1},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        FindOneCallback callback(&scene, Vector3(0, 0, 0), 0, objectOf(queried));
        for (int second : c.seconds)
            EXPECT_EQ(report(callback, objectOf(queried), objects[second]), 0);
        EXPECT_EQ(callback.found, c.expected < 0 ? nullptr : entitiesByIndex[c.expected]);
    }
}
