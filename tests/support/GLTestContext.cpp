/*
 * Backs the GL test fixtures. GLTestContext opens a hidden SDL window with a compatibility-profile
 * context for each test, or skips the test when video, a window or a context can't be had, and
 * reads pixels and texels back. GLRendererContext sizes and initialises an OpenGL renderer on that
 * context and owns the test engine. Teardown order matters: the engine is reset first so its GL
 * objects are deleted while the context is current, then the context is deleted and the window
 * destroyed. Free helpers build one-polygon meshes, compare pixels within a tolerance and save
 * pictures for review.
 */
#include "GLTestContext.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "ZarnImage.h"

namespace Zarnock {

namespace {

// SDL video and the GL library are loaded once and kept for the process:
// unloading the Mesa driver at every test's end makes its one-time
// allocations look like leaks from an unknown module.
bool loadVideoOnce(std::string* error)
{
    static bool loaded = false;
    static std::string loadError;
    // tried makes the load happen once; a failure is remembered, so every later test skips with
    // the same message instead of retrying.
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The || means the GL library is loaded only after the video subsystem started.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GL_LoadLibrary(nullptr) != 0)
            loadError = SDL_GetError();
        else
            loaded = true;
    }
    *error = loadError;
    return loaded;
}

}  // namespace

::testing::AssertionResult pixelNear(const Rgba& actual, const Rgba& expected, int tolerance)
{
    const int channels[4][2] = {{actual.r, expected.r},
                                {actual.g, expected.g},
                                {actual.b, expected.b},
                                {actual.a, expected.a}};
    for (const auto& channel : channels) {
        // The tolerance is inclusive: 250 against 255 passes with tolerance 5, 249 fails.
        if (std::abs(channel[0] - channel[1]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                   << actual.a << ") is not within " << tolerance << " of (" << expected.r << ", "
                   << expected.g << ", " << expected.b << ", " << expected.a << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

void savePictureForReview(Image& picture, const std::string& name)
{
    const char* build = std::getenv("ZARN_BINARY_DIR");
    // Outside CTest nothing is saved and no error is raised.
    if (!build)
        return;
    const std::filesystem::path folder = std::filesystem::path(build) / "test-pictures";
    std::filesystem::create_directories(folder);
    picture.savePNG((folder / name).string());
}

std::unique_ptr<Mesh> meshOf(int meshType, std::initializer_list<Corner> corners)
{
    auto mesh = std::make_unique<Mesh>(meshType);
    auto* polygon = new Polygon();
    // The corners become the polygon's vertices in list order.
    for (const Corner& corner : corners)
        polygon->addVertex(corner.x, corner.y, corner.z, corner.u, corner.v);
    mesh->addPolygon(polygon);
    return mesh;
}

GLTestContext::GLTestContext(int newWidth, int newHeight) : width(newWidth), height(newHeight) {}

GLTestContext::~GLTestContext() = default;

void GLTestContext::SetUp()
{
    std::string error;
    if (!loadVideoOnce(&error))
        GTEST_SKIP() << "no SDL video for an OpenGL context: " << error;
    // SDL reads these attributes when the window and context are made, so they are set before
    // both; the compatibility profile keeps fixed-function calls such as ftransform available.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    window =
        SDL_CreateWindow("gl test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        GTEST_SKIP() << "no window for an OpenGL context: " << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    if (!context)
        GTEST_SKIP() << "no OpenGL context: " << SDL_GetError();
    // Every later GL call, here and in the renderer, goes to the current context.
    SDL_GL_MakeCurrent(window, context);
}

void GLTestContext::TearDown()
{
    // Each handle is checked, so a TearDown after a skip part-way through SetUp releases only what
    // was made.
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

std::vector<uint8_t> GLTestContext::readPixels() const
{
    // Four bytes a pixel: a 32 by 32 window gives 4096 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Pack alignment 1 keeps rows tight whatever alignment earlier GL calls left.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GLRendererContext::SetUp()
{
    GLTestContext::SetUp();
    if (IsSkipped())
        return;
    // Resize comes before initOSSpecific, the order the core uses.
    renderer.Resize(width, height);
    renderer.initOSSpecific();
}

void GLRendererContext::TearDown()
{
    // The engine goes first, so its services delete their GL objects while the context is still
    // current.
    engine.reset();
    GLTestContext::TearDown();
}

CoreServices* GLRendererContext::startEngine(TestEngineOptions options)
{
    // Whatever renderer the caller set is replaced, so the engine always draws through this
    // context; a second call deletes the first engine.
    options.renderer = &renderer;
    engine = std::make_unique<TestEngine>(options);
    return engine->get();
}

void GLRendererContext::clearTo(Number r, Number g, Number b)
{
    renderer.setClearColor(r, g, b);
    // Switching fog off sets the stored, opaque clear alpha.
    renderer.enableFog(false);
    renderer.clearScreen();
}

int GLTestContext::levelParameterOf(unsigned int textureID, unsigned int name)
{
    GLint previous = 0;
    // The previous binding is saved and restored, so the query leaves the renderer's texture state
    // unchanged.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, textureID);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return value;
}

Rgba GLTestContext::texelOf(unsigned int textureID, int x, int y)
{
    // The size is queried first because glGetTexImage writes all of level 0 into the buffer.
    const int textureWidth = levelParameterOf(textureID, GL_TEXTURE_WIDTH);
    const int textureHeight = levelParameterOf(textureID, GL_TEXTURE_HEIGHT);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, textureID);
    std::vector<uint8_t> texels(static_cast<size_t>(textureWidth) * textureHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (x < 0 || y < 0 || x >= textureWidth || y >= textureHeight)
        return Rgba{-1, -1, -1, -1};
    // Rows are tight and bottom first: for width 4, texel (1, 2) starts at byte (2 * 4 + 1) * 4 =
    // 36.
    const uint8_t* texel = &texels[(static_cast<size_t>(y) * textureWidth + x) * 4];
    return Rgba{texel[0], texel[1], texel[2], texel[3]};
}

Rgba GLTestContext::pixelAt(int x, int y) const
{
    uint8_t bytes[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

}  // namespace Zarnock
