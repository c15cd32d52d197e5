// The Windows core's OpenGL context over a FakePlatform: how each way of
// failing to get one is logged and stops the core before anything reaches the
// renderer, the pixel formats the platform can set, multisampling, and the
// release of the context. The renderer is a recording fake, so any call that
// would reach OpenGL shows in its log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FakePlatform.h"
#include "FakeRenderer.h"
#include "ZarnCoreServices.h"
#include "ZarnWin32Core.h"
#include "ZarnockView.h"

using namespace Zarnock;

namespace {

// Builds a Win32Core over a SampledPlatform and a recording FakeRenderer, then checks its OpenGL
// context handling through captured stderr, the platform's call list and the renderer's call list.
// Each failure outcome is chosen on the platform before the core exists, because construction
// itself makes the context. Later steps such as initContext, setVideoMode, initMultisample and
// destroyContext are called directly on the built core, each inside a fresh capture. The expected
// log lines are kept as constants so a case can look for one line within a longer log.
constexpr const char* DEVICE_CONTEXT_LINE = "Can't Create A GL Device Context.\n";
constexpr const char* NO_FORMAT_LINE = "Can't Find A Suitable PixelFormat.\n";
constexpr const char* FORMAT_LINE = "Setting format: 1\n";
constexpr const char* RENDERING_CONTEXT_LINE = "Can't Create A GL Rendering Context.\n";
constexpr const char* ACTIVATE_LINE = "Can't Activate The GL Rendering Context.\n";
constexpr const char* MULTISAMPLE_LINE = "Multisampling not supported!\n";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A fake whose contexts may have sample buffers.
class SampledPlatform : public FakePlatform {
public:
    // Reports sampleBuffers for any window, so each case decides whether multisampling finds
    // buffers.
    int getMultisampleBuffers(HWND) override { return sampleBuffers; }
    int sampleBuffers = 0;
};

// The defaults describe a windowed core with no antialiasing whose context is created. Aggregate
// initialisation fills the fields in order, so {GLContextResult::CreateFailed} changes only the
// outcome, and {Created, true} also refuses windows.
struct RigSetup {
    GLContextResult glResult = GLContextResult::Created;
    bool refuseWindows = false;
    bool fullScreen = false;
    int aaLevel = 0;
    int sampleBuffers = 0;
};

// A core built over the platform as set up, its log captured.
class CoreRig {
public:
    // The platform is set before the core is built, because the Win32Core constructor goes
    // straight into making the context. The capture wraps only that construction, so log holds
    // just the set-up's output.
    explicit CoreRig(const RigSetup& setup)
    {
        platform.glResult = setup.glResult;
        platform.refuseWindows = setup.refuseWindows;
        platform.sampleBuffers = setup.sampleBuffers;
        view = std::make_unique<ZarnockView>(nullptr, SW_SHOW, u"Test");
        CaptureStderr();
        core = std::make_unique<Win32Core>(view.get(), 640, 480, setup.fullScreen, true,
                                           setup.aaLevel, 0, 60, &renderer);
        log = GetCapturedStderr();
    }

    size_t platformCalls(const std::string& name) const
    {
        size_t count = 0;
        for (const std::string& call : platform.calls) {
            count += call == name;
        }
        return count;
    }

    // Members are destroyed in reverse order, so core goes before the renderer and the view it was
    // handed pointers to.
    SampledPlatform platform;
    FakeRenderer renderer;
    std::unique_ptr<ZarnockView> view;
    std::unique_ptr<Win32Core> core;
    std::string log;
};

}  // namespace

TEST(Win32CoreContext, AWorkingContextSetsTheRendererUpInIt)
{
    CoreRig rig(RigSetup{});
    EXPECT_TRUE(rig.core->hasGLContext());
    EXPECT_TRUE(contains(rig.log, FORMAT_LINE)) << rig.log;
    EXPECT_FALSE(contains(rig.log, "Can't")) << rig.log;
    // A working set-up reaches the renderer exactly twice, in this order: a resize to 640 by 480,
    // then its platform initialisation.
    EXPECT_EQ(rig.renderer.calls,
              (std::vector<std::string>{"Resize(640, 480)", "initOSSpecific()"}));
    EXPECT_EQ(rig.core->getServices()->getRenderer(), &rig.renderer);
    EXPECT_TRUE(rig.core->getServices()->getModules().empty())
        << "a caller's renderer comes without a shader module";
    rig.renderer.clearCalls();
    EXPECT_TRUE(rig.core->Update());
    EXPECT_EQ(rig.renderer.calls.front(), "BeginRender()");
    EXPECT_EQ(rig.renderer.calls.back(), "EndRender()");
}

TEST(Win32CoreContext, EachFailureIsLoggedAndStopsTheCoreBeforeAnyDrawing)
{
    struct Case {
        const char* name;
        RigSetup setup;
        const char* line;
        bool formatLogged;
    };
    // Refusing windows fails before any pixel format is chosen, so no format line appears. The
    // platform's NoWindow outcome fails after the format is set, yet logs the same device-context
    // line.
    const Case cases[] = {
        {"no window", {GLContextResult::Created, true}, DEVICE_CONTEXT_LINE, false},
        {"the platform finds no window", {GLContextResult::NoWindow}, DEVICE_CONTEXT_LINE, true},
        {"no context of the kind", {GLContextResult::CreateFailed}, RENDERING_CONTEXT_LINE, true},
        {"a context that cannot be made current",
         {GLContextResult::ActivateFailed},
         ACTIVATE_LINE,
         true},
    };
    for (const Case& c : cases) {
        CoreRig rig(c.setup);
        EXPECT_TRUE(contains(rig.log, c.line)) << c.name << ": " << rig.log;
        EXPECT_EQ(contains(rig.log, FORMAT_LINE), c.formatLogged) << c.name;
        EXPECT_FALSE(rig.core->hasGLContext()) << c.name;
        EXPECT_FALSE(rig.core->Update()) << c.name << ": the first frame ends the program";
        EXPECT_TRUE(rig.renderer.calls.empty())
            << c.name << ": no resize, platform set-up or frame without a context";
        EXPECT_EQ(rig.platformCalls("swapBuffers"), 0u) << c.name;
    }
}

TEST(Win32CoreContext, OnlyThePlatformsOneFormatCanBeSet)
{
    struct Case {
        const char* name;
        bool usePixelFormat;
        unsigned int pixelFormat;
        std::string log;
        bool made;
    };
    const Case cases[] = {
        {"chosen by the core", false, 0, FORMAT_LINE, true},
        {"given format 1", true, 1, FORMAT_LINE, true},
        {"given format 0", true, 0, NO_FORMAT_LINE, false},
        {"given a format the platform lacks", true, 7,
         "Setting format: 7\nCan't Set The PixelFormat: 7.\n", false},
    };
    for (const Case& c : cases) {
        // Built to fail so that no context exists, then switched to succeed, so initContext below
        // repeats the whole set-up with only its own log and calls counted. Format 0 is refused
        // before anything is set, format 7 is tried and refused, and only format 1 yields a
        // context.
        CoreRig rig(RigSetup{GLContextResult::CreateFailed});
        rig.platform.glResult = GLContextResult::Created;
        rig.platform.calls.clear();
        CaptureStderr();
        rig.core->initContext(c.usePixelFormat, c.pixelFormat);
        EXPECT_EQ(GetCapturedStderr(), c.log) << c.name;
        EXPECT_EQ(rig.core->hasGLContext(), c.made) << c.name;
        EXPECT_EQ(rig.platformCalls("createGLContext"), c.made ? 1u : 0u) << c.name;
    }
}

TEST(Win32CoreContext, ASecondVideoModeKeepsTheContext)
{
    CoreRig rig(RigSetup{});
    rig.renderer.clearCalls();
    CaptureStderr();
    // With a context already in place, re-running initContext after a new video mode creates
    // nothing and only resizes the renderer to 800 by 600.
    rig.core->setVideoMode(800, 600, true, true, 0, 0);
    rig.core->initContext(false, 0);
    EXPECT_EQ(GetCapturedStderr(), "") << "nothing is made again, so nothing is logged";
    EXPECT_EQ(rig.platformCalls("createGLContext"), 1u);
    EXPECT_EQ(rig.renderer.calls, std::vector<std::string>{"Resize(800, 600)"});
    EXPECT_TRUE(rig.core->Update());
}

TEST(Win32CoreContext, MultisamplingNeedsSampleBuffersInTheContext)
{
    struct Case {
        const char* name;
        int aaLevel;
        int sampleBuffers;
        bool logged;
    };
    // The warning appears only when antialiasing is asked for and the context reports no sample
    // buffers; getAALevel returns the requested level either way.
    const Case cases[] = {
        {"not asked for", 0, 0, false},
        {"asked for, none there", 4, 0, true},
        {"asked for and there", 4, 1, false},
    };
    for (const Case& c : cases) {
        RigSetup setup;
        setup.aaLevel = c.aaLevel;
        setup.sampleBuffers = c.sampleBuffers;
        CoreRig rig(setup);
        EXPECT_EQ(contains(rig.log, MULTISAMPLE_LINE), c.logged) << c.name;
        EXPECT_EQ(rig.core->getAALevel(), c.aaLevel) << c.name;
    }
    CoreRig failed(RigSetup{GLContextResult::CreateFailed});
    CaptureStderr();
    failed.core->initMultisample(4);
    EXPECT_EQ(GetCapturedStderr(), MULTISAMPLE_LINE) << "no context, no samples";
}

TEST(Win32CoreContext, ReleasingTheContextStopsTheCoreAndLeavesFullScreen)
{
    struct Case {
        const char* name;
        bool fullScreen;
        std::vector<std::string> platformCalls;
    };
    const Case cases[] = {
        {"full screen", true, {"leaveFullscreen"}},
        {"windowed", false, {}},
    };
    for (const Case& c : cases) {
        RigSetup setup;
        setup.fullScreen = c.fullScreen;
        CoreRig rig(setup);
        rig.platform.calls.clear();
        rig.renderer.clearCalls();
        // Leaving full screen is the release's only platform call, and only for a full-screen
        // core.
        rig.core->destroyContext();
        EXPECT_EQ(rig.platform.calls, c.platformCalls) << c.name;
        EXPECT_FALSE(rig.core->hasGLContext()) << c.name;
        rig.core->destroyContext();
        EXPECT_EQ(rig.platform.calls, c.platformCalls) << c.name << ": the second does nothing";
        EXPECT_FALSE(rig.core->Update()) << c.name;
        EXPECT_TRUE(rig.renderer.calls.empty()) << c.name;
    }
}

TEST(Win32CoreContext, WindowSizesWaitForTheContext)
{
    CoreRig rig(RigSetup{GLContextResult::CreateFailed});
    // Shows that the renderer is installed, so the empty call log below is not merely a missing
    // renderer.
    ASSERT_EQ(rig.core->getServices()->getRenderer(), &rig.renderer);
    // Packs 800 into the low word and 600 into the high word, the width and height WM_SIZE
    // carries; with no context, the renderer gets no resize.
    WndProc(rig.view->hwnd, WM_SIZE, SIZE_RESTORED, LPARAM(800 | (600 << 16)));
    EXPECT_TRUE(rig.renderer.calls.empty());
}
