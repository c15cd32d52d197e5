// The keyboard and mouse side of Win32Core: the key map, the handlers that the
// window procedure calls, and the drain into the CoreInput.
#include "ZarnCoreInput.h"
#include "ZarnWin32Core.h"

namespace Zarnock {

namespace {

struct KeyMapping {
    UINT virtualKey;
    ZarnKEY key;
};

// The keys outside the runs of digits, letters, keypad digits and function keys.
constexpr KeyMapping SINGLE_KEYS[] = {
    {VK_BACK, 8},       {VK_TAB, 9},         {VK_CLEAR, 12},     {VK_RETURN, 13},
    {VK_PAUSE, 19},     {VK_ESCAPE, 27},     {VK_SPACE, 32},     {VK_CANCEL, 318},
    {VK_CAPITAL, 301},  {VK_PRIOR, 280},     {VK_NEXT, 281},     {VK_END, 279},
    {VK_HOME, 278},     {VK_LEFT, 276},      {VK_UP, 273},       {VK_RIGHT, 275},
    {VK_DOWN, 274},     {VK_SNAPSHOT, 316},  {VK_INSERT, 277},   {VK_DELETE, 127},
    {VK_HELP, 315},     {VK_LWIN, 311},      {VK_RWIN, 312},     {VK_APPS, 319},
    {VK_MULTIPLY, 268}, {VK_ADD, 270},       {VK_SUBTRACT, 269}, {VK_DECIMAL, 266},
    {VK_DIVIDE, 267},   {VK_NUMLOCK, 300},   {VK_SCROLL, 302},   {VK_LSHIFT, 304},
    {VK_RSHIFT, 303},   {VK_LCONTROL, 306},  {VK_RCONTROL, 305}, {VK_LMENU, 308},
    {VK_RMENU, 307},    {VK_OEM_1, 59},      {VK_OEM_PLUS, 61},  {VK_OEM_COMMA, 44},
    {VK_OEM_MINUS, 45}, {VK_OEM_PERIOD, 46}, {VK_OEM_2, 47},     {VK_OEM_3, 96},
    {VK_OEM_4, 91},     {VK_OEM_5, 92},      {VK_OEM_6, 93},     {VK_OEM_7, 39},
    {VK_OEM_8, 96},     {VK_OEM_102, 60},
};

struct KeyRun {
    UINT firstVirtualKey;
    int count;
    ZarnKEY firstKey;
};

constexpr KeyRun KEY_RUNS[] = {
    {VK_0, 10, 48},         // digits keep their codes
    {VK_A, 26, 97},         // letters become lower case
    {VK_NUMPAD0, 10, 256},  // keypad digits
    {VK_F1, 15, 282},       // F1 to F15
};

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
    std::fill(std::begin(keyMap), std::end(keyMap), 0);
    for (const KeyRun& run : KEY_RUNS) {
        for (int offset = 0; offset < run.count; ++offset) {
            keyMap[run.firstVirtualKey + UINT(offset)] = run.firstKey + offset;
        }
    }
    for (const KeyMapping& mapping : SINGLE_KEYS) {
        keyMap[mapping.virtualKey] = mapping.key;
    }
}

ZarnKEY Win32Core::mapKey(LPARAM lParam, WPARAM wParam) const
{
    const bool extended = (lParam & KEY_EXTENDED) != 0;
    if (wParam == VK_CONTROL) {
        return keyMap[extended ? VK_RCONTROL : VK_LCONTROL];
    }
    if (wParam == VK_MENU) {
        return keyMap[extended ? VK_RMENU : VK_LMENU];
    }
    return wParam < KEY_MAP_SIZE ? keyMap[wParam] : 0;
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

// Time stamps are the drain's tick count, not the message's. Button records
// carry no position of their own: the event has the last move's.
void Win32Core::handOn(const Win32Event& event)
{
    const int ticks = int(getTicks());
    switch (event.eventCode) {
    case INPUT_MOUSE_DOWN:
    case INPUT_MOUSE_UP:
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
