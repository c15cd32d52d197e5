// A GoogleTest fixture that starts the real application in the test's process
// on SDL's offscreen driver and reads each frame (whole, or what the test's
// platform takes of it) as it is swapped, so a test sees exactly what the
// player sees. Its clock moves by one frame's budget at each swap and never
// otherwise, so a number of frames is always the same span of game time
// however slowly the build runs. Keys enter as the window messages a keyboard
// sends, or, one step earlier, as the SDL events that the platform translates
// into those messages; clicks as a mouse's SDL events.
#pragma once

#include <epoxy/gl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "GameProcess.h"
#include "GameWindowFixture.h"
#include "SdlInputEvents.h"
#include "ZarnImage.h"
#include "ZarnSdlPlatform.h"
#include "ZarnWin32Core.h"
#include "ZarnockTemplateApp.h"
#include "ZarnockView.h"
#include "room.h"
#include "terminal.h"

namespace Zarnock {

// The size of the window the view makes. The room pictures are taken on a
// desktop of that size, so that a whole frame is small enough to read at
// every swap.
inline constexpr int SURFACE_WIDTH = 640;
inline constexpr int SURFACE_HEIGHT = 480;
// The game's frame budget at its 60 frames a second, in milliseconds.
inline constexpr DWORD FRAME_MS = 16;
// The page colour behind every room's drawing.
const Rgba PAGE{0x1c, 0x1c, 0x30, 255};

// The SDL platform with a clock that only the swaps move, reading what the
// game drew (readFrame) just before each swap.
class FrameClockPlatform : public SdlPlatform {
public:
    void swapBuffers(HWND window) override
    {
        readFrame();
        ++swaps;
        clock += FRAME_MS;
        SdlPlatform::swapBuffers(window);
    }

    DWORD getTickCount() override { return clock; }
    // The frame loop sleeps out what is left of a frame's budget by the
    // clock, which the swap already moved by the whole budget.
    void sleep(DWORD) override {}

    int swaps = 0;
    // Never 0, as the platform's own count.
    DWORD clock = 1000;

protected:
    // Reads from the back buffer the frame about to be swapped.
    virtual void readFrame() = 0;
};

// The platform on a desktop the size of the view's window, whose full screen
// keeps the window as it is, reading the whole back buffer at each swap.
class CapturingPlatform : public FrameClockPlatform {
public:
    DisplayMode getDesktopMode() override
    {
        DisplayMode mode = SdlPlatform::getDesktopMode();
        mode.width = SURFACE_WIDTH;
        mode.height = SURFACE_HEIGHT;
        return mode;
    }
    void enterFullscreen(HWND, int width, int height) override
    {
        fullscreenWidth = width;
        fullscreenHeight = height;
    }

    std::unique_ptr<Image> lastFrame;
    int fullscreenWidth = 0;
    int fullscreenHeight = 0;

protected:
    void readFrame() override
    {
        GLint box[4] = {};
        glGetIntegerv(GL_VIEWPORT, box);
        const int width = cor ? cor->getXRes() : box[2];
        const int height = cor ? cor->getYRes() : box[3];
        if (width > 0 && height > 0) {
            std::vector<char> pixels(static_cast<size_t>(width) * height * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            lastFrame = std::make_unique<Image>(pixels.data(), width, height, PIXEL_RGBA);
        }
    }
};

// The pixel of a captured frame at column x and row y counted from the top,
// as the player sees it; the frame's rows come bottom first.
inline Rgba pixelOf(const Image& frame, int x, int y)
{
    const int row = static_cast<int>(frame.getHeight()) - 1 - y;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.getPixels()) +
                        (static_cast<size_t>(row) * frame.getWidth() + x) * 4;
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// The running game's Lua state.
inline lua_State* gameLua()
{
    return terminal_auto::singleton()->lua();
}

// Runs the chunk in the game's Lua state, as a room script runs outside any
// handler.
inline testing::AssertionResult runInGame(const std::string& chunk)
{
    if (!terminal_auto::singleton()->execute(chunk))
        return testing::AssertionFailure()
               << chunk << "\nfailed: " << terminal_auto::singleton()->last_error;
    return testing::AssertionSuccess();
}

// The overlay folder of the current room.
inline std::string currentRoom()
{
    return room_auto::singleton() ? room_auto::singleton()->overlay : "no room";
}

// The application on a platform of the test's kind (a FrameClockPlatform).
template <class TestPlatform>
class GamePictureFixture : public GameWindowFixture {
protected:
    GamePictureFixture() : GameWindowFixture(platform) {}

    // What goes into the working folder before the game starts there.
    using WorkingFolder = std::function<testing::AssertionResult(const std::filesystem::path&)>;

    // Prepares the working folder (by default with a copy of the packed
    // archives), starts the application, which shows the title room, and
    // handles the messages of its start.
    testing::AssertionResult startGame(const WorkingFolder& prepare = copyPackedArchives)
    {
        testing::AssertionResult prepared = prepare(std::filesystem::current_path());
        if (!prepared)
            return prepared;
        app = std::make_unique<ZarnockTemplateApp>(view.get());
        core.reset(app->core);
        if (!app->startedUp())
            return testing::AssertionFailure() << "the application did not start up";
        MSG startMessage;
        while (platform.peekMessage(&startMessage, nullptr, 0, 0, PM_REMOVE))
            platform.dispatchMessage(&startMessage);
        return testing::AssertionSuccess();
    }

    // A room left in the last frame's input or timers waits for the next
    // pass to be deleted; a test that ends on that frame deletes it here, as
    // that pass would.
    void TearDown() override
    {
        reapAutomata();
        GameWindowFixture::TearDown();
    }

    // Runs `count` passes of the game's frame loop, each handling at most one
    // window message and drawing one frame.
    testing::AssertionResult runFrames(int count)
    {
        int ran = 0;
        bool running = true;
        runFrameLoop([&] {
            running = app->Update();
            return running && ++ran < count;
        });
        if (!running)
            return testing::AssertionFailure() << "the game stopped after " << ran << " frames";
        return testing::AssertionSuccess();
    }

    // Runs one frame at a time until `reached` holds after one, at most
    // `limit` frames.
    testing::AssertionResult runFramesUntil(const std::function<bool()>& reached, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            testing::AssertionResult ran = runFrames(1);
            if (!ran)
                return ran;
            if (reached())
                return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "not within " << limit << " frames";
    }

    // Queues Enter going down and up, as the keyboard sends it; the frame
    // loop hands the messages to the window.
    void pressEnter()
    {
        platform.postMessage(view->hwnd, WM_KEYDOWN, VK_RETURN, 1);
        platform.postMessage(view->hwnd, WM_KEYUP, VK_RETURN, 1 | KEY_WAS_DOWN | KEY_RELEASED);
    }

    // Pushes the SDL events of one press of the key (keyPress) to the game's
    // window. The platform turns them into window messages when the frame
    // loop next looks for one: a message per pass, so a key that types a
    // character takes three passes to arrive whole.
    void pressKey(SDL_Scancode scancode, SDL_Keycode sym, const char* typed = nullptr)
    {
        pushEvents(keyPress(scancode, sym, typed));
    }

    // Pushes the SDL events of a left click at the point, in window pixels
    // from the top-left corner: a message per pass, three passes in all.
    void click(int x, int y) { pushEvents(leftClick(x, y)); }

    // Pushes the SDL events to the game's window, in order.
    void pushEvents(const std::vector<SDL_Event>& events)
    {
        const Uint32 window = SDL_GetWindowID(platform.getNativeWindow(view->hwnd));
        for (const SDL_Event& event : events)
            pushTo(event, window);
    }

    // The last frame drawn, which the test then owns, or null before the first.
    std::unique_ptr<Image> takeFrame() { return std::move(platform.lastFrame); }

    TestPlatform platform;
    std::unique_ptr<ZarnockTemplateApp> app;
};

using RoomPictureFixture = GamePictureFixture<CapturingPlatform>;

}  // namespace Zarnock
