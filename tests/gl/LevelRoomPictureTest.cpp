// The real application started in this process on SDL's offscreen driver,
// led by Enter from the title to the first level and on to the second, as a
// player does. Each level's scene shows in the open middle of the room's
// drawing (below the second bar, between the triangle and the circle): the
// first level's waving arm and its particle fountain, the second level's
// boxes falling onto the level and lying there. The frames the player sees
// are saved for a person; the checks read two small regions of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "GLTestContext.h"
#include "RoomPictureFixture.h"
#include "ZarnImage.h"

using namespace Zarnock;

namespace {

// A rectangle of the screen, y down from the top.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the scenes show: below the drawing's second bar (rows 185 to 191),
// above its last line of text, right of the triangle, left of the circle.
constexpr Region MIDDLE{224, 194, 256, 240};
// Between the drawing's two bars, over its title text: only what flies above
// the level shows there in the drawing's gold and orange.
constexpr Region SKY{224, 56, 256, 128};

// A few levels of the 255 a channel has, for rounding.
constexpr int TOLERANCE = 4;

using PixelTest = std::function<bool(const Rgba&)>;

// The arm's orange (0.9, 0.55, 0.2) however it is lit; neither the gold
// marker beside it nor the grey floor nor the white particles.
bool armOrange(const Rgba& p)
{
    return p.r > 120 && p.g >= 0.4 * p.r && p.g <= 0.72 * p.r && p.b < 0.4 * p.r;
}
// The falling boxes, orange to yellow (0.9, 0.46 to 0.88, 0.2) however lit;
// the drawing's text is paler, its triangle blue, the level grey and blue.
bool boxColour(const Rgba& p)
{
    return p.r > 120 && p.g >= 0.4 * p.r && p.b < 0.45 * p.r;
}
// The fountain's particles: light and nearly grey, brighter than the floor.
bool particleWhite(const Rgba& p)
{
    const int low = std::min({p.r, p.g, p.b});
    const int high = std::max({p.r, p.g, p.b});
    return low >= 150 && high - low <= 40;
}
bool notPage(const Rgba& p)
{
    return !pixelNear(p, PAGE, TOLERANCE);
}

int countIn(const Image& frame, Region region, const PixelTest& test)
{
    int count = 0;
    for (int y = region.y; y < region.y + region.height; ++y) {
        for (int x = region.x; x < region.x + region.width; ++x)
            count += test(pixelOf(frame, x, y)) ? 1 : 0;
    }
    return count;
}

// The pixels of the region where one frame passes the test and the other
// does not.
int changedIn(const Image& one, const Image& other, Region region, const PixelTest& test)
{
    int count = 0;
    for (int y = region.y; y < region.y + region.height; ++y) {
        for (int x = region.x; x < region.x + region.width; ++x)
            count += test(pixelOf(one, x, y)) != test(pixelOf(other, x, y)) ? 1 : 0;
    }
    return count;
}

// The smallest rectangle around the region's pixels that pass the test.
Region boundsIn(const Image& frame, Region region, const PixelTest& test)
{
    int left = region.x + region.width, top = region.y + region.height, right = -1, bottom = -1;
    for (int y = region.y; y < region.y + region.height; ++y) {
        for (int x = region.x; x < region.x + region.width; ++x) {
            if (!test(pixelOf(frame, x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Region{} : Region{left, top, right - left + 1, bottom - top + 1};
}

class LevelRoomPictureTest : public RoomPictureFixture {
protected:
    // Runs the frames, then saves the last one under the name and hands it over.
    std::unique_ptr<Image> frameAfter(int frames, const std::string& name)
    {
        if (!runFrames(frames) || !platform.lastFrame)
            return nullptr;
        std::unique_ptr<Image> frame = takeFrame();
        savePictureForReview(*frame, name);
        return frame;
    }
};

}  // namespace

TEST_F(LevelRoomPictureTest, TheLevelsShowTheWavingArmTheFountainAndTheFallingBoxes)
{
    ASSERT_TRUE(startGame());
    ASSERT_TRUE(runFrames(4));
    ASSERT_EQ(countIn(*platform.lastFrame, MIDDLE, boxColour), 0) << "the title's middle";
    ASSERT_EQ(countIn(*platform.lastFrame, SKY, boxColour), 0) << "the title's text";

    // Each frame is 16 ms of the game's time. The arm's wave takes two
    // seconds: bent furthest after one, straight again after two.
    pressEnter();
    const std::unique_ptr<Image> bentArm = frameAfter(63, "level1_room_1.png");
    const std::unique_ptr<Image> straightArm = frameAfter(62, "level1_room_2.png");
    ASSERT_TRUE(bentArm && straightArm);
    // The arm shows in some 500 to 900 pixels, fewer where the particles,
    // which start at random places, pass in front of it; they cover some 2000.
    for (const Image* frame : {bentArm.get(), straightArm.get()}) {
        SCOPED_TRACE(frame == bentArm.get() ? "first level, first picture" : "second picture");
        EXPECT_GT(countIn(*frame, MIDDLE, notPage), MIDDLE.width * MIDDLE.height / 5)
            << "the level fills a good part of the middle";
        EXPECT_GE(countIn(*frame, MIDDLE, armOrange), 250) << "the arm stands in the middle";
        EXPECT_GE(countIn(*frame, MIDDLE, particleWhite), 500) << "the fountain plays there";
    }
    EXPECT_GE(changedIn(*bentArm, *straightArm, MIDDLE, notPage), 500) << "the scene moves";
    EXPECT_GE(changedIn(*bentArm, *straightArm, MIDDLE, particleWhite), 200)
        << "the particles move";
    // Bent over, the arm's tip comes down some 30 pixels; the camera's turn
    // in that second changes the arm's outline by a few pixels only.
    const Region bent = boundsIn(*bentArm, MIDDLE, armOrange);
    const Region straight = boundsIn(*straightArm, MIDDLE, armOrange);
    EXPECT_GE(straight.height - bent.height, 20)
        << "the arm's outline was " << bent.width << " x " << bent.height << ", then "
        << straight.width << " x " << straight.height;

    // The boxes start above the level, over the drawing's title text, and
    // lie on the level within five seconds.
    pressEnter();
    const std::unique_ptr<Image> falling = frameAfter(3, "level2_room_falling.png");
    const std::unique_ptr<Image> settled = frameAfter(300, "level2_room_settled.png");
    ASSERT_TRUE(falling && settled);
    EXPECT_GE(countIn(*falling, SKY, boxColour), 300) << "boxes in the air";
    EXPECT_EQ(countIn(*falling, MIDDLE, boxColour), 0) << "none landed yet";
    EXPECT_GT(countIn(*falling, MIDDLE, notPage), MIDDLE.width * MIDDLE.height / 5)
        << "the second level fills a good part of the middle";
    EXPECT_EQ(countIn(*settled, SKY, boxColour), 0) << "no box left in the air";
    // One box shows some 700 pixels from the camera's distance.
    EXPECT_GE(countIn(*settled, MIDDLE, boxColour), 3000) << "the boxes lie on the level";
}
