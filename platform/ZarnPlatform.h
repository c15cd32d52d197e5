// What the engine asks of the operating system, in Windows terms: the thread's
// message queue and window procedures, windows with an OpenGL context, the
// desktop mode, the cursor, a millisecond clock, sleep, threads, joysticks.
// One process-wide instance (get); tests install a fake (set). The queue and
// window records are shared logic; subclasses supply the devices behind them.
// Main thread only, except getTickCount, sleep and startThread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZarnMessageQueue.h"
#include "ZarnWin32Types.h"

namespace Zarnock {

// One window: the procedure of its class. The record outlives the window, so
// a handle never dangles; a destroyed window only stops taking messages.
struct PlatformWindow {
    WNDPROC procedure = nullptr;
    bool alive = true;
};

enum class GLContextResult {
    Created,
    NoWindow,        // the handle names no live window
    CreateFailed,    // the driver gave no context of the requested kind
    ActivateFailed,  // the context exists but could not be made current
};

class Platform {
public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform();

    // The installed platform, else the SDL one, made on first use and kept.
    static Platform& get();
    // Installs a platform that stays the caller's; null goes back to SDL.
    static void set(Platform* platform);

    // The message queue. Every peek and get first takes in what the devices
    // reported, so a look-ahead sees a character that arrived with its key.
    bool peekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
    // Waits for a matching message and removes it: 1, or 0 for WM_QUIT, or -1
    // when nothing can arrive any more.
    int getMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
    // False for a window that does not exist (null posts a thread message).
    bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void postQuitMessage(int exitCode);
    // Calls the window's procedure at once; 0 for a window that does not exist.
    LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Characters are queued when their key arrives; nothing is left to do.
    bool translateMessage(const MSG* message);
    // Calls the procedure of the message's window; thread messages go nowhere.
    LRESULT dispatchMessage(const MSG* message);
    // WM_CLOSE destroys the window, Alt+F4 closes it, and every other message,
    // system keys included, is swallowed.
    LRESULT defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Windows. A class name is registered once; createWindow gives null for an
    // unknown class or when the system refuses the window.
    bool registerClass(const char* className, WNDPROC procedure);
    HWND createWindow(const char* className, const char* title, int x, int y, int width,
                      int height);
    // Hides the window and sends it WM_DESTROY; its native window and OpenGL
    // context stay until the process ends, so a frame that is still running
    // draws into a live surface.
    void destroyWindow(HWND window);
    bool isWindow(HWND window) const;

    virtual void showWindow(HWND window, int showCommand) = 0;
    // Borderless at (0, 0), width x height, over the whole screen.
    virtual void enterFullscreen(HWND window, int width, int height) = 0;
    // Back to a bordered window and the desktop's own display mode.
    virtual void leaveFullscreen(HWND window) = 0;
    // The size of the window's drawing area; its corner stays.
    virtual void setClientSize(HWND window, int width, int height) = 0;
    virtual DisplayMode getDesktopMode() = 0;
    // A compatibility-profile context (no core profile, no accumulation
    // buffers), made current, swap interval 0. A window keeps its context
    // through size and full-screen changes; a second call keeps the first.
    virtual GLContextResult createGLContext(HWND window) = 0;
    // Sample buffers of the window's context; 0 without multisampling.
    virtual int getMultisampleBuffers(HWND window) = 0;
    // Does nothing for a window without a context.
    virtual void swapBuffers(HWND window) = 0;
    // Counted like Windows' display counter: the cursor shows while the count
    // is at least 0. Returns the new count.
    virtual int showCursor(bool show) = 0;

    // Milliseconds since the system started, truncated to 32 bits.
    virtual DWORD getTickCount() = 0;
    virtual void sleep(DWORD milliseconds) = 0;
    // Runs entry(argument) on a new detached thread; false when none starts.
    bool startThread(ThreadEntry entry, void* argument);

    // Joysticks are numbered 0 to joyGetNumDevs() - 1; JOYERR_UNPLUGGED for a
    // number with no device behind it.
    virtual UINT joyGetNumDevs() = 0;
    virtual UINT joyGetPosEx(UINT joystick, JOYINFOEX* info) = 0;
    virtual UINT joyGetDevCaps(UINT joystick, JOYCAPS* caps) = 0;

protected:
    // Turns the device events that arrived since the last call into messages.
    virtual void pumpEvents() = 0;
    // Blocks until device events may have arrived; false when none ever will.
    virtual bool waitEvents() = 0;
    // Makes the native window behind a new record; false when refused.
    virtual bool createNativeWindow(HWND window, const char* title, int x, int y, int width,
                                    int height) = 0;

    // Live windows in order of creation.
    std::vector<HWND> liveWindows() const;

    MessageQueue queue;

private:
    std::map<std::string, WNDPROC> classes;
    std::vector<std::unique_ptr<PlatformWindow>> windows;
};

}  // namespace Zarnock
