// The core's frame timing, frame budget, running flag and platform services,
// measured on a Win32Core whose clock and sleep are the FakePlatform's.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "CapturedOutput.h"
#include "FakeCoreRig.h"
#include "ZarnCoreServices.h"

using namespace Zarnock;

namespace {

// A clock value far from 0, so a first measurement taken against 0 is always over any budget and
// is clamped.
constexpr DWORD START = 500000;

// Frames whose ticks are set before each one; the elapsed time of each.
std::vector<Number> elapsedOfFrames(FakeCoreRig& rig, const std::vector<DWORD>& frameTicks)
{
    std::vector<Number> elapsed;
    for (DWORD ticks : frameTicks) {
        // The clock is set before updateCore reads it, so each elapsed time is exactly the gap
        // from the previous entry.
        rig.platform.ticks = ticks;
        rig.core.updateCore();
        elapsed.push_back(rig.core.getElapsed());
    }
    return elapsed;
}

}  // namespace

// The first frame measures from 0, so 500 s appear to have passed and elapsed clamps to 1.0; the
// frame rate is sampled at once, counting this one frame.
TEST(Core, FirstFrameClampsElapsedAndSamplesFpsAtOnce)
{
    FakeCoreRig rig;
    rig.platform.ticks = START;
    rig.core.updateCore();
    EXPECT_EQ(rig.core.getElapsed(), 1.0);
    EXPECT_EQ(rig.core.getFPS(), 1);
}

TEST(Core, ElapsedIsTheFrameDurationClampedToOneSecond)
{
    struct Case {
        const char* name;
        DWORD previous;
        DWORD now;
        Number elapsed;
    };
    // Elapsed is (now - previous) / 1000 on unsigned ticks. 16 ms gives 0.016, and anything from
    // 1000 ms up gives 1.0. Across the wrap, 0x10 - 0xFFFFFFF0 is 0x20 in 32-bit arithmetic, so 32
    // ms gives 0.032.
    const Case cases[] = {
        {"one budget", START, START + 16, 0.016},
        {"same tick", START, START, 0.0},
        {"exactly one second", START, START + 1000, 1.0},
        {"just over one second", START, START + 1001, 1.0},
        {"a long pause", START, START + 60000, 1.0},
        {"the tick count wrapped", 0xFFFFFFF0u, 0x10u, 0.032},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        // A fresh rig for each case; its first frame, at previous, only sets the starting point.
        EXPECT_EQ(elapsedOfFrames(rig, {c.previous, c.now}).back(), c.elapsed) << c.name;
    }
}

TEST(Core, FpsCountsTheFramesOfEachFullSecond)
{
    FakeCoreRig rig;
    elapsedOfFrames(rig, {START});
    std::vector<DWORD> ticks;
    // 100 frames 10 ms apart end at START + 1000, one full second after the first frame, which is
    // when the count of 100 is sampled.
    for (DWORD frame = 1; frame <= 100; ++frame) {
        ticks.push_back(START + frame * 10);
    }
    elapsedOfFrames(rig, ticks);
    EXPECT_EQ(rig.core.getFPS(), 100) << "sampled at 1000 ms after the first frame";
    elapsedOfFrames(rig, {START + 1500});
    EXPECT_EQ(rig.core.getFPS(), 100) << "no new sample before another full second";
    // Only the frames at 1500 and 2000 fall in the second window, so the next sample is 2.
    elapsedOfFrames(rig, {START + 2000});
    EXPECT_EQ(rig.core.getFPS(), 2);
}

TEST(Core, RefreshIntervalIsThousandOverFrameRateInIntegers)
{
    struct Case {
        int frameRate;
        DWORD expectedSleep;
        bool logged;
    };
    // The sleep is 1000 / frameRate in integer division: 60 gives 16, 30 gives 33, 7 gives 142. A
    // rate below 1 is logged and sleeps 0.
    const Case cases[] = {
        {60, 16, false},  {30, 33, false}, {7, 142, false}, {1, 1000, false},
        {1000, 1, false}, {0, 0, true},    {-5, 0, true},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        FakeCoreRig rig(c.frameRate);
        const std::string log = GetCapturedStderr();
        rig.platform.ticks = START;
        rig.core.doSleep();  // measured from 0: far over the budget
        rig.core.doSleep();  // nothing used since: the whole budget
        // Only the second doSleep sleeps, so exactly one value is recorded.
        EXPECT_EQ(rig.platform.sleeps, std::vector<DWORD>{c.expectedSleep}) << c.frameRate;
        const std::string line =
            "Frame rate " + std::to_string(c.frameRate) + " is below 1: frames are not capped\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << c.frameRate;
    }
}

// Every frame lasts at least the 16 ms budget: the time slept never counts
// as work of the next frame.
TEST(Core, SleepFillsEachFrameToTheBudget)
{
    struct Case {
        const char* name;
        DWORD work;
        std::vector<DWORD> sleeps;
    };
    // The sleep is 16 minus the work: 5 leaves 11, and 16 leaves 0, which is still recorded. Work
    // of 20 is over budget and records no sleep at all.
    const Case cases[] = {
        {"5 ms of work sleeps 11 every frame", 5, {11, 11, 11, 11, 11}},
        {"no work sleeps the whole budget", 0, {16, 16, 16, 16, 16}},
        {"a budget's worth of work sleeps 0", 16, {0, 0, 0, 0, 0}},
        {"over budget never sleeps", 20, {}},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig;
        rig.platform.ticks = START;
        // Measured from 0, this call never sleeps; it only sets the frame start.
        rig.core.doSleep();
        for (int frame = 0; frame < 5; ++frame) {
            rig.platform.ticks += c.work;
            rig.core.doSleep();
        }
        EXPECT_EQ(rig.platform.sleeps, c.sleeps) << c.name;
    }
}

TEST(Core, FullScreenAtZeroSizeTakesTheDesktopSize)
{
    struct Case {
        const char* name;
        bool fullScreen;
        int xRes;
        int yRes;
        Number expectedX;
        Number expectedY;
    };
    // Only a full-screen core with both sizes 0 takes the desktop size, 1920 by 1080 in this rig;
    // a single 0 is kept as given.
    const Case cases[] = {
        {"full screen at 0 x 0", true, 0, 0, 1920, 1080},
        {"windowed at 0 x 0 keeps it", false, 0, 0, 0, 0},
        {"full screen with only a width", true, 800, 0, 800, 0},
        {"full screen with a size", true, 800, 600, 800, 600},
    };
    for (const Case& c : cases) {
        FakeCoreRig rig(60, c.fullScreen, c.xRes, c.yRes);
        EXPECT_EQ(rig.core.getXRes(), c.expectedX) << c.name;
        EXPECT_EQ(rig.core.getYRes(), c.expectedY) << c.name;
        EXPECT_EQ(rig.core.isFullscreen(), c.fullScreen) << c.name;
    }
}

TEST(Core, VideoModeSetsTheWindowAndTheFlagsScriptsRead)
{
    FakeCoreRig rig(60, true, 0, 0);
    // The last two platform calls of construction: the window must be full-screen before the GL
    // context is made.
    const std::vector<std::string> lastTwo(rig.platform.calls.end() - 2, rig.platform.calls.end());
    EXPECT_EQ(lastTwo, (std::vector<std::string>{"enterFullscreen 1920x1080", "createGLContext"}))
        << "the window is placed before its context is made";
    rig.platform.calls.clear();
    // Going from full screen to a window leaves full screen before setting the client size, and
    // the fifth argument becomes the AA level.
    rig.core.setVideoMode(800, 600, false, true, 4, 0);
    EXPECT_EQ(rig.platform.calls,
              (std::vector<std::string>{"leaveFullscreen", "setClientSize 800x600"}));
    EXPECT_FALSE(rig.core.isFullscreen());
    EXPECT_EQ(rig.core.getAALevel(), 4);
    rig.platform.calls.clear();
    rig.core.setVideoMode(1024, 768, false, true, 0, 0);
    EXPECT_EQ(rig.platform.calls, std::vector<std::string>{"setClientSize 1024x768"})
        << "a windowed core has no full screen to leave";
}

// Scripts read the core's resolution; it stays the one the core was made with,
// while the renderer takes every new mode.
TEST(Core, ResolutionStaysTheOneTheCoreWasMadeWith)
{
    FakeCoreRig rig(60, false, 640, 480);
    rig.core.setVideoMode(800, 600, false, true, 0, 0);
    EXPECT_EQ(rig.core.getXRes(), 640);
    EXPECT_EQ(rig.core.getYRes(), 480);
    EXPECT_EQ(rig.renderer.getXRes(), 800);
    EXPECT_EQ(rig.renderer.getYRes(), 600);

    rig.platform.calls.clear();
    rig.core.resizeTo(300, 200);
    EXPECT_TRUE(rig.platform.calls.empty()) << "resizeTo does nothing";
    EXPECT_EQ(rig.renderer.getXRes(), 800);
    EXPECT_EQ(rig.core.getXRes(), 640);
}

// The rig's platform offers no video modes, so every index, negative or not, is ignored.
TEST(Core, VideoModeIndexDoesNothingWithoutVideoModes)
{
    FakeCoreRig rig;
    rig.platform.calls.clear();
    for (int index : {-1, 0, 1, 7}) {
        rig.core.setVideoModeIndex(index, true, true, 0, 0);
    }
    EXPECT_TRUE(rig.platform.calls.empty());
    EXPECT_EQ(rig.core.getNumVideoModes(), 0);
}

TEST(Core, ShutdownDuringAFrameFinishesItAndStopsEveryLaterOne)
{
    FakeCoreRig rig;
    InputRecorder recorder;
    recorder.listen(rig.core.getInput(), {INPUT_KEY_DOWN});
    // Shutdown runs inside the key listener, in the middle of Update's input drain.
    recorder.onEvent = [&](InputEvent*) { rig.core.Shutdown(); };
    // Sets the frame start at the current tick, so the frame's sleep below is the whole 16 ms
    // budget.
    rig.core.doSleep();
    rig.send(WM_KEYDOWN, VK_ESCAPE, 1);
    rig.platform.calls.clear();

    // Update reports false for the frame in which Shutdown ran, yet that frame still swaps and
    // sleeps.
    EXPECT_FALSE(rig.core.Update());
    EXPECT_EQ(rig.platform.calls, (std::vector<std::string>{"swapBuffers", "sleep 16"}))
        << "the frame still swaps and sleeps";

    rig.send(WM_KEYDOWN, VK_ESCAPE, 1);
    rig.platform.calls.clear();
    rig.platform.ticks += 10000;  // a joystick scan would be due
    // Once stopped, Update returns at once, with no drain, joystick scan, swap or sleep.
    EXPECT_FALSE(rig.core.Update());
    EXPECT_TRUE(rig.platform.calls.empty());
    EXPECT_EQ(recorder.records.size(), 1u) << "later input is never drained";
}

TEST(Core, AFrameDrainsInputPollsJoysticksSwapsAndSleepsInOrder)
{
    FakeCoreRig rig;
    // A joystick with two axes, detected before the frame, so that Update polls it.
    rig.platform.joysticks[0].caps.wNumAxes = 2;
    rig.core.detectGamepads();
    InputRecorder recorder;
    recorder.listen(rig.core.getInput(), {INPUT_KEY_DOWN});
    recorder.onEvent = [&](InputEvent*) { rig.platform.calls.push_back("key delivered"); };
    rig.core.doSleep();
    rig.send(WM_KEYDOWN, 'A', 1);
    rig.platform.calls.clear();
    // 5 ms of work within the frame leaves 11 ms to sleep.
    rig.platform.ticks += 5;

    EXPECT_TRUE(rig.core.Update());
    EXPECT_EQ(rig.platform.calls, (std::vector<std::string>{"key delivered", "joyGetPosEx 0",
                                                            "swapBuffers", "sleep 11"}));
}

TEST(Core, MutexIsRecursiveAndRefusesAnUnlockFromAnotherThread)
{
    FakeCoreRig rig;
    // Locked twice by this thread; an unlock from another thread must not release it.
    CoreMutex* mutex = rig.core.createMutex();
    rig.core.lockMutex(mutex);
    rig.core.lockMutex(mutex);
    std::thread([&] { rig.core.unlockMutex(mutex); }).join();
    EXPECT_TRUE(mutex->mutex.isHeldByCurrentThread()) << "a stranger's unlock is refused";
    rig.core.unlockMutex(mutex);
    EXPECT_TRUE(mutex->mutex.isHeldByCurrentThread()) << "locked twice, unlocked once";
    rig.core.unlockMutex(mutex);
    EXPECT_FALSE(mutex->mutex.isHeldByCurrentThread());
    bool lockedElsewhere = false;
    std::thread([&] {
        rig.core.lockMutex(mutex);
        lockedElsewhere = mutex->mutex.isHeldByCurrentThread();
        rig.core.unlockMutex(mutex);
    }).join();
    EXPECT_TRUE(lockedElsewhere);
    // Once released here, the mutex can be taken and dropped by another thread, and a further
    // unlock reports false.
    EXPECT_FALSE(mutex->mutex.unlock()) << "an unlock without a lock is refused";
    delete mutex;
}

TEST(Core, CreateThreadRunsTheObjectOnceOnAnotherThread)
{
    class Runner : public Threaded {
    public:
        void run() override { ranOn.set_value(std::this_thread::get_id()); }
        std::promise<std::thread::id> ranOn;
    };
    FakeCoreRig rig;
    Runner runner;
    std::future<std::thread::id> ranOn = runner.ranOn.get_future();
    rig.core.createThread(&runner);
    EXPECT_NE(ranOn.get(), std::this_thread::get_id());
    // A null object is passed too; the test only requires the call to return.
    rig.core.createThread(nullptr);
}

TEST(Core, EnableMouseCountsCursorShowsAndHides)
{
    FakeCoreRig rig;
    rig.platform.calls.clear();
    // Each call passes the new display count to showCursor. Hide, hide, show gives -1, -2, -1, so
    // hides and shows must balance before the cursor returns.
    rig.core.enableMouse(false);
    rig.core.enableMouse(false);
    rig.core.enableMouse(true);
    EXPECT_EQ(rig.platform.calls,
              (std::vector<std::string>{"showCursor -1", "showCursor -2", "showCursor -1"}));
}

TEST(Core, TheCoreHandsItselfToTheServices)
{
    FakeCoreRig rig;
    EXPECT_EQ(CoreServices::getInstance(), rig.core.getServices());
    EXPECT_EQ(rig.core.getServices()->getCore(), &rig.core);
    // getTicksFloat is the platform's millisecond tick expressed in seconds.
    EXPECT_EQ(rig.core.getTicksFloat(), rig.platform.ticks / 1000.0);
}

TEST(Core, DestroyingTheCoreSaysSoWithoutALineEnd)
{
    CaptureStdout();
    {
        FakeCoreRig rig;
    }
    const std::string output = GetCapturedStdout();
    // The services the core deletes may write their own lines after it.
    const std::string line = "Shutting down core";
    ASSERT_EQ(output.substr(0, line.size()), line);
    // The character after the message must not be a line end; output from the services the core
    // deletes may follow.
    EXPECT_NE(output.substr(line.size(), 1), "\n");
}
