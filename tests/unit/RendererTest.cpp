// The renderer's own logic (lights, ray test, array cache, billboards, the
// state setters) and the texture base, through the recording FakeRenderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FakeRenderer.h"
#include "ZarnImage.h"
#include "ZarnMathTesting.h"
#include "ZarnMesh.h"

using namespace Zarnock;

namespace {

// Each test builds its own FakeRenderer or FakeTexture, so no lights, matrices, cached arrays or
// recorded calls carry over from one case to the next. The helpers fix every light argument except
// importance, position and type. Sort order is read back as the x coordinates of the area lights,
// and the array cache works on a one-quad mesh. What the renderer asks of its backend is checked
// through the fake's recorded calls (calls, countOf, pushedArrays), and texture refusals through
// the exact text captured from stderr. Table cases stream their name into every expectation, so a
// failure names its row.
constexpr Number NaN = std::numeric_limits<Number>::quiet_NaN();

// The colour's alpha (0.125) differs from the specular alpha (0.4), which lets the second light
// test show that only the colour loses its alpha. The 3 and the 7 are the values that test reads
// back as quadraticAttenuation and spotlightExponent. Shadows are off and both pointers are null,
// so the texture matrix takes its default.
void addLightAt(Renderer& renderer, int importance, const Vector3& position, int type = AREA_LIGHT)
{
    renderer.addLight(importance, position, Vector3(0, 0, -1), type, Color(1.0, 0.5, 0.25, 0.125),
                      Color(0.1, 0.2, 0.3, 0.4), 1, 2, 3, 4, 45, 7, false, nullptr, nullptr);
}

// Each test gives its lights distinct x values, so this vector shows the group's order after
// sorting.
std::vector<Number> xOfAreaLights(const Renderer& renderer)
{
    std::vector<Number> xs;
    for (const LightInfo& light : renderer.getAreaLights())
        xs.push_back(light.position.x);
    return xs;
}

// The four corners go in the order (0,0), (1,0), (1,1), (0,1). With three floats per position,
// arrayPtr[6] is the third corner's x, which is 1.
std::unique_ptr<Mesh> squareMesh()
{
    auto mesh = std::make_unique<Mesh>(MESH_QUADS);
    auto* polygon = new Polygon();
    polygon->addVertex(0, 0, 0);
    polygon->addVertex(1, 0, 0);
    polygon->addVertex(1, 1, 0);
    polygon->addVertex(0, 1, 0);
    mesh->addPolygon(polygon);
    return mesh;
}

}  // namespace

// A light of any type is counted in the full list. Only AREA_LIGHT and SPOT_LIGHT also join a
// group, so type 2 and -1 leave both groups empty.
TEST(RendererLights, AddLightFillsTheGroupOfItsType)
{
    struct Case {
        const char* name;
        int type;
        int areaCount;
        int spotCount;
    };
    const Case cases[] = {
        {"area light", AREA_LIGHT, 1, 0},
        {"spot light", SPOT_LIGHT, 0, 1},
        {"type 2 joins no group", 2, 0, 0},
        {"negative type joins no group", -1, 0, 0},
    };
    for (const Case& c : cases) {
        FakeRenderer renderer;
        addLightAt(renderer, 0, Vector3(1, 2, 3), c.type);
        EXPECT_EQ(renderer.getNumLights(), 1) << c.name;
        EXPECT_EQ(renderer.getLights().size(), 1u) << c.name;
        EXPECT_EQ(renderer.getNumAreaLights(), c.areaCount) << c.name;
        EXPECT_EQ(renderer.getAreaLights().size(), size_t(c.areaCount)) << c.name;
        EXPECT_EQ(renderer.getNumSpotLights(), c.spotCount) << c.name;
        EXPECT_EQ(renderer.getSpotLights().size(), size_t(c.spotCount)) << c.name;
    }
}

// The first light passes a null shadow matrix and gets identity (ml[0] is 1, position zero). The
// second passes shadowMatrix and keeps its (5, 6, 7) translation.
TEST(RendererLights, AddLightDropsTheColourAlphaAndDefaultsTheTextureMatrix)
{
    FakeRenderer renderer;
    Matrix4 shadowMatrix;
    shadowMatrix.setPosition(5, 6, 7);
    addLightAt(renderer, 3, Vector3(1, 2, 3));
    renderer.addLight(0, Vector3(), Vector3(), SPOT_LIGHT, Color(), Color(), 0, 0, 0, 0, 0, 0, true,
                      &shadowMatrix, nullptr);

    const LightInfo& area = renderer.getAreaLights()[0];
    EXPECT_EQ(describe(area.color), describe(Vector3(1.0, 0.5, 0.25)));
    EXPECT_EQ(area.specularColor.a, 0.4);
    EXPECT_EQ(area.quadraticAttenuation, 3);
    EXPECT_EQ(area.spotlightExponent, 7);
    EXPECT_EQ(area.lightImportance, 3);
    EXPECT_EQ(describe(area.textureMatrix.getPosition()), describe(Vector3()));
    EXPECT_EQ(area.textureMatrix.ml[0], 1);

    const LightInfo& spot = renderer.getSpotLights()[0];
    EXPECT_TRUE(spot.shadowsEnabled);
    EXPECT_EQ(describe(spot.textureMatrix.getPosition()), describe(Vector3(5, 6, 7)));
}

TEST(RendererLights, ClearLightsEmptiesEveryGroup)
{
    FakeRenderer renderer;
    addLightAt(renderer, 0, Vector3(), AREA_LIGHT);
    addLightAt(renderer, 0, Vector3(), SPOT_LIGHT);
    renderer.clearLights();
    EXPECT_EQ(renderer.getNumLights(), 0);
    EXPECT_EQ(renderer.getNumAreaLights(), 0);
    EXPECT_EQ(renderer.getNumSpotLights(), 0);
    EXPECT_TRUE(renderer.getLights().empty());
    EXPECT_TRUE(renderer.getAreaLights().empty());
    EXPECT_TRUE(renderer.getSpotLights().empty());
}

// In the modelview case the reference point is x = -8. The light at -6 is 2 away and the one at 1
// is 9 away, so -6 comes first. In the camera case, subtracting 10 puts -5, 9 and 2 at distances
// 15, 1 and 8.
TEST(RendererLights, SortPutsImportanceFirstThenNearness)
{
    struct Case {
        const char* name;
        Matrix4 camera;
        Vector3 modelviewTranslation;
        std::vector<std::pair<int, Vector3>> lights;  // importance, position
        std::vector<Number> expectedX;
    };
    Matrix4 cameraAtX10;
    cameraAtX10.setPosition(10, 0, 0);
    const Case cases[] = {
        {"importance beats nearness",
         Matrix4(),
         Vector3(),
         {{0, Vector3(1, 0, 0)}, {1, Vector3(50, 0, 0)}},
         {50, 1}},
        {"equal importance, nearer first",
         Matrix4(),
         Vector3(),
         {{0, Vector3(9, 0, 0)}, {0, Vector3(2, 0, 0)}, {0, Vector3(-5, 0, 0)}},
         {2, -5, 9}},
        // Positions pass through the camera's inverse: seen from x = 10 the
        // light at x = 9 is nearest and the one at x = -5 farthest.
        {"distances in the camera's space",
         cameraAtX10,
         Vector3(),
         {{0, Vector3(-5, 0, 0)}, {0, Vector3(9, 0, 0)}, {0, Vector3(2, 0, 0)}},
         {9, 2, -5}},
        // The reference point is the modelview translation.
        {"distances from the modelview translation",
         Matrix4(),
         Vector3(-8, 0, 0),
         {{0, Vector3(1, 0, 0)}, {0, Vector3(-6, 0, 0)}},
         {-6, 1}},
    };
    for (const Case& c : cases) {
        FakeRenderer renderer;
        renderer.setCameraMatrix(c.camera);
        renderer.translate3D(c.modelviewTranslation);
        for (const auto& [importance, position] : c.lights)
            addLightAt(renderer, importance, position);
        renderer.sortLights();
        EXPECT_EQ(xOfAreaLights(renderer), c.expectedX) << c.name;
    }
}

// Only the groups are reordered. The full list keeps insertion order, so the light at x = 7 stays
// first there while it moves behind x = 1 among the spot lights.
TEST(RendererLights, SortOrdersSpotLightsAndLeavesTheFullListAlone)
{
    FakeRenderer renderer;
    addLightAt(renderer, 0, Vector3(7, 0, 0), SPOT_LIGHT);
    addLightAt(renderer, 0, Vector3(1, 0, 0), SPOT_LIGHT);
    renderer.sortLights();
    EXPECT_EQ(renderer.getSpotLights()[0].position.x, 1);
    EXPECT_EQ(renderer.getLights()[0].position.x, 7);
}

// Indices 0, 3, ..., 39 give 14 NaN lights and 26 finite ones. NaN compares false both ways, so
// the test checks that sorting finishes, puts all 14 at the end, and keeps the finite ones in
// strictly rising order.
TEST(RendererLights, SortSurvivesLightsAtNaNPositionsAndPutsThemLast)
{
    FakeRenderer renderer;
    for (int i = 0; i < 40; ++i) {
        addLightAt(renderer, 0, i % 3 == 0 ? Vector3(NaN, 0, 0) : Vector3(i, 0, 0));
    }
    renderer.sortLights();
    const std::vector<Number> xs = xOfAreaLights(renderer);
    ASSERT_EQ(xs.size(), 40u);
    const size_t finite = 26;
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(std::isnan(xs[i]), i >= finite) << "position " << i;
    for (size_t i = 1; i < finite; ++i)
        EXPECT_LT(xs[i - 1], xs[i]);
}

// Every triangle lies in the plane z = 0, and every ray but the parallel one points down from z =
// 1 or lower. Seen from above, (0,0), (1,0), (0,1) winds counter-clockwise and misses, while
// swapping the last two corners hits. The hypotenuse case sums to 0.6 + 0.4011 = 1.0011, past 1 by
// more than 0.001, even though its perpendicular gap is only about 0.00078.
TEST(RendererRayTest, IsOneSidedWithTolerantEdges)
{
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        Vector3 v0, v1, v2;
        bool hit;
        Vector3 point;
    };
    const Vector3 down(0, 0, -1);
    const Case cases[] = {
        {"counter-clockwise as seen: no hit", Vector3(0.2, 0.2, 1), down, Vector3(0, 0, 0),
         Vector3(1, 0, 0), Vector3(0, 1, 0), false, Vector3()},
        {"clockwise as seen: hit", Vector3(0.2, 0.2, 1), down, Vector3(0, 0, 0), Vector3(0, 1, 0),
         Vector3(1, 0, 0), true, Vector3(0.2, 0.2, 0)},
        {"within 0.001 outside an edge", Vector3(-0.0009, 0.5, 1), down, Vector3(0, 0, 0),
         Vector3(0, 1, 0), Vector3(1, 0, 0), true, Vector3(-0.0009, 0.5, 0)},
        {"beyond the edge tolerance", Vector3(-0.002, 0.5, 1), down, Vector3(0, 0, 0),
         Vector3(0, 1, 0), Vector3(1, 0, 0), false, Vector3()},
        {"beyond the hypotenuse tolerance", Vector3(0.6, 0.4011, 1), down, Vector3(0, 0, 0),
         Vector3(0, 1, 0), Vector3(1, 0, 0), false, Vector3()},
        {"triangle behind the origin", Vector3(0.2, 0.2, -1), down, Vector3(0, 0, 0),
         Vector3(0, 1, 0), Vector3(1, 0, 0), false, Vector3()},
        {"origin in the plane", Vector3(0.2, 0.2, 0), down, Vector3(0, 0, 0), Vector3(0, 1, 0),
         Vector3(1, 0, 0), false, Vector3()},
        {"ray parallel to the plane", Vector3(0.2, 0.2, 1), Vector3(1, 0, 0), Vector3(0, 0, 0),
         Vector3(0, 1, 0), Vector3(1, 0, 0), false, Vector3()},
        {"NaN direction", Vector3(0.2, 0.2, 1), Vector3(NaN, 0, -1), Vector3(0, 0, 0),
         Vector3(0, 1, 0), Vector3(1, 0, 0), false, Vector3()},
    };
    for (const Case& c : cases) {
        FakeRenderer renderer;
        // The sentinel shows that a miss never writes the out point. The second call shows that a
        // null out pointer still returns the same hit result.
        const Vector3 untouched(-7, -7, -7);
        Vector3 point = untouched;
        EXPECT_EQ(renderer.rayTriangleIntersect(c.origin, c.direction, c.v0, c.v1, c.v2, &point),
                  c.hit)
            << c.name;
        EXPECT_TRUE(vectorsNear(point, c.hit ? c.point : untouched, 1e-12)) << c.name;
        EXPECT_EQ(renderer.rayTriangleIntersect(c.origin, c.direction, c.v0, c.v1, c.v2, nullptr),
                  c.hit)
            << c.name << " without a hit point";
    }
}

// The first push builds the array and clears the dirty flag. A second push reuses the array but is
// still pushed, so the create count stays 1 while pushedArrays grows to 2.
TEST(RendererArrayCache, PushRebuildsOnlyWhatIsDirtyOrMissing)
{
    FakeRenderer renderer;
    std::unique_ptr<Mesh> mesh = squareMesh();

    renderer.pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
    RenderDataArray* built = mesh->renderArrays[POSITION_ARRAY].get();
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(mesh->arrayDirty[POSITION_ARRAY]);
    EXPECT_EQ(built->count, 4);
    EXPECT_EQ(built->arrayPtr[6], 1.0f);  // third vertex x

    renderer.pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
    EXPECT_EQ(renderer.countOf("createRenderDataArrayForMesh"), 1u);
    EXPECT_EQ(mesh->renderArrays[POSITION_ARRAY].get(), built);
    ASSERT_EQ(renderer.pushedArrays.size(), 2u);
    EXPECT_EQ(renderer.pushedArrays[1], built);

    // Changing a vertex alone would not rebuild. The dirty flag must also be set, and then the new
    // x of 5 shows up at index 6 of a freshly created array.
    mesh->getPolygon(0)->getVertex(2)->x = 5;
    mesh->arrayDirty[POSITION_ARRAY] = true;
    renderer.pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
    EXPECT_EQ(renderer.countOf("createRenderDataArrayForMesh"), 2u);
    EXPECT_FALSE(mesh->arrayDirty[POSITION_ARRAY]);
    EXPECT_EQ(mesh->renderArrays[POSITION_ARRAY]->arrayPtr[6], 5.0f);
    EXPECT_EQ(renderer.pushedArrays.back(), mesh->renderArrays[POSITION_ARRAY].get());
}

// After clearMesh the next push creates the array again even though no dirty flag was set by the
// test, which is why the create count reaches 2.
TEST(RendererArrayCache, ClearedMeshRebuildsFromNothing)
{
    FakeRenderer renderer;
    std::unique_ptr<Mesh> mesh = squareMesh();
    renderer.pushDataArrayForMesh(mesh.get(), TEXCOORD_ARRAY);
    mesh->clearMesh();
    renderer.pushDataArrayForMesh(mesh.get(), TEXCOORD_ARRAY);
    EXPECT_EQ(renderer.countOf("createRenderDataArrayForMesh"), 2u);
    ASSERT_NE(mesh->renderArrays[TEXCOORD_ARRAY], nullptr);
    EXPECT_EQ(mesh->renderArrays[TEXCOORD_ARRAY]->size, 2);
}

// Each bad argument is rejected before any backend call, so the recorded call list stays empty,
// not just free of pushes.
TEST(RendererArrayCache, BadArgumentsPushNothing)
{
    struct Case {
        const char* name;
        bool withMesh;
        int arrayType;
    };
    const Case cases[] = {
        {"null mesh", false, POSITION_ARRAY},
        {"negative type", true, -1},
        {"type past the slots", true, RENDER_ARRAY_SLOTS},
    };
    for (const Case& c : cases) {
        FakeRenderer renderer;
        std::unique_ptr<Mesh> mesh = squareMesh();
        renderer.pushDataArrayForMesh(c.withMesh ? mesh.get() : nullptr, c.arrayType);
        EXPECT_TRUE(renderer.calls.empty()) << c.name;
    }
}

// The start matrix holds 1 to 16 so that every element is recognisable. Only ml[0], ml[5] and
// ml[10] and the zeros around them change, to 1 or to the scale. The kept 4, 8 and 12 (ml[3],
// ml[7], ml[11]) and the last row 13 to 16 prove that the translation part survives.
TEST(RendererBillboard, ReplacesOnlyTheRotationBlock)
{
    struct Case {
        const char* name;
        bool scaled;
        Vector3 diagonal;
    };
    const Case cases[] = {
        {"plain billboard", false, Vector3(1, 1, 1)},
        {"scaled billboard", true, Vector3(2, 3, 4)},
    };
    Matrix4 start;
    for (int i = 0; i < 16; ++i)
        start.ml[i] = i + 1;
    for (const Case& c : cases) {
        FakeRenderer renderer;
        renderer.setModelviewMatrix(start);
        if (c.scaled)
            renderer.billboardMatrixWithScale(c.diagonal);
        else
            renderer.billboardMatrix();
        const Matrix4 result = renderer.getModelviewMatrix();
        const Number expected[16] = {
            c.diagonal.x, 0, 0, 4, 0, c.diagonal.y, 0, 8, 0, 0, c.diagonal.z, 12, 13, 14, 15, 16};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(result.ml[i], expected[i]) << c.name << " element " << i;
    }
}

// The default red is 0.2 stored as a float and widened to double, hence 0.20000000298023224. The
// default alpha is 0. Both setters store alpha 1 whatever they are given, and the recorded call
// carries only three components.
TEST(RendererState, ColourSettersStoreOpaqueColours)
{
    FakeRenderer renderer;
    EXPECT_EQ(renderer.clearColor.r, 0.20000000298023224);
    EXPECT_EQ(renderer.clearColor.a, 0.0);

    renderer.setClearColor(Color(0.25, 0.5, 0.75, 0.1));
    EXPECT_EQ(FakeRenderer::text(renderer.clearColor), "(0.25, 0.5, 0.75, 1)");
    EXPECT_EQ(renderer.calls.back(), "setClearColor(0.25, 0.5, 0.75)");

    renderer.setAmbientColor(0.1, 0.2, 0.3);
    EXPECT_EQ(FakeRenderer::text(renderer.ambientColor), "(0.1, 0.2, 0.3, 1)");
}

// The camera position is stored as given, and the modelview is translated by its negation: (1, -2,
// 3) becomes translate3D(-1, 2, -3).
TEST(RendererState, CameraPositionMovesTheModelviewTheOtherWay)
{
    FakeRenderer renderer;
    renderer.setCameraPosition(Vector3(1, -2, 3));
    EXPECT_EQ(describe(renderer.cameraPosition), describe(Vector3(1, -2, 3)));
    EXPECT_EQ(renderer.calls.back(), "translate3D(-1, 2, -3)");
    EXPECT_EQ(describe(renderer.getModelviewMatrix().getPosition()), describe(Vector3(-1, 2, -3)));
}

// Each setter records exactly one resetViewport and nothing else. The field-of-view case shows the
// defaults it leaves alone: a 0 by 0 viewport. The viewport case shows a default field of view of
// 45.
TEST(RendererState, ViewportAndFieldOfViewReapplyTheViewport)
{
    struct Case {
        const char* name;
        void (*change)(Renderer&);
        Number width;
        Number height;
        Number fov;
    };
    const Case cases[] = {
        {"viewport size", [](Renderer& r) { r.setViewportSize(200, 100); }, 200, 100, 45},
        {"field of view", [](Renderer& r) { r.setFOV(60); }, 0, 0, 60},
        {"both", [](Renderer& r) { r.setViewportSizeAndFOV(30, 20, 90); }, 30, 20, 90},
    };
    for (const Case& c : cases) {
        FakeRenderer renderer;
        c.change(renderer);
        EXPECT_EQ(renderer.calls, std::vector<std::string>{"resetViewport()"}) << c.name;
        EXPECT_EQ(renderer.getViewportWidth(), c.width) << c.name;
        EXPECT_EQ(renderer.getViewportHeight(), c.height) << c.name;
        EXPECT_EQ(renderer.getFOV(), c.fov) << c.name;
    }
}

// When data is null, the buffer is width × height × pixelSize zero bytes, here 4 × pixelSize. An
// unknown type such as 7 is sized as three bytes per pixel, like RGB.
TEST(TextureBase, ConstructorCopiesOrZeroesThePixels)
{
    const char rgb[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const char* name;
        const char* data;
        int type;
        int pixelSize;
    };
    const Case cases[] = {
        {"RGB copy", rgb, PIXEL_RGB, 3},
        {"RGBA zeros", nullptr, PIXEL_RGBA, 4},
        {"unknown type counts as three bytes", nullptr, 7, 3},
    };
    for (const Case& c : cases) {
        FakeTexture texture(2, 2, c.data, false, false, c.type);
        ASSERT_EQ(texture.getPixelSize(), c.pixelSize) << c.name;
        ASSERT_NE(texture.getTextureData(), nullptr) << c.name;
        const std::vector<char> zeros(4 * c.pixelSize, 0);
        EXPECT_EQ(
            std::memcmp(texture.getTextureData(), c.data ? c.data : zeros.data(), 4 * c.pixelSize),
            0)
            << c.name;
        EXPECT_EQ(texture.getResourceType(), RES_TEXTURE) << c.name;
    }
}

// 1 << 20 squared is 2^40 pixels. The constructor prints the refusal, zeroes both sides and
// allocates no data.
TEST(TextureBase, AnAbsurdSizeGivesAnEmptyTexture)
{
    CaptureStderr();
    FakeTexture texture(1u << 20, 1u << 20, nullptr, false, false, PIXEL_RGBA);
    EXPECT_EQ(GetCapturedStderr(), "Texture size 1048576x1048576 refused\n");
    EXPECT_EQ(texture.getWidth(), 0u);
    EXPECT_EQ(texture.getHeight(), 0u);
    EXPECT_EQ(texture.getTextureData(), nullptr);
}

// Each call adds speed × ms / 1000 to the offset: 0.2 × 0.5 = 0.1, and -1 × 0.5 = -0.5. Twenty
// such steps reach 2.0 with no wrap back below 1. The 1e-12 tolerance separates 16 / 1000.0f from
// an exact 0.016.
TEST(TextureBase, ScrollAccumulatesWithoutWrapping)
{
    struct Case {
        const char* name;
        int elapsedMs;
        int frames;
        Number speedX;
        Number speedY;
        Number expectedX;
        Number expectedY;
    };
    const Case cases[] = {
        {"half seconds", 500, 1, 0.2, -1, 0.1, -0.5},
        {"twenty half seconds pass 1", 500, 20, 0.2, 0, 2.0, 0},
        // The step is taken in single precision: 16 / 1000 as a float.
        {"one frame", 16, 1, 1, 0, static_cast<Number>(16 / 1000.0f), 0},
    };
    for (const Case& c : cases) {
        FakeTexture texture(1, 1, nullptr, false, false, PIXEL_RGBA);
        texture.scrollSpeedX = c.speedX;
        texture.scrollSpeedY = c.speedY;
        for (int i = 0; i < c.frames; ++i)
            texture.updateScroll(c.elapsedMs);
        EXPECT_NEAR(texture.getScrollOffsetX(), c.expectedX, 1e-12) << c.name;
        EXPECT_NEAR(texture.getScrollOffsetY(), c.expectedY, 1e-12) << c.name;
    }
}

// An RGB image replaces the RGBA texture's data. The pixel size becomes 3, six bytes are copied,
// and one upload follows. Byte 3 is the second pixel's red, 255.
TEST(TextureBase, SetImageDataTakesAnImageOfTheSameSize)
{
    FakeTexture texture(2, 1, nullptr, false, false, PIXEL_RGBA);
    Image image(2, 1, PIXEL_RGB);
    image.setPixel(1, 0, Color(1.0, 0.0, 0.0, 1.0));
    texture.setImageData(&image);
    EXPECT_EQ(texture.uploadCount, 1);
    ASSERT_EQ(texture.getPixelSize(), 3);
    EXPECT_EQ(std::memcmp(texture.getTextureData(), image.getPixels(), 6), 0);
    EXPECT_EQ(static_cast<unsigned char>(texture.getTextureData()[3]), 255);
}

// A null image, a narrower one and a taller one are each refused with the same message. Nothing is
// uploaded, and the zeroed data stays zero, so the image's fill of 1s never reaches it.
TEST(TextureBase, SetImageDataRefusesWhatDoesNotFit)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool image;
    };
    const Case cases[] = {
        {"no image", 0, 0, false},
        {"narrower", 1, 2, true},
        {"taller", 2, 3, true},
    };
    for (const Case& c : cases) {
        FakeTexture texture(2, 2, nullptr, false, false, PIXEL_RGBA);
        Image image(c.width, c.height, PIXEL_RGBA);
        image.fill(1, 1, 1, 1);
        CaptureStderr();
        texture.setImageData(c.image ? &image : nullptr);
        EXPECT_EQ(GetCapturedStderr(), "Image does not fit the texture\n") << c.name;
        EXPECT_EQ(texture.uploadCount, 0) << c.name;
        EXPECT_EQ(texture.getTextureData()[0], 0) << c.name;
    }
}
