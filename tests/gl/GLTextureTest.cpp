// OpenGL textures and cube maps on a real context: row order, wrapping,
// filtering parameters, uploads that leave the renderer's binding alone, the
// renderer's texture cache, and the six faces of a cube map.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "GLTestContext.h"
#include "ZarnGLCubemap.h"
#include "ZarnGLRenderer.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

// Bottom row red, green; top row blue, white.
const unsigned char CHECKER[2 * 2 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,
                                          0,   0, 255, 255, 255, 255, 255, 255};

// createTexture takes char data, while the pixel tables here are unsigned.
const char* bytes(const unsigned char* data)
{
    return reinterpret_cast<const char*>(data);
}

// Reports the 2D binding of whichever texture unit is active.
GLint boundTexture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// Binds the texture on the active unit as a side effect. FilteringModesSetTheTextureParameters
// relies on that binding for its anisotropy query.
GLint parameterOf(const OpenGLTexture* texture, GLenum name)
{
    glBindTexture(GL_TEXTURE_2D, texture->getTextureID());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

}  // namespace

class GLTextureTest : public GLRendererContext {
protected:
    // Note that create orders its arguments clamp, type, mipmaps, while createTexture takes clamp,
    // mipmaps, type. The result is owned by textures, and a refused texture stores a null pointer.
    OpenGLTexture* create(unsigned int w, unsigned int h, const unsigned char* data, bool clamp,
                          int type = PIXEL_RGBA, bool mipmaps = false)
    {
        Texture* texture = renderer.createTexture(w, h, bytes(data), clamp, mipmaps, type);
        textures.emplace_back(texture);
        // The static_cast assumes the OpenGL renderer produces OpenGLTexture objects.
        return static_cast<OpenGLTexture*>(texture);
    }

    // Draws the texture over the whole window with texture coordinates from
    // 0 to uMax and vMax, v = 0 at the bottom.
    void drawTexture(Texture* texture, Number uMax = 1, Number vMax = 1)
    {
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
        renderer.setVertexColor(1, 1, 1, 1);
        renderer.setTexture(texture);
        // Each vertex is x, y, z, u, v. The vertices with y = 32 carry v = 0, so that edge is the
        // bottom of the window.
        std::unique_ptr<Mesh> quad = meshOf(
            MESH_QUADS,
            {{0, 32, 0, 0, 0}, {32, 32, 0, uMax, 0}, {32, 0, 0, uMax, vMax}, {0, 0, 0, 0, vMax}});
        renderer.pushDataArrayForMesh(quad.get(), TEXCOORD_ARRAY);
        renderer.pushDataArrayForMesh(quad.get(), POSITION_ARRAY);
        renderer.drawArrays(MESH_QUADS);
        // Unbinding the texture and returning to perspective mode leaves the renderer as the next
        // draw expects it.
        renderer.setTexture(nullptr);
        renderer.setPerspectiveMode();
    }

    // Textures are destroyed before the base TearDown, so their GL names are deleted while the
    // context still exists.
    void TearDown() override
    {
        textures.clear();
        GLRendererContext::TearDown();
    }

    std::vector<std::unique_ptr<Texture>> textures;
};

TEST_F(GLTextureTest, TheFirstRowOfPixelsIsTheBottomOfThePicture)
{
    // Nearest filtering makes each quarter of the window show one texel's exact colour.
    renderer.setTextureFilteringMode(FILTERING_NEAREST);
    drawTexture(create(2, 2, CHECKER, false));
    // The first row of CHECKER, red then green, shows at y = 4, so pixelAt counts rows from the
    // bottom.
    EXPECT_TRUE(pixelNear(pixelAt(4, 4), RED, 0));
    EXPECT_TRUE(pixelNear(pixelAt(28, 4), GREEN, 0));
    EXPECT_TRUE(pixelNear(pixelAt(4, 28), BLUE, 0));
    EXPECT_TRUE(pixelNear(pixelAt(28, 28), WHITE, 0));
}

TEST_F(GLTextureTest, ClampStretchesTheEdgeAndRepeatTiles)
{
    struct Case {
        const char* name;
        bool clamp;
        GLint wrap;
        Rgba beyondTheRightEdge;  // u about 1.3, bottom row
    };
    const Case cases[] = {
        {"repeat", false, GL_REPEAT, RED},
        {"clamp", true, GL_CLAMP_TO_EDGE, GREEN},
    };
    renderer.setTextureFilteringMode(FILTERING_NEAREST);
    for (const Case& c : cases) {
        OpenGLTexture* texture = create(2, 2, CHECKER, c.clamp);
        // With uMax = 2 the quad spans two texture widths. The pixel centre at x = 20 gives u =
        // 20.5 / 32 × 2 ≈ 1.28. Under repeat that is 0.28 into the texture, texel 0, red. Under
        // clamp it is past the edge, the last texel, green.
        drawTexture(texture, 2, 1);
        EXPECT_TRUE(pixelNear(pixelAt(20, 4), c.beyondTheRightEdge, 0)) << c.name;
        // At x = 2, u ≈ 0.16, which falls in texel 0 under both wrap modes.
        EXPECT_TRUE(pixelNear(pixelAt(2, 4), RED, 0)) << c.name;
        EXPECT_EQ(parameterOf(texture, GL_TEXTURE_WRAP_S), c.wrap) << c.name;
        EXPECT_EQ(parameterOf(texture, GL_TEXTURE_WRAP_T), c.wrap) << c.name;
    }
}

TEST_F(GLTextureTest, RGBRowsOfAnOddWidthAreReadTightlyPacked)
{
    // Three pixels a row, nine bytes: bottom row red, green, blue; top row
    // blue, red, green.
    const unsigned char rgb[3 * 2 * 3] = {255, 0, 0,   0,   255, 0, 0, 0,   255,
                                          0,   0, 255, 255, 0,   0, 0, 255, 0};
    // GL's default unpack alignment of 4 would treat each 9-byte row as 12 bytes. The top row
    // therefore only comes out blue, red, green if rows are read at 9 bytes.
    renderer.setTextureFilteringMode(FILTERING_NEAREST);
    OpenGLTexture* texture = create(3, 2, rgb, true, PIXEL_RGB);
    EXPECT_EQ(levelParameterOf(texture->getTextureID(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    drawTexture(texture);
    const Rgba expectedTop[3] = {BLUE, RED, GREEN};
    const Rgba expectedBottom[3] = {RED, GREEN, BLUE};
    for (int column = 0; column < 3; ++column) {
        // Columns 0, 1 and 2 give x = 5, 15 and 26. Each lies inside its third of 32 pixels:
        // 0–10.7, 10.7–21.3 and 21.3–32.
        const int x = column * 32 / 3 + 5;
        EXPECT_TRUE(pixelNear(pixelAt(x, 28), expectedTop[column], 0)) << "top " << column;
        EXPECT_TRUE(pixelNear(pixelAt(x, 4), expectedBottom[column], 0)) << "bottom " << column;
    }
}

TEST_F(GLTextureTest, FilteringModesSetTheTextureParameters)
{
    struct Case {
        const char* name;
        int filtering;
        bool clamp;
        bool mipmaps;
        Number anisotropy;
        GLint minFilter;
        GLint magFilter;
        GLint wrap;
        GLfloat maxAnisotropy;
        GLint levelWidth;
    };
    const Case cases[] = {
        {"nearest", FILTERING_NEAREST, false, true, 4, GL_NEAREST, GL_NEAREST, GL_REPEAT, 1, 4},
        {"linear", FILTERING_LINEAR, false, false, 0, GL_LINEAR, GL_LINEAR, GL_REPEAT, 1, 4},
        {"clamped mipmaps with anisotropy 4", FILTERING_LINEAR, true, true, 4,
         GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, 4, 4},
        {"mode 2 has no image", 2, false, false, 0, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT,
         1, 0},
    };
    // A 4 × 4 RGBA image with every byte 200.
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    for (const Case& c : cases) {
        renderer.setTextureFilteringMode(c.filtering);
        // Anisotropy is set before create because it is applied when the texture is made.
        renderer.setAnisotropyAmount(c.anisotropy);
        OpenGLTexture* texture = create(4, 4, pixels.data(), c.clamp, PIXEL_RGBA, c.mipmaps);
        EXPECT_EQ(parameterOf(texture, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.name;
        EXPECT_EQ(parameterOf(texture, GL_TEXTURE_MAG_FILTER), c.magFilter) << c.name;
        EXPECT_EQ(parameterOf(texture, GL_TEXTURE_WRAP_S), c.wrap) << c.name;
        GLfloat anisotropy = 0;
        // This queries whichever texture parameterOf bound last, which is this case's texture.
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, c.maxAnisotropy) << c.name;
        EXPECT_EQ(levelParameterOf(texture->getTextureID(), GL_TEXTURE_WIDTH), c.levelWidth)
            << c.name;
    }
}

TEST_F(GLTextureTest, MipmapsShowTheAverageWhenShrunk)
{
    // A 64 x 64 texture of alternate black and white columns seen in 32
    // pixels: the mipmap level of the right size is mid grey.
    std::vector<unsigned char> stripes(64 * 64 * 4, 255);
    // With an even width of 64, the parity of the pixel index equals the column's parity, so even
    // columns are black and odd columns white.
    for (size_t pixel = 0; pixel < 64 * 64; ++pixel) {
        if (pixel % 2 == 0)
            std::memset(&stripes[pixel * 4], 0, 3);
    }
    renderer.setTextureFilteringMode(FILTERING_LINEAR);
    // 64 texels drawn into 32 pixels selects mipmap level 1. Each of its texels averages one black
    // and one white column, about 128. The tolerance of 3 covers rounding.
    drawTexture(create(64, 64, stripes.data(), false, PIXEL_RGBA, true), 1, 1);
    EXPECT_TRUE(pixelNear(pixelAt(16, 16), Rgba{128, 128, 128, 255}, 3));
}

TEST_F(GLTextureTest, WithoutDataTheTextureIsZeros)
{
    // No data is given, so the texture must allocate its own buffer.
    OpenGLTexture* texture = create(3, 2, nullptr, false);
    const std::vector<char> zeros(3 * 2 * 4, 0);
    ASSERT_NE(texture->getTextureData(), nullptr);
    EXPECT_EQ(std::memcmp(texture->getTextureData(), zeros.data(), zeros.size()), 0);
    EXPECT_EQ(levelParameterOf(texture->getTextureID(), GL_TEXTURE_WIDTH), 3);
    // Reads the last texel, column 2 of row 1, back from GL itself.
    EXPECT_TRUE(pixelNear(texelOf(texture->getTextureID(), 2, 1), Rgba{0, 0, 0, 0}, 0));
}

TEST_F(GLTextureTest, NewPixelsReachTheGLTexture)
{
    renderer.setTextureFilteringMode(FILTERING_NEAREST);
    OpenGLTexture* texture = create(2, 2, CHECKER, false);

    Image image(2, 2, PIXEL_RGB);
    // The image is filled so the checker's white top-right texel is replaced by blue.
    image.fill(0, 0, 1, 1);
    texture->setImageData(&image);
    // The internal format follows the new image's RGB layout, not the RGBA the texture was created
    // with.
    EXPECT_EQ(levelParameterOf(texture->getTextureID(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    drawTexture(texture);
    EXPECT_TRUE(pixelNear(pixelAt(28, 28), BLUE, 0));

    const unsigned char green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255,
                                        0, 255, 0, 255, 0, 255, 0, 255};
    OpenGLTexture* other = create(2, 2, CHECKER, false);
    other->setTextureData(bytes(green));
    drawTexture(other);
    // The top-left texel, blue in the checker, is now green.
    EXPECT_TRUE(pixelNear(pixelAt(4, 28), GREEN, 0));
    EXPECT_EQ(std::memcmp(other->getTextureData(), green, sizeof green), 0);
}

TEST_F(GLTextureTest, UploadsLeaveTheBoundTextureBound)
{
    OpenGLTexture* bound = create(2, 2, CHECKER, false);
    OpenGLTexture* other = create(2, 2, CHECKER, false);
    renderer.setTexture(bound);
    ASSERT_EQ(boundTexture(), static_cast<GLint>(bound->getTextureID()));

    // Re-uploading a texture that is not bound must not change the binding of the active unit.
    other->recreateFromImageData();
    EXPECT_EQ(boundTexture(), static_cast<GLint>(bound->getTextureID())) << "re-upload";
    create(2, 2, CHECKER, false);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(bound->getTextureID())) << "new texture";
    Texture* target = nullptr;
    CaptureStderr();
    // Whatever the render-target setup prints is captured and discarded.
    renderer.createRenderTextures(&target, nullptr, 4, 4, false);
    GetCapturedStderr();
    // Handed to textures so TearDown deletes it while the context is alive.
    textures.emplace_back(target);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(bound->getTextureID())) << "render target";

    // Re-uploading the bound texture binds its new name in place of the old.
    bound->recreateFromImageData();
    EXPECT_EQ(boundTexture(), static_cast<GLint>(bound->getTextureID())) << "own re-upload";
    // The name now bound is a live texture, not the deleted old one.
    EXPECT_TRUE(glIsTexture(bound->getTextureID()));
}

TEST_F(GLTextureTest, AReuploadWhileAnotherUnitIsActiveKeepsTheDrawingRight)
{
    renderer.setTextureFilteringMode(FILTERING_NEAREST);
    OpenGLTexture* texture = create(2, 2, CHECKER, false);
    const unsigned int name = texture->getTextureID();
    renderer.setTexture(texture);
    renderer.clearShader();  // leaves unit 3 active
    Image blue(2, 2, PIXEL_RGBA);
    blue.fill(0, 0, 1, 1);
    // The upload happens while a unit other than 0 is active.
    texture->setImageData(&blue);
    // setImageData keeps the GL name, unlike recreateFromImageData in the previous test.
    EXPECT_EQ(texture->getTextureID(), name);
    drawTexture(texture);
    // Blue in the bottom-left shows the new pixels reached the texture that is actually drawn.
    EXPECT_TRUE(pixelNear(pixelAt(4, 4), BLUE, 0));
}

TEST_F(GLTextureTest, TheRendererBindsOnlyWhatIsNotBoundAlready)
{
    OpenGLTexture* texture = create(2, 2, CHECKER, false);
    OpenGLTexture* stranger = create(2, 2, CHECKER, false);
    struct Case {
        const char* name;
        void (*between)(OpenGLRenderer&, Texture*);
        bool bindsAgain;
    };
    const Case cases[] = {
        {"the same texture again binds nothing", [](OpenGLRenderer&, Texture*) {}, false},
        {"after a frame it binds again",
         [](OpenGLRenderer& r, Texture*) {
             r.BeginRender();
             r.EndRender();
         },
         true},
        {"after the perspective switch it binds again",
         [](OpenGLRenderer& r, Texture*) { r.setPerspectiveMode(); }, true},
        {"a wireframe draw bound nothing, so it binds again",
         [](OpenGLRenderer& r, Texture* t) {
             r.setRenderMode(RENDER_WIREFRAME);
             r.setTexture(t);
             r.setRenderMode(RENDER_FILLED);
         },
         true},
    };
    for (const Case& c : cases) {
        renderer.setTexture(texture);
        // Something binds behind the renderer's back.
        glBindTexture(GL_TEXTURE_2D, stranger->getTextureID());
        c.between(renderer, texture);
        // Unit 0 and the stranger are set again because a case's steps may change the active unit
        // or its binding.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, stranger->getTextureID());
        renderer.setTexture(texture);
        // If the renderer trusts its record, it skips the bind and the stranger stays bound.
        const GLuint expected = c.bindsAgain ? texture->getTextureID() : stranger->getTextureID();
        EXPECT_EQ(boundTexture(), static_cast<GLint>(expected)) << c.name;
        // The 2D texture enable must hold in every case, whether or not a bind happened.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << c.name;
    }
    renderer.setRenderMode(RENDER_WIREFRAME);
    renderer.setTexture(texture);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "wireframe draws untextured";
    renderer.setRenderMode(RENDER_FILLED);
    renderer.setTexture(nullptr);
    // A null texture turns texturing off entirely.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GLTextureTest, RenderTargetTexturesKeepTheirGLTexture)
{
    Texture* target = nullptr;
    CaptureStderr();
    renderer.createRenderTextures(&target, nullptr, 4, 4, false);
    GetCapturedStderr();
    textures.emplace_back(target);
    auto* texture = static_cast<OpenGLTexture*>(target);
    const unsigned int id = texture->getTextureID();
    // Neither a re-upload nor null data replaces a render target's GL texture or its size.
    texture->recreateFromImageData();
    texture->setTextureData(nullptr);
    EXPECT_EQ(texture->getTextureID(), id);
    EXPECT_EQ(texture->getWidth(), 4u);

    // A framebuffer texture made this way has no GL texture (name 0) and no framebuffer.
    std::unique_ptr<Texture> shell(renderer.createFramebufferTexture(8, 2));
    auto* shellTexture = static_cast<OpenGLTexture*>(shell.get());
    EXPECT_EQ(shellTexture->getTextureID(), 0u);
    EXPECT_EQ(shellTexture->getFrameBufferID(), OpenGLTexture::NO_FRAMEBUFFER);
    // The last byte of the 8 × 2 × 4 buffer is zero, so the buffer is allocated at full size and
    // zeroed.
    EXPECT_EQ(shellTexture->getTextureData()[8 * 2 * 4 - 1], 0);
}

TEST_F(GLTextureTest, SizesBeyondTheContextAreRefused)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    // One past the context's limit, the smallest width that must be refused.
    const unsigned int tooWide = static_cast<unsigned int>(limit) + 1;
    CaptureStderr();
    Texture* texture = renderer.createTexture(tooWide, 1, nullptr, false, false, PIXEL_RGBA);
    // The message must be exactly this line, with nothing else printed.
    EXPECT_EQ(GetCapturedStderr(), "Texture size " + std::to_string(tooWide) + "x1 refused\n");
    EXPECT_EQ(texture, nullptr);
}

TEST_F(GLTextureTest, CubeMapFacesFollowTheAxes)
{
    struct Face {
        const char* name;
        unsigned char rgba[4];
        float direction[3];
    };
    // Faces are listed in the order createCubemap takes them, each with a distinct colour and the
    // axis direction that selects it.
    const Face faces[6] = {
        {"+X", {255, 0, 0, 255}, {1, 0, 0}},   {"-X", {0, 255, 0, 255}, {-1, 0, 0}},
        {"+Y", {0, 0, 255, 255}, {0, 1, 0}},   {"-Y", {255, 255, 0, 255}, {0, -1, 0}},
        {"+Z", {0, 255, 255, 255}, {0, 0, 1}}, {"-Z", {255, 0, 255, 255}, {0, 0, -1}},
    };
    Texture* faceTextures[6] = {};
    // Clamped 1 × 1 faces, so every lookup on a face returns its single texel.
    for (int i = 0; i < 6; ++i)
        faceTextures[i] = create(1, 1, faces[i].rgba, true);
    std::unique_ptr<Cubemap> cubemap(renderer.createCubemap(faceTextures[0], faceTextures[1],
                                                            faceTextures[2], faceTextures[3],
                                                            faceTextures[4], faceTextures[5]));
    ASSERT_NE(cubemap, nullptr);
    const GLuint id = static_cast<OpenGLCubemap*>(cubemap.get())->getTextureID();
    EXPECT_EQ(cubemap->getResourceType(), RES_CUBEMAP);

    glBindTexture(GL_TEXTURE_CUBE_MAP, id);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    renderer.setOrthoMode(0, 0);
    // Fixed-function cube mapping samples by the 3D texture coordinate, not by position.
    glEnable(GL_TEXTURE_CUBE_MAP);
    for (const Face& face : faces) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);
        glColor4f(1, 1, 1, 1);
        const float corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
        for (const auto& corner : corners) {
            // The same direction at every corner makes the whole quad sample a single face.
            glTexCoord3fv(face.direction);
            glVertex2f(corner[0], corner[1]);
        }
        glEnd();
        EXPECT_TRUE(pixelNear(pixelAt(16, 16),
                              Rgba{face.rgba[0], face.rgba[1], face.rgba[2], face.rgba[3]}, 0))
            << face.name;
    }
    glDisable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // The cube map is destroyed only after it is unbound and its name recorded, so glIsTexture can
    // then check that the name was deleted.
    cubemap.reset();
    EXPECT_FALSE(glIsTexture(id)) << "the cube map deletes its GL texture";
}

TEST_F(GLTextureTest, CubeMapTakesRGBFacesAndRefusesMissingOnes)
{
    const unsigned char rgb[3] = {10, 20, 30};
    Texture* face = create(1, 1, rgb, true, PIXEL_RGB);
    // Built directly, with one RGB texture reused for all six faces.
    std::unique_ptr<OpenGLCubemap> cubemap(new OpenGLCubemap(face, face, face, face, face, face));
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubemap->getTextureID());
    unsigned char texel[4] = {};
    // GL fills in alpha as 255 when an RGB face is read back as RGBA.
    glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{10, 20, 30, 255}));
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    CaptureStderr();
    // Only the third face is missing, and that alone is enough to refuse the cube map with this
    // message.
    Cubemap* missing = renderer.createCubemap(face, face, nullptr, face, face, face);
    EXPECT_EQ(GetCapturedStderr(), "A cube map needs six textures\n");
    EXPECT_EQ(missing, nullptr);
}
