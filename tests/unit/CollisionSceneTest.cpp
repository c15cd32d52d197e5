// Collision scenes over Bullet's collision world: shapes by type code, the
// transform that follows the entity, the pair tests read from the last pass,
// the push-out whichever body Bullet reports first, the ray test, tracking and
// removal, the broadphase's capacity and the order of teardown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "CapturedOutput.h"
#include "SceneTestRig.h"
#include "ZarnCollisionScene.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneMesh.h"

using namespace Zarnock;

namespace {

// Lets a test look at the world the scene runs.
class OpenCollisionScene : public CollisionScene {
public:
    using CollisionScene::CollisionScene;
    using CollisionScene::collisionWorld;

    // Counts the dispatcher's manifolds that hold no contact point. Such a manifold exists when
    // two objects' bounding boxes overlap but their shapes do not touch, so a non-zero count shows
    // that a pair can be listed by the broadphase without colliding.
    int manifoldsWithoutPoints() const
    {
        btDispatcher* pairs = collisionWorld->getDispatcher();
        int empty = 0;
        for (int i = 0; i < pairs->getNumManifolds(); ++i)
            empty += pairs->getManifoldByIndexInternal(i)->getNumContacts() == 0 ? 1 : 0;
        return empty;
    }
};

// The sizes the type table speaks of, read back from the shape.
Vector3 dimensions(const btCollisionShape* shape)
{
    // Each case reads back the sizes its shape was built from. Box and cylinder half extents are
    // read with the margin added back, so they compare to the size asked for. A sphere repeats its
    // radius on all three axes. A capsule gives radius, half height, radius, and a cone gives
    // radius, full height, radius.
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        return fromBullet(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
    case CYLINDER_SHAPE_PROXYTYPE:
        return fromBullet(static_cast<const btCylinderShape*>(shape)->getHalfExtentsWithMargin());
    case SPHERE_SHAPE_PROXYTYPE: {
        const Number radius = static_cast<const btSphereShape*>(shape)->getRadius();
        return Vector3(radius, radius, radius);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        return Vector3(capsule->getRadius(), capsule->getHalfHeight(), capsule->getRadius());
    }
    case CONE_SHAPE_PROXYTYPE: {
        const auto* cone = static_cast<const btConeShape*>(shape);
        return Vector3(cone->getRadius(), cone->getHeight(), cone->getRadius());
    }
    default:
        // Any other shape, such as a convex hull, has no entry here and reads as the zero vector.
        return Vector3();
    }
}

// A tolerance of 0 asks for exact equality on every component.
void expectNear(const Vector3& actual, const Vector3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

// Entities live in the fixture's vector, not in the scene. Popping or resetting one deletes the
// entity mid-test, and the tests use that to check what dying does to the scene.
class CollisionSceneTest : public SceneTestRig {
protected:
    // A plain entity of the given size, at the given place, owned by the test.
    SceneEntity* entityAt(Number x, Number y, Number z, Vector3 size = Vector3(1, 1, 1))
    {
        // The unique_ptr keeps ownership with the test, and the raw pointer handed out stays valid
        // until the entry is popped or reset.
        entities.push_back(std::make_unique<SceneEntity>());
        SceneEntity* entity = entities.back().get();
        entity->bBox = size;
        entity->setPosition(x, y, z);
        return entity;
    }

    // addCollisionChild both lists the entity in the scene and tracks it, unlike trackCollision.
    CollisionSceneEntity* boxAt(Number x, Number y, Number z, Vector3 size = Vector3(1, 1, 1))
    {
        return scene.addCollisionChild(entityAt(x, y, z, size));
    }

    // Tracks one small entity as often as the scene takes, moved along x
    // each time so that no two of its objects pair up; gives the entity.
    SceneEntity* fill(CollisionScene& target)
    {
        // One tiny entity is tracked once per slot. Each trackCollision places a new object where
        // the entity stands at that moment, so moving the entity between calls spreads the objects
        // out.
        SceneEntity* entity = entityAt(0, 0, 0, Vector3(0.01, 0.01, 0.01));
        // With 63 slots the step is 1900 / 63 ≈ 30.2, so objects run from x = -950 to about 920.
        // With 15 slots the step is about 126.7. Either way, 0.01-sized objects never overlap.
        const Number step = 1900.0 / target.maxCollisionObjects();
        for (int i = 0; i < target.maxCollisionObjects(); ++i) {
            entity->setPosition(-950 + i * step, 0, 0);
            EXPECT_NE(target.trackCollision(entity), nullptr) << i;
        }
        return entity;
    }

    // Captures everything written to stderr while run executes and returns it. Tests compare log
    // lines exactly, and expected warnings stay out of the test output.
    std::string quietly(const std::function<void()>& run)
    {
        CaptureStderr();
        run();
        return GetCapturedStderr();
    }

    // Declared before the scene, so members are destroyed in reverse order: the scene goes first
    // and the entities outlive it.
    std::vector<std::unique_ptr<SceneEntity>> entities;
    OpenCollisionScene scene{true};
};

struct ShapeCase {
    const char* name;
    int type;
    int proxyType;
    Vector3 dimensions;
};

// bBox (2, 4, 6), scale (2, 3, -0.5): only the box and the sphere scale.
TEST_F(CollisionSceneTest, ShapesFollowTheTypeTable)
{
    // Worked from bBox (2, 4, 6) and scale (2, 3, -0.5). The box is the half size (1, 2, 3) times
    // the absolute scale, giving (2, 6, 1.5); the -0.5 gives 1.5, not -1.5. The sphere uses the
    // largest scale component, 3. The character capsule's half height is 4 / 2 / 2 = 1. The plane
    // keeps x and z halves 1 and 3 with a 0.05 thickness. The cone takes the wider of 1 and 3 with
    // the full height 4.
    const ShapeCase cases[] = {
        {"box: scaled half extents, mirror ignored",
         COLLISION_SHAPE_BOX,
         BOX_SHAPE_PROXYTYPE,
         {2, 6, 1.5}},
        {"sphere: radius x maxScale", COLLISION_SHAPE_SPHERE, SPHERE_SHAPE_PROXYTYPE, {3, 3, 3}},
        {"character: capsule, half of half the height",
         COLLISION_SHAPE_CHARACTER,
         CAPSULE_SHAPE_PROXYTYPE,
         {1, 1, 1}},
        {"capsule", COLLISION_SHAPE_CAPSULE, CAPSULE_SHAPE_PROXYTYPE, {1, 1, 1}},
        {"plane: thin unscaled box", COLLISION_SHAPE_PLANE, BOX_SHAPE_PROXYTYPE, {1, 0.05, 3}},
        {"cone: wider of x and z, full height",
         COLLISION_SHAPE_CONE,
         CONE_SHAPE_PROXYTYPE,
         {3, 4, 3}},
        {"cylinder: unscaled half extents",
         COLLISION_SHAPE_CYLINDER,
         CYLINDER_SHAPE_PROXYTYPE,
         {1, 2, 3}},
    };
    SceneEntity* entity = entityAt(0, 0, 0, Vector3(2, 4, 6));
    entity->setScale(2, 3, -0.5);
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A standalone collision entity, not in any scene; it is destroyed at the end of each
        // iteration, and the shared entity is reused.
        const CollisionSceneEntity child(entity, c.type);
        ASSERT_NE(child.shape, nullptr);
        EXPECT_EQ(child.shape->getShapeType(), c.proxyType);
        // The convex shape and the object's shape must be the very object in shape, not copies.
        EXPECT_EQ(child.getConvexShape(), child.shape);
        EXPECT_EQ(child.collisionObject->getCollisionShape(), child.shape);
        expectNear(dimensions(child.shape), c.dimensions, 1e-6);
    }
}

TEST_F(CollisionSceneTest, CodesWithoutAShapeBuildNone)
{
    SceneEntity* entity = entityAt(0, 0, 0);
    // COLLISION_SHAPE_NONE and codes outside the table (negative, just past the end, far past it)
    // all build nothing. The test checks this through both the constructor and
    // createCollisionShape.
    for (int type : {COLLISION_SHAPE_NONE, -1, 9, 1000}) {
        SCOPED_TRACE(type);
        const CollisionSceneEntity child(entity, type);
        EXPECT_EQ(child.shape, nullptr);
        EXPECT_EQ(child.getConvexShape(), nullptr);
        EXPECT_EQ(child.createCollisionShape(entity, type), nullptr);
    }
}

TEST_F(CollisionSceneTest, MeshHullTakesEveryVertexUnscaled)
{
    // Two triangles sharing two corners give six vertices. The hull keeps all six, with no
    // deduplication.
    SceneMesh mesh(MESH_TRIANGLES);
    for (Number top : {1.0, 3.0}) {
        auto* polygon = new Polygon();
        polygon->addVertex(-1, 0, -1);
        polygon->addVertex(1, 0, -1);
        polygon->addVertex(0, top, 1);
        mesh.getMesh()->addPolygon(polygon);
    }
    // A scale of 5 that the hull must ignore: neither its points nor its local scaling carry it.
    mesh.setScale(5, 5, 5);
    const CollisionSceneEntity child(&mesh, COLLISION_SHAPE_MESH);
    const auto* hull = dynamic_cast<const btConvexHullShape*>(child.shape);
    ASSERT_NE(hull, nullptr);
    ASSERT_EQ(hull->getNumPoints(), 6);
    EXPECT_EQ(hull->getUnscaledPoints()[5], btVector3(0, 3, 1));
    EXPECT_EQ(hull->getLocalScaling(), btVector3(1, 1, 1));
    btVector3 low, high;
    hull->getAabb(btTransform::getIdentity(), low, high);
    // The top vertex is at y = 3, so the box stays under 3.5 (3 plus margin). A scale applied
    // anywhere would push it to about 15.
    EXPECT_LT(high.y(), 3.5);
}

TEST_F(CollisionSceneTest, EmptyMeshGivesAnEmptyHull)
{
    SceneMesh mesh(MESH_TRIANGLES);
    // A mesh with no polygons still yields a collision entity, and a pass over its zero-point hull
    // must run.
    CollisionSceneEntity* child = scene.addCollisionChild(&mesh, COLLISION_SHAPE_MESH);
    ASSERT_NE(child, nullptr);
    scene.Update();
    EXPECT_EQ(dynamic_cast<const btConvexHullShape*>(child->shape)->getNumPoints(), 0);
}

TEST_F(CollisionSceneTest, MeshCodeOnAPlainEntityLogsAndBuildsAnUnscaledBox)
{
    SceneEntity* entity = entityAt(0, 0, 0, Vector3(2, 4, 6));
    // COLLISION_SHAPE_BOX would scale this entity. Here the mesh code falls back to a box of plain
    // half bBox (1, 2, 3), ignoring the scale of 3.
    entity->setScale(3, 3, 3);
    std::unique_ptr<CollisionSceneEntity> child;
    const std::string log = quietly(
        [&] { child = std::make_unique<CollisionSceneEntity>(entity, COLLISION_SHAPE_MESH); });
    EXPECT_EQ(log, "Tried to make a mesh collision object from a non-mesh\n");
    ASSERT_NE(child->shape, nullptr);
    EXPECT_EQ(child->shape->getShapeType(), BOX_SHAPE_PROXYTYPE);
    expectNear(dimensions(child->shape), Vector3(1, 2, 3), 1e-6);
}

TEST_F(CollisionSceneTest, NullEntityGivesAnObjectWithoutShape)
{
    // A null entity still constructs and updates, just without a shape. The scene refuses null
    // outright and lists nothing.
    CollisionSceneEntity child(nullptr, COLLISION_SHAPE_BOX);
    child.Update();
    EXPECT_EQ(child.shape, nullptr);
    EXPECT_EQ(scene.trackCollision(nullptr), nullptr);
    EXPECT_EQ(scene.addCollisionChild(nullptr), nullptr);
    EXPECT_EQ(scene.getNumEntities(), 0);
}

// The basis columns are the matrix rows: a box long in z, turned a quarter
// about y and lifted by its parent, reaches along x at the parent's height.
TEST_F(CollisionSceneTest, ObjectFollowsTheWorldMatrixOfItsEntity)
{
    // The parent lifts the bar to y = 10. The yaw turns the bar's 5-long z extent onto x, so it
    // spans x from -2.5 to 2.5 at y = 10.
    SceneEntity* parent = entityAt(0, 10, 0);
    SceneEntity* bar = entityAt(0, 0, 0, Vector3(1, 1, 5));
    parent->addChild(bar);
    // The parent's matrix is built here; the bar's yaw is set afterwards.
    parent->rebuildTransformMatrix();
    bar->setYaw(90);
    CollisionSceneEntity* barChild = scene.trackCollision(bar);
    // The probe at x = 2.2 (extent 1.7 to 2.7) overlaps the turned bar's end. The box below sits
    // where the bar would be without its parent's lift.
    CollisionSceneEntity* probe = boxAt(2.2, 10, 0);
    CollisionSceneEntity* below = boxAt(2.2, 0, 0);
    scene.Update();
    EXPECT_TRUE(scene.testCollisionOnCollisionChild(barChild, probe).collided);
    EXPECT_FALSE(scene.testCollisionOnCollisionChild(barChild, below).collided);
}

// Any point of the entity lands where the engine's own matrix puts it.
TEST_F(CollisionSceneTest, TransformMapsPointsLikeTheEngineMatrix)
{
    // Roll on the parent and yaw plus pitch on the child give a basis with no zero terms, so a
    // swapped row and column would move the points.
    SceneEntity* parent = entityAt(1, 2, 3);
    parent->setRoll(30);
    SceneEntity* entity = entityAt(-4, 5, 6);
    parent->addChild(entity);
    entity->setYaw(45);
    entity->setPitch(20);
    CollisionSceneEntity* child = scene.trackCollision(entity);
    scene.Update();
    const Matrix4 world = entity->getConcatenatedMatrix();
    const btTransform& placed = child->collisionObject->getWorldTransform();
    // Off-centre local points expose both rotation and translation errors; the origin alone would
    // test only translation.
    for (const Vector3& local : {Vector3(0, 0, 2.5), Vector3(1, -2, 0.5)}) {
        SCOPED_TRACE(local.x);
        expectNear(fromBullet(placed * toBullet(local)), world * local, 1e-5);
    }
}

// The pass builds the matrices of the entity and of each of its parents that
// changed since they were last built, as drawing does: a child tracked below
// a grandparent and a parent that move after a pass follows them at the next.
TEST_F(CollisionSceneTest, ThePassBuildsTheMatricesOfTheParentsThatChanged)
{
    SceneEntity* grandparent = entityAt(0, 0, 0);
    SceneEntity* parent = entityAt(0, 0, 0);
    SceneEntity* child = entityAt(1, 0, 0);
    grandparent->addChild(parent);
    parent->addChild(child);
    CollisionSceneEntity* tracked = scene.trackCollision(child);
    // The first pass builds every matrix. The moves below then mark the grandparent and parent as
    // changed without rebuilding them.
    scene.Update();
    grandparent->setPosition(0, 10, 0);
    parent->setPosition(0, 0, 3);
    scene.Update();
    // The child's local x of 1 plus the parent's z of 3 plus the grandparent's y of 10 gives (1,
    // 10, 3), reached only if the pass rebuilt both ancestors.
    expectNear(fromBullet(tracked->collisionObject->getWorldTransform().getOrigin()),
               Vector3(1, 10, 3), 1e-6);
}

// Tracking places the object at once, before any collision pass.
TEST_F(CollisionSceneTest, RayFindsAnEntityTrackedThisFrame)
{
    SceneEntity* entity = boxAt(5, 0, 0)->getSceneEntity();
    // No Update has run, yet the ray along x hits the box at x = 5. The second ray crosses the
    // empty origin and must miss.
    EXPECT_EQ(scene.getFirstEntityInRay(Vector3(0, 0, 0), Vector3(20, 0, 0)).hitEntity, entity);
    EXPECT_EQ(scene.getFirstEntityInRay(Vector3(-1, 0, -1), Vector3(1, 0, 1)).hitEntity, nullptr);
}

// A box scaled by 2 reaches to x = 1; the scale is in its shape and must not
// be applied a second time through the transform.
TEST_F(CollisionSceneTest, ScaleCountsOnceForABox)
{
    struct {
        const char* name;
        Number otherX;
        bool collided;
    } const cases[] = {{"overlapping by 0.1", 1.4, true}, {"apart by 0.1", 1.6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case, so objects from an earlier case cannot pair. The entities
        // accumulate in the fixture, and entities.back() is this case's other box.
        OpenCollisionScene local(true);
        SceneEntity* scaled = entityAt(0, 0, 0);
        scaled->setScale(2, 2, 2);
        local.trackCollision(scaled);
        local.trackCollision(entityAt(c.otherX, 0, 0));
        local.Update();
        EXPECT_EQ(local.testCollision(scaled, entities.back().get()).collided, c.collided);
        const btCollisionObject* object = local.getCollisionByScreenEntity(scaled)->collisionObject;
        // A unit-length basis row shows the transform carries rotation only; a row of length 2
        // would mean the scale is counted twice.
        EXPECT_NEAR(object->getWorldTransform().getBasis().getRow(0).length(), 1, 1e-6);
    }
}

TEST_F(CollisionSceneTest, PairTestReadsOnlyTheLastPass)
{
    CollisionSceneEntity* a = boxAt(0, 0, 0);
    // Unit boxes 0.9 apart overlap by 0.1 on y.
    CollisionSceneEntity* b = boxAt(0, 0.9, 0);
    // Before any pass there is no manifold, so no collision even though the boxes overlap.
    EXPECT_FALSE(scene.testCollisionOnCollisionChild(a, b).collided);
    scene.Update();
    EXPECT_TRUE(scene.testCollisionOnCollisionChild(a, b).collided);
    b->getSceneEntity()->setPosition(0, 5, 0);
    // b has moved away, but the result still comes from the last pass.
    EXPECT_TRUE(scene.testCollisionOnCollisionChild(a, b).collided);
    scene.Update();
    EXPECT_FALSE(scene.testCollisionOnCollisionChild(a, b).collided);
}

// Four points of a face contact, each 0.1 deep: their average, either way.
TEST_F(CollisionSceneTest, PairTestAveragesAndIsSymmetric)
{
    CollisionSceneEntity* a = boxAt(0, 0, 0);
    CollisionSceneEntity* b = boxAt(0, 0.9, 0);
    scene.Update();
    // The boxes are aligned along y, so a face contact with four points is expected. The averaged
    // distance is -0.1 and the normal is along y, with either sign accepted.
    const CollisionResult ab = scene.testCollisionOnCollisionChild_Convex(a, b);
    const CollisionResult ba = scene.testCollisionOnCollisionChild_Convex(b, a);
    EXPECT_TRUE(ab.collided);
    EXPECT_NEAR(ab.contactDistance, -0.1, 1e-5);
    EXPECT_NEAR(std::fabs(ab.contactNormal.y), 1, 1e-5);
    // Exact equality in both argument orders: the result does not depend on which child is passed
    // first.
    EXPECT_EQ(ab.contactNormal.x, ba.contactNormal.x);
    EXPECT_EQ(ab.contactNormal.y, ba.contactNormal.y);
    EXPECT_EQ(ab.contactDistance, ba.contactDistance);
    // A pair test reports contact only and never computes a new position.
    EXPECT_FALSE(ab.hasNewPosition);
    const CollisionResult byEntity = scene.testCollision(b->getSceneEntity(), a->getSceneEntity());
    EXPECT_EQ(byEntity.contactDistance, ab.contactDistance);
}

// Spheres of radius 0.5 one unit apart touch at distance exactly 0.
TEST_F(CollisionSceneTest, PointAtDistanceZeroCounts)
{
    // Default bBox 1 gives radius 0.5, so centres one unit apart touch exactly. A point at
    // distance 0 must count as a collision.
    CollisionSceneEntity* a = scene.addCollisionChild(entityAt(0, 0, 0), COLLISION_SHAPE_SPHERE);
    CollisionSceneEntity* b = scene.addCollisionChild(entityAt(1, 0, 0), COLLISION_SHAPE_SPHERE);
    scene.Update();
    const CollisionResult touching = scene.testCollisionOnCollisionChild(a, b);
    EXPECT_TRUE(touching.collided);
    EXPECT_EQ(touching.contactDistance, 0);
    EXPECT_NEAR(std::fabs(touching.contactNormal.x), 1, 1e-6);
}

// Diagonal spheres: the bounds overlap, so a manifold exists, with no point.
TEST_F(CollisionSceneTest, ManifoldWithoutPointsIsNoCollision)
{
    CollisionSceneEntity* a = scene.addCollisionChild(entityAt(0, 0, 0), COLLISION_SHAPE_SPHERE);
    // The centre distance is √1.28 ≈ 1.13, more than the combined radius of 1, so the shapes do
    // not touch. Their bounding boxes still overlap on x and y (-0.5..0.5 against 0.3..1.3), so a
    // manifold is made.
    CollisionSceneEntity* b =
        scene.addCollisionChild(entityAt(0.8, 0.8, 0), COLLISION_SHAPE_SPHERE);
    scene.Update();
    ASSERT_EQ(scene.manifoldsWithoutPoints(), 1);
    const CollisionResult result = scene.testCollisionOnCollisionChild(a, b);
    EXPECT_FALSE(result.collided);
    // With no point, distance and normal stay zero.
    EXPECT_EQ(result.contactDistance, 0);
    EXPECT_EQ(result.contactNormal.length(), 0);
}

TEST_F(CollisionSceneTest, UntrackedPairsAndNullsAreNoCollision)
{
    CollisionSceneEntity* a = boxAt(0, 0, 0);
    SceneEntity* untracked = entityAt(0, 0, 0);
    scene.Update();
    // An untracked entity, two nulls, and a null child each give an empty result, not a crash.
    const CollisionResult results[] = {
        scene.testCollision(a->getSceneEntity(), untracked),
        scene.testCollision(nullptr, nullptr),
        scene.testCollisionOnCollisionChild(a, nullptr),
    };
    for (const CollisionResult& result : results) {
        EXPECT_FALSE(result.collided);
        EXPECT_EQ(result.contactDistance, 0);
    }
}

struct PushCase {
    const char* name;
    // The order of tracking decides which object Bullet reports as the manifold's first body. Both
    // orders must push the chosen box away from the other.
    bool lowerTrackedFirst;
    bool pushLower;
    Number expectedMove;
};

// Lower box at y 0, upper at y 0.9: the pushed one leaves the other by 0.1,
// whichever of the two Bullet made the first body.
TEST_F(CollisionSceneTest, PushOutLeavesTheOtherBodyInEitherOrder)
{
    const PushCase cases[] = {
        {"lower tracked first, push lower", true, true, -0.1},
        {"lower tracked first, push upper", true, false, 0.1},
        {"upper tracked first, push lower", false, true, -0.1},
        {"upper tracked first, push upper", false, false, 0.1},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCollisionScene local(true);
        SceneEntity* lower = entityAt(0, 0, 0);
        SceneEntity* upper = entityAt(0, 0.9, 0);
        for (SceneEntity* entity :
             c.lowerTrackedFirst ? std::vector{lower, upper} : std::vector{upper, lower})
            local.trackCollision(entity);
        local.Update();
        SceneEntity* pushed = c.pushLower ? lower : upper;
        const Number before = pushed->getPosition().y;
        // Pushing the lower box moves it down by the 0.1 overlap; pushing the upper box moves it
        // up by 0.1.
        local.adjustForCollision(local.getCollisionByScreenEntity(pushed));
        EXPECT_NEAR(pushed->getPosition().y - before, c.expectedMove, 1e-5);
        local.Update();
        // After a new pass the pair is at most touching. Distance 0 is also what an empty result
        // gives.
        EXPECT_GE(local.testCollision(lower, upper).contactDistance, -1e-5);
    }
}

// Between two walls the moves add up and cancel; the entity is skipped itself.
// Pushing out no entity moves nothing.
TEST_F(CollisionSceneTest, PushOutAddsTheMovesOfEveryContact)
{
    SceneEntity* middle = entityAt(0, 0, 0);
    // Walls at x = ±0.9 each overlap by 0.1 and push +0.1 and -0.1, which cancel. The box at y =
    // 0.95 overlaps by 0.05 and pushes -0.05, so the net move is (0, -0.05, 0).
    CollisionSceneEntity* pushed = scene.trackCollision(middle);
    boxAt(0.9, 0, 0);
    boxAt(-0.9, 0, 0);
    boxAt(0, 0.95, 0);
    scene.Update();
    // Flattens every fixture entity's position so one exact comparison shows that nothing moved.
    const auto positions = [&] {
        std::vector<Number> all;
        for (const auto& entity : entities) {
            const Vector3 at = entity->getPosition();
            all.insert(all.end(), {at.x, at.y, at.z});
        }
        return all;
    };
    const std::vector<Number> before = positions();
    // A null collision entity must leave every position unchanged.
    scene.adjustForCollision(nullptr);
    EXPECT_EQ(positions(), before);
    scene.adjustForCollision(pushed);
    expectNear(middle->getPosition(), Vector3(0, -0.05, 0), 1e-5);
}

TEST_F(CollisionSceneTest, RayFindsTheClosestTrackedEntity)
{
    SceneEntity* near = boxAt(5, 0, 0)->getSceneEntity();
    boxAt(10, 0, 0);
    scene.Update();
    // The ray along x meets the near box's face at x = 4.5, facing -x. The box at 10 lies behind
    // it.
    const RayTestResult hit = scene.getFirstEntityInRay(Vector3(0, 0, 0), Vector3(20, 0, 0));
    EXPECT_EQ(hit.hitEntity, near);
    expectNear(hit.hitPosition, Vector3(4.5, 0, 0), 1e-4);
    expectNear(hit.hitNormal, Vector3(-1, 0, 0), 1e-4);
    // At y = 5 the ray passes above both unit boxes.
    const RayTestResult miss = scene.getFirstEntityInRay(Vector3(0, 5, 0), Vector3(20, 5, 0));
    EXPECT_EQ(miss.hitEntity, nullptr);
}

// An object some other code put into the world hides what lies behind it.
TEST_F(CollisionSceneTest, RayStopsAtAnObjectOfNoCollisionEntity)
{
    boxAt(10, 0, 0);
    // A box the scene never made, put straight into the world at x = 5, in front of the tracked
    // box at 10.
    btBoxShape foreignShape(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionObject foreign;
    foreign.setCollisionShape(&foreignShape);
    foreign.getWorldTransform().setOrigin(btVector3(5, 0, 0));
    scene.collisionWorld->addCollisionObject(&foreign);
    scene.Update();
    const RayTestResult result = scene.getFirstEntityInRay(Vector3(0, 0, 0), Vector3(20, 0, 0));
    // The closest hit is kept even though it maps to no collision entity. The ray does not skip to
    // the box behind, and the result stays empty with a zero position.
    EXPECT_EQ(result.hitEntity, nullptr);
    expectNear(result.hitPosition, Vector3(), 0);
    // foreign and foreignShape are stack locals, so they must leave the world before they go out
    // of scope, or the world would keep pointers to freed memory.
    scene.collisionWorld->removeCollisionObject(&foreign);
}

TEST_F(CollisionSceneTest, DegenerateRaysHitNothing)
{
    boxAt(0, 0, 0);
    scene.Update();
    const Number nan = std::numeric_limits<Number>::quiet_NaN();
    // A zero-length ray and a ray starting at NaN both report no entity.
    EXPECT_EQ(scene.getFirstEntityInRay(Vector3(5, 5, 5), Vector3(5, 5, 5)).hitEntity, nullptr);
    EXPECT_EQ(scene.getFirstEntityInRay(Vector3(nan, 0, 0), Vector3(5, 0, 0)).hitEntity, nullptr);
}

// A position no script should give: the pass runs on, and others still collide.
TEST_F(CollisionSceneTest, NonFinitePositionLeavesOthersColliding)
{
    const Number nan = std::numeric_limits<Number>::quiet_NaN();
    const Number inf = std::numeric_limits<Number>::infinity();
    // Non-finite positions, added before the finite boxes, must not stop the pass or the ray from
    // handling the finite ones.
    CollisionSceneEntity* lost = boxAt(nan, 0, 0);
    boxAt(inf, -inf, 0);
    CollisionSceneEntity* a = boxAt(0, 0, 0);
    CollisionSceneEntity* b = boxAt(0, 0.9, 0);
    scene.Update();
    EXPECT_TRUE(scene.testCollisionOnCollisionChild(a, b).collided);
    EXPECT_FALSE(scene.testCollisionOnCollisionChild(lost, a).collided);
    // The ray at y = 0 crosses only a. b spans y 0.4 to 1.4, so it is above the ray.
    EXPECT_EQ(scene.getFirstEntityInRay(Vector3(-5, 0, 0), Vector3(5, 0, 0)).hitEntity,
              a->getSceneEntity());
}

TEST_F(CollisionSceneTest, EntityTrackedTwiceIsServedOldestFirst)
{
    SceneEntity* entity = entityAt(0, 0, 0);
    CollisionSceneEntity* older = scene.trackCollision(entity);
    CollisionSceneEntity* newer = scene.trackCollision(entity, COLLISION_SHAPE_SPHERE);
    // Lookup by entity gives the oldest collision entity; lookup by object finds the exact one.
    EXPECT_EQ(scene.getCollisionByScreenEntity(entity), older);
    EXPECT_EQ(scene.getCollisionEntityByObject(newer->collisionObject), newer);
    // Disabling by entity reaches only the oldest of its collision entities.
    scene.enableCollision(entity, false);
    EXPECT_FALSE(older->enabled);
    EXPECT_TRUE(newer->enabled);
    // Removing by entity takes out the oldest, leaving the sphere as the one found and the only
    // object in the world.
    scene.removeCollision(entity);
    EXPECT_EQ(scene.getCollisionByScreenEntity(entity), newer);
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 1);
}

TEST_F(CollisionSceneTest, DisabledEntityCollidesWhereItWas)
{
    CollisionSceneEntity* frozen = boxAt(0, 0, 0);
    CollisionSceneEntity* other = boxAt(0, 0.9, 0);
    scene.Update();
    scene.enableCollision(frozen->getSceneEntity(), false);
    // A disabled entity's object stays at its last position and lastPosition is not updated, so it
    // still pairs with other at y = 0.9.
    frozen->getSceneEntity()->setPosition(0, 50, 0);
    scene.Update();
    EXPECT_TRUE(scene.testCollisionOnCollisionChild(frozen, other).collided);
    expectNear(frozen->lastPosition, Vector3(0, 0, 0), 0);
    other->getSceneEntity()->setPosition(0, 0.8, 0);
    scene.Update();
    // An enabled entity's lastPosition follows it at each pass.
    expectNear(other->lastPosition, Vector3(0, 0.8, 0), 0);
}

TEST_F(CollisionSceneTest, AddingListsTheEntityAndTrackingDoesNot)
{
    CollisionSceneEntity* added = boxAt(0, 0, 0);
    // A tracked but unlisted entity still puts an object in the world, hence two objects and one
    // listed entity.
    scene.trackCollision(entityAt(3, 0, 0));
    ASSERT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(scene.getEntity(0), added->getSceneEntity());
    // lastPosition is already set when the child is added, before any pass.
    expectNear(added->lastPosition, Vector3(0, 0, 0), 0);
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 2);
}

TEST_F(CollisionSceneTest, RemovalTakesTheObjectOutOnce)
{
    SceneEntity* entity = boxAt(0, 0, 0)->getSceneEntity();
    SceneEntity* plain = entityAt(1, 0, 0);
    // Listing and unlisting a plain entity must leave the collision entity's listing alone.
    scene.addEntity(plain);
    scene.removeEntity(plain);
    EXPECT_EQ(scene.getNumEntities(), 1);
    scene.removeCollision(entity);
    // A second removeCollision on an entity with nothing tracked does nothing.
    scene.removeCollision(entity);
    EXPECT_EQ(scene.getCollisionByScreenEntity(entity), nullptr);
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 0);
    // Removing the collision leaves the entity listed; only removeEntity unlists it.
    EXPECT_EQ(scene.getNumEntities(), 1);
    scene.removeEntity(entity);
    EXPECT_EQ(scene.getNumEntities(), 0);
    // A pass over an empty world must still run.
    scene.Update();
}

TEST_F(CollisionSceneTest, DeletedEntityLeavesTheCollisionPass)
{
    CollisionSceneEntity* other = boxAt(0, 0.9, 0);
    boxAt(0, 0, 0);
    // Deletes the box at the origin, the last one made. Its object leaves the world at once,
    // before any pass.
    entities.pop_back();
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 1);
    scene.Update();
    scene.adjustForCollision(other);
    // With no partner left there is no contact, so the push-out moves nothing.
    expectNear(other->getSceneEntity()->getPosition(), Vector3(0, 0.9, 0), 0);
}

struct DyingEntityCase {
    const char* name;
    bool added;
    // Further collision entities made with trackCollision.
    int tracked;
};

// However it came to be tracked, a dying entity takes every collision entity
// that follows it along: the pass, the push-out and the ray never meet it.
TEST_F(CollisionSceneTest, DeletedEntityTakesEveryCollisionEntityAlong)
{
    const DyingEntityCase cases[] = {
        {"tracked, never added", false, 1},
        {"tracked twice, never added", false, 2},
        {"added, then tracked again", true, 1},
    };
    for (const DyingEntityCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCollisionScene local(true);
        CollisionSceneEntity* other = local.addCollisionChild(entityAt(0, 0.9, 0));
        SceneEntity* dying = entityAt(0, 0, 0);
        if (c.added)
            local.addCollisionChild(dying);
        for (int i = 0; i < c.tracked; ++i)
            local.trackCollision(dying);
        // Deletes the dying entity, the last one pushed. Only other's object and listing may
        // remain.
        entities.pop_back();
        EXPECT_EQ(local.collisionWorld->getNumCollisionObjects(), 1);
        EXPECT_EQ(local.getNumEntities(), 1);
        local.Update();
        local.adjustForCollision(other);
        expectNear(other->getSceneEntity()->getPosition(), Vector3(0, 0.9, 0), 0);
        // The ray climbs from y = -5 and would meet the dying box at the origin first. Hitting
        // other proves the dying box has gone.
        EXPECT_EQ(local.getFirstEntityInRay(Vector3(0, -5, 0), Vector3(0, 5, 0)).hitEntity,
                  other->getSceneEntity());
    }
}

// removeEntity takes one collision entity per listing; the one left still
// goes when the entity dies.
TEST_F(CollisionSceneTest, EntityRemovedButStillTrackedLeavesWhenItDies)
{
    SceneEntity* entity = entityAt(0, 0, 0);
    scene.addCollisionChild(entity);
    CollisionSceneEntity* second = scene.trackCollision(entity, COLLISION_SHAPE_SPHERE);
    // addCollisionChild listed the entity once, so removeEntity takes one collision entity and
    // leaves the sphere.
    scene.removeEntity(entity);
    EXPECT_EQ(scene.getNumEntities(), 0);
    EXPECT_EQ(scene.getCollisionByScreenEntity(entity), second);
    // The sphere, tracked but no longer listed, must still leave the world when its entity is
    // deleted.
    entities.pop_back();
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 0);
    scene.Update();
}

struct OutlivingEntityCase {
    const char* name;
    // What the scene is told about the entity just before the scene is destroyed.
    std::function<void(CollisionScene&, SceneEntity*)> leave;
};

// An entity the scene let go of, or still tracks, outlives the scene and
// dies later without calling back into it.
TEST_F(CollisionSceneTest, TrackedEntityOutlivesItsScene)
{
    const OutlivingEntityCase cases[] = {
        {"still tracked", [](CollisionScene&, SceneEntity*) {}},
        {"collision removed", [](CollisionScene& s, SceneEntity* e) { s.removeCollision(e); }},
        {"removed as an entity", [](CollisionScene& s, SceneEntity* e) { s.removeEntity(e); }},
    };
    for (const OutlivingEntityCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneEntity* entity = entityAt(0, 0, 0);
        {
            // Destroyed at the end of the block while the entity lives on.
            CollisionScene local(true);
            local.trackCollision(entity);
            c.leave(local, entity);
        }
        // A holding-scene count of 0 shows the dying scene unregistered itself from the entity.
        // The pop_back that follows then deletes the entity without calling into freed memory.
        EXPECT_EQ(entity->getHoldingSceneCount(), 0u) << "nothing left to call back into";
        entities.pop_back();
    }
}

TEST_F(CollisionSceneTest, CodeWithoutShapeStaysOutOfTheWorld)
{
    SceneEntity* entity = entityAt(0, 0, 0);
    CollisionSceneEntity* child = nullptr;
    const std::string log =
        quietly([&] { child = scene.addCollisionChild(entity, COLLISION_SHAPE_NONE); });
    // The log names the code as a number, here the value of COLLISION_SHAPE_NONE.
    EXPECT_EQ(log, "Collision shape type 1 builds no shape; kept out of the world\n");
    ASSERT_NE(child, nullptr);
    // A shapeless collision entity is kept and can be found by its entity, but has no object in
    // the world.
    EXPECT_EQ(scene.getCollisionByScreenEntity(entity), child);
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 0);
    boxAt(0, 0, 0);
    scene.Update();
    EXPECT_FALSE(scene.testCollision(entity, entities.back().get()).collided);
    scene.removeCollision(entity);
    // Removing the shapeless one must not take anything out of the world; the box's object
    // remains.
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 1);
}

// A second set-up starts an empty world; what was tracked stays listed but
// collides no more, and leaves (removed, or dying) without touching the new
// world.
TEST_F(CollisionSceneTest, SecondSetUpStartsAnEmptyWorldWhileEntitiesAreTracked)
{
    CollisionSceneEntity* a = boxAt(0, 0, 0);
    CollisionSceneEntity* b = boxAt(0, 0.9, 0);
    scene.Update();
    ASSERT_TRUE(scene.testCollisionOnCollisionChild(a, b).collided);

    // A second initCollisionScene logs nothing and leaves the old collision entities listed but
    // outside the new world.
    EXPECT_EQ(quietly([&] { scene.initCollisionScene(); }), "");
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 0);
    EXPECT_EQ(scene.getCollisionByScreenEntity(a->getSceneEntity()), a);
    scene.Update();
    EXPECT_FALSE(scene.testCollisionOnCollisionChild(a, b).collided);

    // fresh at y = 0.5 overlaps a's old place, but a is no longer in the world, so they never
    // pair.
    SceneEntity* fresh = boxAt(0, 0.5, 0)->getSceneEntity();
    scene.Update();
    EXPECT_FALSE(scene.testCollision(a->getSceneEntity(), fresh).collided);
    scene.removeCollision(a->getSceneEntity());
    // entities[1] is b's entity. Deleting it and removing a must not touch the new world, where
    // fresh's object stays first.
    entities[1].reset();
    EXPECT_EQ(scene.collisionWorld->getNumCollisionObjects(), 1);
    EXPECT_EQ(scene.getCollisionByScreenEntity(fresh)->collisionObject,
              scene.collisionWorld->getCollisionObjectArray()[0]);
    scene.Update();
}

// A world of 64 handles fills as the 16384 of a default scene would.
TEST_F(CollisionSceneTest, FullBroadphaseRefusesTheNextEntity)
{
    // The default scene has 16383 slots, one less than its 16384 handles. A scene of 64 handles
    // likewise takes 63.
    EXPECT_EQ(scene.maxCollisionObjects(), 16383);
    OpenCollisionScene small(true, 64);
    SceneEntity* entity = fill(small);
    CollisionSceneEntity* refused = nullptr;
    const std::string log = quietly([&] { refused = small.addCollisionChild(entityAt(0, 5, 0)); });
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(log, "The collision world holds 63 objects; no more are tracked\n");
    EXPECT_EQ(small.collisionWorld->getNumCollisionObjects(), 63);
    // Removing one of the entity's collision entities frees a slot, so the next track succeeds.
    small.removeCollision(entity);
    EXPECT_NE(small.trackCollision(entity), nullptr);
}

// A level can hold thousands of boxes more than its scene takes: the line
// comes once for each scene, not once for each box.
TEST_F(CollisionSceneTest, AFullWorldIsLoggedOncePerScene)
{
    OpenCollisionScene first(true, 16);
    OpenCollisionScene second(true, 16);
    fill(first);
    fill(second);
    auto overfill = [&](OpenCollisionScene& full) {
        // Each round makes three refusals by tracking and three by adding. All six together may
        // print only one line.
        return quietly([&] {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(full.trackCollision(entityAt(0, 5, 0)), nullptr) << i;
                EXPECT_EQ(full.addCollisionChild(entityAt(0, 5, 0)), nullptr) << i;
            }
        });
    };
    const std::string line = "The collision world holds 15 objects; no more are tracked\n";
    EXPECT_EQ(overfill(first), line);
    // The second scene prints its own line, so the once-only state belongs to each scene, not to
    // the program.
    EXPECT_EQ(overfill(second), line);
    // The first scene has already logged, so it stays silent however often it refuses.
    EXPECT_EQ(overfill(first), "");
}

// Teardown with objects in the world, tracked twice, without shape, and a
// registered scene that the scene manager forgets.
TEST_F(CollisionSceneTest, TeardownFreesEverythingOnce)
{
    auto* registered = new CollisionScene();
    // Exactly one scene is registered with the manager once this one exists.
    ASSERT_EQ(services->getSceneManager()->getScenes().size(), 1u);
    SceneEntity* entity = entityAt(0, 0, 0);
    registered->addCollisionChild(entity);
    registered->trackCollision(entity);
    // Tracked with no shape, so the scene logs; the log is captured to keep it out of the test
    // output.
    quietly([&] { registered->trackCollision(entity, COLLISION_SHAPE_NONE); });
    registered->trackCollision(entityAt(0, 0.5, 0));
    registered->Update();
    quietly([&] { delete registered; });
    // Deleting the scene unregisters it from the manager.
    EXPECT_TRUE(services->getSceneManager()->getScenes().empty());
    // The entity outlives its deleted scene and must be movable without reaching into it.
    entity->setPosition(1, 1, 1);
}
