#include "ZarnScreenManager.h"

namespace Zarnock {

ScreenManager::~ScreenManager() = default;

void ScreenManager::addScreen(Screen* screen) {
    // Next issue, with Screen: the screen first takes the services' renderer
    // (Screen::setRenderer).
    screens.push_back(screen);
}

void ScreenManager::removeScreen(Screen* screen) { std::erase(screens, screen); }

void ScreenManager::Update() {
    // Next issue, with Screen: for each index while below the list's current
    // length, every enabled screen sets the renderer's orthographic mode, at
    // yCoordinateSize * xRes / yRes (floating point) by yCoordinateSize for
    // normalised coordinates, else at the renderer's resolution; then it
    // draws through drawFilter when it has a filter shader, else Render.
}

void ScreenManager::handleEvent([[maybe_unused]] Event* event) {
    // Next issue, with Screen: for each index while below the list's current
    // length, Screen::handleInputEvent of every screen, enabled or not.
}

}  // namespace Zarnock
