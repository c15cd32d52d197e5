/*
 * Keeps an unowned list of screens, each linked back through its managerLinks so either side can
 * leave first. Each frame it draws the enabled screens and passes input events to all of them,
 * through a walk whose cursor follows removals made by the screens it visits.
 */
#include "ZarnScreenManager.h"

#include <cstddef>

#include "ZarnCoreServices.h"
#include "ZarnInputEvent.h"
#include "ZarnRenderer.h"
#include "ZarnScreen.h"

namespace Zarnock {

ScreenManager::~ScreenManager()
{
    // Unlinks from every screen still listed, so none calls back into this manager once it is
    // gone.
    for (Screen* screen : screens)
        screen->managerLinks.removeAll(this);
}

void ScreenManager::addScreen(Screen* screen)
{
    if (!screen)
        return;
    screen->setRenderer(CoreServices::getInstance()->getRenderer());
    screens.push_back(screen);
    screen->managerLinks.add(this);
}

// Only a listed screen is touched: one that died has left the list.
void ScreenManager::removeScreen(Screen* screen)
{
    if (eraseScreen(screen))
        screen->managerLinks.removeAll(this);
}

void ScreenManager::forgetLink(Screen* dying)
{
    eraseScreen(dying);
}

bool ScreenManager::eraseScreen(const Screen* screen)
{
    const size_t listed = screens.size();
    // Walking from the back keeps the indices still to check valid after an erase.
    for (size_t i = screens.size(); i > 0; --i) {
        if (screens[i - 1] != screen)
            continue;
        for (size_t* cursor : walkCursors) {
            // Example: a walk whose next index is 3 drops to 2 when index 1 goes, so the screen
            // that slid into slot 2 is still visited; removing the screen just visited, at cursor
            // - 1, works the same way.
            if (i - 1 < *cursor)
                --*cursor;
        }
        screens.erase(screens.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
    return screens.size() != listed;
}

template <class Visit>
void ScreenManager::forEachScreen(Visit visit)
{
    size_t cursor = 0;
    walkCursors.push_back(&cursor);
    while (cursor < screens.size())
        visit(screens[cursor++]);
    walkCursors.pop_back();
}

void ScreenManager::Update()
{
    forEachScreen([this](Screen* screen) {
        if (screen->enabled)
            drawScreen(screen);
    });
}

void ScreenManager::drawScreen(Screen* screen)
{
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer)
        return;
    // The screen picks its orthographic size from the renderer's resolution; one with a filter
    // shader draws through it instead of rendering directly.
    const Vector2 size = screen->getOrthoSize(renderer->getXRes(), renderer->getYRes());
    renderer->setOrthoMode(size.x, size.y);
    if (screen->hasFilterShader())
        screen->drawFilter();
    else
        screen->Render();
}

void ScreenManager::handleEvent(Event* event)
{
    // Scripts may dispatch plain events from the services under these codes.
    if (!event || !(event->getEventType() == "InputEvent"))
        return;
    // Any event with that type name is taken as an InputEvent.
    auto* input = static_cast<InputEvent*>(event);
    forEachScreen([input](Screen* screen) { screen->handleInputEvent(input); });
}

}  // namespace Zarnock
