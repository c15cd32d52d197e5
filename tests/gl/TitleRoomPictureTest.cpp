// The real application started in this process on SDL's offscreen driver:
// after a few frames the title room's drawing (media/title.svg, 800 x 600,
// scaled to the window's height from the left edge) is on the screen. The
// frame is read as it is swapped, so it is exactly what the player sees.
#include <gtest/gtest.h>

#include <cmath>

#include "GLTestContext.h"
#include "RoomPictureFixture.h"
#include "ZarnImage.h"

using namespace Zarnock;

namespace {

// The drawing's size in its own units.
constexpr double DRAWING_HEIGHT = 600;
// A few levels of the 255 a channel has, for blending at no edge and rounding.
constexpr int TOLERANCE = 4;

const Rgba GOLD{0xc8, 0xa0, 0x40, 255};
const Rgba BLUE{0x3c, 0x6e, 0x8c, 255};

class TitleRoomPictureTest : public RoomPictureFixture {
protected:
    // The captured pixel at a point of the drawing (x right, y down, in the
    // drawing's units).
    Rgba atDrawing(double x, double y) const
    {
        const Image& frame = *platform.lastFrame;
        const double scale = frame.getHeight() / DRAWING_HEIGHT;
        return pixelOf(frame, static_cast<int>(std::floor(x * scale)),
                       static_cast<int>(std::floor(y * scale)));
    }
};

}  // namespace

TEST_F(TitleRoomPictureTest, TheTitleDrawingIsOnTheScreenScaledToItsHeight)
{
    ASSERT_TRUE(startGame());
    ASSERT_TRUE(runFrames(4));
    ASSERT_GE(platform.swaps, 4);
    ASSERT_NE(platform.lastFrame, nullptr);
    Image& picture = *platform.lastFrame;
    savePictureForReview(picture, "title_room.png");
    EXPECT_EQ(platform.fullscreenWidth, SURFACE_WIDTH) << "full screen at the desktop's size";
    EXPECT_EQ(platform.fullscreenHeight, SURFACE_HEIGHT);
    ASSERT_EQ(core->getXRes(), SURFACE_WIDTH);
    ASSERT_EQ(core->getYRes(), SURFACE_HEIGHT);
    ASSERT_EQ(static_cast<int>(picture.getWidth()), SURFACE_WIDTH);
    ASSERT_EQ(static_cast<int>(picture.getHeight()), SURFACE_HEIGHT);
    // The drawing needs its full width on the screen for the places below.
    ASSERT_GE(picture.getWidth() * DRAWING_HEIGHT, 800.0 * picture.getHeight());

    // Where nothing is drawn: the left margin, the right margin below the
    // bars, and beside the circle. The room's voxel level stands in the
    // middle of the screen, behind the drawing.
    EXPECT_TRUE(pixelNear(atDrawing(30, 300), PAGE, TOLERANCE)) << "left margin";
    EXPECT_TRUE(pixelNear(atDrawing(770, 250), PAGE, TOLERANCE)) << "right margin";
    EXPECT_TRUE(pixelNear(atDrawing(770, 420), PAGE, TOLERANCE)) << "right of the circle";
    // Just above and below the top bar (rows 60 to 68 after the group's shift).
    EXPECT_TRUE(pixelNear(atDrawing(400, 52), PAGE, TOLERANCE)) << "above the top bar";
    EXPECT_TRUE(pixelNear(atDrawing(400, 76), PAGE, TOLERANCE)) << "below the top bar";

    // The top bar, at its middle and near both ends.
    EXPECT_TRUE(pixelNear(atDrawing(400, 64), GOLD, TOLERANCE)) << "top bar, middle";
    EXPECT_TRUE(pixelNear(atDrawing(70, 64), GOLD, TOLERANCE)) << "top bar, left end";
    EXPECT_TRUE(pixelNear(atDrawing(730, 64), GOLD, TOLERANCE)) << "top bar, right end";
    // The second bar (rows 232 to 240) and the circle's centre (660, 420).
    EXPECT_TRUE(pixelNear(atDrawing(400, 236), GOLD, TOLERANCE)) << "second bar";
    EXPECT_TRUE(pixelNear(atDrawing(660, 420), GOLD, TOLERANCE)) << "circle";

    // The triangle (80,520) (180,420) (280,520): inside near its apex and
    // its base; outside beside its slopes.
    EXPECT_TRUE(pixelNear(atDrawing(180, 490), BLUE, TOLERANCE)) << "triangle, middle";
    EXPECT_TRUE(pixelNear(atDrawing(180, 435), BLUE, TOLERANCE)) << "triangle, near the apex";
    EXPECT_TRUE(pixelNear(atDrawing(100, 512), BLUE, TOLERANCE)) << "triangle, left corner";
    EXPECT_TRUE(pixelNear(atDrawing(110, 440), PAGE, TOLERANCE)) << "left of the slope";
    EXPECT_TRUE(pixelNear(atDrawing(250, 440), PAGE, TOLERANCE)) << "right of the slope";
}
