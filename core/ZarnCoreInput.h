// The core's input state: keys, mouse buttons, pointer and joysticks. The
// platform core feeds it once per frame; every change is sent to listeners as
// a new InputEvent. Owned by the Core; the joystick records are held by value.
#pragma once

#include <vector>

#include "ZarnEventDispatcher.h"
#include "ZarnInputEvent.h"
#include "ZarnVector2.h"

namespace Zarnock {

class JoystickInfo {
public:
    static constexpr unsigned int MAX_AXES = 32;
    static constexpr unsigned int MAX_BUTTONS = 64;

    JoystickInfo() = default;
    explicit JoystickInfo(unsigned int newDeviceID) : deviceID(newDeviceID) {}

    float joystickAxis[MAX_AXES] = {};
    bool joystickButtonState[MAX_BUTTONS] = {};
    unsigned int deviceID = 0;
};

class CoreInput : public EventDispatcher {
public:
    static constexpr int MAX_KEYS = 512;
    static constexpr int MAX_MOUSE_BUTTONS = 3;

    CoreInput() = default;
    ~CoreInput() override = default;

    // False for codes outside 0..511, which are never stored (their events
    // are still sent).
    bool getKeyState(ZarnKEY key) const;
    // False for buttons outside 0..2, which are never stored.
    bool getMouseButtonState(int button) const;
    Vector2 getMousePosition() const { return mousePosition; }
    Vector2 getMouseDelta() const { return deltaMousePosition; }

    void setDeltaPosition(int dx, int dy);
    void setMousePosition(int x, int y, int ticks);
    // Stores the pointer position and sends no move event.
    void setPointerPosition(int x, int y) { mousePosition = Vector2(x, y); }
    void setMouseButtonState(int button, bool down, int ticks);
    void setKeyState(ZarnKEY key, wchar16 charCode, bool down, int ticks);
    void mouseWheelUp(int ticks);
    void mouseWheelDown(int ticks);

    int getNumJoysticks() const { return static_cast<int>(joysticks.size()); }
    // Null for an index past the end. The pointer lives until the list changes.
    JoystickInfo* getJoystickInfoByIndex(unsigned int index);
    // The first joystick with that id, or null.
    JoystickInfo* getJoystickInfoByID(unsigned int deviceID);
    void addJoystick(unsigned int deviceID);
    void removeJoystick(unsigned int deviceID);
    // An unknown device changes nothing and sends nothing. A button or axis
    // outside the record's range is not stored, but its event is sent, as for
    // keys above 511.
    void joystickButtonDown(unsigned int button, unsigned int deviceID);
    void joystickButtonUp(unsigned int button, unsigned int deviceID);
    void joystickAxisMoved(unsigned int axis, float value, unsigned int deviceID);

    // For scripts: the same event seen as an InputEvent (null when it is not one).
    static InputEvent* createEvent(Event* event);

private:
    void dispatchPointerEvent(int code, int eventTicks, int button = 0);
    void setJoystickButton(unsigned int button, unsigned int deviceID, bool down);

    std::vector<JoystickInfo> joysticks;
    bool keyboardState[MAX_KEYS] = {};
    bool mouseButtons[MAX_MOUSE_BUTTONS] = {};
    Vector2 mousePosition;
    Vector2 deltaMousePosition;
};

}  // namespace Zarnock
