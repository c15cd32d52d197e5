// Screen meshes, shapes (boxes, ellipses, polygons, outlines, gradients),
// images, lines and curves, drawn through the recording renderer. No GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeRenderer.h"
#include "HeapProbe.h"
#include "ScreenDrawRig.h"
#include "ZarnMathTesting.h"
#include "ZarnBezierCurve.h"
#include "ZarnScreenCurve.h"
#include "ZarnScreenImage.h"
#include "ZarnScreenLine.h"
#include "ZarnScreenShape.h"
#include "ZarnScreenSprite.h"
#include "ZarnTexture.h"

using namespace Zarnock;

namespace {

// Non-finite segment counts for the ellipse table.
constexpr Number kInf = std::numeric_limits<Number>::infinity();
constexpr Number kNaN = std::numeric_limits<Number>::quiet_NaN();

// The polygon defaults to 0. Curves keep their samples in polygon 1.
Vertex* vertexOf(ScreenMesh& shape, unsigned int index, unsigned int polygon = 0)
{
    return shape.getMesh()->getPolygon(polygon)->getVertex(index);
}

unsigned int vertexCount(ScreenMesh& shape, unsigned int polygon = 0)
{
    return shape.getMesh()->getPolygon(polygon)->getVertexCount();
}

// Compares with no tolerance. The expected coordinates here are exact binary fractions such as
// 0.25 and 0.5.
testing::AssertionResult uvIs(const Vector2& actual, const Vector2& expected)
{
    if (actual.x == expected.x && actual.y == expected.y)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not ("
                                       << expected.x << ", " << expected.y << ")";
}

using Corners = std::array<Vector3, 4>;
using CornerUVs = std::array<Vector2, 4>;

// The box's own mapping: v = 1 on the top edge.
const CornerUVs kBoxUVs = {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)};

// The four vertices of a box, in polygon order, against positions and
// texture coordinates.
testing::AssertionResult boxIs(ScreenMesh& box, const Corners& corners, const CornerUVs& uvs)
{
    // Stops at the first corner that fails and names it. Positions get a 1e-12 tolerance; texture
    // coordinates must match exactly.
    for (unsigned int i = 0; i < 4; i++) {
        const Vertex* vertex = vertexOf(box, i);
        const testing::AssertionResult position = vectorsNear(*vertex, corners[i], 1e-12);
        if (!position)
            return testing::AssertionFailure() << "corner " << i << ": " << position.message();
        const testing::AssertionResult uv = uvIs(vertex->texCoord, uvs[i]);
        if (!uv)
            return testing::AssertionFailure() << "corner " << i << ": " << uv.message();
    }
    return testing::AssertionSuccess();
}

// The cached colour array of a mesh, one Color a vertex.
std::vector<Color> cachedColors(Mesh* mesh, int vertices)
{
    // Reads the colour render array as four floats per vertex, in r, g, b, a order. The tests call
    // it only after a Render has built that array.
    std::vector<Color> colors;
    const float* data = mesh->renderArrays[COLOR_ARRAY]->arrayPtr;
    for (int i = 0; i < vertices; i++)
        colors.emplace_back(data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]);
    return colors;
}

Color rgba(Number r, Number g, Number b, Number a)
{
    return Color(r, g, b, a);
}

void expectColor(const Color& actual, const Color& expected)
{
    // The cached array holds floats, so each channel is compared with float precision.
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// Notes the render mode at every draw.
class ModeRecordingRenderer : public FakeRenderer {
public:
    // Records the mode before forwarding. This lets the outline tests see the wireframe mode at
    // the second draw even though the mode is restored afterwards.
    void drawArrays(int meshType) override
    {
        modesAtDraw.push_back(getRenderMode());
        FakeRenderer::drawArrays(meshType);
    }
    std::vector<int> modesAtDraw;
};

}  // namespace

// ---- ellipses ------------------------------------------------------------

struct EllipseCase {
    const char* name;
    Number segments;
    unsigned int vertices;  // centre included
    int lastRimDegrees;
};

// Prints only the case name, so failure messages do not dump the struct's raw bytes.
void PrintTo(const EllipseCase& c, std::ostream* out)
{
    *out << c.name;
}

class EllipseSegments : public ::testing::TestWithParam<EllipseCase> {};

// The rim steps whole degrees from 0 and always ends at 360: a step that
// does not divide 360 gets a last, shorter one, so the fan is closed.
TEST_P(EllipseSegments, RimPointsStepWholeDegreesFromZeroAndEndAt360)
{
    // Worked cases: 4 segments step 90 degrees, giving rim points 0, 90, 180, 270, 360 plus the
    // centre, 6 vertices. 7 segments step 52, giving 0 to 312 and then 360, 9 in all. Half a
    // segment steps 720, leaving only 0 and 360. Zero, negative, NaN, infinite and over-360 counts
    // step 1 degree, giving 361 rim points and 362 vertices.
    const EllipseCase& c = GetParam();
    ScreenShape ellipse(SHAPE_ELLIPSE, 100, 50, c.segments, 0);
    ASSERT_EQ(vertexCount(ellipse), c.vertices);
    EXPECT_EQ(ellipse.getMesh()->getMeshType(), MESH_TRIANGLE_FAN);
    // The centre sits at the origin and maps to the middle of the texture.
    const Vertex* centre = vertexOf(ellipse, 0);
    EXPECT_TRUE(vectorsNear(*centre, Vector3(0, 0, 0), 0));
    EXPECT_TRUE(uvIs(centre->texCoord, Vector2(0.5, 0.5)));
    // The rim starts at angle 0, half the width out on x.
    const Vertex* first = vertexOf(ellipse, 1);
    EXPECT_DOUBLE_EQ(first->x, 50);
    EXPECT_DOUBLE_EQ(first->y, 0);
    const Number r = c.lastRimDegrees * 0.017453277777777776;
    // The last rim vertex is checked against cos and sin of its angle, scaled by half the width
    // and half the height, with u mapped from -1..1 to 0..1.
    const Vertex* last = vertexOf(ellipse, c.vertices - 1);
    EXPECT_DOUBLE_EQ(last->x, std::cos(r) * 100 * 0.5);
    EXPECT_DOUBLE_EQ(last->y, std::sin(r) * 50 * 0.5);
    EXPECT_DOUBLE_EQ(last->texCoord.x, std::cos(r) * 0.5 + 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EllipseSegments,
    ::testing::Values(EllipseCase{"four_segments", 4, 6, 360},
                      EllipseCase{"zero_is_a_point_a_degree", 0, 362, 360},
                      EllipseCase{"negative_is_a_point_a_degree", -3, 362, 360},
                      EllipseCase{"seven_steps_52_and_closes_at_360", 7, 9, 360},
                      EllipseCase{"sixteen_steps_23_and_closes_at_360", 16, 18, 360},
                      EllipseCase{"half_a_segment_gives_only_zero_and_360", 0.5, 3, 360},
                      EllipseCase{"above_360_steps_one_degree", 400, 362, 360},
                      EllipseCase{"infinity_steps_one_degree", kInf, 362, 360},
                      EllipseCase{"minus_infinity_steps_one_degree", -kInf, 362, 360},
                      EllipseCase{"nan_steps_one_degree", kNaN, 362, 360},
                      EllipseCase{"tiny_gives_only_zero_and_360", 1e-300, 3, 360},
                      EllipseCase{"smallest_positive_gives_only_zero_and_360",
                                  std::numeric_limits<Number>::denorm_min(), 3, 360},
                      EllipseCase{"largest_steps_one_degree", std::numeric_limits<Number>::max(),
                                  362, 360}),
    [](const ::testing::TestParamInfo<EllipseCase>& test) { return std::string(test.param.name); });

// The cosine at the converted 90 degrees is only close to 0, so x gets a 1e-4 tolerance. y, at
// half the height of 25, gets 1e-9.
TEST(ScreenShapeTest, FourSegmentEllipseHasItsSecondRimPointOnTheVerticalAxis)
{
    ScreenShape ellipse(SHAPE_ELLIPSE, 100, 50, 4, 0);
    const Vertex* second = vertexOf(ellipse, 2);
    EXPECT_NEAR(second->x, 0, 1e-4);
    EXPECT_NEAR(second->y, 25, 1e-9);
}

// ---- boxes and sizes -------------------------------------------------------

TEST(ScreenShapeTest, BoxIsCentredWithTheTopEdgeAtVOne)
{
    // A 3 by 4 box spans plus and minus 1.5 by plus and minus 2 about its middle. Vertex 0, at y =
    // -2, maps to v = 1.
    ScreenShape box(SHAPE_BOX, 3, 4, 0, 0);
    ASSERT_EQ(vertexCount(box), 4u);
    EXPECT_EQ(box.getMesh()->getMeshType(), MESH_QUADS);
    EXPECT_EQ(box.getPositionMode(), ScreenEntity::POSITION_MIDDLE);
    EXPECT_TRUE(boxIs(
        box, {Vector3(-1.5, -2, 0), Vector3(1.5, -2, 0), Vector3(1.5, 2, 0), Vector3(-1.5, 2, 0)},
        kBoxUVs));
    EXPECT_EQ(box.getWidth(), 3);
    EXPECT_EQ(box.getHeight(), 4);
}

// setShapeSize(3, 5) puts the corners on whole units: x runs from -1 to 2 and y from -2 to 3, with
// the odd unit on the positive side.
TEST(ScreenShapeTest, ResizedBoxPutsItsCornersOnWholeUnitsWithTheOddUnitRightAndDown)
{
    ScreenShape box(SHAPE_BOX, 3, 4, 0, 0);
    box.setPosition(10, 20);
    // Cleared so the check below proves that setShapeSize itself marks the positions dirty.
    box.getMesh()->arrayDirty[POSITION_ARRAY] = false;

    box.setShapeSize(3, 5);

    EXPECT_TRUE(boxIs(
        box, {Vector3(-1, -2, 0), Vector3(2, -2, 0), Vector3(2, 3, 0), Vector3(-1, 3, 0)}, kBoxUVs))
        << "texture coordinates unchanged";
    EXPECT_EQ(box.getWidth(), 3);
    EXPECT_EQ(box.getHeight(), 5);
    EXPECT_TRUE(box.getMesh()->arrayDirty[POSITION_ARRAY]);
    EXPECT_TRUE(vectorsNear(box.getTransformMatrix().getPosition(), Vector3(10, 20, 0), 0))
        << "the local matrix is rebuilt at once";
    EXPECT_TRUE(box.isMatrixDirty());
    // The box is centred at (10, 20) and is 5 high, so it spans y 17.5 to 22.5. 22.4 hits and 22.6
    // misses.
    EXPECT_TRUE(box.hitTest(11.4, 22.4)) << "the hit box follows the new size";
    EXPECT_FALSE(box.hitTest(11.4, 22.6));
}

// Resizing changes only the reported size. The rim vertex keeps x = 50 from the original width of
// 100.
TEST(ScreenShapeTest, ResizingAnEllipseChangesItsBoxButNotItsRim)
{
    ScreenShape ellipse(SHAPE_ELLIPSE, 100, 50, 4, 0);
    ellipse.setShapeSize(10, 10);
    EXPECT_EQ(ellipse.getWidth(), 10);
    EXPECT_EQ(ellipse.getHeight(), 10);
    EXPECT_DOUBLE_EQ(vertexOf(ellipse, 1)->x, 50);
}

// With a type value the shape does not build there is no polygon, and every polygon operation has
// to cope with that.
TEST(ScreenShapeTest, UnknownTypeHasNoPolygonAndIgnoresPolygonOperations)
{
    ScreenShape shape(3, 10, 10, 0, 0);
    shape.addShapePoint(1, 1);
    shape.setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    shape.clearGradient();
    shape.setShapeSize(4, 4);
    EXPECT_EQ(shape.getMesh()->getPolygonCount(), 0u);
    EXPECT_FALSE(shape.getMesh()->useVertexColors);
}

// Added points are fanned in order, each with texture coordinate (0, 0). Drawing uses all three.
TEST(ScreenShapeTest, PolygonShapeIsAFanOfTheAddedPoints)
{
    ScreenShape polygon(SHAPE_POLYGON, 0, 0, 0, 0);
    polygon.addShapePoint(0, 0);
    polygon.addShapePoint(10, 0);
    polygon.addShapePoint(5, 8);
    EXPECT_EQ(polygon.getMesh()->getMeshType(), MESH_TRIANGLE_FAN);
    ASSERT_EQ(vertexCount(polygon), 3u);
    EXPECT_TRUE(vectorsNear(*vertexOf(polygon, 2), Vector3(5, 8, 0), 0));
    EXPECT_TRUE(uvIs(vertexOf(polygon, 2)->texCoord, Vector2(0, 0)));

    FakeRenderer renderer;
    polygon.setRenderer(&renderer);
    polygon.Render();
    EXPECT_EQ(renderer.drawnVertexCounts, std::vector<int>{3});
}

// A polygon is hit by its box of width by height about its position, as every
// screen entity is, not by its outline: without a size the box is empty.
TEST(ScreenShapeTest, PolygonIsHitOnlyInsideTheBoxItsSizeGives)
{
    struct Case {
        const char* name;
        Number width;        // at construction
        Number laterWidth;   // by setShapeSize, 0 for no call
        bool hitAtPosition;  // also beside the triangle, in its box's corner
    };
    const Case cases[] = {
        {"without a size", 0, 0, false},
        {"sized when made", 40, 0, true},
        {"sized later", 0, 40, true},
    };
    // The triangle spans plus and minus 20 about its position. With size 40 the box spans 80 to
    // 120, so (118, 82) hits even though it is outside the triangle, while (125, 100) never hits.
    // Without a size nothing hits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenShape triangle(SHAPE_POLYGON, c.width, c.width, 0, 0);
        triangle.addShapePoint(0, -20);
        triangle.addShapePoint(20, 20);
        triangle.addShapePoint(-20, 20);
        if (c.laterWidth > 0)
            triangle.setShapeSize(c.laterWidth, c.laterWidth);
        triangle.setPosition(100, 100);
        // Rebuilt so hitTest uses the position (100, 100).
        triangle.rebuildTransformMatrix();
        EXPECT_EQ(triangle.hitTest(100, 105), c.hitAtPosition) << "inside the triangle";
        EXPECT_EQ(triangle.hitTest(118, 82), c.hitAtPosition) << "outside it";
        EXPECT_FALSE(triangle.hitTest(125, 100)) << "outside the box";
    }
}

// A point added after the polygon was drawn is drawn at the next draw, with
// every array of the mesh holding it: a gradient's colours, its texture
// coordinate, and its position also after a resize.
TEST(ScreenShapeTest, PointAddedAfterADrawShowsAtTheNextDraw)
{
    // Three renders draw 3, 4 and 4 vertices. The colour and texture-coordinate arrays are each
    // built twice: for the first draw and again for the fourth point, but not for the resize.
    FakeRenderer renderer;
    ScreenShape polygon(SHAPE_POLYGON, 20, 20, 0, 0);
    polygon.setRenderer(&renderer);
    polygon.addShapePoint(0, 0);
    polygon.addShapePoint(10, 0);
    polygon.addShapePoint(5, 8);
    polygon.setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    polygon.Render();

    polygon.addShapePoint(0, 8);
    polygon.Render();
    polygon.setShapeSize(30, 30);
    polygon.Render();

    EXPECT_EQ(renderer.drawnVertexCounts, (std::vector<int>{3, 4, 4}));
    const Mesh* mesh = polygon.getMesh();
    // Three floats per vertex, so index 3*3+1 is the fourth point's y. It is still 8 after the
    // resize, so the points are not scaled.
    EXPECT_EQ(mesh->renderArrays[POSITION_ARRAY]->arrayPtr[3 * 3 + 1], 8);
    for (int arrayType : {COLOR_ARRAY, TEXCOORD_ARRAY}) {
        const int rebuilds =
            static_cast<int>(std::count(renderer.calls.begin(), renderer.calls.end(),
                                        "createRenderDataArrayForMesh(" + FakeRenderer::text(mesh) +
                                            ", " + std::to_string(arrayType) + ")"));
        EXPECT_EQ(rebuilds, 2) << "array " << arrayType << " is built again for the fourth point";
    }
}

// A box ignores added points and keeps its four vertices.
TEST(ScreenShapeTest, PointsGoOnlyToPolygonShapes)
{
    ScreenShape box(SHAPE_BOX, 2, 2, 0, 0);
    box.addShapePoint(7, 7);
    EXPECT_EQ(vertexCount(box), 4u);
}

// ---- gradients ------------------------------------------------------------

TEST(ScreenShapeTest, BoxGradientColoursTheTopEdgeFirstAndTheBottomEdgeSecond)
{
    // Vertices 0 and 1, on the edge that maps to v = 1, take the first colour, and vertices 2 and
    // 3 take the second.
    FakeRenderer renderer;
    ScreenShape box(SHAPE_BOX, 4, 4, 0, 0);
    box.setRenderer(&renderer);
    box.setGradient(1, 0, 0, 1, 0, 0, 1, 0.5);
    EXPECT_TRUE(box.getMesh()->useVertexColors);
    EXPECT_TRUE(vertexOf(box, 3)->useVertexColor);

    box.Render();

    const std::vector<Color> colors = cachedColors(box.getMesh(), 4);
    expectColor(colors[0], rgba(1, 0, 0, 1));
    expectColor(colors[1], rgba(1, 0, 0, 1));
    expectColor(colors[2], rgba(0, 0, 1, 0.5));
    expectColor(colors[3], rgba(0, 0, 1, 0.5));
    // With a gradient set, the colour array is the first one pushed.
    EXPECT_EQ(renderer.callsNamed("pushRenderDataArray").front(), "pushRenderDataArray(1)");
}

// A script that changes a gradient after the shape was drawn sees the new
// colours at the next draw, not the first ones.
TEST(ScreenShapeTest, SecondGradientShowsAtTheNextDraw)
{
    // The second setGradient after a draw must reach the cached array at the next Render.
    FakeRenderer renderer;
    ScreenShape box(SHAPE_BOX, 4, 4, 0, 0);
    box.setRenderer(&renderer);
    box.setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    box.Render();

    box.setGradient(0, 1, 0, 1, 1, 1, 0, 1);
    box.Render();
    expectColor(cachedColors(box.getMesh(), 4)[0], rgba(0, 1, 0, 1));
    expectColor(cachedColors(box.getMesh(), 4)[3], rgba(1, 1, 0, 1));
}

// The centre vertex takes the first colour, and all five rim vertices take the second.
TEST(ScreenShapeTest, EllipseGradientColoursTheCentreFirstAndTheRimSecond)
{
    FakeRenderer renderer;
    ScreenShape ellipse(SHAPE_ELLIPSE, 10, 10, 4, 0);
    ellipse.setRenderer(&renderer);
    ellipse.setGradient(1, 1, 1, 1, 0, 0, 0, 0);
    ellipse.Render();
    const std::vector<Color> colors = cachedColors(ellipse.getMesh(), 6);
    expectColor(colors[0], rgba(1, 1, 1, 1));
    for (int i = 1; i < 6; i++)
        expectColor(colors[i], rgba(0, 0, 0, 0));
}

// Clearing turns vertex colours off on the mesh and on the vertices, so only two arrays are
// pushed.
TEST(ScreenShapeTest, ClearedGradientDrawsWithoutTheColourArray)
{
    FakeRenderer renderer;
    ScreenShape box(SHAPE_BOX, 4, 4, 0, 0);
    box.setRenderer(&renderer);
    box.setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    box.clearGradient();
    EXPECT_FALSE(box.getMesh()->useVertexColors);
    EXPECT_FALSE(vertexOf(box, 0)->useVertexColor);
    box.Render();
    EXPECT_EQ(renderer.callsNamed("pushRenderDataArray"),
              (std::vector<std::string>{"pushRenderDataArray(0)", "pushRenderDataArray(3)"}));
}

// ---- drawing ------------------------------------------------------------

TEST(ScreenShapeTest, FillDrawsTextureThenPositionsAndTextureCoordinatesWithTheMeshType)
{
    // Each array is created just before it is pushed, after the texture is set and before one draw
    // of 4 vertices.
    FakeRenderer renderer;
    ScreenShape box(SHAPE_BOX, 4, 4, 0, 0);
    box.setRenderer(&renderer);
    box.Render();
    const std::vector<std::string> expected = {
        "setTexture(null)",
        "createRenderDataArrayForMesh(" + FakeRenderer::text(box.getMesh()) + ", 0)",
        "pushRenderDataArray(0)",
        "createRenderDataArrayForMesh(" + FakeRenderer::text(box.getMesh()) + ", 3)",
        "pushRenderDataArray(3)",
        "drawArrays(0)"};
    EXPECT_EQ(renderer.calls, expected);
    EXPECT_EQ(renderer.drawnVertexCounts, std::vector<int>{4});
}

// The outline is a second draw of the same vertices in wireframe, pushing only one array. It sets
// the smoothing, line size and stroke colour first, then resets the line size to 1, turns
// smoothing off and puts back the filled mode.
TEST(ScreenShapeTest, OutlineIsOneWireframeDrawThatRestoresLineAndModeState)
{
    ModeRecordingRenderer renderer;
    renderer.setRenderMode(RENDER_FILLED);
    ScreenShape box(SHAPE_BOX, 4, 4, 0, 0);
    box.setRenderer(&renderer);
    box.strokeEnabled = true;
    box.lineSmooth = true;
    box.setStrokeWidth(2.5);
    box.setStrokeColor(0, 1, 0, 0.5);

    box.Render();

    // The slice starts after the first drawArrays, which is the fill.
    const std::vector<std::string> outline(
        renderer.calls.begin() + renderer.indexOf("drawArrays") + 1, renderer.calls.end());
    const std::vector<std::string> expected = {
        "setLineSmooth(true)",    "setLineSize(2.5)", "setVertexColor(0, 1, 0, 0.5)",
        "pushRenderDataArray(0)", "drawArrays(0)",    "setLineSize(1)",
        "setLineSmooth(false)"};
    EXPECT_EQ(outline, expected);
    EXPECT_EQ(renderer.modesAtDraw, (std::vector<int>{RENDER_FILLED, RENDER_WIREFRAME}));
    EXPECT_EQ(renderer.getRenderMode(), RENDER_FILLED);
    EXPECT_EQ(renderer.drawnVertexCounts, (std::vector<int>{4, 4}));
}

// Without lineSmooth there is a single setLineSmooth(false). The stroke colour defaults to opaque
// white, and the wireframe mode is put back as it was.
TEST(ScreenShapeTest, OutlineWithoutSmoothingStillLeavesSmoothingOff)
{
    ModeRecordingRenderer renderer;
    renderer.setRenderMode(RENDER_WIREFRAME);
    ScreenShape ellipse(SHAPE_ELLIPSE, 10, 10, 4, 0);
    ellipse.setRenderer(&renderer);
    ellipse.strokeEnabled = true;
    ellipse.Render();
    EXPECT_EQ(renderer.countOf("setLineSmooth"), 1u);
    EXPECT_EQ(renderer.callsNamed("setLineSmooth").front(), "setLineSmooth(false)");
    EXPECT_EQ(renderer.callsNamed("setVertexColor").front(), "setVertexColor(1, 1, 1, 1)");
    EXPECT_EQ(renderer.getRenderMode(), RENDER_WIREFRAME) << "the previous mode comes back";
    // The loop runs through the centre, so it shows the radius to 0 degrees.
    EXPECT_EQ(renderer.drawnVertexCounts, (std::vector<int>{6, 6}));
}

// A plain mesh with vertex colours pushes its colour array before the other two and draws 3
// vertices.
TEST(ScreenShapeTest, MeshWithVertexColoursPushesColoursFirst)
{
    FakeRenderer renderer;
    ScreenMesh mesh(MESH_TRIANGLES);
    auto* triangle = new Polygon();
    triangle->addVertex(0, 0, 0);
    triangle->addVertex(1, 0, 0);
    triangle->addVertex(0, 1, 0);
    mesh.getMesh()->addPolygon(triangle);
    mesh.getMesh()->useVertexColors = true;
    mesh.setRenderer(&renderer);
    mesh.Render();
    EXPECT_EQ(renderer.callsNamed("pushRenderDataArray"),
              (std::vector<std::string>{"pushRenderDataArray(1)", "pushRenderDataArray(0)",
                                        "pushRenderDataArray(3)"}));
    EXPECT_EQ(renderer.callsNamed("drawArrays"), std::vector<std::string>{"drawArrays(1)"});
    EXPECT_EQ(renderer.drawnVertexCounts, std::vector<int>{3});
}

// The loader's error is captured, so it stays out of the test output. The mesh is left with no
// polygons and no texture.
TEST(ScreenShapeTest, MeshFromAMissingFileIsEmpty)
{
    testing::internal::CaptureStderr();
    ScreenMesh mesh(String("no/such/mesh.mesh"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mesh.getMesh()->getPolygonCount(), 0u);
    EXPECT_EQ(mesh.getTexture(), nullptr);
}

// ---- lines ----------------------------------------------------------------

TEST(ScreenLineTest, FixedLineHasItsEndsInItsOwnCoordinates)
{
    // The vertices sit at the given points, with u = 0 at the start and u = 1 at the end. The
    // width defaults to 1.
    Vector2 start(1, 2);
    Vector2 end(5, 7);
    ScreenLine line(&start, &end);
    EXPECT_EQ(line.getMesh()->getMeshType(), MESH_LINES);
    ASSERT_EQ(vertexCount(line), 2u);
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 0), Vector3(1, 2, 0), 0));
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 1), Vector3(5, 7, 0), 0));
    EXPECT_TRUE(uvIs(vertexOf(line, 0)->texCoord, Vector2(0, 0)));
    EXPECT_TRUE(uvIs(vertexOf(line, 1)->texCoord, Vector2(1, 0)));
    EXPECT_EQ(line.getLineWidth(), 1);
    line.Update();
    EXPECT_TRUE(vectorsNear(line.getPosition(), Vector3(0, 0, 0), 0))
        << "a fixed line does not move";
}

// A null start puts vertex 0 at the origin.
TEST(ScreenLineTest, MissingEndsStandAtTheOrigin)
{
    Vector2 end(5, 7);
    ScreenLine line(nullptr, &end);
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 0), Vector3(0, 0, 0), 0));
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 1), Vector3(5, 7, 0), 0));
}

// After Update the line sits at the first target, and vertex 1 is the second target minus the
// first: (40-10, 60-20) = (30, 40). Moving the second target to the origin gives (-10, -20).
TEST(ScreenLineTest, TrackingLineRunsFromTheFirstTargetToTheSecond)
{
    ScreenEntity first;
    ScreenEntity second;
    first.setPosition(10, 20);
    second.setPosition(40, 60);
    ScreenLine line(&first, &second);
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 1), Vector3(0, 0, 0), 0))
        << "placed at the first update";
    // Cleared so the check below proves that Update marks the positions dirty.
    line.getMesh()->arrayDirty[POSITION_ARRAY] = false;

    line.Update();

    EXPECT_TRUE(vectorsNear(line.getPosition(), Vector3(10, 20, 0), 0));
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 0), Vector3(0, 0, 0), 0));
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 1), Vector3(30, 40, 0), 0));
    EXPECT_TRUE(line.getMesh()->arrayDirty[POSITION_ARRAY]);

    second.setPosition(0, 0);
    line.Update();
    EXPECT_TRUE(vectorsNear(*vertexOf(line, 1), Vector3(-10, -20, 0), 0));
}

// With only one target, Update leaves the line at the origin.
TEST(ScreenLineTest, LineWithOneTargetStaysPut)
{
    ScreenEntity first;
    first.setPosition(10, 20);
    ScreenLine line(&first, nullptr);
    line.Update();
    EXPECT_TRUE(vectorsNear(line.getPosition(), Vector3(0, 0, 0), 0));
}

// The line width is set before anything else, then the texture is set to null, and two vertices
// are drawn.
TEST(ScreenLineTest, LineSetsItsWidthBeforeDrawingItsVertices)
{
    FakeRenderer renderer;
    Vector2 start(0, 0);
    Vector2 end(8, 0);
    ScreenLine line(&start, &end);
    line.setRenderer(&renderer);
    line.setLineWidth(3);
    line.Render();
    EXPECT_EQ(renderer.calls.front(), "setLineSize(3)");
    EXPECT_EQ(renderer.calls[1], "setTexture(null)");
    EXPECT_EQ(renderer.callsNamed("drawArrays"), std::vector<std::string>{"drawArrays(4)"});
    EXPECT_EQ(renderer.drawnVertexCounts, std::vector<int>{2});
}

// ---- curves ---------------------------------------------------------------

TEST(ScreenCurveTest, SamplesRunFromTheCurvesEndTowardsItsStart)
{
    // Polygon 0 stays empty and polygon 1 holds 4 samples at t = 1 - i/4, that is 1, 0.75, 0.5 and
    // 0.25, so the start at t = 0 is never sampled. z is always 0 and the width stays 0.
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(100, 40);
    ScreenCurve shape(&curve, 4);
    ASSERT_EQ(shape.getMesh()->getPolygonCount(), 2u);
    EXPECT_EQ(vertexCount(shape, 0), 0u) << "the shape's own polygon stays empty";
    ASSERT_EQ(vertexCount(shape, 1), 4u);
    const Number at[] = {1, 0.75, 0.5, 0.25};
    for (unsigned int i = 0; i < 4; i++) {
        const Vector3 expected = curve.getPointAt(at[i]);
        EXPECT_DOUBLE_EQ(vertexOf(shape, i, 1)->x, expected.x) << "sample " << i;
        EXPECT_DOUBLE_EQ(vertexOf(shape, i, 1)->y, expected.y) << "sample " << i;
        EXPECT_EQ(vertexOf(shape, i, 1)->z, 0);
    }
    EXPECT_EQ(shape.getMesh()->getMeshType(), MESH_TRIANGLE_FAN);
    EXPECT_EQ(shape.getWidth(), 0);
    EXPECT_EQ(shape.getNumVertices(), 4);
    EXPECT_EQ(shape.getCurve(), &curve);
}

// Zero or negative sample counts, or a null curve, still give two polygons, with the second one
// empty.
TEST(ScreenCurveTest, NoSamplesOrNoCurveGiveAnEmptySecondPolygon)
{
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(100, 40);
    ScreenCurve none(&curve, 0);
    ScreenCurve negative(&curve, -5);
    ScreenCurve noCurve(nullptr, 8);
    for (ScreenCurve* shape : {&none, &negative, &noCurve}) {
        ASSERT_EQ(shape->getMesh()->getPolygonCount(), 2u);
        EXPECT_EQ(vertexCount(*shape, 1), 0u);
    }
}

// ---- images (textures from the services) ----------------------------------

class ScreenImageTest : public ScreenTextureRig {};

// The image is sized from its texture. Its vertices are centred at plus and minus 32 by plus and
// minus 16 even in corner mode, and its texture is clamped.
TEST_F(ScreenImageTest, ImageTakesItsTexturesPixelSizeAndItsCorner)
{
    ScreenImage image(String(writePng("image64x32.png", 64, 32)));
    ASSERT_NE(image.getTexture(), nullptr);
    EXPECT_EQ(image.getImageWidth(), 64);
    EXPECT_EQ(image.getImageHeight(), 32);
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getHeight(), 32);
    EXPECT_EQ(image.getPositionMode(), ScreenEntity::POSITION_CORNER);
    EXPECT_TRUE(boxIs(
        image, {Vector3(-32, -16, 0), Vector3(32, -16, 0), Vector3(32, 16, 0), Vector3(-32, 16, 0)},
        kBoxUVs));
    EXPECT_TRUE(image.getTexture()->clamp);
}

// Rectangle x 16, width 16 in a 64 by 32 image: u runs from 16/64 = 0.25 to 0.5. v runs from 1 at
// the top row down to 1 - 16/32 = 0.5, and the box becomes 16 by 16.
TEST_F(ScreenImageTest, ImageCoordinatesShowAPixelRectangleCountedFromTheTop)
{
    ScreenImage image(String(writePng("image64x32.png", 64, 32)));
    image.setImageCoordinates(16, 0, 16, 16);
    EXPECT_TRUE(boxIs(image,
                      {Vector3(-8, -8, 0), Vector3(8, -8, 0), Vector3(8, 8, 0), Vector3(-8, 8, 0)},
                      {Vector2(0.25, 1), Vector2(0.5, 1), Vector2(0.5, 0.5), Vector2(0.25, 0.5)}));
    EXPECT_EQ(image.getWidth(), 16);
    EXPECT_TRUE(image.getMesh()->arrayDirty[TEXCOORD_ARRAY]);
    EXPECT_TRUE(image.getMesh()->arrayDirty[POSITION_ARRAY]);

    // An odd width of 15 gives x from -7 to 8, with the extra unit on the positive side.
    image.setImageCoordinates(0, 0, 15, 15);
    EXPECT_EQ(vertexOf(image, 0)->x, -7);
    EXPECT_EQ(vertexOf(image, 2)->x, 8);
}

// The source is deleted before any check, so the texture must hold its own pixels. With RGBA, byte
// 1 is the first pixel's green, which the fill set to 1, or 255.
TEST_F(ScreenImageTest, ImageFromPixelsOutlivesTheSourceImage)
{
    auto* source = new Image(5, 3, PIXEL_RGBA);
    source->fill(0, 1, 0, 1);
    ScreenImage image(source);
    delete source;
    ASSERT_NE(image.getTexture(), nullptr);
    EXPECT_EQ(image.getImageWidth(), 5);
    EXPECT_EQ(image.getHeight(), 3);
    EXPECT_EQ(static_cast<unsigned char>(image.getTexture()->getTextureData()[1]), 255);
}

// The loader reports the failure on stderr. No default texture is registered in this rig, so the
// texture is null and the image counts as 1 by 1. Vertex 2 of the 1 by 1 rectangle maps to (1, 0).
TEST_F(ScreenImageTest, ImageWithoutAnyTextureIsOnePixel)
{
    testing::internal::CaptureStderr();
    ScreenImage missing(String("no/such/picture.png"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading image, using default texture.\n"), std::string::npos);
    EXPECT_EQ(missing.getTexture(), nullptr) << "no default texture is registered here";
    EXPECT_EQ(missing.getImageWidth(), 1);
    EXPECT_EQ(missing.getWidth(), 1);
    missing.setImageCoordinates(0, 0, 1, 1);
    EXPECT_TRUE(uvIs(vertexOf(missing, 2)->texCoord, Vector2(1, 0)));
}

// A room that shows a file's image makes and deletes it on every visit: every
// image and sprite of the file shows the one texture made of it, and making
// and deleting them leaves nothing behind.
TEST_F(ScreenImageTest, ImagesAndSpritesOfOneFileShareItsTextureAndLeaveNothingBehind)
{
    // kept holds the file's texture across the loop, so each visit's image and sprite share that
    // texture. The heap probe and the texture list show that twenty visits leave nothing behind.
    const String file(writePng("shared64x32.png", 64, 32));
    ScreenImage kept(file);
    ASSERT_NE(kept.getTexture(), nullptr);
    const std::vector<Texture*> listed = materials()->getTextures();

    HeapProbe probe;
    for (int visit = 0; visit < 20; ++visit) {
        ScreenImage image(file);
        ScreenSprite sprite(file, 16, 16);
    }
    EXPECT_EQ(probe.blocksLeft(), 0);
    EXPECT_EQ(materials()->getTextures(), listed);

    // After the loop, a new image and sprite still share kept's texture.
    ScreenImage image(file);
    ScreenSprite sprite(file, 16, 16);
    EXPECT_EQ(image.getTexture(), kept.getTexture());
    EXPECT_EQ(sprite.getTexture(), kept.getTexture());
}

// A script may destroy an image's texture itself (Renderer_destroyTexture):
// every image of that file then draws untextured instead of reading the freed
// texture, and the next image of the file reads it anew.
TEST_F(ScreenImageTest, ImagesWhoseTextureWasDestroyedDrawUntextured)
{
    // Once the renderer destroys the shared texture, both images report no texture and draw with
    // setTexture(null). A third image reads the file anew, and its texture is the only one listed.
    const String file(writePng("destroyed.png", 4, 4));
    ScreenImage first(file);
    ScreenImage second(file);
    renderer().destroyTexture(first.getTexture());

    for (ScreenImage* image : {&first, &second}) {
        EXPECT_EQ(image->getTexture(), nullptr);
        image->setRenderer(&renderer());
        renderer().clearCalls();
        image->Render();
        EXPECT_EQ(renderer().callsNamed("setTexture"),
                  std::vector<std::string>{"setTexture(null)"});
    }
    ScreenImage third(file);
    ASSERT_NE(third.getTexture(), nullptr);
    EXPECT_EQ(materials()->getTextures(), std::vector<Texture*>{third.getTexture()});
}
