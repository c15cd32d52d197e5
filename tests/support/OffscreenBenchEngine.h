// The engine as the game runs it, for benchmark programs: a window of its own
// on SDL's offscreen driver (unless a display is chosen from outside), the
// renderer of the given class and a core whose frame never sleeps. Not for
// tests: start() reports on standard error why nothing can be measured.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ZarnWin32Core.h"
#include "ZarnockView.h"

namespace Zarnock {

template <typename RendererClass>
struct OffscreenBenchEngine {
    // Before the benchmark library reads the command line.
    static void chooseHeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }

    // False, with a line on standard error, when there is no context.
    bool start(int width, int height)
    {
        if (!view.hwnd) {
            std::fputs("No window for an OpenGL context: nothing to measure.\n", stderr);
            return false;
        }
        // Frame rate 0: no frame budget, so the frame never sleeps.
        core = std::make_unique<Win32Core>(&view, width, height, false, false, 0, 0, 0, &renderer);
        if (!core->hasGLContext()) {
            std::fputs("No OpenGL context: nothing to measure.\n", stderr);
            return false;
        }
        return true;
    }

    ZarnockView view{nullptr, SW_SHOW, u"Harrowmede"};
    RendererClass renderer;
    std::unique_ptr<Win32Core> core;
};

}  // namespace Zarnock
