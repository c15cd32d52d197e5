// The game's application object, made once by the program entry. Its
// constructor is the whole start-up: the engine core at the desktop size, the
// content archives, the save record, the script host, the screen metrics for
// the scripts, the display font and the title room. Update is one pass of the
// frame loop. Never destroyed; main thread only.
#pragma once

namespace Zarnock {

class Win32Core;
class ZarnockView;

class ZarnockTemplateApp {
public:
    explicit ZarnockTemplateApp(ZarnockView* view);

    // Ticks the automatons, reaps the dead ones and runs the core's frame.
    // False once the core no longer runs, which ends the loop; the automatons
    // that died in that frame are then reaped too and the sound output is
    // closed.
    bool Update();

    // False when the start-up had to stop early (no OpenGL context): the
    // core then does not run and the first Update ends the loop.
    bool startedUp() const { return started; }

    Win32Core* core = nullptr;

private:
    void mountContent();
    void publishScreenMetrics();

    bool started = false;
};

// The core and the view of the running game.
extern Win32Core* cor;
extern ZarnockView* appView;
// The desktop size read at start-up; the surface is made this size.
extern int fullscreen_width;
extern int fullscreen_height;

// Asks the window to close and returns at once; the loop ends after the pass
// that handles the close.
void Quit();

}  // namespace Zarnock
