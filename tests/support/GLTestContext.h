// A GoogleTest fixture that gives each test a real OpenGL context: a hidden
// SDL window (SDL_VIDEODRIVER=offscreen in the test runs) with a
// compatibility-profile context current, small and of a fixed size, and
// read-back of its pixels. The window and context live for one test; the
// test must delete its GL objects before TearDown.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEngine.h"
#include "ZarnGLRenderer.h"
#include "ZarnMesh.h"

struct SDL_Window;

namespace Zarnock {

// One corner of a test polygon: a position and a texture coordinate.
struct Corner {
    Number x = 0;
    Number y = 0;
    Number z = 0;
    Number u = 0;
    Number v = 0;
};

// A mesh of the type holding one polygon with the corners in order.
std::unique_ptr<Mesh> meshOf(int meshType, std::initializer_list<Corner> corners);

class Image;

// Saves a picture for a person to look at under <build>/test-pictures/; the
// tests assert on pixels, never on these files. Nothing is saved when the
// build folder is unknown.
void savePictureForReview(Image& picture, const std::string& name);

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

// The plain colours the GL tests draw and expect.
namespace PlainColors {
const Rgba BLACK{0, 0, 0, 255};
const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};
const Rgba BLUE{0, 0, 255, 255};
const Rgba WHITE{255, 255, 255, 255};
}  // namespace PlainColors

// Every channel within the tolerance, with a readable failure message.
::testing::AssertionResult pixelNear(const Rgba& actual, const Rgba& expected, int tolerance);

class GLTestContext : public ::testing::Test {
protected:
    explicit GLTestContext(int width = 32, int height = 32);
    ~GLTestContext() override;

    // Skips the test, saying why, when no context can be made.
    void SetUp() override;
    void TearDown() override;

    // The pixel at (x, y) of the framebuffer being drawn to, y from the
    // bottom as OpenGL counts.
    Rgba pixelAt(int x, int y) const;
    // The same with y from the top, as 2D screens count.
    Rgba pixelFromTop(int x, int y) const { return pixelAt(x, height - 1 - y); }
    // Every pixel as RGBA bytes, bottom row first.
    std::vector<uint8_t> readPixels() const;
    // A texel of level 0 of a 2D texture, read back from the GL texture.
    static Rgba texelOf(unsigned int textureID, int x, int y);
    // A parameter of level 0 of a 2D texture (GL_TEXTURE_WIDTH, ...); the
    // binding is left as it was.
    static int levelParameterOf(unsigned int textureID, unsigned int name);

    const int width;
    const int height;

private:
    SDL_Window* window = nullptr;
    void* context = nullptr;
};

// A test context with an OpenGL renderer sized to the window and set up as
// the core sets it up (Resize, then initOSSpecific).
class GLRendererContext : public GLTestContext {
protected:
    using GLTestContext::GLTestContext;
    void SetUp() override;
    // Deletes the test engine, with every GL object its services own, while
    // the context is still current.
    void TearDown() override;

    // Starts a test engine drawing through this renderer; its services.
    CoreServices* startEngine(TestEngineOptions options);

    // Clears colour and depth to the colour, opaque.
    void clearTo(Number r, Number g, Number b);

    OpenGLRenderer renderer;

private:
    std::unique_ptr<TestEngine> engine;
};

}  // namespace Zarnock
