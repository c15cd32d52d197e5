// The rows of meshes, polygons, vertices, fonts, labels, images, materials,
// shaders and bindings, run from real Lua against the engine objects: default
// arguments, new copies against field addresses, results that are dropped,
// calls that reach the object's own class, and shapes too large for memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <filesystem>
#include <new>
#include <string>

#include <unistd.h>

#include "HeapProbe.h"
#include "LuaTestState.h"
#include "TestFonts.h"
#include "ZarnBezierCurve.h"
#include "ZarnLuaBinding.h"
#include "ZarnFont.h"
#include "ZarnImage.h"
#include "ZarnLabel.h"
#include "ZarnMaterial.h"
#include "ZarnMesh.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"
#include "ZarnockLUA.h"

using namespace Zarnock;

namespace {

// A texture with no graphics copy, recording what its own class is asked.
class RecordingTexture : public Texture {
public:
    // Hands the base class a null data pointer and passes the remaining flags through as they
    // stand, so no pixels are supplied when the texture is built.
    RecordingTexture(unsigned int w, unsigned int h) : Texture(w, h, nullptr, false, false, 1) {}
    // Keeps only the pointer, not a copy of the bytes, so a test can compare it by address with
    // the buffer it passed from Lua.
    void setTextureData(const char* data) override { lastData = data; }
    // Counts each call that reaches this class; the texture test expects exactly one after a
    // single Lua call.
    void recreateFromImageData() override { ++recreated; }

    // Null until a Lua call reaches the override above.
    const char* lastData = nullptr;
    int recreated = 0;
};

// Each test gets a fresh Lua state, with the core rows opened in SetUp before any chunk runs.
class LuaRowsRenderTest : public testing::Test {
protected:
    void SetUp() override { lua.openZarncore(); }

    // An empty result from lua.run means the chunk ran without error; otherwise the error text is
    // compared and the chunk is printed with it. ASSERT_EQ here ends only this helper, so a test
    // continues after a failed chunk and its expectations then report the globals that chunk left
    // unset.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // Stores a copy of the text as a Lua global, so chunks can take paths and font files as plain
    // variables; the text stops at the first NUL because c_str is pushed.
    void setText(const char* name, const std::string& value)
    {
        lua_pushstring(lua.state(), value.c_str());
        lua_setglobal(lua.state(), name);
    }

    // The text of the String object whose handle is the global `name`.
    std::string stringAt(const char* name)
    {
        // A global that holds no handle gives a marker text instead of a null dereference, so the
        // equality check shows the mismatch.
        const auto* object = static_cast<const String*>(lua.handle(name));
        return object ? object->getSTLString() : std::string("(no String)");
    }

    // The process id keeps concurrent test processes from sharing a file; for example, stem
    // lua_rows_mesh_ with pid 4321 gives lua_rows_mesh_4321 in the temp directory.
    std::string scratchPath(const char* stem)
    {
        return (std::filesystem::temp_directory_path() /
                (std::string(stem) + std::to_string(getpid())))
            .string();
    }

    // Owns the Lua state for one test; the handles, texts and expectations all go through it.
    LuaTestState lua;
};

// The x component of a vertex's normal, for normal comparisons.
constexpr const char* kNormalOf = R"(
    function normalOf(mesh)
        local v = Z.Polygon_getVertex(Z.Mesh_getPolygon(mesh, 0), 0)
        local n = Z.Vertex_get_normal(v)
        return Z.Vector3_get_x(n), Z.Vector3_get_y(n), Z.Vector3_get_z(n)
    end
    function faceOf(mesh)
        local f = Z.Polygon_getFaceNormal(Z.Mesh_getPolygon(mesh, 0))
        local x, y, z = Z.Vector3_get_x(f), Z.Vector3_get_y(f), Z.Vector3_get_z(f)
        Z.delete_Vector3(f)
        return x, y, z
    end
)";

// faceOf frees its Vector3 because getFaceNormal returns a new one, while normalOf reads the
// vertex's own normal field, which must not be freed.
TEST_F(LuaRowsRenderTest, CalculateNormalsTakesOnlyABooleanFlagAndDefaultsToSmooth)
{
    // The helpers must be defined in the same state before the test chunk calls them.
    run(kNormalOf);
    // Each default probe is preceded by calculateNormals(m, false), so a call that ignored its
    // arguments would keep the flat normal and fail its comparison. Trace: false matches the face
    // normal, no flag differs from it, 0 matches the smooth result, and nil followed by 45 matches
    // it too.
    run(R"(
        m = Z.Mesh(0)
        Z.Mesh_createBox(m, 1, 1, 1)
        Z.Mesh_calculateNormals(m, false)
        fx, fy, fz = faceOf(m)
        hx, hy, hz = normalOf(m)
        flat = hx == fx and hy == fy and hz == fz
        Z.Mesh_calculateNormals(m)
        sx, sy, sz = normalOf(m)
        smooth = not (sx == fx and sy == fy and sz == fz)
        Z.Mesh_calculateNormals(m, false)
        Z.Mesh_calculateNormals(m, 0)
        zx, zy, zz = normalOf(m)
        zeroIsSmooth = zx == sx and zy == sy and zz == sz
        Z.Mesh_calculateNormals(m, false)
        Z.Mesh_calculateNormals(m, nil, 45)
        nx, ny, nz = normalOf(m)
        nilIsSmooth = nx == sx and ny == sy and nz == sz
        Z.delete_Mesh(m)
    )");
    // Each entry names a Lua expression, the value it must have, and an optional message shown on
    // failure.
    lua.expect({
        {"flat", true, "false keeps every vertex on its face normal"},
        {"smooth", true, "no flag smooths a box corner"},
        {"zeroIsSmooth", true, "0 is no boolean, so the default true holds"},
        {"nilIsSmooth", true},
    });
}

// The same box is built on the C++ side, and every count and measure from Lua must match that
// reference mesh.
TEST_F(LuaRowsRenderTest, MeshRowsBuildCountAndMeasureLikeTheEngine)
{
    Mesh reference(MESH_QUADS);
    reference.createBox(2, 4, 6);
    // Computed once here, then compared field by field as floats against the Vector3 returned to
    // Lua.
    const Vector3 box = reference.calculateBBox();
    // b1 and b2 are freed because calculateBBox returns a new Vector3 each time. getPolygon at
    // index equal to the count lies past the end and gives nil. The number 1 reads back as true
    // through the useVertexColors field.
    run(R"(
        m = Z.Mesh(0)
        typeOf = Z.Mesh_getMeshType(m)
        Z.Mesh_createBox(m, 2, 4, 6)
        polygons = Z.Mesh_getPolygonCount(m)
        vertices = Z.Mesh_getVertexCount(m)
        b1 = Z.Mesh_calculateBBox(m)
        b2 = Z.Mesh_calculateBBox(m)
        bx, by, bz = Z.Vector3_get_x(b1), Z.Vector3_get_y(b1), Z.Vector3_get_z(b1)
        distinct = b1 ~= b2
        Z.delete_Vector3(b1); Z.delete_Vector3(b2)
        radius = Z.Mesh_getRadius(m)
        beyond = Z.Mesh_getPolygon(m, polygons)
        Z.Mesh_set_useVertexColors(m, 1)
        colors = Z.Mesh_get_useVertexColors(m)
        Z.Mesh_setMeshType(m, 4)
        typeAfter = Z.Mesh_getMeshType(m)
        Z.Mesh_clearMesh(m)
        cleared = Z.Mesh_getPolygonCount(m)
        Z.delete_Mesh(m)
    )");
    // The polygon and vertex counts come from the reference, so they follow the engine's box
    // layout rather than fixed numbers.
    lua.expect({
        {"typeOf", 0},
        {"polygons", reference.getPolygonCount()},
        {"vertices", reference.getVertexCount()},
        {"bx", asFloat(box.x)},
        {"by", asFloat(box.y)},
        {"bz", asFloat(box.z)},
        {"distinct", true, "each call gives a new Vector3"},
        {"radius", asFloat(reference.getRadius())},
        {"beyond", kNil},
        {"colors", true},
        {"typeAfter", 4},
        {"cleared", 0},
    });
}

// Counts no memory can hold, run with 64 MiB to spare: each row asks for what
// it will build before building it, so it fails at once with the row's memory
// error, having been granted almost nothing, and leaves the mesh as it was;
// sensible calls afterwards build as always.
TEST_F(LuaRowsRenderTest, ShapesTooLargeForMemoryFailAtOnceAndLeaveTheMeshAsItWas)
{
    // 64 MiB is the allowance under which each oversized call must fail.
    constexpr std::size_t SPARE = std::size_t{64} << 20;
    // A row that fails before building should have been granted less than 1 MiB of that allowance.
    constexpr std::size_t BEFORE_BUILDING = std::size_t{1} << 20;
    // Two control points give ScreenCurve a curve to sample; the curve lives on the C++ stack and
    // is handed to Lua as a handle.
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(10, 10);
    lua.setHandle("curve", &curve);
    // Each call passes 2147483647, the largest 32-bit int, as a segment or sample count. The
    // sphere appears twice so that each of its two counts is tried alone.
    const char* const calls[] = {
        "Z.Mesh_createCylinder(m, 1, 1, 2147483647)",   "Z.Mesh_createCone(m, 1, 1, 2147483647)",
        "Z.Mesh_createSphere(m, 1, 2147483647, 1)",     "Z.Mesh_createSphere(m, 1, 2, 2147483647)",
        "Z.Mesh_createTorus(m, 2, 0.5, 2147483647, 1)", "Z.ScreenCurve(curve, 2147483647)",
    };
    lua_State* L = lua.state();
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // A fresh one-box mesh per call, so the six-polygon check afterwards shows the failed row
        // left it unchanged.
        run("m = Z.Mesh(1); Z.Mesh_createBox(m, 1, 1, 1)");
        // Lua allocates through realloc, so inside the budget only the row
        // itself asks operator new for memory.
        int failed = 0;
        std::size_t granted = 0;
        {
            // The budget is active only inside this block, so the Lua checks after it run with no
            // limit.
            MemoryBudget budget(SPARE);
            // If loading fails, the || skips lua_pcall; either way the error message is left on
            // top of the stack.
            failed = luaL_loadstring(L, call) || lua_pcall(L, 0, 0, 0);
            granted = budget.granted();
        }
        ASSERT_TRUE(failed);
        // Only the end of the message is fixed, because the part before the colon may carry the
        // chunk's name and position.
        EXPECT_THAT(lua_tostring(L, -1), testing::EndsWith(": not enough memory"));
        // Popping the message keeps the stack at the same depth on every pass through the loop.
        lua_pop(L, 1);
        EXPECT_LT(granted, BEFORE_BUILDING) << "refused before anything was built";
        // The expression is evaluated in Lua against the mesh m that the failed call was given.
        lua.expect({{"Z.Mesh_getPolygonCount(m)", 6, "the box alone"}});
        run("Z.delete_Mesh(m)");
    }
    // Normal sizes after the failures: a cylinder with 8 segments brings the count to 6 + 32, so
    // it adds to the box rather than replacing it. Polygon 1 of the screen curve's mesh holds its
    // samples.
    run("m = Z.Mesh(1); Z.Mesh_createBox(m, 1, 1, 1); Z.Mesh_createCylinder(m, 1, 1, 8); "
        "sc = Z.ScreenCurve(curve, 8); samples = Z.Mesh_getPolygon(Z.ScreenMesh_getMesh(sc), 1)");
    // The expected 8 vertices equal the sample count given to ScreenCurve.
    lua.expect({
        {"Z.Mesh_getPolygonCount(m)", 6 + 32},
        {"Z.Polygon_getVertexCount(samples)", 8},
    });
    run("Z.delete_ScreenCurve(sc); Z.delete_Mesh(m)");
}

// select('#', ...) counts the values a row returns, so 0 shows that saveToFile and loadMesh return
// nothing, even when the read fails.
TEST_F(LuaRowsRenderTest, MeshFilesAndVertexBuffersCrossWithoutResults)
{
    // The path has no extension; the same name is saved and loaded, and a .none suffix gives a
    // file that does not exist.
    setText("path", scratchPath("lua_rows_mesh_"));
    run(R"(
        m = Z.Mesh(1)
        Z.Mesh_createSphere(m, 1, 6, 8)
        saved = select('#', Z.Mesh_saveToFile(m, path))
        back = Z.Mesh(1)
        loaded = select('#', Z.Mesh_loadMesh(back, path))
        same = Z.Mesh_getPolygonCount(back) == Z.Mesh_getPolygonCount(m)
        missing = select('#', Z.Mesh_loadMesh(back, path .. '.none'))
        noBuffer = Z.Mesh_getVertexBuffer(m)
        hadBuffer = Z.Mesh_hasVertexBuffer(m)
        vb = Z.VertexBuffer()
        Z.VertexBuffer_set_verticesPerFace(vb, 3.4)
        Z.VertexBuffer_set_meshType(vb, 1)
        perFace = Z.VertexBuffer_get_verticesPerFace(vb)
        vbType = Z.VertexBuffer_get_meshType(vb)
        Z.Mesh_setVertexBuffer(m, vb)
        hasBuffer = Z.Mesh_hasVertexBuffer(m)
        sameBuffer = Z.Mesh_getVertexBuffer(m) == vb
        Z.delete_Mesh(m)
        Z.delete_Mesh(back)
    )");
    // lua.text reads the path back from the Lua global, so the file removed is the one the chunk
    // wrote.
    std::filesystem::remove(lua.text("path"));
    // Setting verticesPerFace to 3.4 reads back as 3, so the field keeps only the whole part. The
    // handle from getVertexBuffer compares equal to vb after setVertexBuffer.
    lua.expect({
        {"saved", 0},
        {"loaded", 0},
        {"missing", 0, "a failed read is not reported to the script"},
        {"same", true},
        {"noBuffer", kNil},
        {"hadBuffer", false},
        {"perFace", 3},
        {"vbType", 1},
        {"hasBuffer", true},
        {"sameBuffer", true},
    });
}

// The triangle (0,0,0), (3,0,0), (0,2,0) lies in the z = 0 plane, so its bounds are 3 by 2 and its
// normal is ±z. math.abs removes the sign that winding would decide.
TEST_F(LuaRowsRenderTest, PolygonRowsAddFindAndRemoveVertices)
{
    // The y of up is changed to 5 only after setNormal, so a normal still at 1 proves it was
    // copied. removeVertex at index 1 drops the second vertex, leaving 2.
    run(R"(
        p = Z.Polygon()
        a = Z.Polygon_addVertex(p, 0, 0, 0)
        b = Z.Polygon_addVertex(p, 3, 0, 0)
        c = Z.Polygon_addVertex(p, 0, 2, 0)
        first = Z.Polygon_getVertex(p, 0) == a
        count = Z.Polygon_getVertexCount(p)
        Z.Polygon_calculateNormal(p)
        n = Z.Polygon_getFaceNormal(p)
        nz = Z.Vector3_get_z(n)
        r = Z.Polygon_getBounds2D(p)
        rw, rh = Z.Rectangle_get_w(r), Z.Rectangle_get_h(r)
        Z.delete_Rectangle(r)
        up = Z.Vector3(0, 1, 0)
        Z.Polygon_setNormal(p, up)
        Z.Vector3_set_y(up, 5)
        n2 = Z.Polygon_getFaceNormal(p)
        copiedY = Z.Vector3_get_y(n2)
        Z.Polygon_removeVertex(p, 1)
        after = Z.Polygon_getVertexCount(p)
        Z.Polygon_set_useVertexNormals(p, false)
        normals = Z.Polygon_get_useVertexNormals(p)
        Z.delete_Vector3(n); Z.delete_Vector3(n2); Z.delete_Vector3(up)
        Z.delete_Polygon(p)
    )");
    lua.expect({
        {"first", true},
        {"count", 3},
        {"math.abs(nz)", asFloat(1)},
        {"rw", asFloat(3)},
        {"rh", asFloat(2)},
        {"copiedY", asFloat(1), "the normal is copied from the handle"},
        {"after", 2},
        {"normals", false},
    });
}

// get_ rows give the address of the field, so two calls compare equal and writes through them
// change the vertex. getTexCoord gives a new Vector2 that the chunk must free.
TEST_F(LuaRowsRenderTest, VertexFieldsAreAddressesAndGetTexCoordIsACopy)
{
    // t1 is read again after setTexCoord, so the field handle still shows 0.75 as the v value. The
    // bone assignment at index 2 is past the two that were added and gives nil.
    run(R"(
        v = Z.Vertex()
        t1 = Z.Vertex_get_texCoord(v)
        t2 = Z.Vertex_get_texCoord(v)
        sameField = t1 == t2
        Z.Vector2_set_x(t1, 0.25)
        copy = Z.Vertex_getTexCoord(v)
        u = Z.Vector2_get_x(copy)
        Z.Vector2_set_x(copy, 9)
        u2 = Z.Vector2_get_x(Z.Vertex_get_texCoord(v))
        Z.delete_Vector2(copy)
        Z.Vertex_setTexCoord(v, 0.5, 0.75)
        tv = Z.Vector2_get_y(t1)
        Z.Vertex_setNormal(v, 0, 0, 1)
        nz = Z.Vector3_get_z(Z.Vertex_get_normal(v))
        Z.Color_set_g(Z.Vertex_get_vertexColor(v), 0.5)
        green = Z.Color_get_g(Z.Vertex_get_vertexColor(v))
        Z.Vertex_addBoneAssignment(v, 7, 2)
        Z.Vertex_addBoneAssignment(v, 8, 0.5)
        bones = Z.Vertex_getNumBoneAssignments(v)
        Z.Vertex_normalizeWeights(v)
        ba = Z.Vertex_getBoneAssignment(v, 0)
        noBone = Z.Vertex_getBoneAssignment(v, 2)
        Z.Vertex_set_useVertexColor(v, true)
        useColor = Z.Vertex_get_useVertexColor(v)
        Z.delete_Vertex(v)
    )");
    // Only the count of bone assignments and the presence of a handle are checked, not the weights
    // after normalizeWeights.
    lua.expect({
        {"sameField", true},
        {"u", asFloat(0.25), "the field handle writes into the vertex"},
        {"u2", asFloat(0.25), "changing the copy leaves the vertex"},
        {"tv", asFloat(0.75)},
        {"nz", asFloat(1)},
        {"green", asFloat(0.5)},
        {"bones", 2},
        {"ba", kHandle},
        {"noBone", kNil},
        {"useColor", true},
    });
}

// Two C++ ints reached through handles let the test see the swap from outside Lua: 3 and 11 must
// trade places.
TEST_F(LuaRowsRenderTest, ImageRowsDrawReadAndSwapThroughHandles)
{
    std::int32_t cells[2] = {3, 11};
    lua.setHandle("a", &cells[0]);
    lua.setHandle("b", &cells[1]);
    setText("path", scratchPath("lua_rows_image_"));
    // The image starts from a file that does not exist, so it is not loaded. moveTo(2, 1) followed
    // by move(1, -1) puts the brush at (3, 0), so move is relative. getPixel returns a new Color
    // each time, which is freed.
    run(R"(
        img = Z.Image(path .. '.none')
        loaded = Z.Image_isLoaded(img)
        kind = Z.Image_getType(img)
        Z.Image_createEmpty(img, 4, 2)
        w, h = Z.Image_getWidth(img), Z.Image_getHeight(img)
        Z.Image_fill(img, 0, 0, 1, 1)
        Z.Image_setPixel(img, 1, 1, 1, 0, 0, 1)
        c = Z.Image_getPixel(img, 1, 1)
        red, blue = Z.Color_get_r(c), Z.Color_get_b(c)
        Z.delete_Color(c)
        green = Z.Color(); Z.Color_setColor(green, 0, 1, 0, 1)
        Z.Image_drawRect(img, 0, 0, 1, 1, green)
        g = Z.Image_getPixel(img, 0, 0)
        drawnGreen = Z.Color_get_g(g)
        Z.delete_Color(g); Z.delete_Color(green)
        Z.Image_moveTo(img, 2, 1)
        Z.Image_move(img, 1, -1)
        bx, by = Z.Image_getBrushX(img), Z.Image_getBrushY(img)
        swapped = select('#', Z.Image_swap(img, a, b))
        bmp = select('#', Z.Image_writeBMP(img, path .. '.bmp'))
        pixels = Z.Image_getPixels(img)
        savedPng = Z.Image_savePNG(img, path)
        back = Z.Image(path)
        backW = Z.Image_getWidth(back)
        Z.delete_Image(back)
        Z.delete_Image(img)
    )");
    // writeBMP returns no value and leaves no file at the .bmp name.
    EXPECT_FALSE(std::filesystem::exists(lua.text("path") + ".bmp"));
    // The PNG is written at the bare path and read back from it, so that is the file removed here.
    std::filesystem::remove(lua.text("path"));
    lua.expect({
        {"loaded", false},
        {"kind", 1},
        {"w", 4},
        {"h", 2},
        {"red", asFloat(1)},
        {"blue", asFloat(0)},
        {"drawnGreen", asFloat(1)},
        {"bx", 3},
        {"by", 0},
        {"swapped", 0},
        {"bmp", 0},
        {"pixels", kHandle},
        {"savedPng", true},
        {"backW", 4},
    });
    // The ints were swapped through their addresses, with nothing returned to Lua.
    EXPECT_EQ(cells[0], 11);
    EXPECT_EQ(cells[1], 3);
}

TEST_F(LuaRowsRenderTest, FontsRegistriesAndLabelsMeasureWithTheGivenFont)
{
    // An empty result means the font file is present; otherwise the test is skipped and the
    // returned text explains why.
    const std::string missing = TestFonts::missingFont({TestFonts::kSans});
    if (!missing.empty())
        GTEST_SKIP() << missing;
    setText("sans", TestFonts::kSans);
    // The expected width comes from C++, using the same font, text "Harrow" and size 20 that the
    // Lua rows are given.
    Font reference(TestFonts::kSans);
    Label measure(&reference, "", 16, ANTIALIAS_LIGHT);
    const int expectedWidth = measure.getTextWidth(&reference, "Harrow", 20);
    // getFontByName gives nil before registration, and after it an unknown name gives the same
    // font as 'sans'. l2 is freed through delete_Image, since a label handle serves the Image
    // rows. s1 is read before the text becomes 'three'.
    run(R"(
        f = Z.Font(sans)
        valid = Z.Font_isValid(f)
        loaded = Z.Font_get_loaded(f)
        face1 = Z.Font_getFace(f)
        face2 = Z.Font_getFace(f)
        fm = Z.FontManager()
        none = Z.FontManager_getFontByName(fm, 'sans')
        Z.FontManager_registerFont(fm, 'sans', sans)
        named = Z.FontManager_getFontByName(fm, 'sans')
        fallback = Z.FontManager_getFontByName(fm, 'other') == named
        l1 = Z.Label(f, 'one', 16, 0)
        l2 = Z.Label(f, 'a longer text', 16, 0)
        w1 = Z.Label_getTextWidth(l1, f, 'Harrow', 20)
        w2 = Z.Label_getTextWidth(l2, f, 'Harrow', 20)
        h1 = Z.Label_getTextHeight(l1, f, 'Harrow', 20)
        sameFont = Z.Label_getFont(l1) == f
        Z.Label_setText(l1, 'two')
        s1 = Z.Label_getText(l1)
        s2 = Z.Label_getText(l1)
        newCopies = s1 ~= s2
        Z.Label_setText(l1, 'three')
        asImage = Z.Image_getWidth(l2) > Z.Image_getWidth(l1)
        Z.delete_Image(l2)
        Z.delete_Label(l1)
        Z.delete_FontManager(fm)
        Z.delete_Font(f)
    )");
    // Only these two are checked before the face cells are examined.
    lua.expect({
        {"valid", true},
        {"loaded", true},
    });
    // No row frees the cells of the face; the test does.
    std::unique_ptr<ValueCell> face1(static_cast<ValueCell*>(lua.handle("face1")));
    std::unique_ptr<ValueCell> face2(static_cast<ValueCell*>(lua.handle("face2")));
    ASSERT_NE(face1, nullptr);
    ASSERT_NE(face2, nullptr);
    EXPECT_NE(face1.get(), face2.get()) << "each call makes a new cell";
    // The cell is read with memcpy rather than by casting it to FT_Face*, so nothing is assumed
    // about the cell's type beyond its bytes.
    FT_Face stored1 = nullptr;
    FT_Face stored2 = nullptr;
    std::memcpy(&stored1, face1.get(), sizeof stored1);
    std::memcpy(&stored2, face2.get(), sizeof stored2);
    // The same width from both labels shows that getTextWidth measures the text it is given and
    // ignores the label's own.
    lua.expect({
        {"none", kNil},
        {"named", kHandle},
        {"fallback", true},
        {"w1", expectedWidth},
        {"w2", expectedWidth, "the label's own text does not enter"},
        {"h1 > 0", true},
        {"sameFont", true},
        {"newCopies", true},
    });
    // Two separate cells hold the same face pointer, so getFace copies the face rather than making
    // a new one.
    EXPECT_EQ(stored1, stored2);
    EXPECT_NE(stored1, nullptr);
    EXPECT_EQ(stringAt("s1"), "two") << "the String is a copy, not the label's text";
    EXPECT_EQ(stringAt("s2"), "two");
    // Each getText call made its own String, and each must be freed.
    run("Z.delete_String(s1); Z.delete_String(s2)");
    lua.expect({{"asImage", true, "a label handle serves the Image rows"}});
}

// Material_getName and Shader_getName return new String objects, which the test frees.
// get_diffuseColor gives the field's address, so two calls compare equal.
TEST_F(LuaRowsRenderTest, MaterialsGiveNewNameStringsAndTheirColourFieldsByAddress)
{
    // The shader is renamed after sn is taken, so sn still reads "fixed". addShader returns
    // nothing and adds one pass, and the shader at index 1 is past that one pass and gives nil.
    run(R"(
        m = Z.Material('stone')
        n1 = Z.Material_getName(m)
        n2 = Z.Material_getName(m)
        distinct = n1 ~= n2
        d = Z.Material_get_diffuseColor(m)
        sameColor = d == Z.Material_get_diffuseColor(m)
        Z.Color_set_r(d, 0.25)
        Z.Material_set_specularValue(m, 12.5)
        spec = Z.Material_get_specularValue(m)
        Z.Material_set_fp16RenderTargets(m, 1)
        fp16 = Z.Material_get_fp16RenderTargets(m)
        s = Z.FixedShader()
        kind = Z.Shader_getType(s)
        Z.Shader_setName(s, 'fixed')
        sn = Z.Shader_getName(s)
        Z.Shader_setName(s, 'renamed')
        Z.Shader_set_numSpotLights(s, 2)
        spots = Z.Shader_get_numSpotLights(s)
        b = Z.Shader_createBinding(s)
        passes0 = Z.Material_getNumShaders(m)
        extra = select('#', Z.Material_addShader(m, s, b))
        passes = Z.Material_getNumShaders(m)
        shader0 = Z.Material_getShader(m, 0) == s
        binding0 = Z.Material_getShaderBinding(m, 0) == b
        beyond = Z.Material_getShader(m, 1)
        Z.delete_Material(m)
        Z.delete_FixedShader(s)
    )");
    lua.expect({
        {"distinct", true},
        {"sameColor", true},
        {"spec", asFloat(12.5)},
        {"fp16", true},
        {"kind", 0},
    });
    EXPECT_EQ(stringAt("n1"), "stone");
    EXPECT_EQ(stringAt("n2"), "stone");
    EXPECT_EQ(stringAt("sn"), "fixed") << "the String keeps the name it copied";
    run("Z.delete_String(n1); Z.delete_String(n2); Z.delete_String(sn)");
    lua.expect({
        {"spots", 2},
        {"passes0", 0},
        {"extra", 0},
        {"passes", 1},
        {"shader0", true},
        {"binding0", true},
        {"beyond", kNil},
    });
}

// A material on the C++ stack shows that the diffuse handle writes into the object itself.
TEST_F(LuaRowsRenderTest, MaterialDiffuseHandleWritesIntoTheMaterial)
{
    Material material("wood");
    lua.setHandle("m", &material);
    run("Z.Color_set_g(Z.Material_get_diffuseColor(m), 0.5)");
    EXPECT_FLOAT_EQ(material.diffuseColor.g, 0.5);
}

// The float at value is passed to Lua as a handle and becomes the local parameter named 'gain'.
TEST_F(LuaRowsRenderTest, BindingRowsReachTheBindingsOwnClass)
{
    RecordingTexture texture(2, 2);
    lua.setHandle("tex", &texture);
    float value = 3.5f;
    lua.setHandle("value", &value);
    // fixed is made by FixedShader_createBinding but given its texture through the ShaderBinding
    // row, so getting it back shows the call reached the FixedShaderBinding override. own is built
    // directly and has no diffuse texture until one is added.
    run(R"(
        s = Z.FixedShader()
        base = Z.ShaderBinding(s)
        Z.ShaderBinding_addTexture(base, 'diffuse', tex)
        fixed = Z.FixedShader_createBinding(s)
        Z.ShaderBinding_addTexture(fixed, 'diffuse', tex)
        viaBase = Z.FixedShaderBinding_getDiffuseTexture(fixed) == tex
        own = Z.FixedShaderBinding(s)
        noneYet = Z.FixedShaderBinding_getDiffuseTexture(own)
        Z.FixedShaderBinding_addTexture(own, 'diffuse', tex)
        direct = Z.FixedShaderBinding_getDiffuseTexture(own) == tex
        added = select('#', Z.ShaderBinding_addLocalParam(base, 'gain', value))
        params = Z.ShaderBinding_getNumLocalParams(base)
        byName = Z.ShaderBinding_getLocalParamByName(base, 'gain') == Z.ShaderBinding_getLocalParam(base, 0)
        missingParam = Z.ShaderBinding_getLocalParamByName(base, 'loss')
        targets = Z.ShaderBinding_getNumRenderTargetBindings(base)
        Z.delete_ShaderBinding(base)
        Z.delete_ShaderBinding(fixed)
        Z.delete_FixedShaderBinding(own)
        Z.delete_FixedShader(s)
    )");
    lua.expect({
        {"viaBase", true, "ShaderBinding_addTexture runs the override"},
        {"noneYet", kNil},
        {"direct", true},
        {"added", 0},
        {"params", 1},
        {"byName", true},
        {"missingParam", kNil},
        {"targets", 0},
    });
}

// The 0 by 0 texture gives the case where there is no texture data. The 16 zeroed bytes are passed
// by address to setTextureData.
TEST_F(LuaRowsRenderTest, TextureRowsScrollCopyPathsAndCallTheTexturesOwnClass)
{
    RecordingTexture texture(2, 2);
    RecordingTexture empty(0, 0);
    lua.setHandle("tex", &texture);
    lua.setHandle("empty", &empty);
    char bytes[16] = {};
    lua.setHandle("bytes", bytes);
    // With scroll speed 0.5 and updateScroll(2000), the expected X offset is 1. p1 and p2 keep
    // 'a/b.png' after the path changes, so each is a copy. The texture-data calls reach the
    // RecordingTexture overrides.
    run(R"(
        Z.Texture_set_scrollSpeedX(tex, 0.5)
        Z.Texture_set_clamp(tex, true)
        Z.Texture_updateScroll(tex, 2000)
        offset = Z.Texture_getScrollOffsetX(tex)
        speed = Z.Texture_get_scrollSpeedX(tex)
        clamp = Z.Texture_get_clamp(tex)
        Z.Texture_setResourcePath(tex, 'a/b.png')
        p1 = Z.Texture_getResourcePath(tex)
        p2 = Z.Texture_getResourcePath(tex)
        Z.Texture_setResourcePath(tex, 'c.png')
        distinct = p1 ~= p2
        Z.Texture_setTextureData(tex, bytes)
        Z.Texture_recreateFromImageData(tex)
        data = Z.Texture_getTextureData(tex)
        noData = Z.Texture_getTextureData(empty)
        w = Z.Texture_getWidth(tex)
        mm = Z.MaterialManager()
        Z.MaterialManager_Update(mm, 100)
        unknown = Z.MaterialManager_getTextureByResourcePath(mm, 'x.png')
        Z.delete_MaterialManager(mm)
    )");
    lua.expect({
        {"offset", asFloat(1)},
        {"speed", asFloat(0.5)},
        {"clamp", true},
    });
    // Both copies keep the first path even though the texture now holds 'c.png'.
    EXPECT_EQ(stringAt("p1"), "a/b.png");
    EXPECT_EQ(stringAt("p2"), "a/b.png");
    run("Z.delete_String(p1); Z.delete_String(p2)");
    lua.expect({
        {"distinct", true},
        {"noData", kNil},
        {"w", 2},
        {"unknown", kNil},
    });
    // The override saw the same address that Lua was given, so the bytes were passed without being
    // copied.
    EXPECT_EQ(texture.lastData, bytes);
    EXPECT_EQ(texture.recreated, 1);
    // The Lua getter returns the same pointer as the C++ getter on the texture.
    EXPECT_EQ(lua.handle("data"), texture.getTextureData());
}

}  // namespace
