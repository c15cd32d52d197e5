// Where an entity is, as every reader takes it, when a physics scene moves
// it: a unit box dropped from y 4 onto a floor whose top is at y 0, by a
// disabled physics scene stepped by hand as a room's onUpdate steps it,
// comes to rest at y 0.5. Looked at, turned by setters, tracked again,
// carrying the camera or an emitter, hung under a parent (a body, one moved
// after the step, a scaled one, one linked that does not draw it) or warped
// there, it is drawn, aimed at, queried and emitted from where it lies. No
// GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "SceneTestRig.h"
#include "ZarnCamera.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnMathTesting.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"
#include "physics.h"

using namespace Zarnock;

namespace {

constexpr Number FRAME = 1.0 / 60;
// Long enough to fall from y 4 and come to rest.
constexpr int FALL_FRAMES = 150;
constexpr Number RESTING_Y = 0.5;
constexpr Number NEAR = 0.05;

Vector3 bodyPlace(const PhysicsSceneEntity* body)
{
    return fromBullet(body->rigidBody->getWorldTransform().getOrigin());
}

// Keeps where it is drawn in the world: the modelview the renderer draws it
// with, taken out of the camera's space.
class DrawnEntity : public SceneEntity {
public:
    void Render() override { drawn = renderer->getModelviewMatrix() * renderer->getCameraMatrix(); }
    Matrix4 drawn;
};

}  // namespace

class BodyPlaceTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        floor.bBox = Vector3(20, 1, 20);
        floor.setPosition(0, -0.5, 0);
        physics.setEnabled(false);
        physics.trackPhysicsChild(&floor);
    }

    // A unit box of mass 1 at (0, 4, 0) in its parent's space.
    PhysicsSceneEntity* drop(SceneEntity& entity, int type = COLLISION_SHAPE_BOX)
    {
        entity.bBox = Vector3(1, 1, 1);
        entity.setPosition(0, 4, 0);
        return physics.trackPhysicsChild(&entity, type, 1);
    }

    // Frames of the physics scene's step, each followed by what a room's
    // onUpdate does after it.
    void fall(int frames, const std::function<void()>& afterStep = {})
    {
        for (int frame = 0; frame < frames; ++frame) {
            physics.simulate(FRAME);
            if (afterStep)
                afterStep();
        }
    }

    // The scene's pass: updates, matrices, the camera and the culled draw.
    void draw()
    {
        renderer.loadIdentity();
        view.Render(nullptr);
    }

    // The child hangs under the parent, which the view draws; both are the
    // test's, and each takes its links and its body along when it goes.
    void hang(SceneEntity& child, SceneEntity& parent)
    {
        parent.addChild(&child);
        view.addEntity(&parent);
    }

    // The parent a unit box at y 8, the child beside it at x 2 in its space:
    // the two fall side by side once both are tracked.
    void hangBeside(SceneEntity& child, SceneEntity& parent)
    {
        parent.bBox = Vector3(1, 1, 1);
        parent.setPosition(0, 8, 0);
        child.setPosition(2, 0, 0);
        hang(child, parent);
    }

    // The default camera far enough back to see everything that falls.
    void standBack() { view.getDefaultCamera()->setPosition(0, 4, 40); }

    static Vector3 drawnAt(const Entity& entity)
    {
        return entity.getConcatenatedMatrix().getPosition();
    }

    SceneEntity floor;
    PhysicsScene physics{0};
    Scene view{true};
};

// The camera aims at the box itself, not at where the box started.
TEST_F(BodyPlaceTest, ALookAtAimsAtTheBodyWhereItLies)
{
    CountingEntity box;
    view.addEntity(&box);
    drop(box);
    Camera* camera = view.getDefaultCamera();
    camera->setPosition(0, 2, 8);
    fall(FALL_FRAMES, [&] { camera->lookAtEntity(&box, Vector3(0, 1, 0)); });
    draw();

    ASSERT_TRUE(vectorsNear(drawnAt(box), Vector3(0, RESTING_Y, 0), NEAR));
    const Matrix4 eye = renderer.getCameraMatrix();
    Vector3 away = eye.getPosition() - drawnAt(box);
    away.Normalize();
    // The camera looks down its -z: its third row points away from the box.
    EXPECT_TRUE(vectorsNear(Vector3(eye[2][0], eye[2][1], eye[2][2]), away, 1e-3));
}

// The physics owns a body's place: no setter moves where it is drawn or
// queried, though each keeps what it was given.
TEST_F(BodyPlaceTest, ASetterOnABodyLeavesItWhereThePhysicsPutsIt)
{
    struct Case {
        const char* name;
        std::function<void(SceneEntity&)> set;
    };
    Matrix4 elsewhere;
    elsewhere.setPosition(7, 7, 7);
    const Case cases[] = {
        {"setYaw", [](SceneEntity& e) { e.setYaw(30); }},
        {"Pitch", [](SceneEntity& e) { e.Pitch(1); }},
        {"setRotationQuat", [](SceneEntity& e) { e.setRotationQuat(0, 1, 0, 0); }},
        {"setPosition", [](SceneEntity& e) { e.setPosition(3, 4, 0); }},
        {"Translate", [](SceneEntity& e) { e.Translate(0, 0.1, 0); }},
        {"setTransformByMatrix", [&](SceneEntity& e) { e.setTransformByMatrix(elsewhere); }},
        {"lookAt", [](SceneEntity& e) { e.lookAt(Vector3(5, 0, 0), Vector3(0, 1, 0)); }},
        {"rebuildTransformMatrix", [](SceneEntity& e) { e.rebuildTransformMatrix(); }},
        {"setScale", [](SceneEntity& e) { e.setScale(2, 2, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtCollisionScene room;
        SceneEntity shelf;
        shelf.bBox = Vector3(3, 3, 3);
        shelf.setPosition(0, 1, 0);
        room.trackCollision(&shelf);
        CountingEntity box;
        view.addEntity(&box);
        drop(box);
        room.trackCollision(&box);

        fall(FALL_FRAMES, [&] { c.set(box); });
        draw();

        EXPECT_TRUE(vectorsNear(drawnAt(box), Vector3(0, RESTING_Y, 0), NEAR));
        EXPECT_EQ(room.collidesWith(&box, 0.1), &shelf) << "queried where it lies";
        physics.removePhysicsChild(&box);
        view.removeEntity(&box);
    }
}

// A scale set on a body is drawn from the next step on; its place stays.
TEST_F(BodyPlaceTest, AScaleSetOnABodyIsDrawnAtItsPlace)
{
    SceneEntity box;
    drop(box);
    fall(FALL_FRAMES);
    box.setScale(2, 2, 2);
    fall(1);
    const Matrix4 drawn = box.getWorldMatrix();
    EXPECT_TRUE(vectorsNear(drawn.getPosition(), Vector3(0, RESTING_Y, 0), NEAR));
    EXPECT_NEAR(Vector3(drawn[0][0], drawn[0][1], drawn[0][2]).length(), 2, 1e-6);
}

// Taken out, the box stays where it lies until a setter moves it; tracked
// again, it starts there.
TEST_F(BodyPlaceTest, ABodyTakenOutStaysWhereItLiesAndStartsThereWhenTrackedAgain)
{
    SceneEntity box;
    drop(box);
    fall(FALL_FRAMES, [&] { box.setYaw(10); });
    physics.removePhysicsChild(&box);
    EXPECT_TRUE(vectorsNear(box.getWorldPosition(), Vector3(0, RESTING_Y, 0), NEAR))
        << "setters made while it was a body do not move it afterwards";

    const PhysicsSceneEntity* again = physics.trackPhysicsChild(&box, COLLISION_SHAPE_BOX, 1);
    EXPECT_TRUE(vectorsNear(bodyPlace(again), Vector3(0, RESTING_Y, 0), NEAR));
    fall(10);
    EXPECT_TRUE(vectorsNear(box.getWorldPosition(), Vector3(0, RESTING_Y, 0), NEAR));

    physics.removePhysicsChild(&box);
    box.setPosition(1, 2, 3);
    EXPECT_TRUE(vectorsNear(box.getWorldPosition(), Vector3(1, 2, 3), 0))
        << "out of the physics, setters place it again";
}

// The scene's draw and its depth pass look from where the camera lies.
TEST_F(BodyPlaceTest, ACameraThatIsABodyLooksFromWhereItLies)
{
    Camera* camera = view.getDefaultCamera();
    drop(*camera, COLLISION_SHAPE_SPHERE);
    fall(FALL_FRAMES, [&] { camera->setYaw(5); });
    draw();
    EXPECT_TRUE(
        vectorsNear(renderer.getCameraMatrix().getPosition(), Vector3(0, RESTING_Y, 0), NEAR));
    renderer.setCameraMatrix(Matrix4());
    view.RenderDepthOnly(camera);
    EXPECT_TRUE(
        vectorsNear(renderer.getCameraMatrix().getPosition(), Vector3(0, RESTING_Y, 0), NEAR));
}

TEST_F(BodyPlaceTest, AnEmitterThatIsABodyEmitsFromWhereItLies)
{
    testing::internal::CaptureStderr();
    SceneParticleEmitter emitter("no such material", &view, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS,
                                 100, 3, Vector3(), Vector3(), Vector3(), Vector3());
    testing::internal::GetCapturedStderr();
    drop(emitter);
    fall(FALL_FRAMES);
    emitter.Trigger();
    for (const Particle* particle : emitter.getParticles())
        EXPECT_TRUE(
            vectorsNear(particle->liveBody()->getPosition(), Vector3(0, RESTING_Y, 0), NEAR));
}

// The box hangs at (0, 4, 0) under a parent at x 2: simulated and drawn at
// x 2, whether the parent's matrix was built before the box was tracked or not.
TEST_F(BodyPlaceTest, ABodyWithAParentIsSimulatedAndDrawnAtOnePlace)
{
    for (const bool parentBuiltFirst : {true, false}) {
        SCOPED_TRACE(parentBuiltFirst ? "parent built first" : "parent not built yet");
        SceneEntity parent;
        parent.setPosition(2, 0, 0);
        if (parentBuiltFirst)
            parent.rebuildTransformMatrix();
        CountingEntity box;
        parent.addChild(&box);
        view.addEntity(&parent);
        const PhysicsSceneEntity* body = drop(box);

        fall(FALL_FRAMES);
        draw();

        EXPECT_TRUE(vectorsNear(bodyPlace(body), Vector3(2, RESTING_Y, 0), NEAR));
        EXPECT_TRUE(vectorsNear(drawnAt(box), Vector3(2, RESTING_Y, 0), NEAR));
        physics.removePhysicsChild(&box);
        view.removeEntity(&parent);
        parent.removeChild(&box);
    }
}

// A parent scaled to nothing has no inverse to take the body's place into:
// the body's own matrix stays finite, and so does what it is tested by.
TEST_F(BodyPlaceTest, ABodyUnderAParentScaledToNothingStaysFinite)
{
    SceneEntity parent;
    parent.setScale(0, 0, 0);
    SceneEntity box;
    parent.addChild(&box);
    drop(box);
    fall(10);
    parent.updateEntityMatrix();
    const Matrix4 own = box.getTransformMatrix();
    for (Number n : own.ml)
        EXPECT_TRUE(std::isfinite(n));
    parent.removeChild(&box);
}

// A character keeps its position, in its parent's space.
TEST_F(BodyPlaceTest, ACharacterWithAParentIsSimulatedAndDrawnAtOnePlace)
{
    SceneEntity parent;
    parent.setPosition(2, 0, 0);
    SceneEntity walker;
    walker.bBox = Vector3(0.5, 1, 0.5);
    walker.setPosition(0, 3, 0);
    parent.addChild(&walker);
    const PhysicsCharacter* character = physics.addCharacterChild(&walker, 1, 1, 0.1);
    fall(FALL_FRAMES);

    const Vector3 ghost = fromBullet(character->ghostObject->getWorldTransform().getOrigin());
    EXPECT_NEAR(ghost.x, 2, 1e-6);
    EXPECT_LT(ghost.y, 3) << "it fell";
    EXPECT_TRUE(vectorsNear(walker.getWorldPosition(), ghost, 1e-5));
    EXPECT_NEAR(walker.getPosition().x, 0, 1e-6) << "the position is the parent's space";
    physics.removeEntity(&walker);
}

// A body under another body: each hands its entity its place after the
// step, and the child is drawn where its own body is, every frame, whichever
// of the two was tracked first. Before the draw, straight after the step,
// the child's own matrix puts it there under the parent's new place.
TEST_F(BodyPlaceTest, ABodyUnderABodyIsDrawnWhereItsBodyIsInEitherTrackingOrder)
{
    standBack();
    for (const bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst ? "child tracked first" : "parent tracked first");
        SceneEntity parent;
        DrawnEntity child;
        child.bBox = Vector3(1, 1, 1);
        hangBeside(child, parent);
        SceneEntity* const order[2] = {childFirst ? &child : &parent,
                                       childFirst ? &parent : &child};
        for (SceneEntity* entity : order)
            physics.trackPhysicsChild(entity, COLLISION_SHAPE_BOX, 1);
        const PhysicsSceneEntity* childBody = physics.getPhysicsEntityBySceneEntity(&child);

        for (int frame = 0; frame < 30; ++frame) {
            fall(1);
            const Matrix4 placed = child.getTransformMatrix() * parent.getWorldMatrix();
            ASSERT_TRUE(vectorsNear(placed.getPosition(), bodyPlace(childBody), 1e-5))
                << "its own matrix, frame " << frame;
            draw();
            ASSERT_TRUE(vectorsNear(child.drawn.getPosition(), bodyPlace(childBody), 1e-5))
                << "frame " << frame;
        }
        EXPECT_LT(bodyPlace(childBody).y, 7) << "it fell";
    }
}

// The script moves the group after every step; the box lies still at x 0.
TEST_F(BodyPlaceTest, ABodyUnderAParentMovedAfterTheStepIsDrawnWhereItsBodyIs)
{
    standBack();
    SceneEntity group;
    DrawnEntity box;
    hang(box, group);
    const PhysicsSceneEntity* body = drop(box);

    fall(FALL_FRAMES, [&] { group.Translate(0.1, 0, 0); });
    draw();

    ASSERT_TRUE(vectorsNear(bodyPlace(body), Vector3(0, RESTING_Y, 0), NEAR));
    EXPECT_TRUE(vectorsNear(box.drawn.getPosition(), bodyPlace(body), 1e-5));
    EXPECT_TRUE(vectorsNear(drawnAt(box), bodyPlace(body), 1e-5));
}

// The box keeps a link to the group at x -2 that no longer lists it, or
// never did, and the room's scene draws it at the top: it starts where it
// is drawn, under the group only when the group drew it then, and is drawn
// where its body lies.
TEST_F(BodyPlaceTest, ABodyLinkedToAParentThatDoesNotDrawItIsDrawnWhereItsBodyIs)
{
    standBack();
    enum class Link { takenOutBeforeTracking, takenOutAsABody, onlyLinked };
    const std::pair<Link, const char*> cases[] = {
        {Link::takenOutBeforeTracking, "taken out of the group before it is tracked"},
        {Link::takenOutAsABody, "taken out of the group as a body"},
        {Link::onlyLinked, "only linked to the group"},
    };
    for (const auto& [link, name] : cases) {
        SCOPED_TRACE(name);
        SceneEntity group;
        group.setPosition(-2, 0, 0);
        DrawnEntity box;
        if (link == Link::onlyLinked)
            box.setParentEntity(&group);
        else
            group.addChild(&box);
        if (link == Link::takenOutBeforeTracking)
            group.removeChild(&box);
        const PhysicsSceneEntity* body = drop(box);
        fall(2);
        if (link == Link::takenOutAsABody)
            group.removeChild(&box);
        view.addEntity(&box);

        fall(FALL_FRAMES);
        draw();

        const Number startX = link == Link::takenOutAsABody ? -2 : 0;
        ASSERT_TRUE(vectorsNear(bodyPlace(body), Vector3(startX, RESTING_Y, 0), NEAR));
        EXPECT_TRUE(vectorsNear(box.drawn.getPosition(), bodyPlace(body), 1e-5));
        EXPECT_TRUE(vectorsNear(drawnAt(box), bodyPlace(body), 1e-5));
    }
}

// A body takes its entity's own scale, not its parents': under a group
// scaled 2 a unit box is simulated and drawn at size 1, where its body lies.
TEST_F(BodyPlaceTest, ABodyUnderAScaledParentIsSimulatedAndDrawnAtItsOwnScale)
{
    standBack();
    SceneEntity group;
    group.setPosition(2, 0, 0);
    group.setScale(2, 2, 2);
    DrawnEntity box;
    hang(box, group);
    box.bBox = Vector3(1, 1, 1);
    box.setPosition(0, 2, 0);
    const PhysicsSceneEntity* body = physics.trackPhysicsChild(&box, COLLISION_SHAPE_BOX, 1);

    fall(FALL_FRAMES);
    draw();

    EXPECT_TRUE(vectorsNear(bodyPlace(body), Vector3(2, RESTING_Y, 0), NEAR));
    EXPECT_TRUE(vectorsNear(box.drawn.getPosition(), bodyPlace(body), 1e-5));
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(Vector3(box.drawn[axis][0], box.drawn[axis][1], box.drawn[axis][2]).length(), 1,
                    1e-6)
            << "axis " << axis;
}

// A warp takes a place in the world: under a parent at x 2 the body goes to
// x 0, and is drawn there.
TEST_F(BodyPlaceTest, AWarpUnderAParentTakesAPlaceInTheWorld)
{
    standBack();
    SceneEntity parent;
    parent.setPosition(2, 0, 0);
    DrawnEntity box;
    hang(box, parent);
    const PhysicsSceneEntity* body = drop(box);
    fall(FALL_FRAMES);

    physics.warpEntity(&box, Vector3(0, 3, 0));
    fall(1);
    draw();

    EXPECT_NEAR(bodyPlace(body).x, 0, 1e-6);
    EXPECT_NEAR(box.drawn.getPosition().x, 0, 1e-5);
}

// What follows an entity under a falling body, a character or a plain
// collision child, takes the body's place of the same step, whichever was
// tracked first: the character's entity is drawn where its ghost is, the
// plain child's object lies where its entity is drawn.
TEST_F(BodyPlaceTest, AFollowerUnderABodyGoesWithItsPlaceInEitherTrackingOrder)
{
    standBack();
    for (const bool character : {true, false}) {
        for (const bool followerFirst : {true, false}) {
            SCOPED_TRACE(character ? "character" : "plain collision child");
            SCOPED_TRACE(followerFirst ? "tracked first" : "tracked after the body");
            SceneEntity parent;
            DrawnEntity follower;
            follower.bBox = Vector3(0.5, 1, 0.5);
            hangBeside(follower, parent);
            const PhysicsCharacter* walker = nullptr;
            const CollisionSceneEntity* plain = nullptr;
            const auto track = [&] {
                if (character)
                    walker = physics.addCharacterChild(&follower, 1, 1, 0.1);
                else
                    plain = physics.trackCollision(&follower);
            };
            if (followerFirst)
                track();
            physics.trackPhysicsChild(&parent, COLLISION_SHAPE_BOX, 1);
            if (!followerFirst)
                track();

            for (int frame = 0; frame < 30; ++frame) {
                fall(1);
                draw();
                const btCollisionObject* object =
                    character ? walker->ghostObject : plain->collisionObject;
                const Vector3 followed = fromBullet(object->getWorldTransform().getOrigin());
                const testing::AssertionResult together =
                    vectorsNear(follower.drawn.getPosition(), followed, 1e-5);
                EXPECT_TRUE(together) << "frame " << frame;
                if (!together)
                    break;
            }
            EXPECT_LT(follower.drawn.getPosition().y, 7) << "it fell";
        }
    }
}

// The entity's own matrix, as Entity_getTransformMatrix reads it, is its
// body's place taken into its parent's space as soon as the body moves,
// though nothing draws it: after the steps it rests by, a warp or an
// Update row. The box rests at (-3, 0.5, 0), alone or under a parent at
// x 2 that nothing draws.
TEST_F(BodyPlaceTest, AHeldEntitysOwnMatrixIsItsBodysPlaceAfterEveryStepWarpAndUpdateRow)
{
    const Vector3 warped(-3, 8, 0);
    struct Case {
        const char* name;
        std::function<void(SceneEntity&, PhysicsSceneEntity&)> move;
        Vector3 place;
    };
    const Case cases[] = {
        {"the steps it rests after", [](SceneEntity&, PhysicsSceneEntity&) {},
         Vector3(-3, RESTING_Y, 0)},
        {"the scene's warp",
         [&](SceneEntity& box, PhysicsSceneEntity&) { physics.warpEntity(&box, warped); }, warped},
        {"the scene's warp and the Update row",
         [&](SceneEntity& box, PhysicsSceneEntity& body) {
             physics.warpEntity(&box, warped);
             body.Update();
         },
         warped},
        {"the body's warp",
         [&](SceneEntity&, PhysicsSceneEntity& body) { body.warpTo(warped, true); }, warped},
    };
    for (const bool underParent : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(underParent ? "under a parent at x 2" : "without a parent");
            SceneEntity parent;
            parent.setPosition(2, 0, 0);
            SceneEntity box;
            if (underParent)
                parent.addChild(&box);
            box.bBox = Vector3(1, 1, 1);
            box.setPosition(underParent ? -5 : -3, 4, 0);
            PhysicsSceneEntity* body = physics.trackPhysicsChild(&box, COLLISION_SHAPE_BOX, 1);

            fall(FALL_FRAMES);
            c.move(box, *body);

            const Vector3 parentPlace = underParent ? Vector3(2, 0, 0) : Vector3();
            EXPECT_TRUE(
                vectorsNear(box.getTransformMatrix().getPosition(), c.place - parentPlace, NEAR));
            EXPECT_TRUE(vectorsNear(drawnAt(box), c.place, NEAR));
        }
    }
}

// An entity with two bodies takes the place of the one brought to it last:
// warped, the newer puts it at y 50 at once; the older's Update row puts it
// back at y 2, the newer's at y 50 again.
TEST_F(BodyPlaceTest, AnEntityWithTwoBodiesTakesThePlaceOfTheOneBroughtToItLast)
{
    SceneEntity box;
    box.bBox = Vector3(1, 1, 1);
    box.setPosition(0, 2, 0);
    PhysicsSceneEntity* older = physics.trackPhysicsChild(&box);
    PhysicsSceneEntity* newer = physics.trackPhysicsChild(&box);
    const auto ownY = [&box] { return box.getTransformMatrix().getPosition().y; };

    physics.warpEntity(&box, Vector3(0, 50, 0));
    EXPECT_NEAR(ownY(), 50, 1e-5) << "the newer's warp";
    older->Update();
    EXPECT_NEAR(ownY(), 2, 1e-5) << "the older's Update row";
    newer->Update();
    EXPECT_NEAR(ownY(), 50, 1e-5) << "the newer's Update row";
}

// The box is made under a parent and lies there; another parent that lists
// it draws it, the only one of the two in the room's scene, at its body's
// place, as every reader has it.
TEST_F(BodyPlaceTest, AHeldBodyIsDrawnAtItsPlaceByWhicheverParentDrawsIt)
{
    standBack();
    enum class Links { listedByTwoThenLeftByOne, listedByOneLinkedToAnother, linkedAgainToALister };
    const std::pair<Links, const char*> cases[] = {
        {Links::listedByTwoThenLeftByOne,
         "listed by A and B, made under B, then taken out of B's children"},
        {Links::listedByOneLinkedToAnother, "listed by A, made under it, then linked to B"},
        {Links::linkedAgainToALister,
         "listed by A and B, made under B, then linked to none and to B again"},
    };
    for (const auto& [links, name] : cases) {
        SCOPED_TRACE(name);
        SceneEntity a;
        a.setPosition(-2, 0, 0);
        SceneEntity b;
        b.setPosition(2, 0, 0);
        DrawnEntity box;
        a.addChild(&box);
        if (links != Links::listedByOneLinkedToAnother)
            b.addChild(&box);
        const PhysicsSceneEntity* body = drop(box);
        fall(2);
        SceneEntity* drawer = &a;
        switch (links) {
        case Links::listedByTwoThenLeftByOne:
            b.removeChild(&box);
            break;
        case Links::listedByOneLinkedToAnother:
            box.setParentEntity(&b);
            break;
        case Links::linkedAgainToALister:
            box.setParentEntity(nullptr);
            box.setParentEntity(&b);
            drawer = &b;
            break;
        }
        view.addEntity(drawer);

        fall(FALL_FRAMES);
        draw();

        const Number madeUnderX = links == Links::listedByOneLinkedToAnother ? -2 : 2;
        ASSERT_TRUE(vectorsNear(bodyPlace(body), Vector3(madeUnderX, RESTING_Y, 0), NEAR));
        EXPECT_TRUE(vectorsNear(box.drawn.getPosition(), bodyPlace(body), 1e-5));
        EXPECT_TRUE(vectorsNear(drawnAt(box), bodyPlace(body), 1e-5));
        EXPECT_TRUE(vectorsNear(box.getWorldPosition(), bodyPlace(body), 1e-5));
    }
}

// The room's scene draws the box at x 0, linked to a group at x -2 by the
// link alone: made a body or a character, it starts at x 0 and is drawn
// there from the first frame.
TEST_F(BodyPlaceTest, ABodyOrACharacterStartsWhereItsEntityIsDrawn)
{
    standBack();
    for (const bool character : {false, true}) {
        SCOPED_TRACE(character ? "character" : "body");
        SceneEntity group;
        group.setPosition(-2, 0, 0);
        DrawnEntity box;
        box.bBox = Vector3(0.5, 1, 0.5);
        box.setPosition(0, 3, 0);
        box.setParentEntity(&group);
        view.addEntity(&box);
        const btCollisionObject* object =
            character ? static_cast<const btCollisionObject*>(
                            physics.addCharacterChild(&box, 1, 1, 0.1)->ghostObject)
                      : physics.trackPhysicsChild(&box, COLLISION_SHAPE_BOX, 1)->rigidBody;
        EXPECT_NEAR(object->getWorldTransform().getOrigin().x(), 0, 1e-6) << "where it starts";

        fall(1);
        draw();

        EXPECT_NEAR(box.drawn.getPosition().x, 0, 1e-5) << "where it is drawn";
    }
}

// A character that the room's scene draws at the top, linked alone to a
// group at x 20, or that a group at x -2 draws, linked to the one at x 20:
// where it is drawn, its world matrix, the camera's culling and the room's
// query all take it at its ghost's place.
TEST_F(BodyPlaceTest, ACharactersReadersAndItsDrawingAgreeWhateverItsLink)
{
    standBack();
    for (const bool drawnByAGroup : {false, true}) {
        SCOPED_TRACE(drawnByAGroup ? "drawn by a group" : "drawn by the scene");
        SceneEntity linked;
        linked.setPosition(20, 0, 0);
        SceneEntity group;
        group.setPosition(-2, 0, 0);
        DrawnEntity walker;
        walker.bBox = Vector3(0.5, 1, 0.5);
        walker.setBBoxRadius(0.5);
        walker.setPosition(0, 3, 0);
        if (drawnByAGroup)
            hang(walker, group);
        else
            view.addEntity(&walker);
        walker.setParentEntity(&linked);
        const PhysicsCharacter* character = physics.addCharacterChild(&walker, 1, 1, 0.1);

        fall(FALL_FRAMES);
        draw();

        const Vector3 ghost = fromBullet(character->ghostObject->getWorldTransform().getOrigin());
        ASSERT_NEAR(ghost.x, drawnByAGroup ? -2 : 0, 1e-6);
        ASSERT_LT(ghost.y, 2) << "it fell";
        EXPECT_TRUE(vectorsNear(walker.drawn.getPosition(), ghost, 1e-5));
        EXPECT_TRUE(vectorsNear(drawnAt(walker), ghost, 1e-5));
        EXPECT_TRUE(vectorsNear(walker.getWorldPosition(), ghost, 1e-5));
        EXPECT_TRUE(view.getDefaultCamera()->canSee(&walker));
        ExtCollisionScene room;
        SceneEntity shelf;
        shelf.bBox = Vector3(3, 3, 3);
        shelf.setPosition(ghost.x, ghost.y, 0);
        room.trackCollision(&shelf);
        room.trackCollision(&walker);
        EXPECT_EQ(room.collidesWith(&walker, 0.1), &shelf);
    }
}

// What the scene's readers take for a body's place in the world is its
// body's place under a link to a parent that does not draw it, and under a
// parent scaled to nothing, which draws it nowhere.
TEST_F(BodyPlaceTest, TheReadersTakeABodyAtItsPlaceUnderAStaleLinkOrAParentScaledToNothing)
{
    for (const bool scaledToNothing : {false, true}) {
        SCOPED_TRACE(scaledToNothing ? "listed by a parent scaled to nothing"
                                     : "linked to a parent that does not list it");
        SceneEntity parent;
        parent.setPosition(-2, 0, 0);
        SceneEntity box;
        if (scaledToNothing) {
            parent.setScale(0, 0, 0);
            parent.addChild(&box);
        } else {
            box.setParentEntity(&parent);
        }
        const PhysicsSceneEntity* body = drop(box);
        fall(10);
        parent.updateEntityMatrix();

        EXPECT_TRUE(vectorsNear(box.getWorldPosition(), bodyPlace(body), 1e-6));
        EXPECT_TRUE(vectorsNear(drawnAt(box), bodyPlace(body), 1e-6));
    }
}

// Taken out under a group, the box stays where its body left it in the
// group's space: the group, moved afterwards, carries it along.
TEST_F(BodyPlaceTest, ABodyTakenOutUnderAParentStaysInItsParentsSpace)
{
    standBack();
    SceneEntity group;
    DrawnEntity box;
    hang(box, group);
    const PhysicsSceneEntity* body = drop(box);
    fall(FALL_FRAMES);
    const Vector3 left = bodyPlace(body);
    physics.removePhysicsChild(&box);

    draw();
    EXPECT_TRUE(vectorsNear(box.drawn.getPosition(), left, 1e-5)) << "where the body left it";
    group.Translate(3, 0, 0);
    draw();
    EXPECT_TRUE(vectorsNear(box.drawn.getPosition(), left + Vector3(3, 0, 0), 1e-5))
        << "carried along";
}
