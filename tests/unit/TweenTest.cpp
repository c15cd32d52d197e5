/*
 * Tests Tween's ease curves directly, then drives tweens frame by frame through the services'
 * timers and TweenManager. Each frame advances a tick count, updates the services' timers, then
 * updates a tween manager. A tween's first frame only starts its timer; each later frame writes
 * the eased value at the tween's current time before that time advances. Tweens are listed in both
 * services' managers for their whole life and complete once their time reaches the length divided
 * by the speed. The manager then retires them with TWEEN_DONE, and many tests reset, delete or
 * create tweens from inside a DoneListener.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ZarnBezierCurve.h"
#include "ZarnCoreServices.h"
#include "ZarnEvent.h"
#include "ZarnQuaternionCurve.h"
#include "ZarnTimerManager.h"
#include "ZarnTween.h"
#include "ZarnTweenManager.h"

using namespace Zarnock;

namespace {

// ---- Ease curves: start 2, change 8, so the value runs from 2 to 10.

struct EaseCase {
    const char* name;
    // A curve constant, or any other int to exercise the linear fallback.
    int type;
    // Time into the curve and the curve's full length; the curve works on the share t / e.
    Number t;
    Number e;
    Number expected;
};

// Start and change shared by every case, so each curve runs from 2 to 10.
constexpr Number s = 2;
constexpr Number k = 8;

// How far the curve constant 1.570796325 falls short of the true pi / 2; the
// sine curves carry it into their end values.
const Number halfPiShortfall = std::acos(-1.0) / 2 - 1.570796325;
const Number quarterPi = std::acos(-1.0) / 4;

TEST(TweenEaseTest, CurvesAtChosenPoints)
{
    // Quad in at 0.5 of 2 is 2 + 8 × 0.25² = 2.5. Cubic in-out's first half uses half the change:
    // 2 + 4 × 0.5³ = 2.5. The expo values fit a share of 2 to the power 10 × (t / e − 1): halfway
    // that is 1/32, giving 2 + 8/32 = 2.25, and at t 0 it is 1/1024, not 0.
    const EaseCase cases[] = {
        {"linear", Tween::TWEEN_LINEAR, 0.5, 2, 4},
        {"linear at end", Tween::TWEEN_LINEAR, 2, 2, 10},
        {"quad in", Tween::TWEEN_QUAD_IN, 0.5, 2, 2.5},
        {"quad out", Tween::TWEEN_QUAD_OUT, 0.5, 2, 5.5},
        {"quad in-out first half", Tween::TWEEN_QUAD_IN_OUT, 0.5, 2, 3},
        {"quad in-out at the middle", Tween::TWEEN_QUAD_IN_OUT, 1, 2, 6},
        {"quad in-out second half", Tween::TWEEN_QUAD_IN_OUT, 1.5, 2, 9},
        {"cubic in", Tween::TWEEN_CUBIC_IN, 0.5, 2, 2.125},
        {"cubic out", Tween::TWEEN_CUBIC_OUT, 0.5, 2, 6.625},
        {"cubic in-out first half", Tween::TWEEN_CUBIC_IN_OUT, 0.5, 2, 2.5},
        {"cubic in-out second half", Tween::TWEEN_CUBIC_IN_OUT, 1.5, 2, 9.5},
        {"quart in", Tween::TWEEN_QUART_IN, 0.5, 2, 2.03125},
        {"quart out", Tween::TWEEN_QUART_OUT, 0.5, 2, 7.46875},
        {"quart in-out first half", Tween::TWEEN_QUART_IN_OUT, 0.5, 2, 2.25},
        {"quart in-out second half", Tween::TWEEN_QUART_IN_OUT, 1.5, 2, 9.75},
        {"quint in", Tween::TWEEN_QUINT_IN, 0.5, 2, 2.0078125},
        {"quint out", Tween::TWEEN_QUINT_OUT, 0.5, 2, 8.1015625},
        {"quint in-out first half", Tween::TWEEN_QUINT_IN_OUT, 0.5, 2, 2.125},
        {"quint in-out second half", Tween::TWEEN_QUINT_IN_OUT, 1.5, 2, 9.875},
        {"sine in at start", Tween::TWEEN_SINE_IN, 0, 2, 2},
        {"sine in at end", Tween::TWEEN_SINE_IN, 2, 2, 10 - k * std::sin(halfPiShortfall)},
        {"sine in halfway", Tween::TWEEN_SINE_IN, 1, 2,
         10 - k * std::sin(quarterPi + halfPiShortfall / 2)},
        {"sine out halfway", Tween::TWEEN_SINE_OUT, 1, 2,
         2 + k * std::sin(quarterPi - halfPiShortfall / 2)},
        {"sine out at end", Tween::TWEEN_SINE_OUT, 2, 2, 10},
        {"sine in-out halfway", Tween::TWEEN_SINE_IN_OUT, 1, 2,
         6 - k / 2 * std::sin(halfPiShortfall)},
        {"sine in-out at end", Tween::TWEEN_SINE_IN_OUT, 2, 2, 10},
        {"expo in at start is not the start", Tween::TWEEN_EXPO_IN, 0, 2, 2 + k / 1024},
        {"expo in halfway", Tween::TWEEN_EXPO_IN, 1, 2, 2.25},
        {"expo in at end", Tween::TWEEN_EXPO_IN, 2, 2, 10},
        {"expo out halfway", Tween::TWEEN_EXPO_OUT, 1, 2, 9.75},
        {"expo out at end", Tween::TWEEN_EXPO_OUT, 2, 2, 10 - k / 1024},
        {"expo in-out first half", Tween::TWEEN_EXPO_IN_OUT, 0.5, 2, 2.125},
        {"expo in-out at the middle", Tween::TWEEN_EXPO_IN_OUT, 1, 2, 6},
        {"expo in-out second half", Tween::TWEEN_EXPO_IN_OUT, 1.5, 2, 9.875},
        {"circ in", Tween::TWEEN_CIRC_IN, 1.2, 2, 3.6},
        {"circ out", Tween::TWEEN_CIRC_OUT, 0.8, 2, 8.4},
        {"circ in-out first half", Tween::TWEEN_CIRC_IN_OUT, 0.6, 2, 2.8},
        {"circ in-out second half", Tween::TWEEN_CIRC_IN_OUT, 1.4, 2, 9.2},
        {"bounce first arc", Tween::TWEEN_BOUNCE_OUT, 0.4, 2, 4.42},
        {"bounce second arc", Tween::TWEEN_BOUNCE_OUT, 1.0, 2, 8.125},
        {"bounce third arc", Tween::TWEEN_BOUNCE_OUT, 1.6, 2, 9.52},
        {"bounce last arc at end", Tween::TWEEN_BOUNCE_OUT, 2, 2, 10},
        {"unknown type 25 is linear", 25, 0.5, 2, 4},
        {"negative type is linear", -1, 1.5, 2, 8},
    };
    // Unknown types 25 and -1 give the linear values, 0.25 and 0.75 of the change. The 1e-12
    // tolerance allows for rounding only.
    for (const EaseCase& c : cases) {
        EXPECT_NEAR(Tween::ease(c.type, c.t, c.e, s, k), c.expected, 1e-12) << c.name;
    }
}

TEST(TweenEaseTest, AllThreeBounceTypesAreOneCurve)
{
    // Steps of 0.05 add up in floating point, so the last t may fall just short of 2. EXPECT_EQ
    // requires the three types to agree exactly, not nearly.
    for (Number t = 0; t <= 2; t += 0.05) {
        const Number out = Tween::ease(Tween::TWEEN_BOUNCE_OUT, t, 2, s, k);
        EXPECT_EQ(Tween::ease(Tween::TWEEN_BOUNCE_IN, t, 2, s, k), out) << t;
        EXPECT_EQ(Tween::ease(Tween::TWEEN_BOUNCE_IN_OUT, t, 2, s, k), out) << t;
    }
}

struct ExpoCase {
    const char* name;
    int type;
    Number t;
    Number change;
    // The power of 2 inside the curve is offset + sign * value.
    Number offset;
    Number sign;
};

TEST(TweenEaseTest, ExpoPowersAreSinglePrecision)
{
    // Exponents that are not whole numbers: a power kept in double precision
    // does not survive a round trip through float.
    const ExpoCase cases[] = {
        {"in", Tween::TWEEN_EXPO_IN, 1.34, 1, 0, 1},
        {"out", Tween::TWEEN_EXPO_OUT, 0.26, 1, 1, -1},
        {"in-out first half", Tween::TWEEN_EXPO_IN_OUT, 0.67, 2, 0, 1},
        {"in-out second half", Tween::TWEEN_EXPO_IN_OUT, 1.33, 2, 2, -1},
    };
    for (const ExpoCase& c : cases) {
        // Start 0 leaves only the change times the curve term, and offset and sign recover the
        // power of 2 from it.
        const Number power = c.offset + c.sign * Tween::ease(c.type, c.t, 2, 0, c.change);
        // A value that survives a round trip through float and back carries no more than float
        // precision. A double power would do that only at whole exponents, which the next check
        // rules out.
        EXPECT_EQ(static_cast<double>(static_cast<float>(power)), power) << c.name;
        EXPECT_NE(power, std::pow(2.0, std::round(std::log2(power)))) << c.name << ": not whole";
    }
}

TEST(TweenEaseTest, EveryCurveRunsFromStartToEnd)
{
    // Relies on the type constants forming one run of ints from linear to bounce in-out.
    for (int type = Tween::TWEEN_LINEAR; type <= Tween::TWEEN_BOUNCE_IN_OUT; ++type) {
        // The expo curves stop short by a 1024th of the change at both ends.
        if (type >= Tween::TWEEN_EXPO_IN && type <= Tween::TWEEN_EXPO_IN_OUT)
            continue;
        EXPECT_NEAR(Tween::ease(type, 0, 3, s, k), s, 1e-7) << type;
        // 1e-7 absorbs the sine curves' end error of 8 × sin(about 1.8e-9), about 1.4e-8.
        EXPECT_NEAR(Tween::ease(type, 3, 3, s, k), s + k, 1e-7) << type;
    }
}

// ---- Tweens driven frame by frame.

// Records TWEEN_DONE deliveries.
class DoneListener : public EventHandler {
public:
    // Subscribes to TWEEN_DONE on the tween.
    explicit DoneListener(Tween& tween) { tween.addEventListener(this, Tween::TWEEN_DONE); }

    // The sender is cast back to Tween. onDone runs after recording, so it sees a count that
    // includes this delivery; tests use it to reset, delete or create tweens mid-update.
    void handleEvent(Event* event) override
    {
        EXPECT_EQ(std::string(event->getEventType().c_str()), "Event");
        senders.push_back(static_cast<Tween*>(event->getDispatcher()));
        if (onDone)
            onDone(senders.back());
    }

    std::vector<Tween*> senders;
    std::function<void(Tween*)> onDone;
};

class TweenTest : public ::testing::Test {
protected:
    void TearDown() override { delete CoreServices::getInstance(); }

    // One frame of the services' update: timers, then tweens. Frames of 125
    // ms keep every tween time exact in binary.
    void frame() { frameWith(*tweens()); }

    // The services' timers, then the given tween manager alone.
    void frameWith(TweenManager& manager)
    {
        // Ticks advance before the timers update, and timers update before tweens, so tweens see
        // timers that have already taken this frame's ticks.
        ticks += frameMs;
        CoreServices::getInstance()->getTimerManager()->updateTimers(ticks);
        manager.Update();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    static TweenManager* tweens() { return CoreServices::getInstance()->getTweenManager(); }
    // How often the tween manager lists the tween.
    static size_t listings(const Tween& tween)
    {
        const std::vector<Tween*>& listed = tweens()->getTweens();
        return std::count(listed.begin(), listed.end(), &tween);
    }

    // Each test gets a fresh fixture, so the count restarts at 1000 and the frame length at 125
    // ms.
    unsigned int ticks = 1000;
    unsigned int frameMs = 125;
};

TEST_F(TweenTest, LinearTweenWritesTheValueBeforeEachAdvanceAndRetiresAtTheEnd)
{
    // Starts at -1 so that writes can be seen.
    Number value = -1;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 1);
    DoneListener done(tween);
    EXPECT_EQ(value, 0) << "the start value is written at once";

    value = -1;
    frame();
    EXPECT_EQ(value, -1) << "the first frame only starts the tween's timer";
    // Each frame writes the value at the tween's time, then advances that time 125 ms: writes at
    // 0, 0.125 and so on up to 1 s. A one-second tween therefore takes ten frames in all.
    const Number expected[] = {0, 1.25, 2.5, 3.75, 5, 6.25, 7.5, 8.75, 10};
    for (Number want : expected) {
        frame();
        EXPECT_EQ(value, want);
    }
    EXPECT_TRUE(tween.isComplete());
    EXPECT_EQ(done.senders, std::vector<Tween*>{&tween}) << "retired in the completing frame";
    EXPECT_TRUE(tweens()->getTweens().empty());

    frame();
    EXPECT_EQ(done.senders.size(), 1u) << "TWEEN_DONE is sent once";
}

TEST_F(TweenTest, RetiredTweenKeepsWritingTheEndValue)
{
    Number value = 0;
    // 0.25 s completes in four frames: the start, then writes at 0, 0.125 and 0.25 s.
    Tween tween(&value, Tween::TWEEN_QUAD_IN, 3, 4, 0.25);
    frames(4);
    ASSERT_TRUE(tween.isComplete());
    // Overwritten so that the next frame's write of the end value shows.
    value = 99;
    frame();
    EXPECT_EQ(value, 4);
}

TEST_F(TweenTest, AtSixtyFramesASecondTheValueIsHalfwayAtHalfTime)
{
    frameMs = 16;
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 1);
    frame();
    for (int i = 0; i < 32; ++i)
        frame();  // writes the value at 31 x 16 ms
    EXPECT_NEAR(value, 4.96, 1e-9);
    frame();
    // The next write is at 32 × 16 = 512 ms.
    EXPECT_NEAR(value, 5.12, 1e-9);
}

TEST_F(TweenTest, TwoTweensCompletingTogetherRetireInConsecutiveFrames)
{
    Tween first(nullptr, Tween::TWEEN_LINEAR, 0, 1, 0.25);
    Tween second(nullptr, Tween::TWEEN_LINEAR, 0, 1, 0.25);
    DoneListener firstDone(first);
    DoneListener secondDone(second);

    // Both complete on the fourth frame, yet only the first is retired and notified in that frame.
    frames(4);
    ASSERT_TRUE(first.isComplete());
    ASSERT_TRUE(second.isComplete());
    EXPECT_EQ(firstDone.senders.size(), 1u);
    EXPECT_EQ(secondDone.senders.size(), 0u);

    frame();
    EXPECT_EQ(secondDone.senders.size(), 1u);
}

TEST_F(TweenTest, RepeatingTweenStartsOverAndNeverCompletes)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 8, 0.25, true);
    DoneListener done(tween);
    std::vector<Number> written;
    // Frame 1 starts the tween and frame 2 writes 0. Frame 3 writes 4 at 0.125 s, and frame 4
    // reaches the end and starts over without writing. The cycle then repeats every three frames.
    for (int i = 0; i < 8; ++i) {
        frame();
        written.push_back(value);
    }
    // Starting over writes nothing: the value stands at the last one written.
    EXPECT_EQ(written, (std::vector<Number>{0, 0, 4, 4, 0, 4, 4, 0}));
    EXPECT_FALSE(tween.isComplete());
    EXPECT_TRUE(done.senders.empty());
    EXPECT_EQ(tweens()->getTweens(), std::vector<Tween*>{&tween});
}

TEST_F(TweenTest, RepeatingTweenTakenOutOfTheManagerStaysOutUntilItsOwnerResetsIt)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 8, 0.25, true);
    frame();
    // Taken out after its start frame; starting over does not list it again.
    tweens()->removeTween(&tween);
    for (int i = 0; i < 8; ++i) {
        frame();
        ASSERT_EQ(listings(tween), 0u) << "frame " << i;
    }
    // Frame nine writes 4, the 0.125 s point of its third run.
    EXPECT_EQ(value, 4) << "it still runs on its own timer";

    // Reset lists it once. Being repeating, it never completes afterwards, so it stays listed.
    tween.Reset();
    EXPECT_EQ(listings(tween), 1u);
    frames(8);
    EXPECT_EQ(listings(tween), 1u);
}

struct SpeedCase {
    const char* name;
    Number time;
    Number speed;
    int framesToComplete;
};

TEST_F(TweenTest, SpeedDividesTheDuration)
{
    // Each length over speed here is 0.5 s, which takes six frames: the start, then writes at 0,
    // 0.125, 0.25, 0.375 and 0.5 s. Zero or negative speed, or zero time, completes on the first
    // write.
    const SpeedCase cases[] = {
        {"unchanged", 0.5, 1, 6},
        {"twice as fast", 1, 2, 6},
        {"half as fast", 0.25, 0.5, 6},
        {"zero ends at the next tick", 2, 0, 2},
        {"negative ends at the next tick", 2, -3, 2},
        {"zero time ends at the next tick", 0, 1, 2},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Number value = 0;
        Tween tween(&value, Tween::TWEEN_LINEAR, 1, 5, c.time);
        tween.setSpeed(c.speed);
        frames(c.framesToComplete - 1);
        EXPECT_FALSE(tween.isComplete());
        frame();
        EXPECT_TRUE(tween.isComplete());
        EXPECT_EQ(value, 5);
    }
}

// The speed divides the length from the tween's start, not from now: time
// does not simply pass faster from here on.
TEST_F(TweenTest, SpeedSetMidwayJumpsToWhereThatSpeedWouldHaveBrought)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 2);
    frames(5);
    ASSERT_EQ(value, 1.875) << "0.375 s of 2 s";
    // By now the tween is 0.5 s in. The new length is 2 / 2 = 1 s, so the next write is 5 rather
    // than the 2.5 the old speed gives.
    tween.setSpeed(2);
    frame();
    EXPECT_EQ(value, 5) << "0.5 s of 1 s";
    frame();
    EXPECT_EQ(value, 6.25);
}

// What a script reads is not what the tween wrote: the tween's time has
// already advanced, and past the end nothing holds it at the end value.
TEST_F(TweenTest, InterpolatedValueIsAFrameAheadAndNotHeldAtTheEnd)
{
    frameMs = 16;
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 1);
    frames(11);
    // Written at 9 × 16 = 144 ms; the tween's time has since moved on to 160 ms.
    EXPECT_NEAR(value, 1.44, 1e-9);
    EXPECT_NEAR(tween.interpolateTween(), 1.6, 1e-9);
    frames(60);
    ASSERT_TRUE(tween.isComplete());
    EXPECT_EQ(value, 10);
    EXPECT_NEAR(tween.interpolateTween(), 10.08, 1e-9) << "63 frames of 16 ms passed 1 s";
}

TEST_F(TweenTest, PausedTweenStandsStillAndDoesNotCountThePause)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 1);
    frames(3);
    ASSERT_EQ(value, 1.25);

    tween.Pause(true);
    // Ten frames, 1.25 s of ticks, pass while paused.
    frames(10);
    EXPECT_EQ(value, 1.25);

    tween.Pause(false);
    frame();
    EXPECT_EQ(value, 2.5) << "the paused frames did not advance the tween";
    frame();
    EXPECT_EQ(value, 3.75);
}

TEST_F(TweenTest, ResetRunsACompleteTweenAgain)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 0.25);
    frames(4);
    ASSERT_TRUE(tween.isComplete());
    tween.Reset();
    EXPECT_FALSE(tween.isComplete());
    frame();
    // After Reset and one frame the value is back at the start, 0.
    EXPECT_EQ(value, 0);
}

TEST_F(TweenTest, ResetTweenIsDoneAgainAtTheEndOfEveryRun)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 0.25);
    DoneListener done(tween);
    // Each run gets at most ten frames to reach its TWEEN_DONE; a 0.25 s run needs four.
    for (size_t run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        for (int i = 0; i < 10 && done.senders.size() < run; ++i)
            frame();
        EXPECT_EQ(done.senders.size(), run);
        EXPECT_EQ(value, 10);
        EXPECT_EQ(listings(tween), 0u) << "retired";
        tween.Reset();
        tween.Reset();
        EXPECT_EQ(listings(tween), 1u) << "listed once, however often it is reset";
    }
    frames(10);
    EXPECT_EQ(done.senders.size(), 5u) << "the last reset ran to its end too";
    frames(10);
    EXPECT_EQ(done.senders.size(), 5u) << "and nothing more without a reset";
}

// A tween still in the manager's list stays there once, whether reset by its
// owner or, repeating, by the manager.
TEST_F(TweenTest, ResetOfAListedTweenKeepsOneEntry)
{
    // framesBefore brings the tween either midway through a 1 s run or to completion in the same
    // frame as ahead's 0.25 s run.
    const struct {
        const char* name;
        Number time;
        int framesBefore;
        std::function<void(Tween&)> act;
        size_t doneAfter;
    } cases[] = {
        {"running, reset by its owner", 1, 3, [](Tween& t) { t.Reset(); }, 1},
        {"complete, waiting its turn, reset by its owner", 0.25, 4,
         [](Tween& t) {
             ASSERT_TRUE(t.isComplete());
             t.Reset();
         },
         1},
        {"complete, waiting its turn, reset by the manager as it now repeats", 0.25, 4,
         [](Tween& t) {
             ASSERT_TRUE(t.isComplete());
             // Turning on repeat after completion leaves the manager's next update to start it
             // over instead of retiring it.
             t.repeat = true;
             tweens()->Update();
             EXPECT_FALSE(t.isComplete());
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Completes with the tween below and retires first.
        Tween ahead(nullptr, Tween::TWEEN_LINEAR, 0, 1, 0.25);
        Tween tween(nullptr, Tween::TWEEN_LINEAR, 0, 1, c.time);
        DoneListener done(tween);
        frames(c.framesBefore);
        EXPECT_TRUE(done.senders.empty());
        c.act(tween);
        for (int i = 0; i < 12; ++i) {
            frame();
            ASSERT_LE(listings(tween), 1u) << "frame " << i;
        }
        EXPECT_EQ(done.senders.size(), c.doneAfter);
        // 1 - doneAfter is 0 or 1 in size_t: a tween that finished is retired, and a repeating one
        // stays listed.
        EXPECT_EQ(listings(tween), 1 - c.doneAfter);
    }
}

TEST_F(TweenTest, TweenResetByItsDoneListenerRunsAgain)
{
    Number value = 0;
    Tween tween(&value, Tween::TWEEN_LINEAR, 0, 10, 0.25);
    DoneListener done(tween);
    std::vector<size_t> listedAfterReset;
    // Resets on the first two deliveries only; the third leaves the tween complete, so the manager
    // retires it.
    done.onDone = [&](Tween* sender) {
        if (done.senders.size() == 3)
            return;
        sender->Reset();
        listedAfterReset.push_back(listings(tween));
    };

    // Twenty frames cover three 0.25 s runs.
    frames(20);
    EXPECT_EQ(done.senders.size(), 3u);
    EXPECT_EQ(listedAfterReset, (std::vector<size_t>{1, 1}));
    EXPECT_EQ(listings(tween), 0u);
    EXPECT_EQ(value, 10);
}

TEST_F(TweenTest, TweenResetAndThenDeletedByItsDoneListener)
{
    Number value = 0;
    auto owned = std::make_unique<Tween>(&value, Tween::TWEEN_LINEAR, 0, 1, 0.25);
    // At 2 s, later is still running after 12 frames and marks the entry the list should keep.
    Tween later(nullptr, Tween::TWEEN_LINEAR, 0, 1, 2);
    DoneListener done(*owned);
    done.onDone = [&](Tween* sender) {
        // Reset comes before the delete on the second delivery, so the entry it adds must go along
        // with the tween.
        sender->Reset();
        if (done.senders.size() == 2)
            owned.reset();
    };

    frames(12);
    EXPECT_EQ(done.senders.size(), 2u);
    EXPECT_TRUE(owned == nullptr) << "deleted at the end of its second run";
    EXPECT_EQ(tweens()->getTweens(), std::vector<Tween*>{&later});
}

TEST_F(TweenTest, TweenWithoutATargetStillRunsToItsEnd)
{
    Tween tween(nullptr, Tween::TWEEN_SINE_OUT, 0, 1, 0.5);
    DoneListener done(tween);
    frames(6);
    EXPECT_TRUE(tween.isComplete());
    EXPECT_EQ(done.senders.size(), 1u);
}

TEST_F(TweenTest, TweenDeletedByItsDoneListenerTouchesNothingFreed)
{
    Number value = 0;
    Tween* doomed = new Tween(&value, Tween::TWEEN_LINEAR, 0, 1, 0.25);
    Tween later(nullptr, Tween::TWEEN_LINEAR, 0, 1, 2);
    DoneListener done(*doomed);
    DoneListener secondListener(*doomed);
    // The first listener deletes the tween, so the second listener gets no delivery.
    done.onDone = [](Tween* tween) { delete tween; };

    frames(4);

    EXPECT_EQ(done.senders.size(), 1u);
    EXPECT_TRUE(secondListener.senders.empty()) << "delivery stops with the tween";
    EXPECT_EQ(tweens()->getTweens(), std::vector<Tween*>{&later});
    frames(2);
    // The value keeps the end, 1, written before the delete; nothing writes it afterwards.
    EXPECT_EQ(value, 1);
}

TEST_F(TweenTest, DoneListenerMayStartTheNextTween)
{
    Number value = 0;
    Tween first(&value, Tween::TWEEN_LINEAR, 0, 1, 0.25);
    DoneListener done(first);
    std::unique_ptr<Tween> next;
    done.onDone = [&](Tween*) {
        // Created inside the manager's update while first is being retired.
        next = std::make_unique<Tween>(&value, Tween::TWEEN_LINEAR, 1, 3, 0.25);
    };

    frames(4);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(tweens()->getTweens(), std::vector<Tween*>{next.get()});
    // The finished tween goes on writing its end value first each frame; the
    // new one writes after it.
    frames(3);
    // Frame 5 starts next's timer. Frame 6 writes 1 and then next's start, 1. Frame 7 writes 1 and
    // then 1 + 2 × 0.5 = 2.
    EXPECT_EQ(value, 2);
}

TEST_F(TweenTest, DestroyedTweenLeavesBothManagers)
{
    // Each tween adds one timer to the services' timer manager.
    const size_t timersBefore = CoreServices::getInstance()->getTimerManager()->getTimers().size();
    {
        Tween tween(nullptr, Tween::TWEEN_LINEAR, 0, 1, 1);
        EXPECT_EQ(tweens()->getTweens(), std::vector<Tween*>{&tween});
        EXPECT_EQ(CoreServices::getInstance()->getTimerManager()->getTimers().size(),
                  timersBefore + 1);
    }
    EXPECT_TRUE(tweens()->getTweens().empty());
    EXPECT_EQ(CoreServices::getInstance()->getTimerManager()->getTimers().size(), timersBefore);
    // These frames run both managers with the tween gone.
    frames(2);
}

// A manager a script made lists a long tween that dies, twice around a short
// one that runs its course; the services' manager lists both as well.
struct OwnTweens {
    OwnTweens()
    {
        // Every member is initialized by now; doomed is listed twice, around kept.
        own.addTween(doomed);
        own.addTween(&kept);
        own.addTween(doomed);
    }

    TweenManager own;
    // Two seconds long, so it is still running when it dies; kept's 0.5 s run ends in six frames.
    Tween* doomed = new Tween(nullptr, Tween::TWEEN_LINEAR, 0, 1, 2);
    Tween kept{nullptr, Tween::TWEEN_LINEAR, 0, 1, 0.5};
    DoneListener keptDone{kept};
};

struct TweenEndCase {
    const char* name;
    std::function<void(OwnTweens&)> end;
};

// However the tween dies, each manager that listed it, a script's own or
// the services', lists only the tween that lives, which each of them retires.
TEST_F(TweenTest, DeletedTweenLeavesAManagerOfAScriptsOwn)
{
    const TweenEndCase cases[] = {
        {"deleted, then its manager updated", [](OwnTweens& rig) { delete rig.doomed; }},
        {"deleted after another manager that listed it",
         [](OwnTweens& rig) {
             auto* gone = new TweenManager();
             gone->addTween(rig.doomed);
             gone->addTween(&rig.kept);
             delete gone;
             delete rig.doomed;
         }},
        {"deleted by another tween's done listener during its manager's update",
         [this](OwnTweens& rig) {
             // Listed in both managers; its 0.25 s run ends while doomed, 2 s long, still runs.
             Tween ender(nullptr, Tween::TWEEN_LINEAR, 0, 1, 0.25);
             rig.own.addTween(&ender);
             DoneListener done(ender);
             // Deletes doomed from inside rig.own's update.
             done.onDone = [&rig](Tween*) { delete rig.doomed; };
             for (int i = 0; i < 10 && done.senders.empty(); ++i)
                 frameWith(rig.own);
             EXPECT_EQ(done.senders.size(), 1u);
         }},
    };
    // A case that fails stops before its update touches what died.
    const auto check = [this](const TweenEndCase& c) {
        OwnTweens rig;
        c.end(rig);
        ASSERT_EQ(rig.own.getTweens(), std::vector<Tween*>{&rig.kept});
        EXPECT_EQ(tweens()->getTweens(), std::vector<Tween*>{&rig.kept});
        // Only rig.own updates the tweens here; the services' manager waits until frame() below.
        for (int i = 0; i < 10 && rig.keptDone.senders.empty(); ++i)
            frameWith(rig.own);
        EXPECT_EQ(rig.keptDone.senders.size(), 1u);
        EXPECT_TRUE(rig.own.getTweens().empty());
        frame();
        EXPECT_EQ(rig.keptDone.senders.size(), 2u) << "the services' manager retires it too";
        EXPECT_TRUE(tweens()->getTweens().empty());
    };
    for (const TweenEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// Frames of 125 ms end a one-second tween on a tick that last computed the
// parameter 0.875, frames of 300 ms on one that last computed 0.9: neither
// lands on the end by itself.
TEST_F(TweenTest, PathTweenComesToRestAtTheCurvesEndOnEveryRun)
{
    BezierCurve curve;
    curve.addControlPoint3d(0, 0, 0);
    curve.addControlPoint3d(8, 4, 0);
    for (unsigned int ms : {125u, 300u}) {
        SCOPED_TRACE(ms);
        frameMs = ms;
        Vector3 position(-1, -1, -1);
        BezierPathTween tween(&position, &curve, Tween::TWEEN_LINEAR, 1);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            frames(3);
            EXPECT_GT(position.x, 0) << "under way";
            EXPECT_LT(position.x, 8) << "under way";
            for (int i = 0; i < 10 && !tween.isComplete(); ++i)
                frame();
            ASSERT_TRUE(tween.isComplete());
            // Exactly the last control point, (8, 4, 0).
            EXPECT_EQ(position.x, 8);
            EXPECT_EQ(position.y, 4);
            EXPECT_EQ(position.z, 0);

            position = Vector3(1, 1, 1);
            frame();
            EXPECT_EQ(position.x, 1) << "once at rest, the vector is its owner's again";
            tween.Reset();
        }
    }
}

TEST_F(TweenTest, PathTweenWithoutACurveOrTargetMovesNothing)
{
    Vector3 position(3, 3, 3);
    BezierCurve curve;
    curve.addControlPoint3d(0, 0, 0);
    curve.addControlPoint3d(1, 0, 0);
    // Each lacks one thing the other has, so neither moves position. Both still complete within
    // eight frames, more than the six a 0.5 s tween takes.
    BezierPathTween noCurve(&position, nullptr, Tween::TWEEN_LINEAR, 0.5);
    BezierPathTween noTarget(nullptr, &curve, Tween::TWEEN_LINEAR, 0.5);
    frames(8);
    EXPECT_EQ(position.x, 3);
    EXPECT_TRUE(noCurve.isComplete());
    EXPECT_TRUE(noTarget.isComplete());
}

TEST_F(TweenTest, QuaternionTweenFollowsTheKeysOfItsCurves)
{
    BezierCurve w, x, y, z;
    w.addControlPoint2d(0, 1);
    w.addControlPoint2d(1, 0.7071067811865476);
    x.addControlPoint2d(0, 0);
    x.addControlPoint2d(1, 0.7071067811865476);
    y.addControlPoint2d(0, 0);
    y.addControlPoint2d(1, 0);
    z.addControlPoint2d(0, 0);
    z.addControlPoint2d(1, 0);
    const QuaternionCurve reference(&w, &x, &y, &z);
    Quaternion rotation(0, 0, 0, 0);
    QuaternionTween tween(&rotation, &w, &x, &y, &z, Tween::TWEEN_LINEAR, 1);

    frames(5);

    // Five frames end with a write at 0.375 s of 1 s. With linear easing, the tween matches the
    // curve's own interpolate at 0.375.
    const Quaternion expected = reference.interpolate(0.375, true);
    EXPECT_EQ(rotation.w, expected.w);
    EXPECT_EQ(rotation.x, expected.x);
    EXPECT_GT(rotation.x, 0);

    frames(5);
    ASSERT_TRUE(tween.isComplete());
    EXPECT_NEAR(rotation.w, 0.7071067811865476, 1e-12) << "at rest on the last key";
    EXPECT_NEAR(rotation.x, 0.7071067811865476, 1e-12);
    EXPECT_NEAR(rotation.y, 0, 1e-12);
    EXPECT_NEAR(rotation.z, 0, 1e-12);
}

TEST_F(TweenTest, QuaternionTweenWithMissingCurvesOrTargetRunsSafely)
{
    BezierCurve w;
    w.addControlPoint2d(0, 1);
    Quaternion rotation(0.5, 0.5, 0.5, 0.5);
    // noCurves has only w; noTarget has the one curve in all four places but no quaternion. Six
    // frames are enough for a 0.5 s run.
    QuaternionTween noCurves(&rotation, &w, nullptr, nullptr, nullptr, Tween::TWEEN_LINEAR, 0.5);
    QuaternionTween noTarget(nullptr, &w, &w, &w, &w, Tween::TWEEN_LINEAR, 0.5);
    frames(6);
    EXPECT_TRUE(noCurves.isComplete());
    EXPECT_TRUE(noTarget.isComplete());
}

}  // namespace
