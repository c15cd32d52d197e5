/*
 * Turns platform input into stored state and events. Each setter records the new key, button,
 * pointer or joystick value when it fits the fixed arrays, then builds a new heap InputEvent and
 * hands it to dispatchEvent, which deletes it once listeners return. Joystick records are held by
 * value in a vector and found by device id; adding or removing one also sends an attach or detach
 * event.
 */
#include "ZarnCoreInput.h"

#include <algorithm>

namespace Zarnock {

namespace {

// Key codes and mouse buttons may come from scripts: only in-range ones
// index the state arrays.
bool inRange(int index, int count)
{
    return index >= 0 && index < count;
}

// A joystick event for the device; the caller fills in the rest.
InputEvent* newJoystickEvent(unsigned int deviceID)
{
    InputEvent* event = new InputEvent();
    event->joystickDeviceID = deviceID;
    return event;
}

}  // namespace

bool CoreInput::getKeyState(ZarnKEY key) const
{
    // The range check runs first, so a key such as -1 or 600 reads false without touching the
    // array.
    return inRange(key, MAX_KEYS) && keyboardState[key];
}

bool CoreInput::getMouseButtonState(int button) const
{
    return inRange(button, MAX_MOUSE_BUTTONS) && mouseButtons[button];
}

void CoreInput::setDeltaPosition(int dx, int dy)
{
    deltaMousePosition = Vector2(dx, dy);
}

void CoreInput::setMousePosition(int x, int y, int ticks)
{
    mousePosition = Vector2(x, y);
    // Sent after the position is stored, so the event and getMousePosition agree.
    dispatchPointerEvent(INPUT_MOUSE_MOVE, ticks);
}

void CoreInput::setMouseButtonState(int button, bool down, int ticks)
{
    dispatchPointerEvent(down ? INPUT_MOUSE_DOWN : INPUT_MOUSE_UP, ticks, button);
    // Stored only after delivery: listeners still see the previous state.
    if (inRange(button, MAX_MOUSE_BUTTONS))
        mouseButtons[button] = down;
}

void CoreInput::setKeyState(ZarnKEY key, wchar16 charCode, bool down, int ticks)
{
    InputEvent* event = new InputEvent(key, charCode, ticks);
    // Stored before delivery: listeners already see the new state.
    if (inRange(key, MAX_KEYS))
        keyboardState[key] = down;
    dispatchEvent(event, down ? INPUT_KEY_DOWN : INPUT_KEY_UP);
}

void CoreInput::mouseWheelUp(int ticks)
{
    dispatchPointerEvent(INPUT_WHEEL_UP, ticks);
}

void CoreInput::mouseWheelDown(int ticks)
{
    dispatchPointerEvent(INPUT_WHEEL_DOWN, ticks);
}

void CoreInput::dispatchPointerEvent(int code, int ticks, int button)
{
    // Every pointer event carries the stored position. Wheel events therefore report where the
    // last move left the pointer, and moves and wheels carry button 0.
    InputEvent* event = new InputEvent(mousePosition, ticks);
    event->mouseButton = button;
    dispatchEvent(event, code);
}

JoystickInfo* CoreInput::getJoystickInfoByIndex(unsigned int index)
{
    return index < joysticks.size() ? &joysticks[index] : nullptr;
}

JoystickInfo* CoreInput::getJoystickInfoByID(unsigned int deviceID)
{
    auto found = std::find_if(joysticks.begin(), joysticks.end(),
                              [deviceID](const JoystickInfo& j) { return j.deviceID == deviceID; });
    return found != joysticks.end() ? &*found : nullptr;
}

void CoreInput::addJoystick(unsigned int deviceID)
{
    // Ids are not checked for duplicates: adding one id twice makes two records, and lookups by id
    // find only the first.
    joysticks.emplace_back(deviceID);
    dispatchEvent(newJoystickEvent(deviceID), INPUT_JOY_ATTACHED);
}

void CoreInput::removeJoystick(unsigned int deviceID)
{
    JoystickInfo* joystick = getJoystickInfoByID(deviceID);
    if (!joystick)
        return;
    // Turns the found pointer back into an index. The erase shifts later records down, so pointers
    // taken earlier from either lookup no longer point where they did.
    joysticks.erase(joysticks.begin() + (joystick - joysticks.data()));
    dispatchEvent(newJoystickEvent(deviceID), INPUT_JOY_DETACHED);
}

void CoreInput::joystickButtonDown(unsigned int button, unsigned int deviceID)
{
    setJoystickButton(button, deviceID, true);
}

void CoreInput::joystickButtonUp(unsigned int button, unsigned int deviceID)
{
    setJoystickButton(button, deviceID, false);
}

void CoreInput::setJoystickButton(unsigned int button, unsigned int deviceID, bool down)
{
    JoystickInfo* joystick = getJoystickInfoByID(deviceID);
    if (!joystick)
        return;
    // Button 70 is not stored on a 64-button record, yet its button-down event still goes out with
    // button 70.
    if (button < JoystickInfo::MAX_BUTTONS)
        joystick->joystickButtonState[button] = down;
    InputEvent* event = newJoystickEvent(deviceID);
    event->joystickButton = button;
    dispatchEvent(event, down ? INPUT_JOY_BUTTON_DOWN : INPUT_JOY_BUTTON_UP);
}

void CoreInput::joystickAxisMoved(unsigned int axis, float value, unsigned int deviceID)
{
    JoystickInfo* joystick = getJoystickInfoByID(deviceID);
    if (!joystick)
        return;
    if (axis < JoystickInfo::MAX_AXES)
        joystick->joystickAxis[axis] = value;
    InputEvent* event = newJoystickEvent(deviceID);
    event->joystickAxis = axis;
    event->joystickAxisValue = value;
    dispatchEvent(event, INPUT_JOY_AXIS_MOVED);
}

InputEvent* CoreInput::createEvent(Event* event)
{
    // The same object seen through another type, not a copy; ownership stays with whoever held it.
    return dynamic_cast<InputEvent*>(event);
}

}  // namespace Zarnock
