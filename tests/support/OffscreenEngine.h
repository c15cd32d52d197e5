// The engine as the game runs it, in a small window of its own, for the
// benchmarks: the view, a renderer of type R and the Windows core without a
// frame budget (frames never sleep). Headless on SDL's offscreen driver and
// OpenAL's null device unless chosen from outside; useHeadlessDrivers must
// run before the engine is made.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ZarnWin32Core.h"
#include "ZarnockView.h"

namespace Zarnock {

inline void useHeadlessDrivers()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
}

template <class R>
struct OffscreenEngine {
    // Makes the core; false, saying why on standard error, without a window
    // or an OpenGL context.
    bool start(int width, int height)
    {
        if (!view.hwnd) {
            std::fputs("No window for an OpenGL context: nothing to measure.\n", stderr);
            return false;
        }
        constexpr int UNCAPPED = 0;
        core = std::make_unique<Win32Core>(&view, width, height, false, false, 0, 0, UNCAPPED,
                                           &renderer);
        if (!core->hasGLContext()) {
            std::fputs("No OpenGL context: nothing to measure.\n", stderr);
            return false;
        }
        return true;
    }

    ZarnockView view{nullptr, SW_SHOW, u"Harrowmede"};
    R renderer;
    std::unique_ptr<Win32Core> core;
};

}  // namespace Zarnock
