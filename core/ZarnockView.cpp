/*
 * Creates the game's window, turns its messages into calls on the core, and runs the loop that
 * alternates one queued message with one frame. The view registers the class, makes and shows the
 * window, and publishes the handle's address as its window data. WndProc forwards input to the
 * core once the core exists.
 */
#include "ZarnockView.h"

#include "ZarnInputEvent.h"
#include "ZarnPlatform.h"
#include "ZarnString.h"
#include "ZarnWin32Core.h"

namespace Zarnock {

namespace {

constexpr const char* WINDOW_CLASS = "ZODIROVOVUZIZUVOVI";
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
// The look-ahead for a key's character covers the keyboard messages.
constexpr UINT KEY_LOOKAHEAD_LAST = 1024;

// The character of a key: its WM_CHAR when that is the window's next message.
wchar16 takeCharacter(HWND hWnd)
{
    // Peeking without removing leaves any other message where it is. Only a WM_CHAR that comes
    // next in the 0 to KEY_LOOKAHEAD_LAST range is taken, so it is never dispatched as a message
    // of its own.
    Platform& platform = Platform::get();
    MSG next;
    if (!platform.peekMessage(&next, hWnd, 0, KEY_LOOKAHEAD_LAST, PM_NOREMOVE) ||
        next.message != WM_CHAR) {
        return 0;
    }
    platform.getMessage(&next, hWnd, 0, KEY_LOOKAHEAD_LAST);
    // The key's UTF-16 unit lies in the low 16 bits of wParam.
    return wchar16(next.wParam & 0xFFFF);
}

}  // namespace

ZarnockViewBase::~ZarnockViewBase() = default;

ZarnockView::ZarnockView(HINSTANCE, int showCommand, const wchar16* title)
{
    Platform& platform = Platform::get();
    // A second view finds the class already registered.
    platform.registerClass(WINDOW_CLASS, WndProc);
    hwnd = platform.createWindow(WINDOW_CLASS, String(title).c_str(), 0, 0, WINDOW_WIDTH,
                                 WINDOW_HEIGHT);
    // The core reads this as the address of hwnd, which is why the view cannot be copied.
    windowData = &hwnd;
    if (hwnd) {
        platform.showWindow(hwnd, showCommand);
    }
}

LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Platform& platform = Platform::get();
    if (!core) {
        return platform.defWindowProc(hWnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_DESTROY:
        platform.postQuitMessage(0);
        return 0;
    case WM_SIZE:
        core->handleResize(lParam);
        return 0;
    case WM_CLOSE:
        // The core shuts down before the default handling of the close runs.
        core->Shutdown();
        return platform.defWindowProc(hWnd, message, wParam, lParam);
    case WM_KEYDOWN:
        core->handleKeyDown(lParam, wParam, takeCharacter(hWnd));
        return 0;
    case WM_KEYUP:
        core->handleKeyUp(lParam, wParam);
        return 0;
    case WM_MOUSEMOVE:
        core->handleMouseMove(lParam, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        core->handleMouseDown(MOUSE_BUTTON_LEFT, lParam, wParam);
        return 0;
    case WM_LBUTTONUP:
        core->handleMouseUp(MOUSE_BUTTON_LEFT, lParam, wParam);
        return 0;
    case WM_RBUTTONDOWN:
        core->handleMouseDown(MOUSE_BUTTON_RIGHT, lParam, wParam);
        return 0;
    case WM_RBUTTONUP:
        core->handleMouseUp(MOUSE_BUTTON_RIGHT, lParam, wParam);
        return 0;
    case WM_MBUTTONDOWN:
        core->handleMouseDown(MOUSE_BUTTON_MIDDLE, lParam, wParam);
        return 0;
    case WM_MBUTTONUP:
        core->handleMouseUp(MOUSE_BUTTON_MIDDLE, lParam, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        core->handleMouseWheel(lParam, wParam);
        return 0;
    default:
        return platform.defWindowProc(hWnd, message, wParam, lParam);
    }
}

// A WM_QUIT is dispatched like any other message: only the frame ends the loop.
int runFrameLoop(const std::function<bool()>& frame)
{
    Platform& platform = Platform::get();
    MSG message;
    // A do-while: the frame runs on every pass, whether or not a message was waiting, so a burst
    // of messages is worked off one per frame.
    do {
        if (platform.peekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            platform.translateMessage(&message);
            platform.dispatchMessage(&message);
        }
    } while (frame());
    return int(message.wParam);
}

}  // namespace Zarnock
