// The registry of 2D screens, which enter and leave it by themselves. Each
// frame it draws the enabled screens in list order over the 3D scenes, and it
// hands every input event the services pass on to every screen. It owns no
// screen. One engine thread; draws through the services' renderer.
#pragma once

#include <vector>

#include "ZarnEventDispatcher.h"

namespace Zarnock {

class Screen;

class ScreenManager : public EventDispatcher {
public:
    ScreenManager() = default;
    ~ScreenManager() override;

    // Gives the screen the services' renderer. No duplicate test: a screen
    // added twice is drawn twice and gets every event twice.
    void addScreen(Screen* screen);
    // Removes every occurrence; the screen itself is untouched.
    void removeScreen(Screen* screen);

    // A screen added during the pass is drawn in it; one removed is not.
    void Update();
    // Input events only; the services register the manager for the seven
    // input codes. Screens may be deleted by the handlers this runs.
    void handleEvent(Event* event) override;

    const std::vector<Screen*>& getScreens() const { return screens; }

private:
    void drawScreen(Screen* screen);
    // Visits the list in order while visits add or remove screens: the
    // cursor of every running walk follows removals before it.
    template <class Visit>
    void forEachScreen(Visit visit);

    std::vector<Screen*> screens;
    // The next position of each walk in progress (walks may nest).
    std::vector<size_t*> walkCursors;
};

}  // namespace Zarnock
