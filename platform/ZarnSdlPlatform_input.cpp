// SDL events as Windows messages: keys as virtual keys with the Windows key
// flags, characters as WM_CHAR, the mouse, the wheel, resizes and closes.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "ZarnSdlPlatform.h"
#include "ZarnSystemKeys.h"

namespace Zarnock {

namespace {

struct KeyEntry {
    SDL_Scancode scancode;
    UINT virtualKey;
};

// The keys outside the runs of letters, digits and function keys.
constexpr KeyEntry KEY_TABLE[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_HELP, VK_HELP},
    {SDL_SCANCODE_CANCEL, VK_CANCEL},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};

// The keypad's digits and point, with num lock on and off.
struct KeypadEntry {
    SDL_Scancode scancode;
    UINT withNumLock;
    UINT withoutNumLock;
};

constexpr KeypadEntry KEYPAD_TABLE[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT},      {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},   {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

// Keys that Windows marks with the extended-key flag.
constexpr SDL_Scancode EXTENDED_KEYS[] = {
    SDL_SCANCODE_RCTRL,       SDL_SCANCODE_RALT,      SDL_SCANCODE_INSERT,
    SDL_SCANCODE_DELETE,      SDL_SCANCODE_HOME,      SDL_SCANCODE_END,
    SDL_SCANCODE_PAGEUP,      SDL_SCANCODE_PAGEDOWN,  SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_LEFT,        SDL_SCANCODE_DOWN,      SDL_SCANCODE_UP,
    SDL_SCANCODE_KP_ENTER,    SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_NUMLOCKCLEAR,
    SDL_SCANCODE_LGUI,        SDL_SCANCODE_RGUI,      SDL_SCANCODE_APPLICATION,
    SDL_SCANCODE_PRINTSCREEN,
};

UINT virtualKeyOf(const SDL_Keysym& keysym)
{
    // Letters follow the keyboard layout, as Windows' virtual keys do; the
    // other keys are named by their place on the keyboard.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
        return VK_A + UINT(keysym.sym - SDLK_a);
    }
    const SDL_Scancode code = keysym.scancode;
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return VK_A + UINT(code - SDL_SCANCODE_A);
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        return VK_0 + 1 + UINT(code - SDL_SCANCODE_1);
    }
    if (code == SDL_SCANCODE_0) {
        return VK_0;
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        return VK_F1 + UINT(code - SDL_SCANCODE_F1);
    }
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) {
        return VK_F13 + UINT(code - SDL_SCANCODE_F13);
    }
    for (const KeypadEntry& entry : KEYPAD_TABLE) {
        if (entry.scancode == code) {
            return (keysym.mod & KMOD_NUM) ? entry.withNumLock : entry.withoutNumLock;
        }
    }
    for (const KeyEntry& entry : KEY_TABLE) {
        if (entry.scancode == code) {
            return entry.virtualKey;
        }
    }
    return 0;
}

bool isExtendedKey(SDL_Scancode code)
{
    return std::find(std::begin(EXTENDED_KEYS), std::end(EXTENDED_KEYS), code) !=
           std::end(EXTENDED_KEYS);
}

// The character Windows gives a key for which SDL sends no text; 0 for the
// keys whose characters come as SDL text.
char16_t controlCharacterOf(UINT virtualKey, bool control, bool alt)
{
    switch (virtualKey) {
    case VK_BACK:
        return control ? 0x7F : 0x08;
    case VK_TAB:
        return control ? 0 : 0x09;
    case VK_RETURN:
        return control ? 0x0A : 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    default:
        break;
    }
    if (control && !alt && virtualKey >= VK_A && virtualKey < VK_A + 26) {
        return char16_t(virtualKey - VK_A + 1);
    }
    return 0;
}

// Bytes in the UTF-8 sequence that the byte starts; 0 for a byte that
// cannot start one.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    return (lead >> 3) == 0x1E ? 4 : 0;
}

// UTF-8 to UTF-16 units; a character above U+FFFF becomes a surrogate pair
// and a malformed sequence one U+FFFD.
std::u16string utf16Of(const char* text)
{
    std::u16string units;
    const auto* byte = reinterpret_cast<const unsigned char*>(text);
    while (*byte) {
        const int length = sequenceLength(*byte);
        char32_t code = length == 1 ? *byte : *byte & (0x7F >> length);
        int taken = 1;
        for (; taken < length && (byte[taken] & 0xC0) == 0x80; ++taken) {
            code = (code << 6) | (byte[taken] & 0x3F);
        }
        if (length == 0 || taken < length || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        byte += taken;
        if (code > 0xFFFF) {
            code -= 0x10000;
            units.push_back(char16_t(0xD800 + (code >> 10)));
            units.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(char16_t(code));
        }
    }
    return units;
}

}  // namespace

void SdlPlatform::pumpEvents()
{
    if (!videoReady) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        translate(event);
    }
}

bool SdlPlatform::waitEvents()
{
    return videoReady && SDL_WaitEvent(nullptr) == 1;
}

void SdlPlatform::translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        postToAll(WM_CLOSE);
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        translateText(event);
        break;
    case SDL_MOUSEMOTION:
        translateMouseMotion(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        translateMouseButton(event);
        break;
    case SDL_MOUSEWHEEL:
        translateMouseWheel(event);
        break;
    default:
        break;
    }
}

void SdlPlatform::translateWindowEvent(const SDL_Event& event)
{
    HWND window = windowOf(event.window.windowID);
    if (!window) {
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        queue.post(MSG{window, WM_CLOSE, 0, 0});
        break;
    case SDL_WINDOWEVENT_MOVED:
        refreshPointer(window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A minimised window reports 0 x 0, which no projection can use.
        if (event.window.data1 > 0 && event.window.data2 > 0) {
            queue.postSize(MSG{window, WM_SIZE, SIZE_RESTORED,
                               makeLParam(event.window.data1, event.window.data2)});
        }
        // After the size, so that the pointer is placed in the window as it now is.
        refreshPointer(window);
        break;
    default:
        break;
    }
}

// System keys (isSystemKey) reach default processing, not the engine.
void SdlPlatform::translateKey(const SDL_KeyboardEvent& key)
{
    input.textAnchor = 0;
    const UINT virtualKey = virtualKeyOf(key.keysym);
    HWND window = windowOf(key.windowID);
    if (!virtualKey || !window) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    const bool control = (key.keysym.mod & KMOD_CTRL) != 0;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool system = isSystemKey(virtualKey, control, alt);
    LPARAM flags = 1;
    if (isExtendedKey(key.keysym.scancode)) {
        flags |= KEY_EXTENDED;
    }
    if (system && alt) {
        flags |= KEY_ALT_CONTEXT;
    }
    if (!down) {
        flags |= KEY_WAS_DOWN | KEY_RELEASED;
    } else if (key.repeat) {
        flags |= KEY_WAS_DOWN;
    }
    const UINT message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    const MessageQueue::Serial serial = queue.postInput(MSG{window, message, virtualKey, flags});
    if (!down) {
        return;
    }
    const UINT characterMessage = system ? WM_SYSCHAR : WM_CHAR;
    if (const char16_t character = controlCharacterOf(virtualKey, control, alt)) {
        queue.postBehind(serial, MSG{window, characterMessage, character, flags});
        return;
    }
    input.textAnchor = serial;
    input.textAnchorIsSystem = system;
    input.textFlags = flags;
}

// The text of a key follows it at once, so that the window procedure finds
// the character right behind its key-down, even when a pointer move arrived
// between the two.
void SdlPlatform::translateText(const SDL_Event& event)
{
    HWND window = windowOf(event.text.windowID);
    if (!window) {
        return;
    }
    const bool afterKey = input.textAnchor != 0;
    const UINT message = afterKey && input.textAnchorIsSystem ? WM_SYSCHAR : WM_CHAR;
    const LPARAM flags = afterKey ? input.textFlags : 1;
    MessageQueue::Serial behind = input.textAnchor;
    for (const char16_t unit : utf16Of(event.text.text)) {
        behind = queue.postBehind(behind, MSG{window, message, unit, flags});
    }
    input.textAnchor = 0;
}

void SdlPlatform::translateMouseMotion(const SDL_Event& event)
{
    if (HWND window = windowOf(event.motion.windowID)) {
        movePointer(window, event.motion.x, event.motion.y);
        input.sdlPointerStale = false;
    }
}

void SdlPlatform::movePointer(HWND window, int x, int y)
{
    input.mouseX = x;
    input.mouseY = y;
    queue.postInput(MSG{window, WM_MOUSEMOVE, 0, makeLParam(x, y)});
}

// A click carries SDL's idea of the pointer, unless the system told a newer
// one since SDL last saw it move.
void SdlPlatform::translateMouseButton(const SDL_Event& event)
{
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    UINT message = 0;
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    default:
        return;
    }
    if (HWND window = windowOf(event.button.windowID)) {
        if (!input.sdlPointerStale) {
            input.mouseX = event.button.x;
            input.mouseY = event.button.y;
        }
        queue.postInput(MSG{window, message, 0, makeLParam(input.mouseX, input.mouseY)});
    }
}

// SDL learns where the pointer is in a window only from motion, so a window
// that moves or changes its mode under a still pointer leaves SDL's idea
// where the pointer was in the window before: a title bar's height off after
// going full screen. The system knows where it is now. The window hears of
// it as a pointer move, as Windows tells a window that moves under a still
// cursor, so the pointer is in its place before the first real move or click.
void SdlPlatform::refreshPointer(HWND window)
{
    NativeWindow* native = nativeOf(window);
    if (!native) {
        return;
    }
    if (const std::optional<PointerPlace> place = getSystemPointer(native->window)) {
        movePointer(window, place->x, place->y);
        input.sdlPointerStale = true;
    }
}

std::optional<SdlPlatform::PointerPlace> SdlPlatform::getSystemPointer(SDL_Window* native) const
{
    if (SDL_GetMouseFocus() != native) {
        return std::nullopt;
    }
    PointerPlace desktop;
    SDL_GetGlobalMouseState(&desktop.x, &desktop.y);
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(native, &left, &top);
    return PointerPlace{desktop.x - left, desktop.y - top};
}

// One notch is WHEEL_DELTA, forward positive; sideways turns have no message
// of their own here.
void SdlPlatform::translateMouseWheel(const SDL_Event& event)
{
    HWND window = windowOf(event.wheel.windowID);
    int notches = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        notches = -notches;
    }
    if (!window || notches == 0) {
        return;
    }
    const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    queue.postInput(
        MSG{window, WM_MOUSEWHEEL, makeWParam(0, delta), makeLParam(input.mouseX, input.mouseY)});
}

void SdlPlatform::postToAll(UINT message)
{
    for (HWND window : liveWindows()) {
        queue.post(MSG{window, message, 0, 0});
    }
}

HWND SdlPlatform::windowOf(unsigned int windowID) const
{
    for (const auto& [window, native] : natives) {
        if (SDL_GetWindowID(native.window) == windowID && isWindow(window)) {
            return window;
        }
    }
    const std::vector<HWND> live = liveWindows();
    return live.empty() ? nullptr : live.back();
}

}  // namespace Zarnock
