// A Platform without devices, for tests. It installs itself as the process-wide
// platform for its lifetime. Scripted messages arrive at the next pump as
// device input would; the clock is set by the test and moves on by what is
// slept; window, OpenGL, cursor, sleep and joystick calls are recorded in
// order; joysticks are scripted per number.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ZarnPlatform.h"

namespace Zarnock {

class FakePlatform : public Platform {
public:
    struct Joystick {
        JOYCAPS caps;
        JOYINFOEX state;
        UINT pollResult = JOYERR_NOERROR;
        UINT capsResult = JOYERR_NOERROR;
    };

    FakePlatform();
    ~FakePlatform() override;

    // Queued at the next pump, with the merging of device input.
    void scriptMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    size_t queuedMessages() const { return queue.size(); }
    // The messages still queued, in order, without taking them.
    std::vector<MSG> queuedCopy() const { return queue.snapshot(); }

    void showWindow(HWND window, int showCommand) override;
    void enterFullscreen(HWND window, int width, int height) override;
    void leaveFullscreen(HWND window) override;
    void setClientSize(HWND window, int width, int height) override;
    DisplayMode getDesktopMode() override { return desktop; }
    GLContextResult createGLContext(HWND window) override;
    int getMultisampleBuffers(HWND) override { return 0; }
    void swapBuffers(HWND window) override;
    int showCursor(bool show) override;

    DWORD getTickCount() override { return ticks; }
    void sleep(DWORD milliseconds) override;

    UINT joyGetNumDevs() override;
    // JOYERR_UNPLUGGED for a number without a scripted joystick; the state
    // only when the scripted result is JOYERR_NOERROR.
    UINT joyGetPosEx(UINT joystick, JOYINFOEX* info) override;
    UINT joyGetDevCaps(UINT joystick, JOYCAPS* caps) override;

    DWORD ticks = 100000;
    std::vector<DWORD> sleeps;
    std::vector<std::string> calls;
    DisplayMode desktop = {1920, 1080, 60};
    GLContextResult glResult = GLContextResult::Created;
    bool refuseWindows = false;
    int cursorCount = 0;
    UINT joystickCount = 16;
    std::map<UINT, Joystick> joysticks;

protected:
    void pumpEvents() override;
    bool waitEvents() override { return !scripted.empty(); }
    bool createNativeWindow(HWND window, const char* title, int x, int y, int width,
                            int height) override;

private:
    std::vector<MSG> scripted;
};

}  // namespace Zarnock
