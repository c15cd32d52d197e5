// The game's application object, made once by the program entry: it builds
// the engine core over the view's window, full screen at the desktop size,
// and runs one engine frame per pass of the loop. Never destroyed.
#pragma once

#include "ZarnockView.h"

namespace Zarnock {

class Win32Core;

class ZarnockTemplateApp {
public:
    explicit ZarnockTemplateApp(ZarnockView* view);

    // False once the core no longer runs, which ends the loop.
    bool Update();

    Win32Core* core = nullptr;
};

// The core and the view of the running game.
extern Win32Core* cor;
extern ZarnockView* appView;

// Asks the window to close; the loop ends after the pass that handles it.
void Quit();

}  // namespace Zarnock
