// The OpenGL renderer on a real 32 x 32 context: clears, projections, mesh
// types and render modes, blending, depth, the screen quad, fog, alpha test,
// render textures, read-back and picking, checked by read-back pixels and by
// GL state.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FakeRenderer.h"
#include "GLTestContext.h"
#include "LuaTestState.h"
#include "ZarnGLRenderer.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnMathTesting.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

// Exact colours need no tolerance; blending and fog round on the way.
constexpr int EXACT = 0;
constexpr int ROUNDING = 2;

// Reads one integer of context state. The value starts at 0, so the result is defined even if the
// query writes nothing.
GLint glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Counts, while it lives, what the renderer asks the context through
// glGetBooleanv, passing each question on.
class BooleanQueryCount {
public:
    // Saves the current epoxy entry point. It sets the shared passOn before installing
    // countAndPassOn, so the first counted call already has somewhere to go. The count and passOn
    // are static and shared, so only one counter should be alive at a time.
    BooleanQueryCount() : original(epoxy_glGetBooleanv)
    {
        passOn = original;
        count = 0;
        epoxy_glGetBooleanv = countAndPassOn;
    }
    // Puts the saved entry point back. Copying is deleted because a copy's destructor would
    // restore the pointer a second time.
    ~BooleanQueryCount() { epoxy_glGetBooleanv = original; }
    BooleanQueryCount(const BooleanQueryCount&) = delete;
    BooleanQueryCount& operator=(const BooleanQueryCount&) = delete;

    // The number of glGetBooleanv calls made since construction, including any made through the
    // context by the renderer.
    int queries() const { return count; }

private:
    using GetBooleanv = decltype(epoxy_glGetBooleanv);
    // Static because the epoxy entry point is a plain function pointer that cannot carry an
    // object. All its state lives in the static members below.
    static void countAndPassOn(GLenum name, GLboolean* value)
    {
        ++count;
        passOn(name, value);
    }

    // Per object, so that the destructor restores exactly what the constructor found.
    const GetBooleanv original;
    static inline GetBooleanv passOn = nullptr;
    static inline int count = 0;
};

}  // namespace

// The fixture's other helpers used below come from GLRendererContext: renderer, width, height,
// pixelAt (rows counted from the bottom), pixelFromTop, clearTo, meshOf and texelOf.
class GLRendererTest : public GLRendererContext {
protected:
    void clearToBlack() { clearTo(0, 0, 0); }

    // Positions are pushed again before every drawArrays.
    // ASecondDrawWithoutNewPositionsDrawsNothing shows that a draw without freshly pushed
    // positions produces nothing.
    void draw(Mesh& mesh)
    {
        renderer.pushDataArrayForMesh(&mesh, POSITION_ARRAY);
        renderer.drawArrays(mesh.getMeshType());
    }

    // Pushes the texture coordinates first. draw then pushes the positions and issues the draw, so
    // both arrays are in place for that one draw.
    void drawTextured(Mesh& mesh)
    {
        renderer.pushDataArrayForMesh(&mesh, TEXCOORD_ARRAY);
        draw(mesh);
    }

    // A quad covering the whole window in the 2D projection; v = 0 at the
    // bottom of the window.
    static std::unique_ptr<Mesh> windowQuad(Number z = 0)
    {
        // Each corner is x, y, z, u, v in 2D-projection pixels, where y grows downward. So (0, 32)
        // is the bottom-left corner and gets v = 0.
        return meshOf(MESH_QUADS,
                      {{0, 32, z, 0, 0}, {32, 32, z, 1, 0}, {32, 0, z, 1, 1}, {0, 0, z, 0, 1}});
    }
};

TEST_F(GLRendererTest, ClearsUseTheClearColourAndItsAlphaQuirk)
{
    // Each case runs its steps on the shared renderer and then reads one pixel. Clears cover the
    // whole window, so any pixel stands for it.
    struct Case {
        const char* name;
        std::function<void(OpenGLRenderer&)> steps;
        Rgba expected;
    };
    // Cases run in order on one renderer, so fog or clear state left by one case carries into the
    // next. Each case sets its own clear colour before it clears.
    const Case cases[] = {
        {"the start colour, alpha 0", [](OpenGLRenderer& r) { r.BeginRender(); },
         Rgba{51, 51, 51, 0}},
        {"a set colour clears with alpha 0",
         [](OpenGLRenderer& r) {
             r.setClearColor(1, 0, 0);
             r.BeginRender();
         },
         Rgba{255, 0, 0, 0}},
        {"fog off brings back the stored alpha 1",
         [](OpenGLRenderer& r) {
             // With fog off, the context's clear alpha becomes 1, so the red clear reads back
             // fully opaque (255).
             r.setClearColor(1, 0, 0);
             r.enableFog(false);
             r.clearScreen();
         },
         Rgba{255, 0, 0, 255}},
        {"the colours given back, context alpha 0 and all",
         [](OpenGLRenderer& r) {
             r.setClearColor(1, 0, 0);
             // Captured right after setClearColor, which puts alpha 0 into the context. Restoring
             // these colours after enableFog(false) therefore brings alpha 0 back instead of the
             // 255 of the previous case.
             const Renderer::ClearColors found = r.getClearColors();
             r.setClearColor(0, 0, 1);
             r.enableFog(false);
             r.setClearColors(found);
             r.clearScreen();
         },
         Rgba{255, 0, 0, 0}},
        {"clearing neither buffer keeps the picture",
         [](OpenGLRenderer& r) {
             r.setClearColor(1, 0, 0);
             r.clearScreen();
             r.setClearColor(0, 0, 1);
             // Neither buffer is named, so nothing is cleared and the red from the earlier
             // clearScreen stays.
             r.clearBuffer(false, false);
         },
         Rgba{255, 0, 0, 0}},
        {"clearing only depth keeps the colour",
         [](OpenGLRenderer& r) {
             r.setClearColor(1, 0, 0);
             r.clearScreen();
             r.setClearColor(0, 0, 1);
             // Only depth is cleared; the blue clear colour never reaches the colour buffer.
             r.clearBuffer(false, true);
         },
         Rgba{255, 0, 0, 0}},
        {"clearing colour",
         [](OpenGLRenderer& r) {
             r.setClearColor(1, 0, 0);
             r.clearScreen();
             r.setClearColor(0, 0, 1);
             r.clearBuffer(true, false);
         },
         Rgba{0, 0, 255, 0}},
    };
    // The renderer is the fixture's own, so each case's steps run on it in turn.
    for (const Case& c : cases) {
        c.steps(renderer);
        EXPECT_TRUE(pixelNear(pixelAt(5, 7), c.expected, EXACT)) << c.name;
    }
}

// In the 2D projection, z 0.5 is nearer than z -0.5. Under the default less-equal test,
// DepthStateDecidesWhichQuadShows shows the nearer quad hiding the farther one.
TEST_F(GLRendererTest, ClearBufferOfDepthAloneLetsFartherGeometryThrough)
{
    clearToBlack();
    renderer.setOrthoMode(0, 0);
    renderer.setVertexColor(1, 0, 0, 1);
    std::unique_ptr<Mesh> nearQuad = windowQuad(0.5);
    draw(*nearQuad);
    // Resets depth only, leaving the red picture in place. Without this clear, the farther green
    // quad would fail the depth test against the red quad's depth, and red would stay.
    renderer.clearBuffer(false, true);
    renderer.setVertexColor(0, 1, 0, 1);
    std::unique_ptr<Mesh> farQuad = windowQuad(-0.5);
    draw(*farQuad);
    EXPECT_TRUE(pixelNear(pixelAt(16, 16), GREEN, EXACT));
}

// Within a frame the renderer knows the depth mask it left: a clear of the
// depth buffer with depth writes off asks the context nothing, clears the
// depth all the same, and leaves the writes off.
TEST_F(GLRendererTest, AClearOfDepthInAFrameAsksTheContextNothingAndLeavesWritesOff)
{
    // Starts a frame, so the renderer tracks the depth mask it sets from here on.
    renderer.BeginRender();
    renderer.setOrthoMode(0, 0);
    std::unique_ptr<Mesh> nearQuad = windowQuad(0.5);
    draw(*nearQuad);
    // Depth writes are off before the clear. This is the case where a plain GL clear would leave
    // depth untouched.
    renderer.enableDepthWrite(false);
    int queries = 0;
    {
        // Scoped to the clear alone, so that the read-back and EndRender are not counted.
        const BooleanQueryCount count;
        renderer.clearBuffer(false, true);
        queries = count.queries();
    }
    GLfloat depth = 0;
    // GL's clear honours the depth write mask. A depth of 1.0 here therefore shows that the
    // renderer enabled writes for the clear, and the mask check below shows it turned them off
    // again.
    glReadPixels(16, 16, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    renderer.EndRender();
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(depth, 1.0f) << "the depth is cleared";
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
}

// In each case, 2D coordinates of the requested size are stretched over the 32-pixel window.
TEST_F(GLRendererTest, OrthoModeCountsPixelsFromTheTopLeft)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Number, Number>> orthoSizes;
        // With a 16-unit projection on a 32-pixel window, each unit spans 2 pixels. The 0..8
        // square then covers window pixels 0..16.
        bool doubled;  // an 8-pixel square covers 16 window pixels
    };
    const Case cases[] = {
        {"window size", {{0, 0}}, false},
        {"half the window", {{16, 16}}, true},
        {"a later size replaces a larger one", {{32, 32}, {16, 16}}, true},
        {"a later size replaces a smaller one", {{16, 16}, {32, 32}}, false},
        {"the same size again", {{16, 16}, {16, 16}}, true},
    };
    for (const Case& c : cases) {
        clearToBlack();
        // Only the last setOrthoMode of a case decides the scale. Repeated calls must not stack
        // projections; the stack-depth check below confirms this.
        for (const auto& [x, y] : c.orthoSizes)
            renderer.setOrthoMode(x, y);
        renderer.setVertexColor(0, 1, 0, 1);
        std::unique_ptr<Mesh> square = meshOf(MESH_QUADS, {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
        draw(*square);
        EXPECT_TRUE(pixelNear(pixelFromTop(2, 2), GREEN, EXACT)) << c.name;
        // pixelAt counts rows from the bottom. This corner must stay the opaque black of the
        // clear, which shows the square was placed at the top.
        EXPECT_TRUE(pixelNear(pixelAt(2, 2), Rgba{0, 0, 0, 255}, EXACT)) << c.name << ", bottom";
        // Example: at scale 2, pixel 12 lies inside 0..16, so it is green. At scale 1, the square
        // ends at pixel 8, so pixel 12 is black.
        EXPECT_EQ(pixelFromTop(12, 12).g == 255, c.doubled) << c.name;
        EXPECT_EQ(pixelFromTop(20, 20).g, 0) << c.name;
        renderer.setPerspectiveMode();
        // However many setOrthoMode calls came first, one setPerspectiveMode returns the
        // projection stack to depth 1.
        EXPECT_EQ(glInteger(GL_PROJECTION_STACK_DEPTH), 1) << c.name << ": one push, one pop";
    }
}

// The 2D matrix maps 0..width to -1..1 and flips y so that row 0 is the top. For example, a width
// of 1280 gives ml[0] = 2/1280 = 0.0015625, and a height of 720 gives ml[5] = -2/720.
TEST_F(GLRendererTest, OrthoProjectionSpansTheRequestedOrWindowSize)
{
    struct Case {
        const char* name;
        int windowWidth;
        int windowHeight;
        Number xSize;
        Number ySize;
        Number expectedWidth;
        Number expectedHeight;
    };
    const Case cases[] = {
        {"0 stands for the window size", 1280, 720, 0, 0, 1280, 720},
        {"explicit size", 1280, 720, 800, 600, 800, 600},
        {"only y from the window", 640, 480, 100, 0, 100, 480},
    };
    for (const Case& c : cases) {
        // The perspective matrix is captured after the resize, so the comparison after leaving 2D
        // uses the matrix for this window size.
        renderer.Resize(c.windowWidth, c.windowHeight);
        const Matrix4 perspective = renderer.getProjectionMatrix();
        renderer.setOrthoMode(c.xSize, c.ySize);
        const Matrix4 m = renderer.getProjectionMatrix();
        // The context keeps its matrices in single precision.
        EXPECT_NEAR(m.ml[0], 2 / c.expectedWidth, 1e-8) << c.name;
        // The negative sign is the y flip. ml[12] = -1 and ml[13] = 1 then move the origin to the
        // top-left corner of the clip space.
        EXPECT_NEAR(m.ml[5], -2 / c.expectedHeight, 1e-8) << c.name;
        EXPECT_NEAR(m.ml[12], -1, 1e-7) << c.name;
        EXPECT_NEAR(m.ml[13], 1, 1e-7) << c.name;
        renderer.setPerspectiveMode();
        // Leaving 2D must give back the perspective matrix bit for bit, since it is compared with
        // EXPECT_EQ rather than a tolerance.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(renderer.getProjectionMatrix().ml[i], perspective.ml[i]) << c.name << i;
    }
}

TEST_F(GLRendererTest, NormalisedOrthoAndPerspectivePlaceGeometry)
{
    clearToBlack();
    // The normalised 2D projection spans -1..1 on both axes, with y pointing up. The quad from -1
    // to 0 therefore covers the lower-left 16 x 16 pixels.
    renderer._setOrthoMode();
    renderer.setVertexColor(0, 1, 0, 1);
    std::unique_ptr<Mesh> lowerLeft =
        meshOf(MESH_QUADS, {{-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {-1, 0, -1}});
    draw(*lowerLeft);
    EXPECT_TRUE(pixelNear(pixelAt(4, 4), GREEN, EXACT));
    // Both probes lie outside the lower-left quarter. The second one lies straight above the quad,
    // which shows that y is not flipped here.
    EXPECT_EQ(pixelAt(20, 20).g, 0);
    EXPECT_EQ(pixelAt(4, 20).g, 0);

    // Leaves the normalised 2D mode before the perspective half of the test draws.
    renderer.setPerspectiveMode();
    clearToBlack();
    renderer.setVertexColor(0, 1, 0, 1);
    std::unique_ptr<Mesh> ahead =
        meshOf(MESH_QUADS, {{-0.5, -0.5, -5}, {0.5, -0.5, -5}, {0.5, 0.5, -5}, {-0.5, 0.5, -5}});
    draw(*ahead);
    EXPECT_TRUE(pixelNear(pixelAt(16, 16), GREEN, EXACT));
    EXPECT_EQ(pixelAt(2, 2).g, 0);
}

TEST_F(GLRendererTest, EachMeshTypeDrawsItsPrimitiveInEachRenderMode)
{
    // Probe rows count from the top, like the 2D projection the shapes are drawn in.
    struct Probe {
        int x;  // from the left
        int y;  // from the top
        bool lit;
    };
    struct Case {
        const char* name;
        int meshType;
        int renderMode;
        std::vector<Corner> corners;
        std::vector<Probe> probes;
    };
    // Corners sit at .5 positions, which GL treats as pixel centres. Outline edges then pass
    // through the centres of pixel columns and rows 4 and 27, so the wireframe probes on those
    // lines light reliably.
    const std::vector<Corner> square = {{4.5, 4.5}, {27.5, 4.5}, {27.5, 27.5}, {4.5, 27.5}};
    const std::vector<Corner> triangle = {{4.5, 4.5}, {27.5, 4.5}, {16, 27.5}};
    // For render mode 2 and type 9 with quad corners, only the first three corners make a
    // triangle, (4.5,4.5), (27.5,4.5), (27.5,27.5). That triangle is the upper-right half: (22,8)
    // lies inside it because x > y, and (8,22) lies outside.
    const Case cases[] = {
        {"quads filled", MESH_QUADS, RENDER_FILLED, square, {{16, 16, true}, {8, 22, true}}},
        {"quads wireframe: a line loop",
         MESH_QUADS,
         RENDER_WIREFRAME,
         square,
         {{16, 16, false}, {4, 16, true}, {16, 27, true}}},
        {"quads in render mode 2: triangles",
         MESH_QUADS,
         2,
         square,
         {{22, 8, true}, {8, 22, false}}},
        {"triangles filled", MESH_TRIANGLES, RENDER_FILLED, triangle, {{16, 16, true}}},
        {"triangles wireframe",
         MESH_TRIANGLES,
         RENDER_WIREFRAME,
         triangle,
         {{16, 16, false}, {16, 4, true}}},
        {"fan filled", MESH_TRIANGLE_FAN, RENDER_FILLED, square, {{16, 16, true}, {8, 22, true}}},
        {"fan wireframe",
         MESH_TRIANGLE_FAN,
         RENDER_WIREFRAME,
         square,
         {{16, 16, false}, {27, 16, true}}},
        {"vertex triangles stay filled in wireframe",
         MESH_VERTEX_TRIANGLES,
         RENDER_WIREFRAME,
         triangle,
         {{16, 16, true}}},
        {"lines",
         MESH_LINES,
         RENDER_FILLED,
         {{0, 16.5}, {32, 16.5}},
         {{10, 16, true}, {10, 10, false}}},
        {"points",
         MESH_POINTS,
         RENDER_WIREFRAME,
         {{10.5, 10.5}},
         {{10, 10, true}, {12, 12, false}}},
        {"unknown type 9: triangles", 9, RENDER_FILLED, square, {{22, 8, true}, {8, 22, false}}},
    };
    for (const Case& c : cases) {
        clearToBlack();
        renderer.setOrthoMode(0, 0);
        renderer.setRenderMode(c.renderMode);
        renderer.setVertexColor(0, 1, 0, 1);
        auto mesh = std::make_unique<Mesh>(c.meshType);
        // The polygon is handed to the mesh with addPolygon and is not deleted here.
        auto* polygon = new Polygon();
        for (const Corner& corner : c.corners)
            polygon->addVertex(corner.x, corner.y, 0);
        mesh->addPolygon(polygon);
        draw(*mesh);
        for (const Probe& probe : c.probes) {
            EXPECT_EQ(pixelFromTop(probe.x, probe.y).g == 255, probe.lit)
                << c.name << " at (" << probe.x << ", " << probe.y << ")";
        }
        // Pairs with setOrthoMode so the projection stack is balanced before the next case. The
        // render mode is not reset, because each case sets its own.
        renderer.setPerspectiveMode();
    }
}

TEST_F(GLRendererTest, ASecondDrawWithoutNewPositionsDrawsNothing)
{
    clearToBlack();
    renderer.setOrthoMode(0, 0);
    renderer.setVertexColor(0, 1, 0, 1);
    std::unique_ptr<Mesh> quad = windowQuad();
    draw(*quad);
    // Clears the picture but pushes no positions, so the next drawArrays has no vertex data to
    // draw.
    renderer.clearScreen();
    renderer.drawArrays(MESH_QUADS);
    EXPECT_EQ(pixelAt(16, 16).g, 0);
    // Both client arrays are off after the earlier draw. A caller must push positions before every
    // drawArrays.
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_COLOR_ARRAY), GL_FALSE);
}

TEST_F(GLRendererTest, ColourArrayGivesEachVertexItsColour)
{
    clearToBlack();
    renderer.setOrthoMode(0, 0);
    std::unique_ptr<Mesh> quad = windowQuad();
    // Every corner gets the same blue, so the colour array alone decides the pixel. setVertexColor
    // is not called in this test.
    for (unsigned int i = 0; i < 4; ++i)
        quad->getPolygon(0)->getVertex(i)->vertexColor = Color(0.0, 0.0, 1.0, 1.0);
    // Pushed before draw, which then adds the positions. The colour array then takes the place of
    // a single vertex colour.
    renderer.pushDataArrayForMesh(quad.get(), COLOR_ARRAY);
    draw(*quad);
    EXPECT_TRUE(pixelNear(pixelAt(16, 16), Rgba{0, 0, 255, 255}, EXACT));
}

// Each case is half-transparent red (alpha 0.5) over a blue clear, read at the centre with a
// tolerance of 2.
TEST_F(GLRendererTest, BlendingModesMixWithTheBackground)
{
    struct Case {
        const char* name;
        int mode;
        bool opaqueBackground;
        Rgba expected;
    };
    // Half-transparent red over blue.
    const Case cases[] = {
        {"normal", BLENDING_NORMAL, true, Rgba{128, 0, 128, 191}},
        {"any other value is normal", 7, true, Rgba{128, 0, 128, 191}},
        {"additive", BLENDING_ADDITIVE, true, Rgba{128, 0, 255, 255}},
        {"saturate over an opaque background adds nothing", BLENDING_SATURATE, true,
         Rgba{0, 0, 255, 255}},
        {"saturate over a clear background", BLENDING_SATURATE, false, Rgba{128, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        renderer.setClearColor(0, 0, 1);
        // Only fog off raises the clear alpha to 1. Otherwise setClearColor leaves alpha 0, which
        // makes the "clear background" of the last case.
        if (c.opaqueBackground)
            renderer.enableFog(false);
        renderer.clearScreen();
        renderer.setOrthoMode(0, 0);
        renderer.setBlendingMode(c.mode);
        renderer.setVertexColor(1, 0, 0, 0.5);
        std::unique_ptr<Mesh> quad = windowQuad();
        draw(*quad);
        EXPECT_TRUE(pixelNear(pixelAt(16, 16), c.expected, ROUNDING)) << c.name;
        // Leaves 2D so that the next case's setOrthoMode starts from the perspective projection.
        renderer.setPerspectiveMode();
    }
}

TEST_F(GLRendererTest, BlendingModesSetTheBlendFunction)
{
    struct Case {
        int mode;
        GLint source;
        GLint destination;
    };
    const Case cases[] = {
        {BLENDING_NORMAL, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {BLENDING_ADDITIVE, GL_SRC_ALPHA, GL_ONE},
        {BLENDING_SATURATE, GL_SRC_ALPHA_SATURATE, GL_ONE},
        {-3, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        // Blending is turned off first, so the enabled check shows that setBlendingMode turns it
        // on itself.
        glDisable(GL_BLEND);
        renderer.setBlendingMode(c.mode);
        EXPECT_EQ(glInteger(GL_BLEND_SRC), c.source) << c.mode;
        EXPECT_EQ(glInteger(GL_BLEND_DST), c.destination) << c.mode;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << c.mode;
    }
}

TEST_F(GLRendererTest, DepthStateDecidesWhichQuadShows)
{
    using Step = std::function<void(OpenGLRenderer&)>;
    struct Case {
        const char* name;
        Step beforeNear;
        Step beforeFar;
        Rgba expected;
    };
    // Opaque red. clearToBlack leaves an opaque background, and quads are drawn with alpha 1.
    const Rgba red{255, 0, 0, 255};
    const Step nothing = [](OpenGLRenderer&) {};
    // The red quad at z 0.5 is drawn first and the green quad at z -0.5 second. The expected
    // colour shows which one the depth state let through at the centre.
    const Case cases[] = {
        {"the nearer quad hides the farther", nothing, nothing, red},
        {"no depth test", nothing, [](OpenGLRenderer& r) { r.enableDepthTest(false); }, GREEN},
        {"greater passes the farther", nothing,
         [](OpenGLRenderer& r) { r.setDepthFunction(DEPTH_GREATER); }, GREEN},
        {"less-equal", nothing, [](OpenGLRenderer& r) { r.setDepthFunction(DEPTH_LESS_EQUAL); },
         red},
        {"function 5 changes nothing", nothing,
         [](OpenGLRenderer& r) {
             // Sets greater first so that the case can show the out-of-range value 5 leaves it in
             // place.
             r.setDepthFunction(DEPTH_GREATER);
             r.setDepthFunction(5);
         },
         GREEN},
        {"the nearer quad writes no depth", [](OpenGLRenderer& r) { r.enableDepthWrite(false); },
         [](OpenGLRenderer& r) { r.enableDepthWrite(true); }, GREEN},
    };
    for (const Case& c : cases) {
        clearToBlack();
        renderer.setOrthoMode(0, 0);
        c.beforeNear(renderer);
        renderer.setVertexColor(1, 0, 0, 1);
        std::unique_ptr<Mesh> nearQuad = windowQuad(0.5);
        draw(*nearQuad);
        c.beforeFar(renderer);
        renderer.setVertexColor(0, 1, 0, 1);
        std::unique_ptr<Mesh> farQuad = windowQuad(-0.5);
        draw(*farQuad);
        EXPECT_TRUE(pixelNear(pixelAt(16, 16), c.expected, EXACT)) << c.name;
        // Resets the test, function and projection after every case so that no state leaks into
        // the next. Writes were already turned back on in the only case that turned them off.
        renderer.enableDepthTest(true);
        renderer.setDepthFunction(DEPTH_LESS_EQUAL);
        renderer.setPerspectiveMode();
    }
}

// What sets the renderer's size again while a room runs: the window's size
// reports (the first comes after the start-up room's onLoad) and new
// clipping planes. Each leaves the window at the fixture's size.
struct SizeChange {
    const char* name;
    std::function<void(OpenGLRenderer&)> apply;
};

// Each entry is applied after a line size or depth function has been set. The tests then check
// that the setting survives.
const SizeChange SIZE_CHANGES[] = {
    {"the window's size again", [](OpenGLRenderer& r) { r.Resize(r.getXRes(), r.getYRes()); }},
    {"a smaller size and back",
     [](OpenGLRenderer& r) {
         // The size is read from the renderer before halving, so that the second Resize returns
         // exactly to the fixture's window.
         const int width = r.getXRes();
         const int height = r.getYRes();
         r.Resize(width / 2, height / 4);
         r.Resize(width, height);
     }},
    {"new clipping planes", [](OpenGLRenderer& r) { r.setClippingPlanes(0.5, 50); }},
};

// A script's line size holds "from then on, across frames": scene lines
// drawn after a change of size are as wide as it asked.
TEST_F(GLRendererTest, ALineSizeHoldsThroughAChangeOfSize)
{
    constexpr Number SCRIPT_LINE_SIZE = 7;
    GLfloat widths[2] = {};
    // The context reports its smallest and largest aliased line widths. The check needs the
    // largest one to be at least 7.
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, widths);
    if (widths[1] < SCRIPT_LINE_SIZE)
        GTEST_SKIP() << "the context draws lines at most " << widths[1] << " pixels wide";
    // The rows a horizontal line across the window lights in one column.
    const auto drawnLineWidth = [&] {
        clearToBlack();
        renderer.setOrthoMode(0, 0);
        renderer.setVertexColor(0, 1, 0, 1);
        std::unique_ptr<Mesh> line = meshOf(MESH_LINES, {{0, 16.5}, {32, 16.5}});
        draw(*line);
        renderer.setPerspectiveMode();
        int rows = 0;
        for (int y = 0; y < height; ++y)
            rows += pixelAt(10, y).g == 255 ? 1 : 0;
        return rows;
    };
    // Before any setLineSize call, lines are 1 pixel wide.
    ASSERT_EQ(drawnLineWidth(), 1) << "the start size";
    for (const SizeChange& change : SIZE_CHANGES) {
        renderer.setLineSize(SCRIPT_LINE_SIZE);
        change.apply(renderer);
        EXPECT_EQ(drawnLineWidth(), SCRIPT_LINE_SIZE) << change.name;
        // Goes back to 1, so that each size change is tested starting from a freshly set 7.
        renderer.setLineSize(1);
    }
}

// DEPTH_GREATER holds "from then on, across frames" too: after a change of
// size nothing passes the depth of a cleared window, so a quad vanishes.
TEST_F(GLRendererTest, ADepthFunctionHoldsThroughAChangeOfSize)
{
    std::unique_ptr<Mesh> quad = windowQuad(0.5);
    // Draws a red window quad at z 0.5 into a cleared window and returns the centre pixel.
    const auto drawnQuad = [&] {
        clearToBlack();
        renderer.setOrthoMode(0, 0);
        renderer.setVertexColor(1, 0, 0, 1);
        draw(*quad);
        renderer.setPerspectiveMode();
        return pixelAt(16, 16);
    };
    ASSERT_TRUE(pixelNear(drawnQuad(), RED, EXACT)) << "the start function, less-equal";
    for (const SizeChange& change : SIZE_CHANGES) {
        renderer.setDepthFunction(DEPTH_GREATER);
        change.apply(renderer);
        // No fragment has a depth greater than the cleared 1.0, so with greater still in force the
        // quad vanishes and black stays.
        EXPECT_TRUE(pixelNear(drawnQuad(), BLACK, EXACT)) << change.name;
        // Puts back the start function, so the next size change begins from the same state.
        renderer.setDepthFunction(DEPTH_LESS_EQUAL);
    }
}

// Without a shader the screen quad's corners count as pixels of the 2D
// projection, so it covers the window's top-left pixel, at depth 0.5: between
// windowQuad(0.5) and windowQuad(-0.5). Whatever the depth state, it shows
// over the nearer quad drawn before it and under the farther one drawn after
// it. Its depth writes are as found after it, in a frame or outside one, and
// leaving 2D turns the depth test on, as it does after any 2D drawing.
TEST_F(GLRendererTest, TheScreenQuadIgnoresDepthAndLeavesTheDepthStateAsFound)
{
    struct Case {
        const char* name;
        bool inFrame;
        bool depthTest;
        bool depthWrite;
    };
    const Case cases[] = {
        {"depth tested and written", false, true, true},
        {"depth tested, not written", false, true, false},
        {"depth neither tested nor written", false, false, false},
        {"in a frame, depth tested and written", true, true, true},
        {"in a frame, depth tested, not written", true, true, false},
    };
    std::unique_ptr<Mesh> nearQuad = windowQuad(0.5);
    std::unique_ptr<Mesh> farQuad = windowQuad(-0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each stage starts from a cleared window, and depth buffer.
        const auto stage = [&](const std::function<void()>& steps) {
            renderer.enableDepthTest(true);
            renderer.enableDepthWrite(true);
            if (c.inFrame)
                renderer.BeginRender();
            clearToBlack();
            steps();
            if (c.inFrame)
                renderer.EndRender();
        };
        // Puts the case's depth state in place just before the screen quad, so the quad is drawn
        // under that state.
        const auto drawScreenQuadInCaseState = [&] {
            renderer.enableDepthTest(c.depthTest);
            renderer.enableDepthWrite(c.depthWrite);
            // The fixture's window size is passed, so the quad's corners map onto 2D pixels.
            renderer.drawScreenQuad(width, height);
        };
        stage([&] {
            renderer.setOrthoMode(0, 0);
            renderer.setVertexColor(1, 0, 0, 1);
            draw(*nearQuad);
            drawScreenQuadInCaseState();
        });
        // pixelFromTop(0, 0) is the top-left pixel the screen quad covers; its colour is expected
        // to be white.
        EXPECT_TRUE(pixelNear(pixelFromTop(0, 0), WHITE, EXACT)) << "over the nearer quad";
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        // The write mask after the screen quad matches the case, so the quad restored whatever it
        // found.
        EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK) == GL_TRUE, c.depthWrite);
        stage([&] {
            drawScreenQuadInCaseState();
            renderer.setOrthoMode(0, 0);
            renderer.setVertexColor(0, 1, 0, 1);
            // The farther quad is drawn after the screen quad with the test on and less-equal. It
            // can only show if the screen quad left a depth no nearer than z -0.5.
            draw(*farQuad);
            renderer.setPerspectiveMode();
        });
        EXPECT_TRUE(pixelNear(pixelFromTop(0, 0), GREEN, EXACT)) << "under the farther quad";
    }
}

TEST_F(GLRendererTest, FogFadesTowardsTheFogColourWithDistance)
{
    struct Case {
        const char* name;
        int mode;
        int expectedGrey;
    };
    // A black quad at eye depth 5 in white fog: linear from 0 to 10 gives a
    // factor 0.5, exp with density 0.1 e^-0.5, exp2 e^-0.25.
    const Case cases[] = {
        {"linear", FOG_LINEAR, 128},
        {"any other value is linear", 9, 128},
        {"exp", FOG_EXP, 100},
        {"exp2", FOG_EXP2, 56},
    };
    for (const Case& c : cases) {
        clearToBlack();
        renderer.setPerspectiveMode();
        // Mode, colour, density, start and end, in the order the worked numbers above use: density
        // 0.1, start 0, end 10.
        renderer.setFogProperties(c.mode, Color(1.0, 1.0, 1.0, 1.0), 0.1, 0, 10);
        renderer.enableFog(true);
        renderer.setVertexColor(0, 0, 0, 1);
        std::unique_ptr<Mesh> ahead =
            meshOf(MESH_QUADS, {{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}});
        draw(*ahead);
        // Fog goes off before the read, so later clears and cases start without fog.
        renderer.enableFog(false);
        const Rgba pixel = pixelAt(16, 16);
        // A tolerance of 3, one more than ROUNDING, allows for the fog factor being rounded along
        // the way.
        EXPECT_TRUE(pixelNear(pixel, Rgba{c.expectedGrey, c.expectedGrey, c.expectedGrey, 255}, 3))
            << c.name;
        // Every mode also sets the fog hint to nicest.
        EXPECT_EQ(glInteger(GL_FOG_HINT), GL_NICEST) << c.name;
    }
}

TEST_F(GLRendererTest, AlphaTestDropsAlmostTransparentFragments)
{
    struct Case {
        const char* name;
        bool alphaTest;
        Number alpha;
        bool drawn;
    };
    // The reference is 0.01 with the greater comparison, so 0.005 is dropped and 0.05 passes. With
    // the test off, even 0.005 passes.
    const Case cases[] = {
        {"below the reference", true, 0.005, false},
        {"above the reference", true, 0.05, true},
        {"test off", false, 0.005, true},
    };
    for (const Case& c : cases) {
        clearToBlack();
        renderer.setOrthoMode(0, 0);
        renderer.enableAlphaTest(c.alphaTest);
        // Additive blending of white at alpha 0.005 or 0.05 adds at most about 13 to black. The
        // depth read below, not the colour, decides the result.
        renderer.setBlendingMode(BLENDING_ADDITIVE);
        // Depth shows whether a fragment got through even when it adds no colour.
        renderer.setVertexColor(1, 1, 1, c.alpha);
        std::unique_ptr<Mesh> quad = windowQuad(0.5);
        draw(*quad);
        GLfloat depth = 0;
        glReadPixels(16, 16, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // A fragment that passed writes the quad's depth, below 0.5. A dropped one leaves the
        // cleared 1.0.
        EXPECT_EQ(depth < 0.5f, c.drawn) << c.name;
        // Turned off after each case, so the next case starts with the test off.
        renderer.enableAlphaTest(false);
        renderer.setPerspectiveMode();
    }
    // Enabled once more after the loop, so the function and reference can be read from the
    // context.
    renderer.enableAlphaTest(true);
    EXPECT_EQ(glInteger(GL_ALPHA_TEST_FUNC), GL_GREATER);
    GLfloat reference = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_NEAR(reference, 0.01f, 1e-6);
}

TEST_F(GLRendererTest, StateSettersReachTheContext)
{
    renderer.setClearColor(1, 0, 0);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // setClearColor puts alpha 0 into the context, and enableFog(false) raises it to 1.
    EXPECT_EQ(clear[3], 0.0f);
    renderer.enableFog(false);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 1.0f);

    renderer.cullFrontFaces(true);
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_FRONT);
    renderer.cullFrontFaces(false);
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_BACK);

    renderer.drawToColorBuffer(false);
    // With the colour buffer off, the draw buffer is GL_NONE. Turning it back on selects the
    // window's back buffer.
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER), GL_NONE);
    renderer.drawToColorBuffer(true);
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER), GL_BACK);

    renderer.setLineSize(3);
    GLfloat lineWidth = 0;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 3.0f);

    renderer.enableLighting(true);
    // Asking for lighting does not turn on the context's own lighting.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(GLRendererTest, ResizeIgnoresEmptyAndRefusesNegativeSizes)
{
    struct Case {
        const char* name;
        int width;
        int height;
        std::string log;
    };
    // Sizes with a zero side are dropped without a message. A negative size logs one line naming
    // the size.
    const Case cases[] = {
        {"minimised", 0, 0, ""},
        {"zero height", 20, 0, ""},
        {"negative", -4, 10, "Refusing a window size of -4x10\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        renderer.Resize(c.width, c.height);
        EXPECT_EQ(GetCapturedStderr(), c.log) << c.name;
        // The renderer's width and viewport height, and the context viewport width, stay at the
        // fixture's 32.
        EXPECT_EQ(renderer.getXRes(), width) << c.name;
        EXPECT_EQ(renderer.getViewportHeight(), height) << c.name;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], width) << c.name;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(renderer.getProjectionMatrix().ml[i])) << c.name;
    }
}

TEST_F(GLRendererTest, ViewportSizeSetsViewportAndScissor)
{
    // Viewport and scissor box get the same 16 x 8 rectangle, starting at the origin.
    renderer.setViewportSize(16, 8);
    GLint viewport[4] = {};
    GLint scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 16, 8}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 0, 16, 8}));
    // The projection's aspect follows the new size. With aspect 16/8 = 2, ml[5] / ml[0] is 2.
    EXPECT_NEAR(renderer.getProjectionMatrix().ml[5] / renderer.getProjectionMatrix().ml[0], 2,
                1e-6);
}

TEST_F(GLRendererTest, ClearShaderTurnsTexturingOffOnFourUnits)
{
    // Turns on 2D texturing on units 0 to 3, plus lighting and fog. This gives clearShader
    // something to turn off on each unit.
    for (GLenum unit = GL_TEXTURE0; unit <= GL_TEXTURE3; ++unit) {
        glActiveTexture(unit);
        glEnable(GL_TEXTURE_2D);
    }
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    renderer.clearShader();
    for (GLenum unit = GL_TEXTURE0; unit <= GL_TEXTURE3; ++unit) {
        glActiveTexture(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit - GL_TEXTURE0;
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    // The second call starts with unit 3 already active, the unit the loop above left selected.
    // Afterwards the active unit is still the last of the four.
    renderer.clearShader();
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
}

TEST_F(GLRendererTest, RenderTexturesAreDrawnIntoAndSampled)
{
    Texture* color = nullptr;
    Texture* depth = nullptr;
    CaptureStderr();
    // Creates a 16 x 16 colour target and depth target. Each part logs one success line to stderr,
    // which the test captures.
    renderer.createRenderTextures(&color, &depth, 16, 16, false);
    EXPECT_EQ(GetCapturedStderr(),
              "color fbo generation successful\ndepth fbo generation successful\n");
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // Creation leaves the window's framebuffer bound.
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
    const auto* colorTexture = static_cast<OpenGLTexture*>(color);
    // The colour and depth textures come back attached to one framebuffer.
    EXPECT_EQ(colorTexture->getFrameBufferID(),
              static_cast<OpenGLTexture*>(depth)->getFrameBufferID());

    renderer.setClearColor(0, 0, 0);
    renderer.bindFrameBufferTexture(color);
    // The target is 16 x 16, so the viewport and 2D projection are narrowed to it while drawing.
    // Both are restored after unbinding.
    renderer.setViewportSize(16, 16);
    renderer.setOrthoMode(16, 16);
    renderer.setVertexColor(0, 1, 0, 1);
    // Covers the left 8 of the 16 texel columns, so texel column 2 is green and texel column 12 is
    // not.
    std::unique_ptr<Mesh> leftHalf = meshOf(MESH_QUADS, {{0, 0}, {8, 0}, {8, 16}, {0, 16}});
    draw(*leftHalf);
    renderer.unbindFramebuffers();
    renderer.setPerspectiveMode();
    renderer.setViewportSize(width, height);
    EXPECT_TRUE(pixelNear(texelOf(colorTexture->getTextureID(), 2, 2), GREEN, EXACT));
    EXPECT_EQ(texelOf(colorTexture->getTextureID(), 12, 2).g, 0);

    // Sampled in the window: the left half of the picture is green.
    clearToBlack();
    renderer.setOrthoMode(0, 0);
    renderer.setVertexColor(1, 1, 1, 1);
    // Samples the target over the whole window. The quad's u runs 0..1 from left to right, so the
    // target's left half lands on window pixels 0..15.
    renderer.setTexture(color);
    std::unique_ptr<Mesh> quad = windowQuad();
    drawTextured(*quad);
    // Clears the texture so later draws in the fixture are not textured.
    renderer.setTexture(nullptr);
    EXPECT_TRUE(pixelNear(pixelAt(4, 16), GREEN, EXACT));
    EXPECT_EQ(pixelAt(28, 16).g, 0);

    renderer.destroyTexture(color);
    renderer.destroyTexture(depth);
}

TEST_F(GLRendererTest, NestedRenderTextureIsBoundAgainAndClearedOnUnbind)
{
    Texture* outer = nullptr;
    Texture* inner = nullptr;
    CaptureStderr();
    // A null depth pointer asks for a colour target alone. The log is swallowed so it does not
    // leak into later captures.
    renderer.createRenderTextures(&outer, nullptr, 8, 8, false);
    renderer.createRenderTextures(&inner, nullptr, 8, 8, false);
    GetCapturedStderr();
    const GLuint outerID = static_cast<OpenGLTexture*>(outer)->getTextureID();
    const GLuint innerID = static_cast<OpenGLTexture*>(inner)->getTextureID();

    const Rgba red{255, 0, 0, 0};
    renderer.setClearColor(0, 1, 0);
    // Binding clears the target with the current clear colour, with alpha 0 from setClearColor. So
    // the outer target turns green, and the inner one, bound after the colour changed, turns red.
    renderer.bindFrameBufferTexture(outer);
    renderer.setClearColor(1, 0, 0);
    renderer.bindFrameBufferTexture(inner);
    EXPECT_TRUE(pixelNear(texelOf(outerID, 1, 1), Rgba{0, 255, 0, 0}, EXACT));
    EXPECT_TRUE(pixelNear(texelOf(innerID, 1, 1), red, EXACT));
    // Unbinding the inner target binds the outer one again and clears it with the current red,
    // which replaces its green.
    renderer.unbindFramebuffers();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING_EXT),
              static_cast<GLint>(static_cast<OpenGLTexture*>(outer)->getFrameBufferID()));
    EXPECT_TRUE(pixelNear(texelOf(outerID, 1, 1), red, EXACT)) << "bound again, and cleared";
    // A second unbind returns to the window's framebuffer.
    renderer.unbindFramebuffers();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);

    renderer.destroyTexture(outer);
    renderer.destroyTexture(inner);
}

TEST_F(GLRendererTest, FloatingPointTargetsUseSixteenBitFloats)
{
    Texture* color = nullptr;
    CaptureStderr();
    // The last argument asks for a floating-point colour target.
    renderer.createRenderTextures(&color, nullptr, 4, 4, true);
    EXPECT_EQ(GetCapturedStderr(), "color fbo generation successful\n");
    glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture*>(color)->getTextureID());
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA16F_ARB);
    // Unbinds the texture so the query's binding does not carry into later tests.
    glBindTexture(GL_TEXTURE_2D, 0);
    renderer.destroyTexture(color);
}

TEST_F(GLRendererTest, OneTargetsTexturesShareTheirFramebufferUntilTheLastGoes)
{
    Texture* firstColor = nullptr;
    Texture* firstDepth = nullptr;
    Texture* second = nullptr;
    CaptureStderr();
    renderer.createRenderTextures(&firstColor, &firstDepth, 8, 8, false);
    const GLuint firstFramebuffer = static_cast<OpenGLTexture*>(firstColor)->getFrameBufferID();
    renderer.destroyTexture(firstColor);
    // The depth texture still refers to the framebuffer, so destroying the colour texture alone
    // leaves it in place.
    EXPECT_TRUE(glIsFramebufferEXT(firstFramebuffer)) << "the depth texture still uses it";

    // The freed name would be handed out again; the depth texture must not
    // then delete the new target's framebuffer.
    renderer.createRenderTextures(&second, nullptr, 8, 8, false);
    GetCapturedStderr();
    const GLuint secondFramebuffer = static_cast<OpenGLTexture*>(second)->getFrameBufferID();
    // Destroying the last holder deletes the first framebuffer. The second target's framebuffer,
    // even if it got the freed name again, stays alive.
    renderer.destroyTexture(firstDepth);
    EXPECT_FALSE(glIsFramebufferEXT(firstFramebuffer));
    EXPECT_TRUE(glIsFramebufferEXT(secondFramebuffer));

    renderer.setClearColor(0, 1, 0);
    // Binding clears the second target green, which shows that it still draws after the first
    // target's framebuffer went away.
    renderer.bindFrameBufferTexture(second);
    renderer.unbindFramebuffers();
    EXPECT_TRUE(pixelNear(texelOf(static_cast<OpenGLTexture*>(second)->getTextureID(), 3, 3),
                          Rgba{0, 255, 0, 0}, EXACT));
    renderer.destroyTexture(second);
    // Destroying the only holder removes the second framebuffer too.
    EXPECT_FALSE(glIsFramebufferEXT(secondFramebuffer));
}

TEST_F(GLRendererTest, UnaskedColourTextureGoesWithTheDepthTexture)
{
    Texture* depth = nullptr;
    CaptureStderr();
    // Asks for depth alone, yet the log shows a colour target being made as well.
    renderer.createRenderTextures(nullptr, &depth, 8, 8, false);
    EXPECT_EQ(GetCapturedStderr(),
              "color fbo generation successful\ndepth fbo generation successful\n");
    const auto* depthTexture = static_cast<OpenGLTexture*>(depth);
    const GLuint framebuffer = depthTexture->getFrameBufferID();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    GLint colorName = 0;
    // Reads the name of the colour texture attached to the depth texture's framebuffer.
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &colorName);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_TRUE(glIsTexture(colorName));
    renderer.destroyTexture(depth);
    // Destroying the depth texture also deletes the unasked colour texture and the framebuffer.
    EXPECT_FALSE(glIsTexture(colorName));
    EXPECT_FALSE(glIsFramebufferEXT(framebuffer));
}

// A texture destroyed while the lights collected for the frame still name it
// as a shadow map (a light deleted after its scene was drawn takes its map
// with it; a script may destroy a texture it handed to Renderer_addLight):
// a later filter pass of the frame reads those lights, so they must not keep it.
TEST_F(GLRendererTest, ADestroyedShadowMapIsNoCollectedLightsMapAnyMore)
{
    Texture* destroyed = nullptr;
    Texture* kept = nullptr;
    CaptureStderr();
    renderer.createRenderTextures(nullptr, &destroyed, 8, 8, false);
    renderer.createRenderTextures(nullptr, &kept, 8, 8, false);
    GetCapturedStderr();
    renderer.clearLights();
    // Two spot lights with shadow maps, each named as a light's map. Only the maps matter here.
    for (Texture* map : {destroyed, kept}) {
        renderer.addLight(0, Vector3(), Vector3(0, 0, -1), SPOT_LIGHT, Color(), Color(), 1, 0, 0, 1,
                          40, 0, true, nullptr, map);
    }
    renderer.destroyTexture(destroyed);
    // Both light lists hold both entries. The destroyed map is cleared to null, while the kept one
    // still names its texture.
    for (const std::vector<LightInfo>* list : {&renderer.getLights(), &renderer.getSpotLights()}) {
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0].shadowMapTexture, nullptr);
        EXPECT_EQ((*list)[1].shadowMapTexture, kept);
    }
    // Clears the lights before destroying the kept texture, so that no list names it afterwards.
    renderer.clearLights();
    renderer.destroyTexture(kept);
}

// Holders keep the depth texture object; it gets an image and a framebuffer
// of the new size. A colour texture that shared its framebuffer keeps that
// one; a framebuffer the depth texture had alone goes with its old image.
TEST_F(GLRendererTest, AResizedDepthTextureGetsATargetOfItsOwnAtTheNewSize)
{
    Texture* color = nullptr;
    Texture* depth = nullptr;
    CaptureStderr();
    renderer.createRenderTextures(&color, &depth, 8, 8, false);
    GetCapturedStderr();
    auto* depthTexture = static_cast<OpenGLTexture*>(depth);
    const GLuint sharedFramebuffer = depthTexture->getFrameBufferID();
    const GLuint firstImage = depthTexture->getTextureID();

    CaptureStderr();
    // Gives the depth texture a 16 x 4 image and a framebuffer of its own, with a fresh colour
    // texture. That is why both success lines appear.
    renderer.resizeDepthTexture(depth, 16, 4);
    EXPECT_EQ(GetCapturedStderr(),
              "color fbo generation successful\ndepth fbo generation successful\n");
    EXPECT_EQ(depth->getWidth(), 16u);
    EXPECT_EQ(depth->getHeight(), 4u);
    EXPECT_EQ(levelParameterOf(depthTexture->getTextureID(), GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(levelParameterOf(depthTexture->getTextureID(), GL_TEXTURE_HEIGHT), 4);
    EXPECT_FALSE(glIsTexture(firstImage));
    const GLuint ownFramebuffer = depthTexture->getFrameBufferID();
    EXPECT_NE(ownFramebuffer, sharedFramebuffer);
    EXPECT_TRUE(glIsFramebufferEXT(sharedFramebuffer)) << "the colour texture still uses it";
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, ownFramebuffer);
    // The new framebuffer is complete and has its own colour attachment, which is also 16 wide.
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint ownColor = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &ownColor);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(levelParameterOf(ownColor, GL_TEXTURE_WIDTH), 16);

    const GLuint secondImage = depthTexture->getTextureID();
    // Width 0 and 1 << 20, beyond the context's limit, are both refused. The image, the
    // framebuffer and the recorded size stay as they were after the 16 x 4 resize.
    for (const int refusedWidth : {0, 1 << 20}) {
        CaptureStderr();
        renderer.resizeDepthTexture(depth, refusedWidth, 4);
        EXPECT_EQ(GetCapturedStderr(),
                  "Render target size " + std::to_string(refusedWidth) + "x4 refused\n");
        EXPECT_EQ(depth->getWidth(), 16u) << refusedWidth;
        EXPECT_EQ(depthTexture->getTextureID(), secondImage) << refusedWidth;
        EXPECT_EQ(depthTexture->getFrameBufferID(), ownFramebuffer) << refusedWidth;
    }

    CaptureStderr();
    // A second resize deletes the framebuffer, colour texture and image that the depth texture had
    // alone from the first resize.
    renderer.resizeDepthTexture(depth, 8, 8);
    GetCapturedStderr();
    EXPECT_FALSE(glIsFramebufferEXT(ownFramebuffer));
    EXPECT_FALSE(glIsTexture(ownColor));
    EXPECT_FALSE(glIsTexture(secondImage));
    renderer.destroyTexture(depth);
    renderer.destroyTexture(color);
    // With both holders destroyed, the framebuffer they first shared is deleted as well.
    EXPECT_FALSE(glIsFramebufferEXT(sharedFramebuffer));
}

TEST_F(GLRendererTest, RenderTargetsRefuseBadSizesAndPlainTextures)
{
    Texture* plain = renderer.createTexture(2, 2, nullptr, false, false, PIXEL_RGBA);
    // A framebuffer texture from createFramebufferTexture, used below as a second kind of texture
    // that has no drawable framebuffer.
    Texture* shell = renderer.createFramebufferTexture(4, 4);
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Case sizes[] = {{"zero width", 0, 16},
                          {"negative height", 8, -2},
                          {"beyond the context's limit", 1 << 20, 4}};
    for (const Case& c : sizes) {
        // Both pointers start non-null, so the null checks show that a refusal overwrites whatever
        // the caller passed in.
        Texture* color = plain;
        Texture* depth = plain;
        CaptureStderr();
        renderer.createRenderTextures(&color, &depth, c.width, c.height, false);
        EXPECT_EQ(GetCapturedStderr(), "Render target size " + std::to_string(c.width) + "x" +
                                           std::to_string(c.height) + " refused\n")
            << c.name;
        EXPECT_EQ(color, nullptr) << c.name;
        EXPECT_EQ(depth, nullptr) << c.name;
    }

    // A plain texture, the framebuffer-texture shell and null each log the same line, and the
    // window's framebuffer stays bound.
    for (Texture* texture : {plain, shell, static_cast<Texture*>(nullptr)}) {
        CaptureStderr();
        renderer.bindFrameBufferTexture(texture);
        EXPECT_EQ(GetCapturedStderr(), "The texture has no framebuffer to draw into\n");
        EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
    }
    renderer.destroyTexture(plain);
    renderer.destroyTexture(shell);
}

TEST_F(GLRendererTest, DrawToColorBufferInARenderTextureUsesItsAttachment)
{
    Texture* color = nullptr;
    CaptureStderr();
    renderer.createRenderTextures(&color, nullptr, 8, 8, false);
    GetCapturedStderr();
    renderer.bindFrameBufferTexture(color);
    // Drains earlier errors, so the final error check only sees the two drawToColorBuffer calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    renderer.drawToColorBuffer(false);
    renderer.drawToColorBuffer(true);
    // Inside a bound target, turning the colour buffer on selects its colour attachment rather
    // than the window's back buffer.
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    renderer.unbindFramebuffers();
    renderer.destroyTexture(color);
}

TEST_F(GLRendererTest, ScreenImageStartsWithTheBottomRow)
{
    clearToBlack();
    renderer.setOrthoMode(0, 0);
    renderer.setVertexColor(0, 1, 0, 1);
    // In the 2D projection, rows 24..32 are the window's bottom 8 rows, so the square is the
    // bottom-left corner.
    std::unique_ptr<Mesh> bottomLeft = meshOf(MESH_QUADS, {{0, 24}, {8, 24}, {8, 32}, {0, 32}});
    draw(*bottomLeft);
    std::unique_ptr<Image> image(renderer.renderScreenToImage());
    ASSERT_EQ(image->getWidth(), 32u);
    ASSERT_EQ(image->getHeight(), 32u);
    // Pixel (0, 0) of the image is green, so the image's first row is the window's bottom row. Row
    // 31 is the top row and is opaque black.
    EXPECT_EQ(FakeRenderer::text(image->getPixel(0, 0)), "(0, 1, 0, 1)");
    EXPECT_EQ(FakeRenderer::text(image->getPixel(0, 31)), "(0, 0, 0, 1)");
}

TEST_F(GLRendererTest, UnprojectFindsThePointUnderTheCursor)
{
    clearToBlack();
    renderer.setPerspectiveMode();
    renderer.setVertexColor(0, 1, 0, 1);
    std::unique_ptr<Mesh> wall =
        meshOf(MESH_QUADS, {{-5, -5, -4}, {5, -5, -4}, {5, 5, -4}, {-5, 5, -4}});
    draw(*wall);
    // Reads the depth under the window's centre and maps it back into the scene. The wall at z -4
    // should come back as z near -4 and x near 0.
    const Vector3 point = renderer.Unproject(16, 16);
    EXPECT_NEAR(point.z, -4, 0.05);
    EXPECT_NEAR(point.x, 0, 0.2);
    const Number notANumber = std::numeric_limits<Number>::quiet_NaN();
    // A NaN window x gives the zero vector exactly, with tolerance 0.
    EXPECT_TRUE(vectorsNear(renderer.Unproject(notANumber, 3), Vector3(), 0));
}

// Through the script row: a window point whose pixel no int can hold lies in
// no window, so no depth is read under it and it gives the zero point, as NaN
// does; a point in the window still finds the wall.
TEST_F(GLRendererTest, UnprojectRowGivesTheZeroPointWherePixelsPassTheIntRange)
{
    clearToBlack();
    renderer.setPerspectiveMode();
    std::unique_ptr<Mesh> wall =
        meshOf(MESH_QUADS, {{-5, -5, -4}, {5, -5, -4}, {5, 5, -4}, {-5, 5, -4}});
    draw(*wall);
    LuaTestState lua;
    lua.openZarncore();
    // Registers the renderer under the script name r as a base Renderer pointer, so the script
    // calls go through the Renderer interface.
    lua.setHandle("r", static_cast<Renderer*>(&renderer));
    // zeroAt deletes the Vector3 it gets back, so each probe frees its result.
    ASSERT_EQ(lua.run(R"(
        function zeroAt(x, y)
            local p = Z.Renderer_Unproject(r, x, y)
            local zero = Z.Vector3_get_x(p) == 0 and Z.Vector3_get_y(p) == 0 and
                         Z.Vector3_get_z(p) == 0
            Z.delete_Vector3(p)
            return zero
        end
    )"),
              "");
    // Worked example: with height 32 and y = -2147483648, the window row becomes 32 + 2147483648 =
    // 2147483680, which is more than an int holds.
    lua.expect({
        {"zeroAt(16, 16)", false, "the wall is under the middle of the window"},
        {"zeroAt(2147483647, 16)", true, "the largest int narrows to 2^31 as a float"},
        {"zeroAt(4294967296, 16)", true},
        {"zeroAt(-4294967296, 16)", true},
        {"zeroAt(16, -2147483648)", true, "the window height minus y is past the int range"},
        {"zeroAt(16, 4294967296)", true},
        {"zeroAt(1/0, 16)", true},
    });
}

TEST_F(GLRendererTest, PickingRaysHitTrianglesAndQuadsFromOppositeSides)
{
    renderer.setPerspectiveMode();
    // From the window's centre, the perspective ray points straight down negative z.
    const Vector3 ray = renderer.projectRayFrom2DCoordinate(16, 16);
    EXPECT_TRUE(vectorsNear(ray, Vector3(0, 0, -1), 0.05));

    struct Case {
        const char* name;
        std::vector<Corner> corners;
        bool hit;
    };
    // Polygons sit at z -5 in front of the ray. A triangle hits when its corners run clockwise as
    // seen from the camera, and a quad hits when they run counter-clockwise. Two corners make no
    // face.
    const Case cases[] = {
        {"triangle, clockwise as seen", {{-1, -1, -5}, {0, 1, -5}, {1, -1, -5}}, true},
        {"triangle, counter-clockwise", {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}}, false},
        {"quad, clockwise", {{-1, -1, -5}, {-1, 1, -5}, {1, 1, -5}, {1, -1, -5}}, false},
        {"quad, counter-clockwise", {{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}}, true},
        {"quad beside the ray", {{2, -1, -5}, {4, -1, -5}, {4, 1, -5}, {2, 1, -5}}, false},
        {"two corners are no face", {{-1, -1, -5}, {1, -1, -5}}, false},
    };
    for (const Case& c : cases) {
        auto polygon = std::make_unique<Polygon>();
        for (const Corner& corner : c.corners)
            polygon->addVertex(corner.x, corner.y, corner.z);
        // An identity matrix leaves each polygon where its corners put it.
        EXPECT_EQ(renderer.test2DCoordinate(16, 16, polygon.get(), Matrix4(), false), c.hit)
            << c.name;
    }
    Matrix4 moved;
    // Moves the triangle that hits 3 units along x, so that it spans x 2..4 and misses the ray at
    // x 0.
    moved.setPosition(3, 0, 0);
    auto beside = std::make_unique<Polygon>();
    for (const Corner& corner : cases[0].corners)
        beside->addVertex(corner.x, corner.y, corner.z);
    EXPECT_FALSE(renderer.test2DCoordinate(16, 16, beside.get(), moved, false))
        << "the matrix places the polygon";
    // A null polygon gives no hit.
    EXPECT_FALSE(renderer.test2DCoordinate(16, 16, nullptr, Matrix4(), false));
}

TEST_F(GLRendererTest, FakeRendererMatricesMatchTheContext)
{
    FakeRenderer fake;
    // Runs one step on the OpenGL renderer and then on the fake, so both follow the same call
    // sequence.
    auto both = [&](const std::function<void(Renderer&)>& step) {
        step(renderer);
        step(fake);
    };
    auto expectSameMatrices = [&](const char* stage) {
        // Compares every modelview and projection entry within 1e-5, which leaves room for the
        // context's single-precision matrices.
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(fake.getModelviewMatrix().ml[i], renderer.getModelviewMatrix().ml[i], 1e-5)
                << stage << " modelview " << i;
            EXPECT_NEAR(fake.getProjectionMatrix().ml[i], renderer.getProjectionMatrix().ml[i],
                        1e-5)
                << stage << " projection " << i;
        }
    };
    // A matrix with an off-diagonal 0.5 and a translation, so that multModelviewMatrix is checked
    // with a non-trivial product.
    Matrix4 extra;
    extra.ml[1] = 0.5;
    extra.setPosition(1, 2, 3);
    both([](Renderer& r) { r.Resize(40, 20); });
    expectSameMatrices("after resize");
    both([&](Renderer& r) {
        r.translate3D(1, 2, 3);
        r.rotate2D(30);
        r.scale3D(Vector3(2, 3, 4));
        // The push is matched by the pop in the next step. Only the translate, rotate and scale
        // before it survive into the multiply.
        r.pushMatrix();
        r.translate2D(5, 6);
        r.scale2D(Vector2(0.5, 2));
    });
    expectSameMatrices("after transforms");
    both([&](Renderer& r) {
        r.popMatrix();
        r.multModelviewMatrix(extra);
    });
    expectSameMatrices("after pop and multiply");
    both([](Renderer& r) { r.setOrthoMode(0, 0); });
    expectSameMatrices("in 2D");
    both([](Renderer& r) {
        r.setPerspectiveMode();
        // Leaves ordinary 2D first, so the normalised 2D mode starts from the perspective
        // projection on both renderers.
        r._setOrthoMode();
    });
    expectSameMatrices("in normalised 2D");
    both([](Renderer& r) {
        r.setPerspectiveMode();
        // Viewport and field of view, then the camera and a scaled billboard. Together these
        // change both matrices before the last comparison.
        r.setViewportSizeAndFOV(30, 10, 70);
        r.setCameraPosition(Vector3(1, 1, 1));
        r.billboardMatrixWithScale(Vector3(2, 2, 2));
    });
    expectSameMatrices("after viewport, camera and billboard");
}
