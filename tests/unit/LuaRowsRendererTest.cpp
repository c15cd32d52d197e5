// The renderer rows on a core drawing through a recording renderer: the two
// optional ortho sizes, the default image type, the inline light counts and
// model matrix, field addresses, out-parameters written through handles (the
// render-texture cells the library makes, the hit point) and values copied
// from handles. Rows that need a real context are in the gl tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeCoreRig.h"
#include "LuaTestState.h"
#include "ZarnLuaBinding.h"
#include "ZarnMesh.h"
#include "ZarnTexture.h"

using namespace Zarnock;

namespace {

// rig is declared before lua, so it is built before the Lua state and destroyed after it.
class LuaRowsRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        lua.openZarncore();
        // Looking up the renderer through the core services must reach the recording renderer in
        // the rig; the calls recorded during setup are then cleared, so each test sees only its
        // own.
        run("r = Z.CoreServices_getRenderer(Z.CoreServices_getInstance(nil))");
        ASSERT_EQ(lua.handle("r"), static_cast<Renderer*>(&rig.renderer));
        rig.renderer.clearCalls();
    }

    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    FakeCoreRig rig;
    LuaTestState lua;
};

// Each size is read only when it is a number. Trace: no sizes gives (0, 0), nil and 600 gives (0,
// 600), '800' gives (800, 0), and true with 'tall' gives (0, 0). _setOrthoMode is recorded under
// its own name, so the list above holds only the four public calls.
TEST_F(LuaRowsRendererTest, OrthoSizesAreEachTakenOnlyFromANumber)
{
    run("Z.Renderer_setOrthoMode(r); Z.Renderer_setPerspectiveMode(r); "
        "Z.Renderer_setOrthoMode(r, nil, 600); Z.Renderer_setPerspectiveMode(r); "
        "Z.Renderer_setOrthoMode(r, '800'); Z.Renderer_setPerspectiveMode(r); "
        "Z.Renderer_setOrthoMode(r, true, 'tall'); Z.Renderer__setOrthoMode(r)");
    EXPECT_EQ(rig.renderer.callsNamed("setOrthoMode"),
              (std::vector<std::string>{"setOrthoMode(0, 0)", "setOrthoMode(0, 600)",
                                        "setOrthoMode(800, 0)", "setOrthoMode(0, 0)"}));
    EXPECT_EQ(rig.renderer.countOf("_setOrthoMode"), 1u);
}

TEST_F(LuaRowsRendererTest, TextureImageTypeDefaultsToRgba)
{
    const unsigned char pixels[16] = {};
    lua.setHandle("px", pixels);
    // Only the seventh argument differs. A boolean or a table falls back to type 1, and only a
    // number replaces it.
    struct Case {
        const char* name;
        const char* call;
        int type;
    } cases[] = {
        {"six arguments", "t = Z.Renderer_createTexture(r, 1, 1, px, true, false)", 1},
        {"a boolean seventh", "t = Z.Renderer_createTexture(r, 1, 1, px, true, false, false)", 1},
        {"a table seventh", "t = Z.Renderer_createTexture(r, 1, 1, px, true, false, {})", 1},
        {"a number seventh", "t = Z.Renderer_createTexture(r, 1, 1, px, true, false, 2)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.call);
        // Each created texture is freed by the test at the end of its loop pass.
        std::unique_ptr<Texture> texture(static_cast<Texture*>(lua.handle("t")));
        ASSERT_NE(texture, nullptr);
        const std::string call = rig.renderer.callsNamed("createTexture").back();
        // The type is the text after the last ", " of the last recorded call; for example,
        // "...false, 2)" yields ", 2)".
        EXPECT_EQ(call.substr(call.rfind(", ")), ", " + std::to_string(c.type) + ")") << call;
    }
}

// Three lights of types 0, 1 and 2 give a total of 3, and one each is counted among the area and
// spot lights. p is changed after the lights are added, and clearLights brings the count back to
// 0.
TEST_F(LuaRowsRendererTest, LightCountsFollowAddLightAndClearLights)
{
    Matrix4 textureMatrix;
    lua.setHandle("tm", &textureMatrix);
    lua.setHandle("shadow", &rig.renderer);
    run("Z.Renderer_clearLights(r); p = Z.Vector3(1, 2, 3); d = Z.Vector3(0, 0, -1); "
        "c = Z.Color(); for _, ty in ipairs({0, 1, 2}) do "
        "Z.Renderer_addLight(r, 1, p, d, ty, c, c, 1, 0, 0, 1, 45, 2, false, tm, shadow) end; "
        "n = Z.Renderer_getNumLights(r); area = Z.Renderer_getNumAreaLights(r); "
        "spot = Z.Renderer_getNumSpotLights(r); Z.Vector3_set_x(p, 9); "
        "Z.Renderer_clearLights(r); after = Z.Renderer_getNumLights(r)");
    lua.expect({
        {"n", 3},
        {"area", 1},
        {"spot", 1},
        {"after", 0},
    });
    run("Z.delete_Vector3(p); Z.delete_Vector3(d); Z.delete_Color(c)");
}

// m is moved to (7, 7, 7) after being set and got to (5, 5, 5) after being read, yet the renderer
// keeps (1, 2, 3), so the matrix is copied both in and out.
TEST_F(LuaRowsRendererTest, ModelMatrixIsCopiedInAndOut)
{
    run("m = Z.Matrix4(); Z.Matrix4_setPosition(m, 1, 2, 3); Z.Renderer_setCurrentModelMatrix(r, "
        "m); "
        "Z.Matrix4_setPosition(m, 7, 7, 7); got = Z.Renderer_getCurrentModelMatrix(r); "
        "again = Z.Renderer_getCurrentModelMatrix(r); fresh = got ~= again; "
        "Z.Matrix4_setPosition(got, 5, 5, 5)");
    lua.expect({{"fresh", true}});
    EXPECT_EQ(rig.renderer.getCurrentModelMatrix().getPosition().x, 1);
    // Each get returned a new Matrix4, and the test frees both of them.
    std::unique_ptr<Matrix4> got(static_cast<Matrix4*>(lua.handle("got")));
    std::unique_ptr<Matrix4> again(static_cast<Matrix4*>(lua.handle("again")));
    EXPECT_EQ(again->getPosition().z, 3);
    run("Z.delete_Matrix4(m)");
}

// get_ rows return the renderer's own field addresses. setClearColor is recorded as a call, while
// setAmbientColor is checked in the field it wrote.
TEST_F(LuaRowsRendererTest, ColourAndPositionFieldsAreTheRenderersOwn)
{
    run("c1 = Z.Renderer_get_clearColor(r); c2 = Z.Renderer_get_clearColor(r); same = c1 == c2; "
        "Z.Color_set_r(c1, 0.25); amb = Z.Renderer_get_ambientColor(r); "
        "pos = Z.Renderer_get_cameraPosition(r); Z.Renderer_set_exposureLevel(r, 3); "
        "x = Z.Renderer_get_exposureLevel(r); Z.Renderer_setClearColor(r, 0.5, 0.75, 1); "
        "Z.Renderer_setAmbientColor(r, 0.1, 0.2, 0.3)");
    lua.expect({
        {"same", true},
        {"x", 3},
    });
    EXPECT_EQ(lua.handle("c1"), &rig.renderer.clearColor);
    EXPECT_EQ(lua.handle("amb"), &rig.renderer.ambientColor);
    EXPECT_EQ(lua.handle("pos"), &rig.renderer.cameraPosition);
    EXPECT_EQ(rig.renderer.callsNamed("setClearColor").back(), "setClearColor(0.5, 0.75, 1)");
    EXPECT_FLOAT_EQ(rig.renderer.ambientColor.b, 0.3f);
    // Passing a Color handle in place of three numbers must raise a Lua error.
    EXPECT_NE(lua.run("Z.Renderer_setClearColor(r, c1)"), "") << "no Color form";
}

TEST_F(LuaRowsRendererTest, RenderTexturesAreWrittenIntoTheLibrarysCellsWhichMustBothBeGiven)
{
    // getTicks returns a new cell each call; the two cells are then used only as out-parameters
    // for the render textures.
    run("core = Z.CoreServices_getCore(Z.CoreServices_getInstance(nil)); "
        "colour = Z.Core_getTicks(core); depth = Z.Core_getTicks(core)");
    // With either cell missing the row errors, and the renderer is never called.
    EXPECT_NE(lua.run("Z.Renderer_createRenderTextures(r, nil, depth, 8, 8, false)"), "");
    EXPECT_NE(lua.run("Z.Renderer_createRenderTextures(r, colour, nil, 8, 8, false)"), "");
    EXPECT_EQ(rig.renderer.countOf("createRenderTextures"), 0u);
    // A pointer fills the 8-byte cell whole; a 4-byte cell would overflow.
    run("Z.Renderer_createRenderTextures(r, colour, depth, 8, 4, true)");
    // The test owns both cells and both textures written into them, and frees them all.
    std::unique_ptr<ValueCell> cells[] = {
        std::unique_ptr<ValueCell>(static_cast<ValueCell*>(lua.handle("colour"))),
        std::unique_ptr<ValueCell>(static_cast<ValueCell*>(lua.handle("depth")))};
    for (const auto& cell : cells) {
        Texture* texture = nullptr;
        std::memcpy(&texture, cell.get(), sizeof texture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getWidth(), 8);
        EXPECT_EQ(texture->getHeight(), 4);
        delete texture;
    }
}

// The ray runs from (0, 0, 5) straight down -z and meets the z = 0 triangle at the origin.
// Reversing b and c flips the winding. hit starts at (9, 9, 9), so zeros show it was written.
TEST_F(LuaRowsRendererTest, RayTriangleHitIsWrittenIntoTheSeventhHandle)
{
    run("o = Z.Vector3(0, 0, 5); d = Z.Vector3(0, 0, -1); a = Z.Vector3(-1, -1, 0); "
        "b = Z.Vector3(0, 1, 0); c = Z.Vector3(1, -1, 0); hit = Z.Vector3(9, 9, 9); "
        "front = Z.Renderer_rayTriangleIntersect(r, o, d, a, b, c, hit); "
        "back = Z.Renderer_rayTriangleIntersect(r, o, d, a, c, b, hit)");
    const bool front = lua.boolean("front");
    EXPECT_NE(front, lua.boolean("back")) << "one winding is hit, the other is not";
    const auto* hit = static_cast<Vector3*>(lua.handle("hit"));
    EXPECT_NEAR(hit->x, 0, 1e-9);
    EXPECT_NEAR(hit->y, 0, 1e-9);
    EXPECT_NEAR(hit->z, 0, 1e-9);
    run("for _, v in ipairs({o, d, a, b, c, hit}) do Z.delete_Vector3(v) end");
}

// Each vector is read from its handle, as the recorded call texts show. getCameraMatrix returns a
// new Matrix4 apart from m, which the test frees.
TEST_F(LuaRowsRendererTest, VectorsAndMatricesAreReadFromTheirHandles)
{
    run("v = Z.Vector3(1, 2, 3); Z.Renderer_translate3D(r, v); Z.Renderer_scale3D(r, v); "
        "w = Z.Vector2(4, 5); Z.Renderer_scale2D(r, w); Z.Renderer_setCameraPosition(r, v); "
        "m = Z.Matrix4(); Z.Renderer_setCameraMatrix(r, m); cm = Z.Renderer_getCameraMatrix(r); "
        "mesh = Z.Mesh(3); Z.Renderer_createVertexBufferForMesh(r, mesh); "
        "has = Z.Mesh_hasVertexBuffer(mesh); vw = Z.Renderer_getViewportWidth(r); "
        "xr = Z.Renderer_getXRes(r)");
    lua.expect({
        {"has", true},
        {"xr", rig.renderer.getXRes()},
    });
    EXPECT_EQ(rig.renderer.callsNamed("translate3D").front(), "translate3D(1, 2, 3)");
    EXPECT_EQ(rig.renderer.callsNamed("scale3D").back(), "scale3D((1, 2, 3))");
    EXPECT_EQ(rig.renderer.callsNamed("scale2D").back(), "scale2D((4, 5))");
    EXPECT_EQ(rig.renderer.cameraPosition.z, 3);
    EXPECT_NE(lua.handle("cm"), lua.handle("m"));
    delete static_cast<Matrix4*>(lua.handle("cm"));
    run("Z.delete_Vector3(v); Z.delete_Vector2(w); Z.delete_Matrix4(m); Z.delete_Mesh(mesh)");
}

}  // namespace
