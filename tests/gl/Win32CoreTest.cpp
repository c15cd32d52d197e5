// The Windows core over the SDL platform on SDL's offscreen driver: the
// OpenGL context from the core's construction to its release, the order of
// one frame (begin, the services' update, end, swap, sleep), and the stand-in
// application running until its window is closed.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "GLTestContext.h"
#include "GameProcess.h"
#include "GameWindowFixture.h"
#include "ZarnCoreServices.h"
#include "ZarnGLRenderer.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnModule.h"
#include "ZarnSdlPlatform.h"
#include "ZarnTexture.h"
#include "ZarnWin32Core.h"
#include "ZarnockTemplateApp.h"
#include "ZarnockView.h"

using namespace Zarnock;

namespace {

using CallLog = std::vector<std::string>;

Rgba pixelAt(int x, int y)
{
    unsigned char bytes[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::vector<int> viewport()
{
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    return {box[0], box[1], box[2], box[3]};
}

// The SDL platform, writing what the core asks of the window to a log, on a
// clock of the test's: it moves by what a swap takes and by what is slept,
// which is logged and not really slept, so a frame's sleep is what its budget
// leaves however slowly a loaded machine draws.
class LoggingPlatform : public SdlPlatform {
public:
    explicit LoggingPlatform(CallLog& newLog) : log(newLog) {}

    GLContextResult createGLContext(HWND window) override
    {
        log.push_back("createGLContext");
        return SdlPlatform::createGLContext(window);
    }
    void leaveFullscreen(HWND window) override
    {
        log.push_back("leaveFullscreen");
        SdlPlatform::leaveFullscreen(window);
    }
    void swapBuffers(HWND window) override
    {
        log.push_back("swapBuffers");
        SdlPlatform::swapBuffers(window);
        clock += swapMs;
    }
    DWORD getTickCount() override { return clock; }
    void sleep(DWORD milliseconds) override
    {
        log.push_back("sleep " + std::to_string(milliseconds));
        clock += milliseconds;
    }

    CallLog& log;
    // Never 0, as the platform's own count.
    DWORD clock = 100000;
    DWORD swapMs = 0;
};

// The OpenGL renderer, writing the core's and the services' frame calls to
// the same log. The centre pixel is read as each frame ends, before its swap.
class LoggingRenderer : public OpenGLRenderer {
public:
    explicit LoggingRenderer(CallLog& newLog) : log(newLog) {}

    void Resize(int width, int height) override
    {
        log.push_back("Resize(" + std::to_string(width) + ", " + std::to_string(height) + ")");
        OpenGLRenderer::Resize(width, height);
    }
    void initOSSpecific() override
    {
        log.push_back("initOSSpecific");
        OpenGLRenderer::initOSSpecific();
    }
    void BeginRender() override
    {
        log.push_back("BeginRender");
        OpenGLRenderer::BeginRender();
    }
    void setPerspectiveMode() override
    {
        log.push_back("setPerspectiveMode");
        OpenGLRenderer::setPerspectiveMode();
    }
    void clearScreen() override
    {
        log.push_back("clearScreen");
        OpenGLRenderer::clearScreen();
    }
    void EndRender() override
    {
        log.push_back("EndRender");
        centreAtEnd = pixelAt(getXRes() / 2, getYRes() / 2);
        OpenGLRenderer::EndRender();
    }

    CallLog& log;
    Rgba centreAtEnd;
};

class Win32CoreTest : public GameWindowFixture {
protected:
    Win32CoreTest() : GameWindowFixture(platform) {}

    // A windowed core drawing through the logging renderer, its log captured.
    void makeCore(int width, int height, int frameRate = 60)
    {
        CaptureStderr();
        core = std::make_unique<Win32Core>(view.get(), width, height, false, true, 0, 0, frameRate,
                                           &renderer);
        startLog = GetCapturedStderr();
    }

    CallLog log;
    LoggingPlatform platform{log};
    LoggingRenderer renderer{log};
    std::string startLog;
};

}  // namespace

TEST_F(Win32CoreTest, TheContextIsMadeWithTheVideoModeAndTheRendererIsSetUpInIt)
{
    makeCore(32, 40);
    ASSERT_TRUE(core->hasGLContext()) << startLog;
    EXPECT_EQ(log, (CallLog{"createGLContext", "Resize(32, 40)", "initOSSpecific"}));
    EXPECT_NE(startLog.find("Setting format: 1\n"), std::string::npos) << startLog;
    EXPECT_EQ(startLog.find("Can't"), std::string::npos) << startLog;
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "a context is current";
    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, 32, 40}));
    EXPECT_EQ(core->getServices()->getRenderer(), &renderer);
}

TEST_F(Win32CoreTest, AFrameBeginsRunsTheServicesEndsSwapsAndSleeps)
{
    // A budget of 200 ms, of which the swap takes 30 on the test's clock.
    makeCore(32, 32, 5);
    renderer.setClearColor(0, 0, 1);
    renderer.clearScreen();
    log.clear();
    core->doSleep();
    platform.swapMs = 30;

    EXPECT_TRUE(core->Update());
    EXPECT_EQ(log, (CallLog{"BeginRender", "setPerspectiveMode", "clearScreen", "EndRender",
                            "swapBuffers", "sleep 170"}));
    // The window has no alpha bits: it reads back opaque.
    EXPECT_TRUE(pixelNear(renderer.centreAtEnd, Rgba{0, 0, 255, 255}, 0))
        << "the frame was drawn in the context";
    EXPECT_EQ(core->getElapsed(), 1.0) << "the first frame counts from 0";
}

TEST_F(Win32CoreTest, ASecondVideoModeKeepsTheContextAndWhatWasMadeInIt)
{
    makeCore(32, 32);
    const unsigned char red[4] = {255, 0, 0, 255};
    std::unique_ptr<Texture> texture(
        renderer.createTexture(1, 1, reinterpret_cast<const char*>(red), false, false, PIXEL_RGBA));
    auto* glTexture = dynamic_cast<OpenGLTexture*>(texture.get());
    ASSERT_NE(glTexture, nullptr);
    const GLuint name = static_cast<GLuint>(glTexture->getTextureID());
    log.clear();

    core->setVideoMode(48, 24, false, true, 0, 0);
    EXPECT_EQ(log, CallLog{"Resize(48, 24)"}) << "no second context";
    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, 48, 24}));
    ASSERT_TRUE(glIsTexture(name)) << "the texture lives on";
    unsigned char texel[4] = {};
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_TRUE(pixelNear(Rgba{texel[0], texel[1], texel[2], texel[3]}, Rgba{255, 0, 0, 255}, 0));
    EXPECT_TRUE(core->Update());
}

TEST_F(Win32CoreTest, FullScreenTakesTheDesktopSizeAndReleasingTheContextLeavesIt)
{
    const DisplayMode desktop = platform.getDesktopMode();
    ASSERT_GT(desktop.width, 0);
    core = std::make_unique<Win32Core>(view.get(), 0, 0, true, true, 0, 0, 60, &renderer);
    ASSERT_TRUE(core->hasGLContext());
    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, desktop.width, desktop.height}));
    log.clear();

    core->destroyContext();
    EXPECT_FALSE(core->hasGLContext());
    EXPECT_FALSE(core->Update()) << "a core without a context does not run";
    EXPECT_EQ(log, CallLog{"leaveFullscreen"}) << "and draws nothing";
}

TEST_F(Win32CoreTest, TheGamesCoreMakesAnOpenGLRendererAndInstallsTheGLSLModule)
{
    core = std::make_unique<Win32Core>(view.get(), 32, 32, false, true, 0, 0, 60);
    CoreServices* services = core->getServices();
    ASSERT_TRUE(core->hasGLContext());
    EXPECT_NE(dynamic_cast<OpenGLRenderer*>(services->getRenderer()), nullptr);
    EXPECT_NE(services->getRenderer(), &renderer);
    ASSERT_EQ(services->getModules().size(), 1u);
    auto* module = dynamic_cast<ZarnockShaderModule*>(services->getModules()[0]);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getShaderType(), String("glsl"));
    EXPECT_TRUE(core->Update());
}

TEST_F(Win32CoreTest, TheApplicationRunsFullScreenUntilQuitClosesItsWindow)
{
    const DisplayMode desktop = platform.getDesktopMode();
    // The application's start-up mounts the archives from its working folder
    // (each test has a scratch one) and panics without them.
    ASSERT_TRUE(copyPackedArchives(std::filesystem::current_path()));
    ZarnockTemplateApp app(view.get());
    core.reset(app.core);
    EXPECT_EQ(cor, app.core);
    EXPECT_EQ(core->getXRes(), desktop.width);
    EXPECT_EQ(core->getYRes(), desktop.height);
    ASSERT_TRUE(core->hasGLContext());
    // What the start-up queued (the window's new size) is handled first, so
    // the close is the next message the loop takes.
    MSG startMessage;
    while (platform.peekMessage(&startMessage, nullptr, 0, 0, PM_REMOVE)) {
        platform.dispatchMessage(&startMessage);
    }

    int frames = 0;
    const int result = runFrameLoop([&] {
        if (++frames == 3) {
            Quit();
        }
        return app.Update();
    });
    EXPECT_EQ(frames, 4) << "the pass that handles the close still runs its frame";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(platform.isWindow(view->hwnd));
    EXPECT_FALSE(core->Update());
    cor = nullptr;
    appView = nullptr;
}
