// The transform graph: local and world matrices along the parent chain, the
// rotation from angles and look-at, colours and bounds, the draw walk through
// the recording FakeRenderer, masks, refused cycles and entity lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FakeRenderer.h"
#include "ZarnEntity.h"
#include "ZarnEvent.h"
#include "ZarnMathTesting.h"
#include "ZarnSceneEntity.h"
#include "ZarnScreenEntity.h"

using namespace Zarnock;

namespace {

// The w and axis parts of a single-axis quaternion are the cosine and sine of half the angle, so a
// 90-degree turn gives cos 45° = sin 45° = this value in both places.
constexpr Number HALF_SQRT2 = 0.70710678118654752;

// Writes its name into the renderer's log when drawn and into a shared list
// when updated, and keeps what the renderer held while it was drawn.
class ProbeEntity : public Entity {
public:
    // A null update list makes Update record nothing, which the drawing tests rely on. Render
    // casts the renderer to FakeRenderer, so a probe must only be drawn with a FakeRenderer set.
    explicit ProbeEntity(std::string newName, std::vector<std::string>* newUpdates = nullptr)
        : name(std::move(newName)), updates(newUpdates)
    {
    }

    void Render() override
    {
        // The tests only hand probes a FakeRenderer, which is what makes this cast and the log
        // writes below hold.
        auto* fake = static_cast<FakeRenderer*>(getRenderer());
        fake->calls.push_back("Render " + name);
        // Both values are taken while the entity sits inside the draw walk, so a test can still
        // see the matrix and mode it was drawn with after the walk has popped and restored them.
        modelviewSeen = fake->getModelviewMatrix();
        renderModeSeen = fake->getRenderMode();
    }

    void Update() override
    {
        // Update order is recorded before the hook runs, so an entity that deletes itself still
        // appears in the list.
        if (updates)
            updates->push_back(name);
        // A copy: the hook may delete this entity, and with it the member.
        if (const std::function<void()> hook = onUpdate)
            hook();
    }

    std::string name;
    std::vector<std::string>* updates;
    // Runs after the name is logged; tests use it to delete this entity or another one in the
    // middle of doUpdates.
    std::function<void()> onUpdate;
    Matrix4 modelviewSeen;
    // Stays -1 for a probe that was never drawn, since only Render overwrites it.
    int renderModeSeen = -1;
};

// Reduces the call log to the probe names in draw order, dropping every renderer state call. rfind
// with position 0 is a starts-with test, and 7 is the length of "Render ".
std::vector<std::string> renderedNames(const FakeRenderer& renderer)
{
    std::vector<std::string> names;
    for (const std::string& call : renderer.calls) {
        if (call.rfind("Render ", 0) == 0)
            names.push_back(call.substr(7));
    }
    return names;
}

}  // namespace

// ---- A new entity ----------------------------------------------------------

TEST(EntityNew, QueriesAnswerTheNeutralValues)
{
    // A fresh entity has an identity world matrix, opaque white colour, zero radius, "null" for
    // any property, no child at index 0, and a matrix already marked dirty so the first update
    // builds it.
    Entity entity;
    EXPECT_TRUE(matricesNear(entity.getConcatenatedMatrix(), Matrix4(), 0));
    const Color combined = entity.getCombinedColor();
    EXPECT_EQ(FakeRenderer::text(combined), "(1, 1, 1, 1)");
    EXPECT_EQ(entity.getBBoxRadius(), 0);
    EXPECT_EQ(entity.getEntityProp("anything").getSTLString(), "null");
    EXPECT_EQ(entity.getChildAtIndex(0), nullptr);
    EXPECT_TRUE(entity.isMatrixDirty());
}

// ---- Rotation and the local matrix -----------------------------------------

TEST(EntityRotation, AnglesGiveTheirQuaternion)
{
    struct Case {
        const char* name;
        Number pitch, yaw, roll;
        Quaternion expected;  // w first
    };
    // Each case sets one angle alone. Yaw 180 gives w = cos 90° = 0 and y = sin 90° = 1, and yaw
    // -90 flips only the sign of the y part.
    const Case cases[] = {
        {"yaw 90", 0, 90, 0, Quaternion(HALF_SQRT2, 0, HALF_SQRT2, 0)},
        {"pitch 90", 90, 0, 0, Quaternion(HALF_SQRT2, HALF_SQRT2, 0, 0)},
        {"roll 90", 0, 0, 90, Quaternion(HALF_SQRT2, 0, 0, HALF_SQRT2)},
        {"yaw 180", 0, 180, 0, Quaternion(0, 0, 1, 0)},
        {"yaw -90", 0, -90, 0, Quaternion(HALF_SQRT2, 0, -HALF_SQRT2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new entity per case, because the setters replace only their own angle and the other
        // two would otherwise carry over.
        Entity entity;
        entity.setPitch(c.pitch);
        entity.setYaw(c.yaw);
        entity.setRoll(c.roll);
        EXPECT_TRUE(quaternionsNear(entity.getRotationQuat(), c.expected, 1e-7));
    }
}

// The expected product fixes the order yaw, then roll, then pitch. With three nonzero angles the
// quaternion product is order-sensitive, so any other composition in the entity fails this test.
TEST(EntityRotation, ThreeAnglesComposeAsYawRollPitch)
{
    Entity entity;
    entity.setPitch(20);
    entity.setYaw(35);
    entity.setRoll(-50);
    Quaternion yaw, roll, pitch;
    yaw.createFromAxisAngle(0, 1, 0, 35);
    roll.createFromAxisAngle(0, 0, 1, -50);
    pitch.createFromAxisAngle(1, 0, 0, 20);
    // The entity's degree factor is not exactly pi / 180.
    EXPECT_TRUE(quaternionsNear(entity.getRotationQuat(), yaw * roll * pitch, 1e-8));
}

// Yaw adds to the stored angle: 30 + 60 = 90, and the quaternion is rebuilt from that sum,
// matching the yaw 90 case above.
TEST(EntityRotation, AddersAccumulateDegrees)
{
    Entity entity;
    entity.Yaw(30);
    entity.Yaw(60);
    EXPECT_EQ(entity.getYaw(), 90);
    EXPECT_TRUE(
        quaternionsNear(entity.getRotationQuat(), Quaternion(HALF_SQRT2, 0, HALF_SQRT2, 0), 1e-7));
}

TEST(EntityRotation, QuaternionSetDirectlyTakesWFirstAndLastsUntilAnAngleSetter)
{
    Entity entity;
    entity.setYaw(90);
    // With w first, (1, 0, 0, 0) is the identity. It overrides the rotation while the stored yaw
    // angle keeps its 90.
    entity.setRotationQuat(1, 0, 0, 0);
    EXPECT_TRUE(quaternionsNear(entity.getRotationQuat(), Quaternion(), 0));
    EXPECT_EQ(entity.getYaw(), 90);

    // (0, 0, 0, 1) would be a half turn about z. setPitch rebuilds the quaternion from the stored
    // angles (pitch 0, yaw 90, roll 0) and throws the direct quaternion away.
    entity.setRotationQuat(0, 0, 0, 1);
    entity.setPitch(0);
    // The stored yaw of 90 comes back with any angle setter.
    EXPECT_TRUE(
        quaternionsNear(entity.getRotationQuat(), Quaternion(HALF_SQRT2, 0, HALF_SQRT2, 0), 1e-7));
}

// The setters only store values and mark the matrix dirty; rebuildTransformMatrix makes the matrix
// and clears the flag. Scale 2 lands on the diagonal while the position stays (1, 2, 3), not (2,
// 4, 6).
TEST(EntityMatrix, TranslationIsNotScaled)
{
    Entity entity;
    entity.setPosition(1, 2, 3);
    entity.setScale(2, 2, 2);
    entity.rebuildTransformMatrix();
    const Matrix4& m = entity.getTransformMatrix();
    EXPECT_EQ(m[0][0], 2);
    EXPECT_EQ(m[1][1], 2);
    EXPECT_EQ(m[2][2], 2);
    EXPECT_EQ(m[3][3], 1);
    EXPECT_TRUE(vectorsNear(m.getPosition(), Vector3(1, 2, 3), 0));
    EXPECT_FALSE(entity.isMatrixDirty());
}

TEST(EntityMatrix, PointIsScaledThenRotatedThenTranslated)
{
    Entity entity;
    entity.setScale(2, 1, 1);
    entity.setYaw(90);
    entity.setPosition(10, 0, 0);
    entity.rebuildTransformMatrix();
    // (1, 0, 0) -> (2, 0, 0) -> yaw 90 turns +x to -z -> (10, 0, -2).
    EXPECT_TRUE(
        vectorsNear(entity.getTransformMatrix() * Vector3(1, 0, 0), Vector3(10, 0, -2), 1e-7));
}

// With billboardMode the rebuilt matrix holds scale and position only: yaw 45 and pitch 10 leave
// no trace, so with a zero position the result is a pure scale of 3.
TEST(EntityMatrix, BillboardLeavesTheRotationOut)
{
    Entity entity;
    entity.setYaw(45);
    entity.setPitch(10);
    entity.setScale(3, 3, 3);
    entity.billboardMode = true;
    entity.rebuildTransformMatrix();
    Matrix4 expected;
    expected.setScale(Vector3(3, 3, 3));
    EXPECT_TRUE(matricesNear(entity.getTransformMatrix(), expected, 0));
}

// getTransformMatrix returns the cached matrix, which stays the identity after setPosition until a
// rebuild.
TEST(EntityMatrix, CachedMatrixChangesOnlyOnRebuild)
{
    Entity entity;
    entity.rebuildTransformMatrix();
    entity.setPosition(5, 0, 0);
    EXPECT_TRUE(entity.isMatrixDirty());
    EXPECT_TRUE(matricesNear(entity.getTransformMatrix(), Matrix4(), 0));

    // The pure setter replaces the cached matrix but does not touch the stored position. The flag
    // stays dirty from the setPosition above, and getConcatenatedMatrix reads the cache without
    // rebuilding.
    entity.setTransformByMatrixPure(translation(7, 7, 7));
    EXPECT_TRUE(entity.isMatrixDirty());
    EXPECT_TRUE(vectorsNear(entity.getPosition(), Vector3(5, 0, 0), 0));
    EXPECT_TRUE(matricesNear(entity.getConcatenatedMatrix(), translation(7, 7, 7), 0));

    // Because the flag is dirty, the update rebuilds from the stored position (5, 0, 0) and
    // discards the copied (7, 7, 7) matrix.
    entity.updateEntityMatrix();
    EXPECT_TRUE(matricesNear(entity.getTransformMatrix(), translation(5, 0, 0), 0));
}

// Each setter starts from a freshly rebuilt, clean entity, so a dirty flag afterwards can only
// come from that setter.
TEST(EntityMatrix, EverySetterMarksTheMatrixDirty)
{
    const std::pair<const char*, std::function<void(Entity&)>> setters[] = {
        {"setPositionX", [](Entity& e) { e.setPositionX(1); }},
        {"setPositionZ", [](Entity& e) { e.setPositionZ(1); }},
        {"Translate", [](Entity& e) { e.Translate(1, 0, 0); }},
        {"setScaleY", [](Entity& e) { e.setScaleY(2); }},
        {"Scale", [](Entity& e) { e.Scale(2, 2, 2); }},
        {"Roll", [](Entity& e) { e.Roll(5); }},
        {"setRotationQuat", [](Entity& e) { e.setRotationQuat(0, 1, 0, 0); }},
        {"lookAt", [](Entity& e) { e.lookAt(Vector3(1, 0, 0), Vector3(0, 1, 0)); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        Entity entity;
        entity.rebuildTransformMatrix();
        set(entity);
        EXPECT_TRUE(entity.isMatrixDirty());
    }
}

// Scale multiplies each component: (2·0.5, 3·2, 4·−1) = (1, 6, −4). A negative factor is kept as
// it is.
TEST(EntityMatrix, ScaleMultipliesComponentWise)
{
    Entity entity;
    entity.setScale(2, 3, 4);
    entity.Scale(0.5, 2, -1);
    EXPECT_TRUE(vectorsNear(entity.getScale(), Vector3(1, 6, -4), 0));
}

// From the identity the position becomes zero and the earlier yaw of 30 is replaced. The extracted
// pitch is negative zero, which equals 0 in comparison but has its sign bit set.
TEST(EntityMatrix, TransformFromIdentityGivesNegativeZeroPitch)
{
    Entity entity;
    entity.setPosition(4, 5, 6);
    entity.setYaw(30);
    entity.setTransformByMatrix(Matrix4());
    EXPECT_TRUE(vectorsNear(entity.getPosition(), Vector3(), 0));
    EXPECT_EQ(entity.getPitch(), 0);
    EXPECT_TRUE(std::signbit(entity.getPitch()));
    EXPECT_EQ(entity.getYaw(), 0);
    EXPECT_EQ(entity.getRoll(), 0);
}

// setTransformByMatrix takes the position and the matrix's own Euler extraction, but it leaves the
// entity's scale as it was: (3, 3, 3) survives.
TEST(EntityMatrix, TransformFromMatrixTakesPositionAndExtractedAnglesButNotScale)
{
    Entity source;
    source.setPosition(1, -2, 3);
    source.setPitch(-20);
    source.setYaw(40);
    source.rebuildTransformMatrix();
    const Matrix4& m = source.getTransformMatrix();
    Number ax = 0, ay = 0, az = 0;
    m.getEulerAngles(&ax, &ay, &az);

    Entity copy;
    copy.setScale(3, 3, 3);
    copy.setTransformByMatrix(m);
    EXPECT_TRUE(vectorsNear(copy.getPosition(), Vector3(1, -2, 3), 0));
    EXPECT_TRUE(vectorsNear(copy.getScale(), Vector3(3, 3, 3), 0));
    // The stored angles equal the extraction bit for bit, with no conversion between them.
    EXPECT_EQ(copy.getPitch(), ax);
    EXPECT_EQ(copy.getYaw(), ay);
    EXPECT_EQ(copy.getRoll(), az);
    // The extraction's angle conventions differ from the entity's: the yaw
    // comes back as its opposite.
    EXPECT_NEAR(copy.getYaw(), 320, 1e-4);
    // Building an entity from the extracted angles gives exactly the same quaternion (tolerance
    // 0), so setTransformByMatrix rebuilds its rotation from those angles through the same path as
    // the angle setters.
    Entity expected;
    expected.setPitch(ax);
    expected.setYaw(ay);
    expected.setRoll(az);
    EXPECT_TRUE(quaternionsNear(copy.getRotationQuat(), expected.getRotationQuat(), 0));
}

// ---- World queries along the parent chain ----------------------------------

TEST(EntityWorld, ConcatenatedMatrixIsLocalTimesParents)
{
    // The world matrix is the product of the local matrices, with the child's own first and each
    // ancestor outward after it.
    Entity grandparent, parent, child;
    grandparent.setScale(2, 2, 2);
    grandparent.setPosition(0, 0, 5);
    parent.setPosition(1, 0, 0);
    parent.setYaw(90);
    child.setPosition(1, 0, 0);
    grandparent.addChild(&parent);
    parent.addChild(&child);
    // Updating from the root rebuilds every dirty matrix down the child lists. Without it all
    // three cached matrices would still be the identity, as the stale-ancestor test below shows.
    grandparent.updateEntityMatrix();

    const Matrix4 world = child.getConcatenatedMatrix();
    EXPECT_TRUE(matricesNear(
        world,
        child.getTransformMatrix() * parent.getTransformMatrix() * grandparent.getTransformMatrix(),
        0));
    // Child origin: (1, 0, 0) turned to (0, 0, -1), moved to (1, 0, -1),
    // scaled by 2 and moved by (0, 0, 5).
    EXPECT_TRUE(vectorsNear(world * Vector3(), Vector3(2, 0, 3), 1e-7));
}

// A child is scaled with its parent: its place from the parent and its own
// extent both grow by the parent's scale.
TEST(EntityWorld, AChildIsScaledWithItsParent)
{
    Entity parent, child;
    parent.setScale(2, 3, 4);
    child.setPosition(1, 1, 1);
    parent.addChild(&child);
    parent.updateEntityMatrix();
    const Matrix4 world = child.getConcatenatedMatrix();
    EXPECT_TRUE(vectorsNear(world * Vector3(), Vector3(2, 3, 4), 0));
    EXPECT_TRUE(vectorsNear(world * Vector3(1, 1, 1) - world * Vector3(), Vector3(2, 3, 4), 0));
}

// The parent's setPosition after the update only marks it dirty. Its cached identity is still what
// the child's world matrix multiplies by, until the next updateEntityMatrix.
TEST(EntityWorld, ConcatenatedMatrixReadsStaleAncestorsAsTheyStand)
{
    Entity parent, child;
    parent.addChild(&child);
    parent.updateEntityMatrix();
    parent.setPosition(9, 9, 9);
    EXPECT_TRUE(matricesNear(child.getConcatenatedMatrix(), Matrix4(), 0));
}

// There is no matrix update here: the combined queries read the stored fields. Positions add, (1,
// 2, 3) + (1, 1, 1) = (2, 3, 4), with no regard for the parent's scale or rotation. Scales
// multiply to (1, 6, 4), and each angle adds: 11, 22, 33.
TEST(EntityWorld, CombinedValuesSumOrMultiplyUpTheChain)
{
    Entity parent, child;
    parent.setPosition(1, 2, 3);
    parent.setScale(2, 3, 4);
    parent.setPitch(10);
    parent.setYaw(20);
    parent.setRoll(30);
    child.setPosition(1, 1, 1);
    child.setScale(0.5, 2, 1);
    child.setPitch(1);
    child.setYaw(2);
    child.setRoll(3);
    parent.addChild(&child);

    EXPECT_TRUE(vectorsNear(child.getCombinedPosition(), Vector3(2, 3, 4), 0));
    EXPECT_TRUE(vectorsNear(child.getCompoundScale(), Vector3(1, 6, 4), 0));
    EXPECT_EQ(child.getCombinedPitch(), 11);
    EXPECT_EQ(child.getCombinedYaw(), 22);
    EXPECT_EQ(child.getCombinedRoll(), 33);
}

// The rolls 30 and 60 add up to 90, which is compared with a quarter turn about z built on its
// own.
TEST(EntityWorld, RollMatrixAddsTheRollsOfTheChain)
{
    Entity parent, child;
    parent.setRoll(30);
    child.setRoll(60);
    parent.addChild(&child);
    Quaternion quarterTurn;
    quarterTurn.createFromAxisAngle(0, 0, 1, 90);
    EXPECT_TRUE(matricesNear(child.getConcatenatedRollMatrix(), quarterTurn.createMatrix(), 1e-12));
}

// ---- Look-at -----------------------------------------------------------------

TEST(EntityLookAt, RotationFacesAwayFromTheTarget)
{
    struct Case {
        const char* name;
        Vector3 target;
        Quaternion expected;  // w first
    };
    // Each target is seen from the origin. Straight ahead gives the identity. A target at +x needs
    // a yaw of −90, so the y part is negative. A target behind needs a half turn about y, whose
    // rotation matrix has trace 1 + 2cos 180° = −1.
    const Case cases[] = {
        {"ahead along -z", Vector3(0, 0, -10), Quaternion()},
        {"to the right", Vector3(5, 0, 0), Quaternion(HALF_SQRT2, 0, -HALF_SQRT2, 0)},
        {"behind (trace below zero)", Vector3(0, 0, 3), Quaternion(0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity entity;
        // Pitch 15 is set first to show that lookAt replaces the quaternion without rewriting the
        // stored angles.
        entity.setPitch(15);
        // The matrix is computed before lookAt changes anything, and the quaternion lookAt stores
        // must then reproduce it within 1e-6.
        const Matrix4 m = entity.getLookAtMatrix(c.target, Vector3(0, 1, 0));
        entity.lookAt(c.target, Vector3(0, 1, 0));
        EXPECT_TRUE(quaternionsNear(entity.getRotationQuat(), c.expected, 1e-7));
        EXPECT_TRUE(matricesNear(entity.getRotationQuat().createMatrix(), m, 1e-6));
        // The angles stay; local -z now points at the target.
        EXPECT_EQ(entity.getPitch(), 15);
        Vector3 towards = c.target;
        towards.Normalize();
        // rotateVector uses the rotation alone. Because the entity sits at the origin, the unit
        // target direction is exactly what local −z must map to.
        EXPECT_TRUE(vectorsNear(m.rotateVector(Vector3(0, 0, -1)), towards, 1e-7));
    }
}

// The entity's own position is zero, but the parent's cached translation puts it at world (10, 0,
// 0). The update before lookAt is what fills that cache.
TEST(EntityLookAt, UsesThePositionInTheParentsWorld)
{
    Entity parent, entity;
    parent.setPosition(10, 0, 0);
    parent.addChild(&entity);
    parent.updateEntityMatrix();
    // At world (10, 0, 0), the target (10, 0, -4) is straight ahead.
    entity.lookAt(Vector3(10, 0, -4), Vector3(0, 1, 0));
    EXPECT_TRUE(quaternionsNear(entity.getRotationQuat(), Quaternion(), 1e-7));
}

TEST(EntityLookAt, DegenerateDirectionsLeaveTheRotation)
{
    struct Case {
        const char* name;
        Vector3 target;
        Vector3 up;
    };
    // In the first case the direction is zero. In the second, (2, 5, 0) − (2, 0, 0) = (0, 5, 0)
    // lies along the up vector. In the third the direction (−2, 0, 0) is fine and only the up
    // vector is zero.
    const Case cases[] = {
        {"target at the entity", Vector3(2, 0, 0), Vector3(0, 1, 0)},
        {"up along the view", Vector3(2, 5, 0), Vector3(0, 1, 0)},
        {"zero up", Vector3(0, 0, 0), Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity entity;
        entity.setPosition(2, 0, 0);
        entity.setYaw(30);
        const Quaternion before = entity.getRotationQuat();
        entity.lookAt(c.target, c.up);
        // Each degenerate input leaves the yaw-30 quaternion exactly as it was (tolerance 0).
        EXPECT_TRUE(quaternionsNear(entity.getRotationQuat(), before, 0));
    }
}

// The other entity's world position is the holder's (0, 0, −5) plus its own (5, 0, 0), giving (5,
// 0, −5). From the viewer at (5, 0, 0) that is straight ahead along −z, so the result is the
// identity. The viewer has no parent, so its own position is its world position.
TEST(EntityLookAt, LooksAtAnotherEntityThroughItsParent)
{
    Entity holder, other, viewer;
    holder.setPosition(0, 0, -5);
    holder.addChild(&other);
    other.setPosition(5, 0, 0);
    holder.updateEntityMatrix();
    viewer.setPosition(5, 0, 0);
    viewer.lookAtEntity(&other, Vector3(0, 1, 0));
    EXPECT_TRUE(quaternionsNear(viewer.getRotationQuat(), Quaternion(), 1e-7));

    const Quaternion before = viewer.getRotationQuat();
    // A null target is ignored and the rotation stays exactly as before.
    viewer.lookAtEntity(nullptr, Vector3(0, 1, 0));
    EXPECT_TRUE(quaternionsNear(viewer.getRotationQuat(), before, 0));
}

// ---- Colours, bounds, properties ---------------------------------------------

TEST(EntityColor, CombinedColorFollowsTheParentsFlag)
{
    // setColorInt divides by 255, so 51 becomes 0.2 and 102 becomes 0.4. Multiplying all three
    // colours gives (0.5·0.5·1, 0.5·1·0.2, 0.5·0.25·1, 0.5·1·0.4) = (0.25, 0.1, 0.125, 0.2).
    Entity grandparent, parent, child;
    grandparent.setColor(0.5, 0.5, 0.5, 0.5);
    parent.setColor(Color(0.5, 1.0, 0.25, 1.0));
    child.setColorInt(255, 51, 255, 102);
    grandparent.addChild(&parent);
    parent.addChild(&child);

    EXPECT_EQ(FakeRenderer::text(child.getCombinedColor()), "(0.25, 0.1, 0.125, 0.2)");
    parent.colorAffectsChildren = false;
    // With the parent's flag off, the child gets only its own colour: the grandparent's 0.5 is cut
    // off along with the parent's.
    EXPECT_EQ(FakeRenderer::text(child.getCombinedColor()), "(1, 0.2, 1, 0.4)");
    // The flag of the parent counts, not the child's own.
    parent.colorAffectsChildren = true;
    child.colorAffectsChildren = false;
    EXPECT_EQ(FakeRenderer::text(child.getCombinedColor()), "(0.25, 0.1, 0.125, 0.2)");
}

TEST(EntityBounds, RadiusTakesChildrenAtTheirDistance)
{
    struct Case {
        const char* name;
        Number parentRadius;
        Number parentScale;
        Vector3 childPosition;
        Number childRadius;
        Vector3 childScale;
        Number expected;
    };
    // A child reaches as far as its distance plus its radius times its largest absolute scale
    // component. The distance to (3, 4, 0) is 5, and 5 + 1 = 6. With scale (1, −3, 2) the −3
    // counts as 3, giving 5 + 3 = 8 rather than the 7 that 2 would give. The parent's own scale of
    // 3 leaves the result at 6.
    const Case cases[] = {
        {"child reaches further", 0, 1, Vector3(3, 4, 0), 1, Vector3(1, 1, 1), 6},
        {"own radius is larger", 10, 1, Vector3(3, 4, 0), 1, Vector3(1, 1, 1), 10},
        {"child at the centre", 0, 1, Vector3(), 2, Vector3(1, 1, 1), 2},
        {"a scaled child reaches by its largest scale", 0, 1, Vector3(3, 4, 0), 1,
         Vector3(1, -3, 2), 8},
        {"the parent's own scale is not counted", 0, 3, Vector3(3, 4, 0), 1, Vector3(1, 1, 1), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity parent, child;
        parent.setBBoxRadius(c.parentRadius);
        parent.setScale(c.parentScale, c.parentScale, c.parentScale);
        child.setBBoxRadius(c.childRadius);
        child.setPosition(c.childPosition);
        child.setScale(c.childScale);
        parent.addChild(&child);
        EXPECT_EQ(parent.getBBoxRadius(), c.expected);
    }
}

// Each child is counted from where its matrix places it, so a grandchild
// reaches as far as the distances down to it add up.
TEST(EntityBounds, CompoundRadiusAddsTheDistancesDownToNestedChildren)
{
    // Each query counts the entity's own position too. The leaf: 30 + 2 = 32. The middle: 1 + 30 +
    // 2 = 33. The root: 2 + 1 + 30 + 2 = 35, which beats its own radius of 1.
    Entity root, middle, leaf;
    root.setBBoxRadius(1);
    root.setPosition(0, 2, 0);
    middle.setPosition(0, 0, 1);
    leaf.setPosition(0, 0, 30);
    leaf.setBBoxRadius(2);
    root.addChild(&middle);
    middle.addChild(&leaf);
    EXPECT_EQ(leaf.getCompoundBBoxRadius(), 32);
    EXPECT_EQ(middle.getCompoundBBoxRadius(), 33);
    EXPECT_EQ(root.getCompoundBBoxRadius(), 35);
    // With the leaf at its parent's origin, the root reaches 2 + 1 + 0 + 2 = 5. The middle's scale
    // of 2 then doubles only the leaf's radius, giving 2 + 1 + 4 = 7.
    leaf.setPosition(0, 0, 0);
    EXPECT_EQ(root.getCompoundBBoxRadius(), 5);
    middle.setScale(2, 2, 2);
    EXPECT_EQ(root.getCompoundBBoxRadius(), 7) << "the middle's scale grows the leaf";
}

// Names must match exactly, including case and spaces, and the earliest entry wins, so "none" is
// never returned. An empty name is answered like a missing one.
TEST(EntityProps, FirstPropertyOfTheNameWins)
{
    Entity entity;
    entity.entityProps.push_back({"collision", "mesh"});
    entity.entityProps.push_back({"Collision", "box"});
    entity.entityProps.push_back({"collision", "none"});
    EXPECT_EQ(entity.getEntityProp("collision").getSTLString(), "mesh");
    EXPECT_EQ(entity.getEntityProp("Collision").getSTLString(), "box");
    EXPECT_EQ(entity.getEntityProp("collision ").getSTLString(), "null");
    EXPECT_EQ(entity.getEntityProp("").getSTLString(), "null");
}

// ---- Hierarchy ---------------------------------------------------------------

TEST(EntityHierarchy, AddChildHandsTheRendererToTheWholeSubtree)
{
    FakeRenderer renderer;
    Entity root, child, grandchild;
    child.addChild(&grandchild);
    // The renderer is set on the root before addChild, so adding the child hands it on to the
    // child and to the grandchild already listed below that child.
    root.setRenderer(&renderer);
    root.addChild(&child);
    EXPECT_EQ(child.getRenderer(), &renderer);
    EXPECT_EQ(grandchild.getRenderer(), &renderer);
    EXPECT_EQ(child.getParentEntity(), &root);
    EXPECT_EQ(root.getChildAtIndex(0), &child);
    EXPECT_EQ(root.getChildAtIndex(1), nullptr);

    // A parent without a renderer takes it away again.
    Entity bare;
    // The child is now listed by both root and bare. Adding it to a parent without a renderer sets
    // the whole subtree's renderer to null.
    bare.addChild(&child);
    EXPECT_EQ(grandchild.getRenderer(), nullptr);
}

// addChild allows duplicates, so the list holds 3 entries. removeChild drops every entry of that
// entity but leaves its parent link in place. Removing it again, or removing null, changes
// nothing.
TEST(EntityHierarchy, RemoveChildTakesEveryEntryAndKeepsTheParentLink)
{
    Entity parent, child, other;
    parent.addChild(&child);
    parent.addChild(&other);
    parent.addChild(&child);
    EXPECT_EQ(parent.getNumChildren(), 3u);
    parent.removeChild(&child);
    EXPECT_EQ(parent.getNumChildren(), 1u);
    EXPECT_EQ(parent.getChildAtIndex(0), &other);
    EXPECT_EQ(child.getParentEntity(), &parent);
    parent.removeChild(&child);
    parent.removeChild(nullptr);
    EXPECT_EQ(parent.getNumChildren(), 1u);
}

// The link alone adds no list entry, yet the world matrix follows it: the parent at (3, 0, 0)
// places the child's origin there. Both matrices are rebuilt by hand because no update walk
// reaches an entity that is not listed.
TEST(EntityHierarchy, SetParentEntityTouchesNoChildList)
{
    Entity parent, child;
    child.setParentEntity(&parent);
    EXPECT_EQ(parent.getNumChildren(), 0u);
    parent.setPosition(3, 0, 0);
    parent.rebuildTransformMatrix();
    child.rebuildTransformMatrix();
    EXPECT_TRUE(vectorsNear(child.getConcatenatedMatrix() * Vector3(), Vector3(3, 0, 0), 0));
    child.setParentEntity(nullptr);
    EXPECT_EQ(child.getParentEntity(), nullptr);
}

// The parent that draws an entity is the linked one while it lists the
// entity, or else one that lists it: a link alone draws nothing of it.
TEST(EntityHierarchy, TheDrawingParentIsTheLinkedOneWhileItListsTheEntityElseOneThatDoes)
{
    enum class Drawer { none, p, q };
    struct Case {
        const char* name;
        std::function<void(Entity& e, Entity& p, Entity& q)> link;
        Drawer drawer;
    };
    // For example, in "listed by q, linked to p", p does not list e, so the drawing parent is q.
    // Relinking to p in the last case works again because p lists e.
    const Case cases[] = {
        {"a new entity", [](Entity&, Entity&, Entity&) {}, Drawer::none},
        {"added to p", [](Entity& e, Entity& p, Entity&) { p.addChild(&e); }, Drawer::p},
        {"taken out of p",
         [](Entity& e, Entity& p, Entity&) {
             p.addChild(&e);
             p.removeChild(&e);
         },
         Drawer::none},
        {"only linked to p", [](Entity& e, Entity& p, Entity&) { e.setParentEntity(&p); },
         Drawer::none},
        {"listed by p, linked to none",
         [](Entity& e, Entity& p, Entity&) {
             p.addChild(&e);
             e.setParentEntity(nullptr);
         },
         Drawer::p},
        {"listed by q, linked to p",
         [](Entity& e, Entity& p, Entity& q) {
             q.addChild(&e);
             e.setParentEntity(&p);
         },
         Drawer::q},
        {"listed by q and p, taken out of p",
         [](Entity& e, Entity& p, Entity& q) {
             q.addChild(&e);
             p.addChild(&e);
             p.removeChild(&e);
         },
         Drawer::q},
        {"listed by q and p, linked to none and to p again",
         [](Entity& e, Entity& p, Entity& q) {
             q.addChild(&e);
             p.addChild(&e);
             e.setParentEntity(nullptr);
             e.setParentEntity(&p);
         },
         Drawer::p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity p, q, e;
        c.link(e, p, q);
        // Drawer::none expects null: nothing that draws e.
        const Entity* expected = c.drawer == Drawer::p ? &p : c.drawer == Drawer::q ? &q : nullptr;
        EXPECT_EQ(e.getDrawingParent(), expected);
    }
}

// A null child is skipped and adds no list entry.
TEST(EntityHierarchy, NullChildIsIgnored)
{
    Entity parent;
    parent.addEntity(nullptr);
    EXPECT_EQ(parent.getNumChildren(), 0u);
}

TEST(EntityHierarchy, LinksThatWouldFormACycleAreRefusedWithALogLine)
{
    struct Case {
        const char* name;
        std::function<void(Entity& root, Entity& middle, Entity& leaf, Entity& loose)> act;
        const char* logLine;
    };
    const char* childLine =
        "Refusing to add an entity as a child of itself or of its own descendant\n";
    const char* parentLine = "Refusing to make an entity its own ancestor\n";
    const char* maskLine = "Refusing a mask that draws the masked entity\n";
    // In "listed under a child that lost its link", the root still lists the middle, so the
    // refusal follows child lists and not only parent links. In the last case, drawing loose would
    // draw its mask root, which contains leaf.
    const Case cases[] = {
        {"child of itself", [](Entity& r, Entity&, Entity&, Entity&) { r.addChild(&r); },
         childLine},
        {"parent under its child", [](Entity& r, Entity& m, Entity&, Entity&) { m.addChild(&r); },
         childLine},
        {"root under the leaf", [](Entity& r, Entity&, Entity& l, Entity&) { l.addChild(&r); },
         childLine},
        {"listed under a child that lost its link",
         [](Entity& r, Entity& m, Entity&, Entity&) {
             m.setParentEntity(nullptr);
             m.addChild(&r);
         },
         childLine},
        {"own parent", [](Entity& r, Entity&, Entity&, Entity&) { r.setParentEntity(&r); },
         parentLine},
        {"parent link to a descendant",
         [](Entity& r, Entity&, Entity& l, Entity&) { r.setParentEntity(&l); }, parentLine},
        {"own mask", [](Entity& r, Entity&, Entity&, Entity&) { r.setMask(&r); }, maskLine},
        {"mask that draws the entity",
         [](Entity& r, Entity& m, Entity&, Entity&) { m.setMask(&r); }, maskLine},
        {"child whose mask draws the parent",
         [](Entity& r, Entity&, Entity& l, Entity& loose) {
             loose.setMask(&r);
             l.addChild(&loose);
         },
         childLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRenderer renderer;
        Entity root, middle, leaf, loose;
        // The renderer is set before the children are added, so middle and leaf receive it and the
        // draw walk below reaches them.
        root.setRenderer(&renderer);
        root.addChild(&middle);
        middle.addChild(&leaf);

        CaptureStderr();
        c.act(root, middle, leaf, loose);
        // The whole captured text is compared, so a refused link must write exactly its one line
        // and nothing more.
        EXPECT_EQ(GetCapturedStderr(), c.logLine);
        // Every walk still ends.
        root.doUpdates();
        root.updateEntityMatrix();
        root.transformAndRender();
        EXPECT_EQ(leaf.getConcatenatedMatrix()[3][3], 1);
        EXPECT_EQ(root.getBBoxRadius(), 0);
    }
}

// An entity listed by two parents, and a mask that is a sibling of the entity it masks, both form
// a graph with no cycle, so nothing is logged. The shared child's link points to right, the last
// parent to add it.
TEST(EntityHierarchy, SharedSubtreesAndMaskedSiblingsAreNoCycle)
{
    Entity root, left, right, shared, mask;
    root.addChild(&left);
    root.addChild(&right);
    CaptureStderr();
    left.addChild(&shared);
    right.addChild(&shared);
    left.setMask(&mask);
    root.addChild(&mask);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(left.getNumChildren(), 1u);
    EXPECT_EQ(right.getNumChildren(), 1u);
    EXPECT_EQ(root.getNumChildren(), 3u);
    EXPECT_EQ(shared.getParentEntity(), &right);
}

// ---- Updates ------------------------------------------------------------------

TEST(EntityUpdate, ParentsBeforeChildrenAndDisabledOnesToo)
{
    // Updates go depth-first, each parent before its children. Neither enabled nor visible stops
    // them: the disabled a and its child a1 still update, and so does the invisible b.
    std::vector<std::string> updates;
    ProbeEntity root("root", &updates), a("a", &updates), a1("a1", &updates), b("b", &updates);
    root.addChild(&a);
    root.addChild(&b);
    a.addChild(&a1);
    a.enabled = false;
    b.visible = false;
    root.doUpdates();
    EXPECT_EQ(updates, (std::vector<std::string>{"root", "a", "a1", "b"}));
}

// The pure setter leaves the parent clean, so the update keeps its copied (5, 0, 0) matrix and
// only rebuilds the dirty child. The child's origin lands at 1 + 5 = 6. Had the parent been
// rebuilt from its position (2, 0, 0), the origin would be 3.
TEST(EntityUpdate, UpdateEntityMatrixRebuildsOnlyDirtyOnes)
{
    Entity parent, child;
    parent.addChild(&child);
    child.setPosition(1, 0, 0);
    parent.setPosition(2, 0, 0);
    parent.rebuildTransformMatrix();
    parent.setTransformByMatrixPure(translation(5, 0, 0));
    parent.updateEntityMatrix();
    // The clean parent keeps its copied matrix; the dirty child is rebuilt.
    EXPECT_TRUE(vectorsNear(child.getConcatenatedMatrix() * Vector3(), Vector3(6, 0, 0), 0));
}

// doomed deletes itself inside its own Update. The walk still reaches last, and root's list drops
// doomed, leaving 2 children. below, listed only by doomed, never updates and loses its link.
TEST(EntityUpdate, AnEntityDeletingItselfLetsItsSiblingsUpdate)
{
    std::vector<std::string> updates;
    ProbeEntity root("root", &updates), first("first", &updates), last("last", &updates);
    ProbeEntity below("below", &updates);
    auto* doomed = new ProbeEntity("doomed", &updates);
    root.addChild(&first);
    root.addChild(doomed);
    root.addChild(&last);
    doomed->addChild(&below);
    doomed->onUpdate = [doomed] { delete doomed; };
    root.doUpdates();
    EXPECT_EQ(updates, (std::vector<std::string>{"root", "first", "doomed", "last"}));
    EXPECT_EQ(root.getNumChildren(), 2u);
    EXPECT_EQ(below.getParentEntity(), nullptr);
}

// Deleting the parent from killer's Update stops the parent's child walk, so orphan never updates.
// The walk resumes with root's next child, after. Both former children have their links cleared.
TEST(EntityUpdate, AChildDeletingItsParentEndsThatParentsWalk)
{
    std::vector<std::string> updates;
    ProbeEntity root("root", &updates), after("after", &updates), orphan("orphan", &updates);
    auto* parent = new ProbeEntity("parent", &updates);
    ProbeEntity killer("killer", &updates);
    root.addChild(parent);
    root.addChild(&after);
    parent->addChild(&killer);
    parent->addChild(&orphan);
    killer.onUpdate = [parent] { delete parent; };
    root.doUpdates();
    EXPECT_EQ(updates, (std::vector<std::string>{"root", "parent", "killer", "after"}));
    EXPECT_EQ(killer.getParentEntity(), nullptr);
    EXPECT_EQ(orphan.getParentEntity(), nullptr);
}

// ---- Lifetime -----------------------------------------------------------------

TEST(EntityLifetime, ParentAndChildMayDieInEitherOrder)
{
    {
        // A child listed twice is removed from every entry when it is deleted.
        Entity parent;
        auto* child = new Entity();
        parent.addChild(child);
        parent.addChild(child);
        delete child;
        EXPECT_EQ(parent.getNumChildren(), 0u);
    }
    {
        auto* parent = new Entity();
        Entity child, grandchild;
        child.setPosition(1, 0, 0);
        parent->setPosition(100, 0, 0);
        parent->addChild(&child);
        child.addChild(&grandchild);
        parent->updateEntityMatrix();
        // Deleting the parent clears the child's link but not the grandchild's link to the child.
        // The child's cached matrix now stands alone, so the grandchild's origin is (1, 0, 0),
        // without the parent's 100.
        delete parent;
        EXPECT_EQ(child.getParentEntity(), nullptr);
        EXPECT_EQ(grandchild.getParentEntity(), &child);
        EXPECT_TRUE(
            vectorsNear(grandchild.getConcatenatedMatrix() * Vector3(), Vector3(1, 0, 0), 0));
    }
}

// Deleting a child listed by two parents empties both lists. An entity linked to it only by
// setParentEntity also has that link cleared.
TEST(EntityLifetime, ChildLinksElsewhereAreClearedToo)
{
    Entity first, second;
    auto* child = new Entity();
    first.addChild(child);
    second.addChild(child);
    auto* linkedOnly = new Entity();
    linkedOnly->setParentEntity(child);
    delete child;
    EXPECT_EQ(first.getNumChildren(), 0u);
    EXPECT_EQ(second.getNumChildren(), 0u);
    EXPECT_EQ(linkedOnly->getParentEntity(), nullptr);
    delete linkedOnly;
}

// Deleting the mask clears it both from the entity that set it and from the child that inherited
// it. The draw that follows then issues neither a depth clear nor a depth-function call.
TEST(EntityLifetime, ADeadMaskLeavesItsUsersUnmasked)
{
    FakeRenderer renderer;
    Entity parent, child;
    parent.setRenderer(&renderer);
    auto* mask = new Entity();
    parent.setMask(mask);
    parent.addChild(&child);
    delete mask;
    EXPECT_EQ(parent.getMaskEntity(), nullptr);
    EXPECT_EQ(child.getMaskEntity(), nullptr);
    parent.transformAndRender();
    EXPECT_EQ(renderer.countOf("clearBuffer"), 0u);
    EXPECT_EQ(renderer.countOf("setDepthFunction"), 0u);
}

// The masked entity dies first. The surviving mask can still be given to another entity, and
// getMaskEntity returns it.
TEST(EntityLifetime, AMaskedEntityMayDieBeforeItsMask)
{
    Entity mask;
    auto* masked = new Entity();
    masked->setMask(&mask);
    delete masked;
    Entity other;
    other.setMask(&mask);
    EXPECT_EQ(other.getMaskEntity(), &mask);
}

// ---- Drawing ------------------------------------------------------------------

TEST(EntityDraw, OneEntitySetsItsStateInOrder)
{
    // With no parent and no mask the order is: push, multiply by the local matrix, depth write,
    // depth test, alpha test, colour, blending, culling, Render, pop. BLENDING_ADDITIVE is logged
    // as 1.
    FakeRenderer renderer;
    ProbeEntity entity("e");
    entity.setRenderer(&renderer);
    entity.setPosition(1, 2, 3);
    entity.setColor(0.5, 0.25, 1.0, 0.75);
    entity.alphaTest = true;
    entity.blendingMode = BLENDING_ADDITIVE;
    entity.backfaceCulled = false;
    // The matrix is built before drawing so the expected multiply carries translation (1, 2, 3).
    entity.rebuildTransformMatrix();
    entity.transformAndRender();
    const std::vector<std::string> expected = {
        "pushMatrix()",
        "multModelviewMatrix(" + FakeRenderer::text(translation(1, 2, 3)) + ")",
        "enableDepthWrite(true)",
        "enableDepthTest(true)",
        "enableAlphaTest(true)",
        "setVertexColor(0.5, 0.25, 1, 0.75)",
        "setBlendingMode(1)",
        "enableBackfaceCulling(false)",
        "Render e",
        "popMatrix()",
    };
    EXPECT_EQ(renderer.calls, expected);
    // After the pop, the renderer's current model matrix is still the last one multiplied in.
    EXPECT_TRUE(matricesNear(renderer.getCurrentModelMatrix(), translation(1, 2, 3), 0));
}

// Children draw after the parent, in list order, inside the parent's pushed matrix. The second
// child's origin (1, 0, 0) is scaled by 2 and moved by 10, giving (12, 0, 0).
TEST(EntityDraw, ChildrenDrawInsideTheParentsTransform)
{
    FakeRenderer renderer;
    ProbeEntity parent("parent"), first("first"), second("second");
    parent.setRenderer(&renderer);
    parent.addChild(&first);
    parent.addChild(&second);
    parent.setPosition(10, 0, 0);
    parent.setScale(2, 2, 2);
    second.setPosition(1, 0, 0);
    parent.updateEntityMatrix();
    parent.transformAndRender();
    EXPECT_EQ(renderedNames(renderer), (std::vector<std::string>{"parent", "first", "second"}));
    EXPECT_TRUE(matricesNear(second.modelviewSeen, second.getConcatenatedMatrix(), 0));
    EXPECT_TRUE(vectorsNear(second.modelviewSeen * Vector3(), Vector3(12, 0, 0), 0));
    // The model matrix is the local one, not the world one.
    EXPECT_TRUE(matricesNear(renderer.getCurrentModelMatrix(), translation(1, 0, 0), 0));
    // Pushes and pops balance, so the modelview returns to the identity after the walk.
    EXPECT_TRUE(matricesNear(renderer.getModelviewMatrix(), Matrix4(), 0));
}

TEST(EntityDraw, EnabledAndVisibleDecideWhatIsDrawn)
{
    struct Case {
        const char* name;
        bool enabled;
        bool visible;
        bool visibilityAffectsChildren;
        std::vector<std::string> drawn;
    };
    // Disabled hides the entity and its children whatever the other flags say. Invisible hides the
    // entity's own Render, and its children only when visibilityAffectsChildren is set.
    const Case cases[] = {
        {"enabled and visible", true, true, true, {"parent", "child"}},
        {"disabled", false, true, true, {}},
        {"disabled, flag off", false, false, false, {}},
        {"invisible hides its children", true, false, true, {}},
        {"invisible alone", true, false, false, {"child"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRenderer renderer;
        ProbeEntity parent("parent"), child("child");
        parent.setRenderer(&renderer);
        parent.addChild(&child);
        parent.enabled = c.enabled;
        parent.visible = c.visible;
        parent.visibilityAffectsChildren = c.visibilityAffectsChildren;
        parent.transformAndRender();
        EXPECT_EQ(renderedNames(renderer), c.drawn);
        // Every push is matched by a pop, including in the cases that skip drawing.
        EXPECT_EQ(renderer.countOf("pushMatrix"), renderer.countOf("popMatrix"));
    }
}

// A parent without a renderer draws nothing, not even a child that has one. renderChildren draws
// the child with the child's own renderer and skips the parent's Render.
TEST(EntityDraw, WithoutARendererNothingIsDrawn)
{
    FakeRenderer renderer;
    ProbeEntity parent("parent"), child("child");
    parent.addChild(&child);
    child.setRenderer(&renderer);
    parent.transformAndRender();
    EXPECT_TRUE(renderer.calls.empty());
    parent.renderChildren();
    EXPECT_EQ(renderedNames(renderer), std::vector<std::string>{"child"});
}

// The renderer starts in wireframe. A probe without renderWireframe is drawn filled, the flagged
// child in wireframe, and afterwards the renderer is back to the wireframe it started with.
TEST(EntityDraw, RenderModeIsWireframeWhileDrawnAndRestoredAfter)
{
    FakeRenderer renderer;
    renderer.setRenderMode(RENDER_WIREFRAME);
    ProbeEntity parent("parent"), child("child");
    parent.setRenderer(&renderer);
    parent.addChild(&child);
    child.renderWireframe = true;
    parent.transformAndRender();
    EXPECT_EQ(parent.renderModeSeen, RENDER_FILLED);
    EXPECT_EQ(child.renderModeSeen, RENDER_WIREFRAME);
    EXPECT_EQ(renderer.getRenderMode(), RENDER_WIREFRAME);
}

// Nothing follows the pop, so the alpha test and the disabled depth test stay set as this entity
// left them. indexOf's int is cast so it can be compared with the size.
TEST(EntityDraw, StateStaysSetForWhatIsDrawnNext)
{
    FakeRenderer renderer;
    ProbeEntity entity("e");
    entity.setRenderer(&renderer);
    entity.alphaTest = true;
    entity.depthTest = false;
    entity.transformAndRender();
    const size_t popped = static_cast<size_t>(renderer.indexOf("popMatrix"));
    EXPECT_EQ(popped + 1, renderer.calls.size());

    // Depth writes come back only after an entity whose own flag is off.
    renderer.clearCalls();
    entity.depthWrite = false;
    entity.transformAndRender();
    EXPECT_EQ(renderer.callsNamed("enableDepthWrite"),
              (std::vector<std::string>{"enableDepthWrite(false)", "enableDepthWrite(true)"}));
}

// Colour writes are switched off as the very first call and on again as the very last, around the
// push and pop.
TEST(EntityDraw, DepthOnlySwitchesColourWritesAroundTheEntity)
{
    FakeRenderer renderer;
    ProbeEntity entity("e");
    entity.setRenderer(&renderer);
    entity.depthOnly = true;
    entity.transformAndRender();
    EXPECT_EQ(renderer.calls.front(), "drawToColorBuffer(false)");
    EXPECT_EQ(renderer.calls.back(), "drawToColorBuffer(true)");
}

// The child with ignoreParentMatrix is drawn with an identity modelview: the last matrix
// multiplied is the inverse of the parent's world matrix, which undoes the parent's position, yaw
// and scale.
TEST(EntityDraw, IgnoreParentMatrixDrawsInWorldSpace)
{
    FakeRenderer renderer;
    ProbeEntity parent("parent"), child("child"), loose("loose");
    parent.setRenderer(&renderer);
    parent.addChild(&child);
    parent.setPosition(5, -3, 2);
    parent.setYaw(30);
    parent.setScale(2, 2, 2);
    child.setPosition(100, 100, 100);
    child.ignoreParentMatrix = true;
    parent.updateEntityMatrix();
    parent.transformAndRender();
    EXPECT_TRUE(matricesNear(child.modelviewSeen, Matrix4(), 1e-12));
    EXPECT_TRUE(matricesNear(renderer.getCurrentModelMatrix(),
                             parent.getConcatenatedMatrix().inverse(), 0));

    // Without a parent the flag changes nothing.
    loose.setRenderer(&renderer);
    // The loose entity has no parent, so its modelview is just its own translation of (4, 0, 0).
    loose.setPosition(4, 0, 0);
    loose.ignoreParentMatrix = true;
    loose.rebuildTransformMatrix();
    loose.transformAndRender();
    EXPECT_TRUE(matricesNear(loose.modelviewSeen, translation(4, 0, 0), 0));
}

// While the billboard child draws, its modelview keeps the world origin but replaces the rotation
// with the compound scale: parent 2 times child (1, 3, 1) gives (2, 6, 2). The parent's yaw of 40
// is gone.
TEST(EntityDraw, BillboardReplacesTheRotationByTheCompoundScale)
{
    FakeRenderer renderer;
    ProbeEntity parent("parent"), child("child");
    parent.setRenderer(&renderer);
    parent.addChild(&child);
    parent.setYaw(40);
    parent.setScale(2, 2, 2);
    parent.setPosition(0, 0, -10);
    child.setScale(1, 3, 1);
    child.setPosition(1, 0, 0);
    child.billboardMode = true;
    parent.updateEntityMatrix();
    parent.transformAndRender();

    Matrix4 expected;
    expected.setScale(Vector3(2, 6, 2));
    const Vector3 origin = child.getConcatenatedMatrix() * Vector3();
    expected.setPosition(origin.x, origin.y, origin.z);
    EXPECT_TRUE(matricesNear(child.modelviewSeen, expected, 1e-12));

    // With the roll, the chain's roll turns the billboard about the view axis.
    renderer.clearCalls();
    // billboardRoll multiplies in the chain's roll right after the billboard's setModelviewMatrix.
    // The rolls 20 and 70 add up to a quarter turn, which sends +x to +y, and the y scale of 6
    // stretches it to (0, 6, 0).
    child.billboardRoll = true;
    parent.setRoll(20);
    child.setRoll(70);
    parent.updateEntityMatrix();
    parent.transformAndRender();
    const int billboard = renderer.indexOf("setModelviewMatrix");
    // An ASSERT rather than an EXPECT, so the test stops before calls is indexed with a missing
    // (negative) position.
    ASSERT_GE(billboard, 0);
    EXPECT_EQ(renderer.calls[billboard + 1],
              "multModelviewMatrix(" + FakeRenderer::text(child.getConcatenatedRollMatrix()) + ")");
    EXPECT_TRUE(
        vectorsNear(child.modelviewSeen.rotateVector(Vector3(1, 0, 0)), Vector3(0, 6, 0), 1e-7));
}

// ---- Masks --------------------------------------------------------------------

TEST(EntityMask, SetMaskPreparesTheMaskAndClearMaskRestoresIt)
{
    // setMask turns on depth write and depth-only, sets isMask, and disables the mask so ordinary
    // walks skip it. It sets z to −1 whatever it was (5 here) and marks the matrix dirty.
    Entity entity, mask;
    mask.setPosition(3, 4, 5);
    mask.rebuildTransformMatrix();
    entity.setMask(&mask);
    EXPECT_TRUE(mask.depthWrite && mask.depthOnly && mask.isMask);
    EXPECT_FALSE(mask.enabled);
    EXPECT_TRUE(vectorsNear(mask.getPosition(), Vector3(3, 4, -1), 0));
    EXPECT_TRUE(mask.isMatrixDirty());
    EXPECT_EQ(entity.getMaskEntity(), &mask);

    // The mask is rebuilt first, so the dirty flag seen after clearMask comes from clearMask
    // itself. clearMask turns the depth flags off, enables the mask again, sets z to 0 and leaves
    // isMask set.
    mask.rebuildTransformMatrix();
    entity.clearMask();
    EXPECT_FALSE(mask.depthWrite || mask.depthOnly);
    EXPECT_TRUE(mask.enabled);
    EXPECT_TRUE(mask.isMask);
    EXPECT_TRUE(vectorsNear(mask.getPosition(), Vector3(3, 4, 0), 0));
    EXPECT_TRUE(mask.isMatrixDirty());
    EXPECT_EQ(entity.getMaskEntity(), nullptr);
}

// The mask is drawn depth-only between a depth clear and the colour switch. The masked entity is
// then drawn without depth writes under depth function 0, and a second clear and depth function 1
// end the sequence. The mask is drawn with the translation (0, 0, −1) from setMask.
TEST(EntityMask, MaskedEntityDrawsBehindItsMask)
{
    FakeRenderer renderer;
    ProbeEntity entity("masked"), mask("mask");
    entity.setRenderer(&renderer);
    mask.setRenderer(&renderer);
    entity.setMask(&mask);
    entity.rebuildTransformMatrix();
    mask.rebuildTransformMatrix();
    entity.transformAndRender();
    const std::string identity = FakeRenderer::text(Matrix4());
    const std::string maskMatrix = FakeRenderer::text(translation(0, 0, -1));
    const std::vector<std::string> expected = {
        "clearBuffer(false, true)",
        // The mask, depth only.
        "drawToColorBuffer(false)",
        "pushMatrix()",
        "multModelviewMatrix(" + maskMatrix + ")",
        "enableDepthWrite(true)",
        "enableDepthTest(true)",
        "enableAlphaTest(false)",
        "setVertexColor(1, 1, 1, 1)",
        "setBlendingMode(0)",
        "enableBackfaceCulling(true)",
        "Render mask",
        "popMatrix()",
        "drawToColorBuffer(true)",
        // The masked entity.
        "setDepthFunction(0)",
        "pushMatrix()",
        "multModelviewMatrix(" + identity + ")",
        "enableDepthWrite(false)",
        "enableDepthTest(true)",
        "enableAlphaTest(false)",
        "setVertexColor(1, 1, 1, 1)",
        "setBlendingMode(0)",
        "enableBackfaceCulling(true)",
        "Render masked",
        "popMatrix()",
        "clearBuffer(false, true)",
        "setDepthFunction(1)",
    };
    EXPECT_EQ(renderer.calls, expected);
    // The mask draws only as part of the masked entity's draw, and stays disabled afterwards.
    EXPECT_FALSE(mask.enabled);
}

// setMask does not hand the entity's renderer on to the mask, so the mask without one never
// renders and only the masked entity does.
TEST(EntityMask, MaskWithoutARendererDrawsNothing)
{
    FakeRenderer renderer;
    ProbeEntity entity("masked"), mask("mask");
    entity.setRenderer(&renderer);
    entity.setMask(&mask);
    entity.transformAndRender();
    EXPECT_EQ(renderedNames(renderer), std::vector<std::string>{"masked"});
    EXPECT_EQ(mask.getRenderer(), nullptr);
}

// Masks are inherited when addChild runs. earlier, added before setMask, keeps none. later gets
// the mask and hands it down to the grandchild added under it. clearMask removes it along that
// chain and re-enables the mask.
TEST(EntityMask, OnlyLaterChildrenInheritTheMask)
{
    Entity parent, earlier, later, grandchild, mask;
    parent.addChild(&earlier);
    parent.setMask(&mask);
    parent.addChild(&later);
    later.addChild(&grandchild);
    EXPECT_EQ(earlier.getMaskEntity(), nullptr);
    EXPECT_EQ(later.getMaskEntity(), &mask);
    EXPECT_EQ(grandchild.getMaskEntity(), &mask);

    parent.clearMask();
    EXPECT_EQ(parent.getMaskEntity(), nullptr);
    EXPECT_EQ(later.getMaskEntity(), nullptr);
    EXPECT_EQ(grandchild.getMaskEntity(), nullptr);
    EXPECT_TRUE(mask.enabled);
}

// The mask was prepared by setMask and placed by the author since: a child
// takes it as it stands, and with it the same clipping.
TEST(EntityMask, AChildTakesTheMaskAsItStands)
{
    Entity parent, child, mask;
    parent.setMask(&mask);
    mask.setPositionZ(0.5);
    mask.depthTest = true;
    mask.enabled = true;
    mask.rebuildTransformMatrix();
    parent.addChild(&child);
    EXPECT_EQ(child.getMaskEntity(), &mask);
    // Had inheriting redone setMask's preparation, z would be back at −1 and the matrix dirty.
    EXPECT_EQ(mask.getPosition().z, 0.5);
    EXPECT_FALSE(mask.isMatrixDirty());
    EXPECT_TRUE(mask.enabled);
    EXPECT_TRUE(mask.depthTest);
}

namespace {

// The mask work among the renderer's calls, with what was drawn between.
std::vector<std::string> maskSteps(const FakeRenderer& renderer)
{
    // Labels the depth clear and depth functions 0 and 1, which bracket each masked run, keeps
    // drawn names, and drops all other state calls.
    std::vector<std::string> steps;
    for (const std::string& call : renderer.calls) {
        if (call == "clearBuffer(false, true)")
            steps.push_back("clear depth");
        else if (call == "setDepthFunction(0)")
            steps.push_back("greater");
        else if (call == "setDepthFunction(1)")
            steps.push_back("less-equal");
        else if (call.rfind("Render ", 0) == 0)
            steps.push_back(call.substr(7));
    }
    return steps;
}

using Steps = std::vector<std::string>;

}  // namespace

// Drawn inside its parent, where the mask already stands, a child that
// inherited it neither draws it again (in its parent's space, which is not
// the mask's) nor clears it.
TEST(EntityMask, AChildThatInheritedTheMaskDrawsUnderTheStandingMask)
{
    FakeRenderer renderer;
    ProbeEntity parent("parent"), child("child"), grandchild("grandchild"), mask("mask");
    parent.setRenderer(&renderer);
    mask.setRenderer(&renderer);
    parent.setMask(&mask);
    parent.addChild(&child);
    child.addChild(&grandchild);
    parent.transformAndRender();
    // A single mask sequence covers the parent and its whole subtree: the second clear comes only
    // after the grandchild.
    EXPECT_EQ(maskSteps(renderer), (Steps{"clear depth", "mask", "greater", "parent", "child",
                                          "grandchild", "clear depth", "less-equal"}));
}

// Siblings drawn one after another under one mask draw it once and clear it
// once; anything else drawn takes it down first, and an entity that draws
// nothing takes no part at all.
TEST(EntityMask, SiblingsUnderOneMaskShareItUntilSomethingElseDraws)
{
    struct Case {
        const char* name;
        // Each child's name and its mask's name, "" for none. The one named
        // "hidden" is not visible.
        std::vector<std::pair<std::string, std::string>> children;
        Steps expected;
    };
    // A child without a mask forces the mask down before it draws, so m is drawn a second time for
    // b. A different mask also takes m down first. A hidden child without a mask draws nothing, so
    // the run continues across it.
    const Case cases[] = {
        {"three under one mask",
         {{"a", "m"}, {"b", "m"}, {"c", "m"}},
         {"clear depth", "m", "greater", "a", "b", "c", "clear depth", "less-equal"}},
        {"a plain one between",
         {{"a", "m"}, {"p", ""}, {"b", "m"}},
         {"clear depth", "m", "greater", "a", "clear depth", "less-equal", "p", "clear depth", "m",
          "greater", "b", "clear depth", "less-equal"}},
        {"two masks",
         {{"a", "m"}, {"b", "n"}},
         {"clear depth", "m", "greater", "a", "clear depth", "less-equal", "clear depth", "n",
          "greater", "b", "clear depth", "less-equal"}},
        {"a hidden one between",
         {{"a", "m"}, {"hidden", ""}, {"b", "m"}},
         {"clear depth", "m", "greater", "a", "b", "clear depth", "less-equal"}},
        {"a hidden masked one", {{"hidden", "m"}}, {}},
        {"a hidden masked one among shown ones",
         {{"a", "m"}, {"hidden", "n"}, {"b", "m"}},
         {"clear depth", "m", "greater", "a", "b", "clear depth", "less-equal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRenderer renderer;
        ProbeEntity root("root");
        root.setRenderer(&renderer);
        // Children naming the same mask share one entity, created once with the renderer so that
        // it is actually drawn.
        std::map<std::string, std::unique_ptr<ProbeEntity>> masks;
        std::vector<std::unique_ptr<ProbeEntity>> children;
        for (const auto& [name, maskName] : c.children) {
            children.push_back(std::make_unique<ProbeEntity>(name));
            root.addChild(children.back().get());
            children.back()->visible = name != "hidden";
            if (maskName.empty())
                continue;
            auto& mask = masks[maskName];
            if (!mask) {
                mask = std::make_unique<ProbeEntity>(maskName);
                mask->setRenderer(&renderer);
            }
            children.back()->setMask(mask.get());
        }
        root.transformAndRender();
        Steps expected = c.expected;
        // The root is drawn before any of its children, so its name leads the expected steps.
        expected.insert(expected.begin(), "root");
        EXPECT_EQ(maskSteps(renderer), expected);
    }
}

// A depth-only entity writes no colour with a mask either: the first of a run
// under the mask, after which the mask turns colour back on, as well as those
// that find it standing.
TEST(EntityMask, DepthOnlyMaskedEntitiesDrawWithoutColour)
{
    FakeRenderer renderer;
    ProbeEntity root("root"), first("first"), second("second"), mask("mask");
    root.setRenderer(&renderer);
    mask.setRenderer(&renderer);
    for (ProbeEntity* masked : {&first, &second}) {
        masked->depthOnly = true;
        masked->setMask(&mask);
        root.addChild(masked);
    }
    root.transformAndRender();
    std::string colourSwitch = "none";
    std::vector<std::string> colourAtRender;
    // colourSwitch holds the latest colour switch seen before each Render, so each entry records
    // whether colour writes were on while that entity drew.
    for (const std::string& call : renderer.calls) {
        if (call.rfind("drawToColorBuffer", 0) == 0)
            colourSwitch = call;
        else if (call == "Render first" || call == "Render second")
            colourAtRender.push_back(colourSwitch);
    }
    EXPECT_EQ(colourAtRender,
              (std::vector<std::string>{"drawToColorBuffer(false)", "drawToColorBuffer(false)"}));
}

// Invisible, but letting its children draw, a masked entity clips them; a
// child it had before the mask may write depth of its own, so the mask is
// taken down as the entity ends.
TEST(EntityMask, AHiddenMaskedEntityWhoseChildrenDrawClipsThem)
{
    // earlier was added before setMask, so it does not inherit the mask, yet it draws under it
    // because its hidden parent's mask is standing. after shares the same mask, but the mask is
    // taken down as hidden ends and drawn again for after.
    FakeRenderer renderer;
    ProbeEntity root("root"), hidden("hidden"), earlier("earlier"), mask("mask"), after("after");
    root.setRenderer(&renderer);
    mask.setRenderer(&renderer);
    hidden.visible = false;
    hidden.visibilityAffectsChildren = false;
    hidden.addChild(&earlier);
    hidden.setMask(&mask);
    after.setMask(&mask);
    root.addChild(&hidden);
    root.addChild(&after);
    root.transformAndRender();
    EXPECT_EQ(maskSteps(renderer), (Steps{"root", "clear depth", "mask", "greater", "earlier",
                                          "clear depth", "less-equal", "clear depth", "mask",
                                          "greater", "after", "clear depth", "less-equal"}));
}

// ---- Scene and screen entities -------------------------------------------------

// Before bodies held their entities' places an entity took 520 bytes; what
// a body needs of an entity is kept aside while something holds it, so an
// entity that is no body pays at most 16 bytes more.
TEST(EntityBases, AnEntityThatIsNoBodyPaysLittleForBodies)
{
    // The size bound is 520 plus the 16 bytes the comment allows.
    EXPECT_LE(sizeof(Entity), 536u);
    Entity entity;
    EXPECT_FALSE(entity.isMovedByPhysics());
    // The matrix lock and the physics moves are counted separately: unlocking leaves the entity
    // moved until endPhysicsMoves.
    entity.lockMatrix();
    entity.beginPhysicsMoves();
    entity.unlockMatrix();
    EXPECT_TRUE(entity.isMovedByPhysics()) << "a character still moves it";
    entity.endPhysicsMoves();
    EXPECT_FALSE(entity.isMovedByPhysics()) << "let go by all";
}

TEST(EntityBases, EntityPartLiesAtTheStartAndTheDispatcherAfterIt)
{
    // static_cast to Entity* gives back the object's own address, while the EventDispatcher part
    // lies at a higher address, so the Entity part comes first in both classes.
    SceneEntity sceneEntity;
    ScreenEntity screenEntity;
    const void* sceneAddress = &sceneEntity;
    const void* screenAddress = &screenEntity;
    EXPECT_EQ(static_cast<const void*>(static_cast<Entity*>(&sceneEntity)), sceneAddress);
    EXPECT_EQ(static_cast<const void*>(static_cast<Entity*>(&screenEntity)), screenAddress);
    EXPECT_GT(reinterpret_cast<const char*>(static_cast<EventDispatcher*>(&sceneEntity)),
              reinterpret_cast<const char*>(sceneAddress));
    EXPECT_GT(reinterpret_cast<const char*>(static_cast<EventDispatcher*>(&screenEntity)),
              reinterpret_cast<const char*>(screenAddress));
}

namespace {

// Records the dispatcher each handled event reports as its sender.
class SenderRecorder : public EventHandler {
public:
    void handleEvent(Event* event) override { senders.push_back(event->getDispatcher()); }
    std::vector<EventDispatcher*> senders;
};

}  // namespace

// The same event code, 5, is used for listening and for dispatch. The recorded sender is the
// EventDispatcher part, whose address differs from the entity's.
TEST(EntityBases, EventsCarryTheDispatcherPartAsSender)
{
    SceneEntity entity;
    SenderRecorder recorder;
    entity.addEventListener(&recorder, 5);
    entity.dispatchEvent(new Event(), 5);
    ASSERT_EQ(recorder.senders.size(), 1u);
    EXPECT_EQ(recorder.senders[0], static_cast<EventDispatcher*>(&entity));
    EXPECT_NE(static_cast<void*>(recorder.senders[0]), static_cast<void*>(&entity));
}

// Deleting through an EventDispatcher pointer still runs the whole object's destruction, which is
// why both children leave the parent's list.
TEST(EntityBases, DeletingThroughTheDispatcherPartUnlinksTheWholeEntity)
{
    Entity parent;
    auto* sceneChild = new SceneEntity();
    auto* screenChild = new ScreenEntity();
    parent.addChild(sceneChild);
    parent.addChild(screenChild);
    delete static_cast<EventDispatcher*>(sceneChild);
    delete static_cast<EventDispatcher*>(screenChild);
    EXPECT_EQ(parent.getNumChildren(), 0u);
}

// A SceneEntity reports no hit at (0, 0), and shadow casting is on by default.
TEST(EntityBases, SceneEntityIsNeverHitByThePointer)
{
    SceneEntity entity;
    EXPECT_FALSE(entity.testMouseCollision(0, 0));
    EXPECT_TRUE(entity.castShadows);
}

// The depth test and culling are each switched off once. Depth write is off while the entity draws
// and is switched back on after it.
TEST(EntityBases, ScreenEntityDrawsWithoutDepthOrCulling)
{
    FakeRenderer renderer;
    ScreenEntity entity;
    entity.setRenderer(&renderer);
    entity.transformAndRender();
    EXPECT_EQ(renderer.callsNamed("enableDepthWrite"),
              (std::vector<std::string>{"enableDepthWrite(false)", "enableDepthWrite(true)"}));
    EXPECT_EQ(renderer.callsNamed("enableDepthTest"),
              std::vector<std::string>{"enableDepthTest(false)"});
    EXPECT_EQ(renderer.callsNamed("enableBackfaceCulling"),
              std::vector<std::string>{"enableBackfaceCulling(false)"});
}
