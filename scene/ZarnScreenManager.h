// The registry of 2D screens, which enter and leave it by themselves. Each
// frame it draws the enabled screens in list order over the 3D scenes, and it
// hands every input event the services pass on to every screen. It owns no
// screen; a screen that dies leaves every manager listing it. One engine
// thread; draws through the services' renderer.
#pragma once

#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnEventDispatcher.h"

namespace Zarnock {

class Screen;

class ScreenManager : public EventDispatcher {
public:
    ScreenManager() = default;
    // The screens still listed no longer name this manager.
    ~ScreenManager() override;

    // Gives the screen the services' renderer. No duplicate test: a screen
    // added twice is drawn twice and gets every event twice.
    void addScreen(Screen* screen);
    // Removes every occurrence; of the screen only its record of the
    // managers listing it changes.
    void removeScreen(Screen* screen);

    // A screen added during the pass is drawn in it; one removed is not.
    void Update();
    // Input events only; the services register the manager for the seven
    // input codes. Screens may be deleted by the handlers this runs.
    void handleEvent(Event* event) override;

    const std::vector<Screen*>& getScreens() const { return screens; }

private:
    friend class BackLinks<Screen, ScreenManager>;

    // Called by a dying screen that this manager lists.
    void forgetLink(Screen* dying);
    // Every entry of the screen leaves the list, and running walks follow;
    // whether it was listed.
    bool eraseScreen(const Screen* screen);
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
