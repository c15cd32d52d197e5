// Screen sprites: cells of a sheet chosen by frame lists, animations chosen
// by name, and frame steps on the core's clock (the fake platform's ticks),
// over the recording renderer. No GL.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ScreenDrawRig.h"
#include "ZarnScreenSprite.h"

using namespace Zarnock;

namespace {

// A 256 x 128 sheet of 32 x 32 cells: eight cells a row, four rows.
class ScreenSpriteTest : public ScreenTextureRig {
protected:
    // The rig's own set-up runs first; if it skipped the test, no sheet is written and the test
    // body does not run, so `sheet` is only read when it names a real file.
    void SetUp() override
    {
        ScreenTextureRig::SetUp();
        if (!IsSkipped())
            sheet = writePng("sheet256x128.png", 256, 128);
    }

    // The four texture coordinates in polygon order, as u0 v0 u1 v1 ...
    static std::vector<Number> uvsOf(ScreenSprite& sprite)
    {
        std::vector<Number> uvs;
        // Reads polygon 0 of the sprite's mesh, the box the tests check, with its four vertices in
        // order.
        Polygon* box = sprite.getMesh()->getPolygon(0);
        for (unsigned int i = 0; i < 4; i++) {
            uvs.push_back(box->getVertex(i)->texCoord.x);
            uvs.push_back(box->getVertex(i)->texCoord.y);
        }
        return uvs;
    }

    // A sprite looping through "run" (cells 0 to 3, 0.1 s a frame) that took
    // its first step, to frame 1, at the given second.
    std::unique_ptr<ScreenSprite> runningSprite(Number startSeconds = 100)
    {
        auto sprite = std::make_unique<ScreenSprite>(String(sheet), 32, 32);
        sprite->addAnimation("run", "0,1,2,3", 0.1);
        sprite->playAnimation("run", 0, false);
        // The clock is set only after play, so the first Update's step is stamped at
        // `startSeconds`, and later tests measure elapsed time from there.
        setClock(startSeconds);
        sprite->Update();
        EXPECT_EQ(sprite->getCurrentFrame(), 1) << "the first update steps at once";
        return sprite;
    }

    // Runs updates with the clock advancing by step seconds before each;
    // the number of the update at which the frame changed, or 0.
    int updatesUntilTheFrameChanges(ScreenSprite& sprite, Number start, Number step, int most)
    {
        const int frame = sprite.getCurrentFrame();
        for (int i = 1; i <= most; i++) {
            // Each clock value is worked out from `start`, not added up, so update i sees exactly
            // start + i × step; with a step of 0.016, update 7 runs 0.112 s after the start.
            setClock(start + step * i);
            sprite.Update();
            if (sprite.getCurrentFrame() != frame)
                return i;
        }
        return 0;
    }

    std::string sheet;
};

// The texture coordinates (0,1) (1,1) (1,0) (0,0) cover the whole sheet; a sprite shows them until
// a step writes a cell's coordinates.
const std::vector<Number> kWholeSheet = {0, 1, 1, 1, 1, 0, 0, 0};

}  // namespace

TEST_F(ScreenSpriteTest, SpriteIsACentredCellSizedBoxShowingTheWholeSheetUntilItSteps)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    EXPECT_EQ(sprite.getWidth(), 32);
    EXPECT_EQ(sprite.getHeight(), 32);
    EXPECT_EQ(sprite.getPositionMode(), ScreenEntity::POSITION_MIDDLE);
    ASSERT_NE(sprite.getTexture(), nullptr);
    EXPECT_EQ(uvsOf(sprite), kWholeSheet);
    sprite.Update();
    EXPECT_EQ(uvsOf(sprite), kWholeSheet) << "no animation, no step";
}

TEST_F(ScreenSpriteTest, CellNineIsTheSecondCellOfTheSecondRow)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("walk", "9", 0.1);
    sprite.playAnimation("walk", 0, false);
    setClock(100);
    // Clearing the flag first means the check after Update proves that writing the cell's
    // coordinates marks them dirty again.
    sprite.getMesh()->arrayDirty[TEXCOORD_ARRAY] = false;

    sprite.Update();

    // Cell 9 with eight cells a row is column 1, row 1. u runs from 1 × 32/256 = 0.125 to 0.25.
    // The row offset is 32/128 = 0.25 and v is flipped, so v runs from 1 − 0.25 = 0.75 down to
    // 0.5.
    const std::vector<Number> expected = {0.125, 0.75, 0.25, 0.75, 0.25, 0.5, 0.125, 0.5};
    EXPECT_EQ(uvsOf(sprite), expected);
    EXPECT_TRUE(sprite.getMesh()->arrayDirty[TEXCOORD_ARRAY]);
}

// Offsets are fractions of the sheet: x = column × 32/256 and y = row × 32/128.
struct FramesCase {
    const char* name;
    const char* frames;
    std::vector<Number> offsets;  // x, y per frame
};

class SpriteFrames : public ScreenSpriteTest, public ::testing::WithParamInterface<FramesCase> {};

TEST_P(SpriteFrames, EveryPieceOfTheListIsOneFrame)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("a", GetParam().frames, 0.1);
    sprite.playAnimation("a", 0, false);
    SpriteAnimation* animation = sprite.getCurrentAnimation();
    ASSERT_NE(animation, nullptr);
    std::vector<Number> offsets;
    for (const Vector2& offset : animation->framesOffsets) {
        offsets.push_back(offset.x);
        offsets.push_back(offset.y);
    }
    EXPECT_EQ(offsets, GetParam().offsets);
    EXPECT_EQ(animation->numFrames, static_cast<int>(GetParam().offsets.size() / 2));
}

// "7,8,31" gives cell 7 at x 0.875, cell 8 at row 1 (y 0.25), and cell 31 at column 7, row 3. "3x"
// keeps its leading 3, giving 0.375. The oversized number is held at 2147483647: column 7 gives
// 0.875, and row 268435455 × 0.25 gives 67108863.75.
INSTANTIATE_TEST_SUITE_P(
    Table, SpriteFrames,
    ::testing::Values(FramesCase{"empty_list_is_cell_zero", "", {0, 0}},
                      FramesCase{"empty_piece_is_cell_zero", "0,,2", {0, 0, 0, 0, 0.25, 0}},
                      FramesCase{"row_by_row", "7,8,31", {0.875, 0, 0, 0.25, 0.875, 0.75}},
                      FramesCase{"leading_digits_count", "3x,x", {0.375, 0, 0, 0}},
                      FramesCase{"beyond_int_is_held", "99999999999", {0.875, 67108863.75}}),
    [](const ::testing::TestParamInfo<FramesCase>& test) { return std::string(test.param.name); });

TEST_F(ScreenSpriteTest, CellWiderThanTheSheetMakesRowsOneCellWide)
{
    // A 300-wide cell fits no whole cell across 256, so each row holds one cell; cell 3 is then
    // row 3, at y 3 × 32/128.
    ScreenSprite sprite(String(sheet), 300, 32);
    sprite.addAnimation("tall", "3", 0.1);
    sprite.playAnimation("tall", 0, false);
    const Vector2 offset = sprite.getCurrentAnimation()->framesOffsets[0];
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 3 * 0.25);
}

TEST_F(ScreenSpriteTest, CellsOfNoSizeNeverDivideByZero)
{
    // Zero, negative and NaN sizes each go through play and Update; the frame list must still be
    // read as two frames.
    for (Number size : {0.0, -32.0, std::numeric_limits<Number>::quiet_NaN()}) {
        ScreenSprite sprite(String(sheet), size, size);
        sprite.addAnimation("a", "5,6", 0.1);
        sprite.playAnimation("a", 0, false);
        sprite.Update();
        EXPECT_EQ(sprite.getCurrentAnimation()->numFrames, 2) << "cell size " << size;
    }
}

// After 6 updates only 0.096 s have passed, which is not more than the 0.1 s speed; the 7th
// update, at 0.112 s, steps from frame 1 to frame 2.
TEST_F(ScreenSpriteTest, FrameStepsOnlyWhenMoreThanTheSpeedHasPassed)
{
    std::unique_ptr<ScreenSprite> running = runningSprite();
    ScreenSprite& sprite = *running;

    // 96 ms do not exceed 0.1 s; 112 ms do.
    EXPECT_EQ(updatesUntilTheFrameChanges(sprite, 100, 0.016, 20), 7);
    EXPECT_EQ(sprite.getCurrentFrame(), 2);
}

TEST_F(ScreenSpriteTest, AtMostOneFrameAnUpdateHoweverLongItWas)
{
    std::unique_ptr<ScreenSprite> running = runningSprite();
    ScreenSprite& sprite = *running;
    // 100 s pass, long enough for a thousand frames, yet the frame moves on only from 1 to 2.
    setClock(200);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 2);
}

TEST_F(ScreenSpriteTest, LoopingAnimationWrapsToItsFirstFrame)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("blink", "4,5", 0.1);
    // Starting at frame 1 of "4,5", the first step wraps to frame 0, which is cell 4 with u0 = 4 ×
    // 32/256 = 0.5.
    sprite.playAnimation("blink", 1, false);
    setClock(100);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 0);
    EXPECT_EQ(uvsOf(sprite)[0], 0.5) << "cell 4";
}

TEST_F(ScreenSpriteTest, AnimationPlayedOnceStaysOnItsLastFrame)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("open", "1,2", 0.1);
    // Played once from frame 0, the first update reaches frame 1, the last frame, and twenty
    // updates a second apart never move it.
    sprite.playAnimation("open", 0, true);
    for (int i = 1; i <= 20; i++) {
        setClock(100 + i);
        sprite.Update();
        EXPECT_EQ(sprite.getCurrentFrame(), 1) << "update " << i;
    }
    EXPECT_EQ(uvsOf(sprite)[0], 0.25) << "cell 2 stays shown";
}

TEST_F(ScreenSpriteTest, OneFrameAnimationPlayedOnceNeverChangesTheSheet)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("still", "9", 0.1);
    // One frame played once never steps, so the cell-9 coordinates are never written; the looping
    // sprite below shows its cell at the first step.
    sprite.playAnimation("still", 0, true);
    for (int i = 1; i <= 10; i++) {
        setClock(100 + i);
        sprite.Update();
        EXPECT_EQ(sprite.getCurrentFrame(), 0);
    }
    EXPECT_EQ(uvsOf(sprite), kWholeSheet);

    ScreenSprite looping(String(sheet), 32, 32);
    looping.addAnimation("still", "9", 0.1);
    looping.playAnimation("still", 0, false);
    looping.Update();
    EXPECT_EQ(uvsOf(looping)[0], 0.125) << "looping shows its frame at the first step";
}

TEST_F(ScreenSpriteTest, ChoosingTheCurrentAnimationOnlyUnpauses)
{
    std::unique_ptr<ScreenSprite> running = runningSprite();
    ScreenSprite& sprite = *running;
    sprite.Pause(true);

    // Playing the current name again ignores both the start frame 3 and the once flag. The sprite
    // stays on frame 1, keeps looping, and keeps 100 as its last step time.
    sprite.playAnimation("run", 3, true);

    EXPECT_FALSE(sprite.isPaused());
    EXPECT_EQ(sprite.getCurrentFrame(), 1);
    setClock(100.05);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 1) << "the last step time stays";
    setClock(100.2);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 2) << "still looping";
}

TEST_F(ScreenSpriteTest, StartFrameOutOfRangeStartsAtZero)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("a", "0,1,2", 0.1);
    sprite.addAnimation("b", "0,1,2", 0.1);
    sprite.addAnimation("c", "0,1,2", 0.1);
    // A start of −1, or of 3 when there are three frames, falls back to frame 0; 2 is in range and
    // is kept.
    sprite.playAnimation("a", -1, false);
    EXPECT_EQ(sprite.getCurrentFrame(), 0);
    sprite.playAnimation("b", 3, false);
    EXPECT_EQ(sprite.getCurrentFrame(), 0);
    sprite.playAnimation("c", 2, false);
    EXPECT_EQ(sprite.getCurrentFrame(), 2);
}

TEST_F(ScreenSpriteTest, UnknownNameUnpausesAndKeepsTheAnimation)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("a", "0,1", 0.1);
    sprite.playAnimation("a", 0, false);
    SpriteAnimation* current = sprite.getCurrentAnimation();
    sprite.Pause(true);
    sprite.playAnimation("nothing", 0, false);
    EXPECT_FALSE(sprite.isPaused());
    EXPECT_EQ(sprite.getCurrentAnimation(), current);
}

TEST_F(ScreenSpriteTest, WithTwoAnimationsOfOneNameTheLastIsChosen)
{
    ScreenSprite sprite(String(sheet), 32, 32);
    sprite.addAnimation("twin", "0", 0.1);
    // Both animations are kept under one name, and playing the name finds the two-frame one.
    sprite.addAnimation("twin", "1,2", 0.1);
    sprite.playAnimation("twin", 0, false);
    EXPECT_EQ(sprite.getCurrentAnimation()->numFrames, 2);
}

TEST_F(ScreenSpriteTest, PausedSpriteHoldsItsFrameAndStepsAtOnceWhenResumed)
{
    std::unique_ptr<ScreenSprite> running = runningSprite();
    ScreenSprite& sprite = *running;
    // The paused update at 105 does not step. Once resumed, 5 s have passed since the step at 100,
    // so the next update steps at once.
    sprite.Pause(true);
    setClock(105);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 1);

    sprite.Pause(false);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 2);
}

TEST_F(ScreenSpriteTest, ClockThatWrapsRoundKeepsTheSpriteStepping)
{
    std::unique_ptr<ScreenSprite> running = runningSprite(4000000);
    ScreenSprite& sprite = *running;

    // When the clock falls back from 4000000 to 1, the update does not step. The update 0.2 s
    // later does step, so the backward jump does not hold the sprite until the clock passes
    // 4000000 again.
    setClock(1);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 1);
    setClock(1.2);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 2);
}

TEST_F(ScreenSpriteTest, SpriteWithoutTextureStillAnimates)
{
    // The failed load writes to stderr; capturing it keeps it out of the test output, and the
    // captured text is thrown away.
    testing::internal::CaptureStderr();
    ScreenSprite sprite(String("no/such/sheet.png"), 32, 32);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sprite.getTexture(), nullptr);
    sprite.addAnimation("a", "0,1", 0.1);
    sprite.playAnimation("a", 0, false);
    sprite.Update();
    EXPECT_EQ(sprite.getCurrentFrame(), 1);
}
