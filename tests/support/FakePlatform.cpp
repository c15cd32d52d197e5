/*
 * Records the window, OpenGL, cursor, sleep and joystick calls a platform gets, each as one text
 * line appended to `calls`, so a test can compare their order and arguments as strings. Messages
 * scripted by the test wait in `scripted` until the engine pumps events, which posts them to the
 * input queue. The constructor installs the object as the process-wide platform and the destructor
 * sets it back to null.
 */
#include "FakePlatform.h"

namespace Zarnock {

namespace {

// The "widthxheight" form the recorded lines use, e.g. 640 and 480 give "640x480".
std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

FakePlatform::FakePlatform()
{
    Platform::set(this);
}

FakePlatform::~FakePlatform()
{
    Platform::set(nullptr);
}

void FakePlatform::scriptMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    scripted.push_back(MSG{window, message, wParam, lParam});
}

void FakePlatform::pumpEvents()
{
    // Posts the messages in the order they were scripted; clearing afterwards means each one
    // arrives at exactly one pump, and waitEvents then reports false.
    for (const MSG& message : scripted) {
        queue.postInput(message);
    }
    scripted.clear();
}

bool FakePlatform::createNativeWindow(HWND, const char* title, int x, int y, int width, int height)
{
    calls.push_back("createWindow " + std::string(title) + " " + std::to_string(x) + "," +
                    std::to_string(y) + " " + sizeText(width, height));
    // The call is recorded even when refuseWindows makes it fail.
    return !refuseWindows;
}

void FakePlatform::showWindow(HWND, int showCommand)
{
    calls.push_back("showWindow " + std::to_string(showCommand));
}

void FakePlatform::enterFullscreen(HWND, int width, int height)
{
    calls.push_back("enterFullscreen " + sizeText(width, height));
}

void FakePlatform::leaveFullscreen(HWND)
{
    calls.push_back("leaveFullscreen");
}

void FakePlatform::setClientSize(HWND, int width, int height)
{
    calls.push_back("setClientSize " + sizeText(width, height));
}

GLContextResult FakePlatform::createGLContext(HWND)
{
    calls.push_back("createGLContext");
    return glResult;
}

void FakePlatform::swapBuffers(HWND)
{
    calls.push_back("swapBuffers");
}

int FakePlatform::showCursor(bool show)
{
    // A display counter in the manner of ShowCursor: from 0, two hides give -2 and a show then
    // gives -1; the line records the count after the change.
    cursorCount += show ? 1 : -1;
    calls.push_back("showCursor " + std::to_string(cursorCount));
    return cursorCount;
}

void FakePlatform::sleep(DWORD milliseconds)
{
    calls.push_back("sleep " + std::to_string(milliseconds));
    sleeps.push_back(milliseconds);
    // Sleeping moves the fake clock on, so getTickCount sees the time pass: 100000 ticks and a
    // sleep of 16 give 100016.
    ticks += milliseconds;
}

UINT FakePlatform::joyGetNumDevs()
{
    calls.push_back("joyGetNumDevs");
    return joystickCount;
}

UINT FakePlatform::joyGetPosEx(UINT joystick, JOYINFOEX* info)
{
    calls.push_back("joyGetPosEx " + std::to_string(joystick));
    const auto found = joysticks.find(joystick);
    if (found == joysticks.end()) {
        return JOYERR_UNPLUGGED;
    }
    // On a scripted error the caller's structure is left untouched.
    if (found->second.pollResult == JOYERR_NOERROR) {
        *info = found->second.state;
    }
    return found->second.pollResult;
}

UINT FakePlatform::joyGetDevCaps(UINT joystick, JOYCAPS* caps)
{
    calls.push_back("joyGetDevCaps " + std::to_string(joystick));
    const auto found = joysticks.find(joystick);
    if (found == joysticks.end()) {
        return JOYERR_UNPLUGGED;
    }
    *caps = found->second.caps;
    return found->second.capsResult;
}

}  // namespace Zarnock
