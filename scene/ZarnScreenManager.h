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

    // No duplicate test: a screen added twice is drawn twice and gets every
    // event twice.
    void addScreen(Screen* screen);
    // Removes every occurrence; the screen itself is untouched.
    void removeScreen(Screen* screen);

    void Update();
    // The services register the manager for the seven input codes only.
    void handleEvent(Event* event) override;

    const std::vector<Screen*>& getScreens() const { return screens; }

private:
    std::vector<Screen*> screens;
};

}  // namespace Zarnock
