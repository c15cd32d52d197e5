// The real application started in this process on SDL's offscreen driver as
// the game starts headless: on the driver's own desktop, larger than the
// window the view makes, and full screen as the platform makes it. A shape
// larger than the surface covers every pixel of the size the core reports,
// the far (top-right) corner included. Only small squares at two corners of
// each frame are read.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <array>
#include <vector>

#include "GLTestContext.h"
#include "RoomPictureFixture.h"

using namespace Zarnock;

namespace {

// The side of the squares read at the corners, in pixels.
constexpr int SIDE = 4;
constexpr int TOLERANCE = 4;

// The square of SIDE x SIDE pixels with its lower-left pixel at (x, y),
// y from the bottom as OpenGL counts; pixels the driver does not fill stay
// black.
std::vector<Rgba> readSquare(int x, int y)
{
    std::vector<unsigned char> bytes(SIDE * SIDE * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgba> square;
    for (size_t i = 0; i < bytes.size(); i += 4)
        square.push_back(Rgba{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return square;
}

// The SDL platform with its own desktop and full screen, reading the corner
// squares of the surface the core reports and the viewport at each swap.
class CornerReadingPlatform : public FrameClockPlatform {
public:
    std::vector<Rgba> farCorner;
    std::vector<Rgba> nearCorner;
    std::array<GLint, 4> viewport = {};

protected:
    void readFrame() override
    {
        if (!cor)
            return;
        const int width = cor->getXRes();
        const int height = cor->getYRes();
        farCorner = readSquare(width - SIDE, height - SIDE);
        nearCorner = readSquare(0, 0);
        glGetIntegerv(GL_VIEWPORT, viewport.data());
    }
};

class FullScreenSurfaceTest : public GamePictureFixture<CornerReadingPlatform> {};

testing::AssertionResult allNear(const std::vector<Rgba>& square, const Rgba& expected)
{
    if (square.size() != SIDE * SIDE)
        return testing::AssertionFailure() << "no square was read";
    for (size_t i = 0; i < square.size(); ++i) {
        testing::AssertionResult near = pixelNear(square[i], expected, TOLERANCE);
        if (!near)
            return near << " at column " << i % SIDE << ", row " << i / SIDE
                        << " from the square's bottom";
    }
    return testing::AssertionSuccess();
}

}  // namespace

TEST_F(FullScreenSurfaceTest, AShapeLargerThanTheSurfaceCoversItToTheFarCorner)
{
    ASSERT_TRUE(startGame());
    const DisplayMode desktop = platform.getDesktopMode();
    ASSERT_GT(desktop.width, SURFACE_WIDTH) << "a desktop wider than the view's window";
    ASSERT_GT(desktop.height, SURFACE_HEIGHT) << "a desktop taller than the view's window";
    ASSERT_EQ(core->getXRes(), desktop.width);
    ASSERT_EQ(core->getYRes(), desktop.height);

    ASSERT_TRUE(runInGame(R"(
        cover = Zarncore.ScreenShape(1, 4 * surface_width, 4 * surface_height)
        Zarncore.Entity_setColor(cover, 1, 0, 0, 1)
        Zarncore.ScreenEntity_setPosition(cover, surface_width / 2, surface_height / 2)
        Zarncore.Screen_addChild(project_util.bridge():room_screen(), cover)
    )"));
    ASSERT_TRUE(runFrames(2));
    EXPECT_EQ(platform.viewport, (std::array<GLint, 4>{0, 0, desktop.width, desktop.height}));
    EXPECT_TRUE(allNear(platform.nearCorner, PlainColors::RED)) << "the bottom-left corner";
    EXPECT_TRUE(allNear(platform.farCorner, PlainColors::RED)) << "the top-right corner";
    EXPECT_TRUE(runInGame("Zarncore.delete_ScreenShape(cover)"));
}
