// Scene primitives and scene lines over the recording renderer: generated
// meshes with their stated bounding boxes, counts from scripts' numbers, and
// line end points taken from fixed points or followed entities. No GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SceneTestRig.h"
#include "ScopedCoreServices.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnScenePrimitive.h"
#include "ZarnSceneLine.h"

using namespace Zarnock;

namespace {

// Used where a count from a script is NaN. Such counts are truncated to 0, as the counts test
// below shows.
constexpr Number kNaN = std::numeric_limits<Number>::quiet_NaN();

// One table row: the ScenePrimitive constructor's type and four parameters, then the mesh type,
// face count and bounding box expected from them.
struct PrimitiveCase {
    const char* name;
    int type;
    Number p1, p2, p3, p4;
    int meshType;
    unsigned int faces;
    Vector3 bBox;
};

// Face counts: sphere segments x (2 rings - 2); cylinder 4 and cone 2 a
// segment; torus 2 a cell. The torus box is (2 (r + tube), 2 tube,
// 2 (r + tube)), the room the shape fills.
const PrimitiveCase kPrimitives[] = {
    {"box", PRIMITIVE_BOX, 1, 2, 3, 0, MESH_QUADS, 6, Vector3(1, 2, 3)},
    {"plane", PRIMITIVE_PLANE, 2, 3, 1, 0, MESH_QUADS, 1, Vector3(2, 0, 3)},
    {"sphere with fractional counts", PRIMITIVE_SPHERE, 2, 8.9, 16.2, 0, MESH_TRIANGLES, 224,
     Vector3(4, 4, 4)},
    {"cylinder", PRIMITIVE_CYLINDER, 3, 1, 8, 0, MESH_TRIANGLES, 32, Vector3(2, 3, 2)},
    {"cone", PRIMITIVE_CONE, 3, 1, 8, 0, MESH_TRIANGLES, 16, Vector3(2, 3, 2)},
    {"vertical plane", PRIMITIVE_VPLANE, 2, 3, 1, 0, MESH_QUADS, 1, Vector3(2, 3, 0)},
    {"torus", PRIMITIVE_TORUS, 2, 0.5, 8, 6, MESH_TRIANGLES, 96, Vector3(5, 1, 5)},
    {"unknown type", 7, 1, 1, 1, 0, MESH_QUADS, 0, Vector3()},
    {"negative type", -1, 1, 1, 1, 0, MESH_QUADS, 0, Vector3()},
    {"sphere with NaN rings", PRIMITIVE_SPHERE, 1, kNaN, 8, 0, MESH_TRIANGLES, 0, Vector3(2, 2, 2)},
    {"sphere with negative segments", PRIMITIVE_SPHERE, 1, 4, -3, 0, MESH_TRIANGLES, 0,
     Vector3(2, 2, 2)},
    {"sphere with absurd segments", PRIMITIVE_SPHERE, 1, 4, 1e12, 0, MESH_TRIANGLES,
     ScenePrimitive::MAX_PRIMITIVE_DIVISIONS * 6, Vector3(2, 2, 2)},
    {"torus with infinite tube segments", PRIMITIVE_TORUS, 1, 0.25, 2,
     std::numeric_limits<Number>::infinity(), MESH_TRIANGLES,
     2 * 2 * ScenePrimitive::MAX_PRIMITIVE_DIVISIONS, Vector3(2.5, 0.5, 2.5)},
};

// Copies count triples of floats, taking the array as x, y, z for each element.
std::vector<float> positionsOf(const RenderDataArray* array)
{
    return std::vector<float>(array->arrayPtr, array->arrayPtr + 3 * array->count);
}

}  // namespace

class ScenePrimitiveTest : public SceneTestRig {
protected:
    // The position array pushed by the last draw.
    std::vector<float> lastDrawnPositions() const
    {
        // Searches from the newest push backwards so the position array of the last draw is found.
        // The result is empty if none was pushed.
        for (auto it = renderer.pushedArrays.rbegin(); it != renderer.pushedArrays.rend(); ++it) {
            if ((*it)->arrayType == POSITION_ARRAY)
                return positionsOf(*it);
        }
        return {};
    }
};

TEST_F(ScenePrimitiveTest, EachTypeBuildsItsMeshAndStatedBox)
{
    for (const PrimitiveCase& c : kPrimitives) {
        SCOPED_TRACE(c.name);
        // Worked face counts from the table: the sphere's 8.9 and 16.2 become 8 rings and 16
        // segments, 16 x (16 - 2) = 224; the torus gives 8 x 6 cells x 2 = 96; absurd segments
        // clamp to the maximum, giving MAX x (2 x 4 - 2); an infinite tube count clamps to MAX,
        // giving 2 x 2 x MAX.
        ScenePrimitive primitive(c.type, c.p1, c.p2, c.p3, c.p4, 99);
        EXPECT_EQ(primitive.getMesh()->getMeshType(), c.meshType);
        EXPECT_EQ(primitive.getMesh()->getPolygonCount(), c.faces);
        EXPECT_EQ(primitive.bBox.x, c.bBox.x);
        EXPECT_EQ(primitive.bBox.y, c.bBox.y);
        EXPECT_EQ(primitive.bBox.z, c.bBox.z);
        // Every case, including unknown and negative types, must report a radius of 0.
        EXPECT_EQ(primitive.getBBoxRadius(), 0) << "primitives are never culled";
    }
}

// Collision shapes and the game's collision query go by the box, so it
// must hold every vertex of the mesh, and no more than the shape fills
// where a grid has a vertex on each side's extreme.
TEST_F(ScenePrimitiveTest, EachBoxFitsItsMesh)
{
    struct Case {
        const char* name;
        int type;
        Number p1, p2, p3, p4;
    };
    const Case cases[] = {
        {"box", PRIMITIVE_BOX, 1, 2, 3, 0},
        {"plane", PRIMITIVE_PLANE, 2, 3, 1, 0},
        {"sphere", PRIMITIVE_SPHERE, 2, 8, 16, 0},
        {"cylinder", PRIMITIVE_CYLINDER, 3, 1, 8, 0},
        {"cone", PRIMITIVE_CONE, 3, 1, 8, 0},
        {"vertical plane", PRIMITIVE_VPLANE, 2, 3, 1, 0},
        {"torus", PRIMITIVE_TORUS, 3, 0.3, 48, 12},
        {"thick torus", PRIMITIVE_TORUS, 1, 0.75, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenePrimitive primitive(c.type, c.p1, c.p2, c.p3, c.p4, 0);
        const Mesh* mesh = primitive.getMesh();
        // Starts at the default Vector3, the same value the table expects as the box of an empty
        // mesh.
        Vector3 reach;
        for (unsigned int p = 0; p < mesh->getPolygonCount(); ++p) {
            const Polygon* polygon = mesh->getPolygon(p);
            for (unsigned int v = 0; v < polygon->getVertexCount(); ++v) {
                const Vector3& vertex = *polygon->getVertex(v);
                // Takes the largest absolute coordinate on each axis. Twice that equals the box
                // only when the mesh is centred on the origin. For the 1, 2, 3 box, vertices at
                // 0.5, 1 and 1.5 give 1, 2, 3.
                reach.x = std::max(reach.x, std::fabs(vertex.x));
                reach.y = std::max(reach.y, std::fabs(vertex.y));
                reach.z = std::max(reach.z, std::fabs(vertex.z));
            }
        }
        EXPECT_NEAR(primitive.bBox.x, 2 * reach.x, 1e-6);
        EXPECT_NEAR(primitive.bBox.y, 2 * reach.y, 1e-6);
        EXPECT_NEAR(primitive.bBox.z, 2 * reach.z, 1e-6);
    }
}

TEST_F(ScenePrimitiveTest, SphereUsesTheWholePartsOfItsCounts)
{
    // The fractional counts 8.9 and 16.2 must build the same mesh as the whole counts 8 and 16,
    // with the radius 2 unchanged.
    ScenePrimitive sphere(PRIMITIVE_SPHERE, 2, 8.9, 16.2, 0, 0);
    Mesh expected(MESH_TRIANGLES);
    expected.createSphere(2, 8, 16);
    ASSERT_EQ(sphere.getMesh()->getPolygonCount(), expected.getPolygonCount());
    EXPECT_NEAR(sphere.getMesh()->getRadius(), 2, 1e-9);
}

// The ring lies in the x-z plane about the y axis: its points reach the ring's
// radius plus the tube's along x and z, and the tube's alone along y.
TEST_F(ScenePrimitiveTest, TheTorusLiesInTheXZPlane)
{
    ScenePrimitive torus(PRIMITIVE_TORUS, 2, 0.5, 16, 8, 0);
    // With a ring radius of 2 and a tube of 0.5, the box is 2 x (2 + 0.5) = 5 along x and z and 2
    // x 0.5 = 1 along y.
    const Vector3 reach = torus.getMesh()->calculateBBox();
    EXPECT_NEAR(reach.x, 5, 1e-9);
    EXPECT_NEAR(reach.y, 1, 1e-9);
    EXPECT_NEAR(reach.z, 5, 1e-9);
}

TEST_F(ScenePrimitiveTest, PrimitiveInASceneIsDrawnWhereverTheCameraLooks)
{
    Scene scene(true);
    ScenePrimitive box(PRIMITIVE_BOX, 1, 1, 1, 0, 0);
    box.setPosition(0, 0, 50);  // behind the default camera
    scene.addEntity(&box);
    renderer.clearCalls();
    scene.Render(nullptr);
    // A radius of 0 keeps the primitive out of culling, so it is drawn once even though the camera
    // does not face it.
    EXPECT_EQ(renderer.countOf("drawArrays"), 1u);
}

TEST(ScenePrimitiveCounts, KeepsTheWholePartWithinTheRange)
{
    struct Case {
        const char* name;
        Number value;
        int expected;
    } cases[] = {
        {"fraction", 16.9, 16}, {"negative fraction", -0.5, 0}, {"NaN", kNaN, 0},
        {"huge", 1e300, 256},   {"minus infinity", -1e300, 0},  {"at the top", 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fractions are cut toward zero, while negatives, NaN and minus infinity all give 0.
        // Values above the top clamp to 256, and the top itself is kept, so the upper bound is
        // inclusive.
        EXPECT_EQ(truncateToRange(c.value, 0, 256), c.expected);
    }
}

TEST_F(ScenePrimitiveTest, LineBetweenFixedPointsDrawsThemAsOneSegment)
{
    SceneLine line(Vector3(1, 2, 3), Vector3(-4, 5, -6));
    line.setRenderer(&renderer);
    line.transformAndRender();
    // The two end points give exactly six floats, in start-then-end order.
    EXPECT_EQ(lastDrawnPositions(), (std::vector<float>{1, 2, 3, -4, 5, -6}));
    EXPECT_EQ(renderer.callsNamed("drawArrays").back(), "drawArrays(4)");
    // The texture is set before any array is pushed.
    EXPECT_LT(renderer.indexOf("setTexture"), renderer.indexOf("pushRenderDataArray"));
    // Three arrays are pushed and no colour array is among them.
    EXPECT_EQ(renderer.countOf("pushRenderDataArray"), 3u) << "no colour array";
}

TEST_F(ScenePrimitiveTest, LineFollowsTheWorldPositionsOfItsEntities)
{
    SceneEntity parent;
    SceneEntity a;
    SceneEntity b;
    parent.setPosition(10, 0, 0);
    parent.addChild(&a);
    a.setPosition(1, 1, 0);
    b.setPosition(0, 0, -2);
    // Each matrix is rebuilt so that the world positions the line reads are up to date.
    for (Entity* e : std::initializer_list<Entity*>{&parent, &a, &b})
        e->rebuildTransformMatrix();

    SceneLine line(&a, &b);
    line.setRenderer(&renderer);
    line.transformAndRender();
    // a's world position is the parent's 10 plus its own 1, giving (11, 1, 0). b has no parent, so
    // it stays at (0, 0, -2).
    EXPECT_EQ(lastDrawnPositions(), (std::vector<float>{11, 1, 0, 0, 0, -2}));

    b.setPosition(3, 3, 3);
    b.rebuildTransformMatrix();
    // The end points are read again on each render, so b's new matrix shows up without rebuilding
    // the line.
    line.transformAndRender();
    EXPECT_EQ(lastDrawnPositions(), (std::vector<float>{11, 1, 0, 3, 3, 3})) << "recomputed";
}

TEST_F(ScenePrimitiveTest, LineWithANullEntityDrawsItsZeroPoints)
{
    SceneEntity a;
    a.setPosition(5, 5, 5);
    a.rebuildTransformMatrix();
    // With one entity null, both ends come out as zero points, even the end that a at (5, 5, 5)
    // would give.
    SceneLine line(&a, nullptr);
    line.setRenderer(&renderer);
    line.transformAndRender();
    EXPECT_EQ(lastDrawnPositions(), (std::vector<float>{0, 0, 0, 0, 0, 0}));
}

// Records the modelview each draw sees.
class ModelviewRecordingRenderer : public FakeRenderer {
public:
    // Records the matrix before forwarding, so each entry is the modelview the draw itself used.
    void drawArrays(int meshType) override
    {
        modelviews.push_back(getModelviewMatrix());
        FakeRenderer::drawArrays(meshType);
    }
    std::vector<Matrix4> modelviews;
};

TEST(SceneLineTest, LineUnderAMovedParentIsDrawnInWorldSpace)
{
    ModelviewRecordingRenderer renderer;
    // A plain TEST has no rig, so the services are set up here over this recording renderer.
    ScopedCoreServices services(&renderer);
    SceneEntity parent;
    parent.setPosition(7, 0, 0);
    SceneLine line(Vector3(1, 0, 0), Vector3(2, 0, 0));
    line.setPosition(0, 5, 0);
    parent.addChild(&line);
    parent.setRenderer(&renderer);
    // Starting from the identity makes the recorded modelview reflect only what the entities
    // applied.
    renderer.loadIdentity();
    parent.transformAndRender();

    ASSERT_EQ(renderer.modelviews.size(), 1u);
    const Matrix4& modelview = renderer.modelviews[0];
    // The line sits at (0, 5, 0) under a parent at (7, 0, 0). Yet its points must map to x 1 and 2
    // with y 0, not x 8 and y 5, so both transforms are undone for the draw.
    const Vector3 start = modelview * Vector3(1, 0, 0);
    const Vector3 end = modelview * Vector3(2, 0, 0);
    EXPECT_NEAR(start.x, 1, 1e-9);
    EXPECT_NEAR(start.y, 0, 1e-9);
    EXPECT_NEAR(end.x, 2, 1e-9);
    EXPECT_NEAR(end.y, 0, 1e-9);
}
