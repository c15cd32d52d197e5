// The keyboard and mouse side of Win32Core: key messages through the key map,
// the handlers that the window procedure calls, and the drain into the
// CoreInput.
#include "ZarnCoreInput.h"
#include "ZarnWin32Core.h"

namespace Zarnock {

namespace {

// A mouse message's coordinates: the signed halves of lParam.
Win32Event pointerEvent(int code, LPARAM lParam)
{
    Win32Event event;
    event.eventCode = code;
    event.mouseX = signedLowWord(uintptr_t(lParam));
    event.mouseY = signedHighWord(uintptr_t(lParam));
    return event;
}

Win32Event keyEvent(int code, ZarnKEY key, wchar16 character)
{
    Win32Event event;
    event.eventCode = code;
    event.keyCode = key;
    event.unicodeChar = character;
    return event;
}

Win32Event buttonEvent(int code, int button, LPARAM lParam)
{
    Win32Event event = pointerEvent(code, lParam);
    event.mouseButton = int8_t(button);
    return event;
}

}  // namespace

void Win32Core::initKeymap()
{
    keyMap = createKeyMap();
}

ZarnKEY Win32Core::mapKey(LPARAM lParam, WPARAM wParam) const
{
    return mapVirtualKey(keyMap, wParam, (lParam & KEY_EXTENDED) != 0);
}

// Every auto-repeat of a held key is queued like a first press.
void Win32Core::handleKeyDown(LPARAM lParam, WPARAM wParam, wchar16 character)
{
    queueEvent(keyEvent(INPUT_KEY_DOWN, mapKey(lParam, wParam), character));
}

void Win32Core::handleKeyUp(LPARAM lParam, WPARAM wParam)
{
    queueEvent(keyEvent(INPUT_KEY_UP, mapKey(lParam, wParam), 0));
}

void Win32Core::handleMouseDown(int mouseCode, LPARAM lParam, WPARAM)
{
    queueEvent(buttonEvent(INPUT_MOUSE_DOWN, mouseCode, lParam));
}

void Win32Core::handleMouseUp(int mouseCode, LPARAM lParam, WPARAM)
{
    queueEvent(buttonEvent(INPUT_MOUSE_UP, mouseCode, lParam));
}

void Win32Core::handleMouseMove(LPARAM lParam, WPARAM)
{
    queueEvent(pointerEvent(INPUT_MOUSE_MOVE, lParam));
}

// The wheel's delta is the signed high half of wParam.
void Win32Core::handleMouseWheel(LPARAM lParam, WPARAM wParam)
{
    const bool backward = int32_t(uint32_t(wParam)) < 0;
    queueEvent(pointerEvent(backward ? INPUT_WHEEL_DOWN : INPUT_WHEEL_UP, lParam));
}

void Win32Core::queueEvent(const Win32Event& event)
{
    lockMutex(eventMutex);
    win32Events.push_back(event);
    unlockMutex(eventMutex);
}

// Walks by position and copies each record before handing it on: a listener
// may queue more input, which can move the queue's storage.
void Win32Core::checkEvents()
{
    lockMutex(eventMutex);
    for (size_t i = 0; i < win32Events.size(); ++i) {
        const Win32Event event = win32Events[i];
        if (event.eventGroup == Win32Event::INPUT_EVENT) {
            handOn(event);
        }
    }
    win32Events.clear();
    unlockMutex(eventMutex);
}

// Time stamps are the drain's tick count, not the message's. A button record
// places the pointer at its own position first, so the event carries where
// the click happened even when no move came before it.
void Win32Core::handOn(const Win32Event& event)
{
    const int ticks = int(getTicks());
    switch (event.eventCode) {
    case INPUT_MOUSE_DOWN:
    case INPUT_MOUSE_UP:
        lastMouseX = event.mouseX;
        lastMouseY = event.mouseY;
        input->setPointerPosition(event.mouseX, event.mouseY);
        input->setMouseButtonState(event.mouseButton, event.eventCode == INPUT_MOUSE_DOWN, ticks);
        break;
    case INPUT_MOUSE_MOVE:
        input->setDeltaPosition(event.mouseX - lastMouseX, event.mouseY - lastMouseY);
        lastMouseX = event.mouseX;
        lastMouseY = event.mouseY;
        input->setMousePosition(event.mouseX, event.mouseY, ticks);
        break;
    case INPUT_WHEEL_UP:
        input->mouseWheelUp(ticks);
        break;
    case INPUT_WHEEL_DOWN:
        input->mouseWheelDown(ticks);
        break;
    case INPUT_KEY_DOWN:
    case INPUT_KEY_UP:
        input->setKeyState(event.keyCode, event.unicodeChar, event.eventCode == INPUT_KEY_DOWN,
                           ticks);
        break;
    default:
        break;
    }
}

}  // namespace Zarnock
