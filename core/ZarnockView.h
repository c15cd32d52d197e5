// The view: the one top-level window of the game, made through the platform
// layer with the window class "ZODIROVOVUZIZUVOVI", and the window procedure
// of that class. The view does not destroy its window. Main thread only.
#pragma once

#include <functional>

#include "ZarnGlobals.h"
#include "ZarnWin32Types.h"

namespace Zarnock {

// What the core is handed: the window data is read as the address of a
// window handle.
class ZarnockViewBase {
public:
    ZarnockViewBase() = default;
    virtual ~ZarnockViewBase();

    void* windowData = nullptr;
};

class ZarnockView : public ZarnockViewBase {
public:
    // A 640 x 480 window at (0, 0), shown with the given show command; the
    // handle is null when the system refused the window.
    ZarnockView(HINSTANCE instance, int showCommand, const wchar16* title);
    // The window data points into this object.
    ZarnockView(const ZarnockView&) = delete;
    ZarnockView& operator=(const ZarnockView&) = delete;

    HWND hwnd = nullptr;
};

// Turns the window's messages into the core's calls; until the core exists,
// and for every message it does not handle, the platform's default.
LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The program's loop: each pass takes at most one queued message, dispatches
// it, then runs one frame; it stops when the frame reports false. Returns the
// wParam of the last message taken (0 when none was).
int runFrameLoop(const std::function<bool()>& frame);

}  // namespace Zarnock
