// The Windows-shaped vocabulary of the platform layer: handle and parameter
// types, message codes with their wParam/lParam layouts, virtual-key codes and
// the joystick records. Our own definitions with the Windows values, so the
// window procedure, the key map and the joystick code above read as on Windows.
#pragma once

#include <cstdint>

namespace Zarnock {

typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint32_t UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef void* HINSTANCE;

// A window of the platform layer; the handle stays valid for the life of the
// process, also after the window was destroyed.
struct PlatformWindow;
typedef PlatformWindow* HWND;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef DWORD (*ThreadEntry)(void* argument);

// One record of the thread's message queue.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Window messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;

// Message retrieval and window display.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr WPARAM SIZE_RESTORED = 0;

// lParam of key messages: repeat count in bits 0..15, then these flags.
constexpr LPARAM KEY_EXTENDED = LPARAM(1) << 24;
constexpr LPARAM KEY_ALT_CONTEXT = LPARAM(1) << 29;
constexpr LPARAM KEY_WAS_DOWN = LPARAM(1) << 30;
constexpr LPARAM KEY_RELEASED = LPARAM(1) << 31;

// The wheel's signed delta stands in the high word of WM_MOUSEWHEEL's wParam,
// WHEEL_DELTA per notch, forward positive.
constexpr int WHEEL_DELTA = 120;

constexpr WORD lowWord(uintptr_t value)
{
    return WORD(value & 0xFFFF);
}
constexpr WORD highWord(uintptr_t value)
{
    return WORD((value >> 16) & 0xFFFF);
}
// The 16-bit halves of a mouse message's lParam are signed coordinates.
constexpr int signedLowWord(uintptr_t value)
{
    return int16_t(lowWord(value));
}
constexpr int signedHighWord(uintptr_t value)
{
    return int16_t(highWord(value));
}
// Both packings keep 32 bits, zero-extended, as on Windows.
constexpr LPARAM makeLParam(int low, int high)
{
    return LPARAM(DWORD((DWORD(high) & 0xFFFF) << 16 | (DWORD(low) & 0xFFFF)));
}
constexpr WPARAM makeWParam(int low, int high)
{
    return WPARAM(DWORD((DWORD(high) & 0xFFFF) << 16 | (DWORD(low) & 0xFFFF)));
}

// Virtual-key codes.
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
constexpr UINT VK_0 = 0x30;  // digits run to 0x39
constexpr UINT VK_A = 0x41;  // letters run to 0x5A
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;  // keypad digits run to 0x69
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;  // function keys run to VK_F24 = 0x87
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F13 = 0x7C;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
// The punctuation keys, named by their US-layout characters.
constexpr UINT VK_OEM_1 = 0xBA;       // ;
constexpr UINT VK_OEM_PLUS = 0xBB;    // =
constexpr UINT VK_OEM_COMMA = 0xBC;   // ,
constexpr UINT VK_OEM_MINUS = 0xBD;   // -
constexpr UINT VK_OEM_PERIOD = 0xBE;  // .
constexpr UINT VK_OEM_2 = 0xBF;       // /
constexpr UINT VK_OEM_3 = 0xC0;       // `
constexpr UINT VK_OEM_4 = 0xDB;       // [
constexpr UINT VK_OEM_5 = 0xDC;       // backslash
constexpr UINT VK_OEM_6 = 0xDD;       // ]
constexpr UINT VK_OEM_7 = 0xDE;       // '
constexpr UINT VK_OEM_8 = 0xDF;
constexpr UINT VK_OEM_102 = 0xE2;  // the extra key of 102-key keyboards

// Joysticks. Results of the joystick queries.
constexpr UINT JOYERR_NOERROR = 0;
constexpr UINT JOYERR_PARMS = 165;
constexpr UINT JOYERR_UNPLUGGED = 167;

constexpr DWORD JOY_RETURNALL = 0xFF;
// Hat position in hundredths of a degree clockwise from forward, or centred.
constexpr DWORD JOY_POVCENTERED = 0xFFFF;

// Capability flags: which axes beyond X and Y exist, and a hat.
constexpr UINT JOYCAPS_HASZ = 0x01;
constexpr UINT JOYCAPS_HASR = 0x02;
constexpr UINT JOYCAPS_HASU = 0x04;
constexpr UINT JOYCAPS_HASV = 0x08;
constexpr UINT JOYCAPS_HASPOV = 0x10;

// The polled state of one joystick: raw axis positions within the ranges of
// its capabilities, the hat and a bit per button (button n is bit n).
struct JOYINFOEX {
    DWORD dwSize = sizeof(JOYINFOEX);
    DWORD dwFlags = JOY_RETURNALL;
    DWORD dwXpos = 0;
    DWORD dwYpos = 0;
    DWORD dwZpos = 0;
    DWORD dwRpos = 0;
    DWORD dwUpos = 0;
    DWORD dwVpos = 0;
    DWORD dwButtons = 0;
    DWORD dwButtonNumber = 0;
    DWORD dwPOV = JOY_POVCENTERED;
    DWORD dwReserved1 = 0;
    DWORD dwReserved2 = 0;
};
static_assert(sizeof(JOYINFOEX) == 52);

// What a joystick offers: axis and button counts, the JOYCAPS_* flags and the
// raw range of every axis.
struct JOYCAPS {
    UINT wNumAxes = 0;
    UINT wNumButtons = 0;
    UINT wCaps = 0;
    UINT wXmin = 0, wXmax = 0;
    UINT wYmin = 0, wYmax = 0;
    UINT wZmin = 0, wZmax = 0;
    UINT wRmin = 0, wRmax = 0;
    UINT wUmin = 0, wUmax = 0;
    UINT wVmin = 0, wVmax = 0;
};

// The current mode of the primary display.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

}  // namespace Zarnock
