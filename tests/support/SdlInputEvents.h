// SDL input events built as a keyboard or a mouse sends them, and pushed onto
// SDL's queue addressed to a window, for tests that drive the SDL platform's
// translation: the platform reads them at its next pump as it reads a real
// keyboard's or mouse's.
#pragma once

#include <SDL.h>

#include <vector>

#include <gtest/gtest.h>

namespace Zarnock {

inline SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                     Uint8 repeat = 0)
{
    SDL_Event event = {};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

inline SDL_Event text(const char* utf8)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    return event;
}

// One press of a key without modifiers: down, the text it types when it
// types one (null for keys such as Enter, which SDL sends no text for), up.
inline std::vector<SDL_Event> keyPress(SDL_Scancode scancode, SDL_Keycode sym,
                                       const char* typed = nullptr)
{
    std::vector<SDL_Event> events{key(SDL_KEYDOWN, scancode, sym)};
    if (typed)
        events.push_back(text(typed));
    events.push_back(key(SDL_KEYUP, scancode, sym));
    return events;
}

inline SDL_Event motion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

inline SDL_Event button(Uint32 type, Uint8 which, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// One click of the left button at the point, as a mouse sends it: the
// pointer moves there, then the button goes down and up.
inline std::vector<SDL_Event> leftClick(int x, int y)
{
    return {motion(x, y), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y),
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y)};
}

// Addresses the event to the window, whatever its kind, and pushes it.
inline void pushTo(SDL_Event event, Uint32 windowID)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.key.windowID = windowID;
        break;
    case SDL_TEXTINPUT:
        event.text.windowID = windowID;
        break;
    case SDL_MOUSEMOTION:
        event.motion.windowID = windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.button.windowID = windowID;
        break;
    case SDL_MOUSEWHEEL:
        event.wheel.windowID = windowID;
        break;
    case SDL_WINDOWEVENT:
        event.window.windowID = windowID;
        break;
    default:
        break;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

}  // namespace Zarnock
