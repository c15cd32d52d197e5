// The event CoreInput (and screen entities) send for every input change:
// pointer, mouse button, key with its character, time stamp and joystick
// fields. Heap-allocated by the sender; dispatchEvent deletes it.
#pragma once

#include "ZarnEvent.h"
#include "ZarnGlobals.h"
#include "ZarnVector2.h"

namespace Zarnock {

// The engine's key code, as produced by the platform key map; 0 = no entry.
typedef int ZarnKEY;

// Codes 3..6 are sent by screen entities only; 9..12 are unused.
enum InputEventCode : int {
    INPUT_MOUSE_DOWN = 0,
    INPUT_MOUSE_UP = 1,
    INPUT_MOUSE_MOVE = 2,
    INPUT_MOUSE_OVER = 3,
    INPUT_MOUSE_OUT = 4,
    INPUT_DOUBLE_CLICK = 5,
    INPUT_MOUSE_UP_OUTSIDE = 6,
    INPUT_WHEEL_UP = 7,
    INPUT_WHEEL_DOWN = 8,
    INPUT_KEY_DOWN = 13,
    INPUT_KEY_UP = 14,
    INPUT_JOY_BUTTON_DOWN = 15,
    INPUT_JOY_BUTTON_UP = 16,
    INPUT_JOY_AXIS_MOVED = 17,
    INPUT_JOY_ATTACHED = 18,
    INPUT_JOY_DETACHED = 19,
};

enum MouseButton : int {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
};

class InputEvent : public Event {
public:
    // Joystick events: only the joystick fields are filled in afterwards.
    InputEvent();
    InputEvent(ZarnKEY key, wchar16 charCode, int timestamp);
    InputEvent(Vector2 mousePosition, int timestamp);
    ~InputEvent() override = default;

    ZarnKEY keyCode() const { return key; }
    ZarnKEY getKey() const { return key; }
    Vector2 getMousePosition() const { return mousePosition; }
    int getMouseButton() const { return mouseButton; }

    int mouseButton = 0;
    Vector2 mousePosition;
    ZarnKEY key = 0;
    wchar16 charCode = 0;
    int timestamp = 0;
    unsigned int joystickDeviceID = 0;
    float joystickAxisValue = 0.0f;
    unsigned int joystickButton = 0;
    unsigned int joystickAxis = 0;
};

}  // namespace Zarnock
