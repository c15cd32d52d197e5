#include "ZarnKeyMap.h"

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

}  // namespace

// Later writes win: the runs go in first and the single keys after, so a single key would override
// any run entry it shared an index with.
KeyMap createKeyMap()
{
    // The empty initializer zero-fills all KEY_MAP_SIZE slots, which is how every virtual key
    // without an entry reads as 0.
    KeyMap keyMap = {};
    for (const KeyRun& run : KEY_RUNS) {
        // Run entries grow by one per key; for the letters, VK_A + 2 gets 97 + 2 = 99.
        for (int offset = 0; offset < run.count; ++offset) {
            keyMap[run.firstVirtualKey + UINT(offset)] = run.firstKey + offset;
        }
    }
    // Two virtual keys may share a code: VK_OEM_3 and VK_OEM_8 both get 96.
    for (const KeyMapping& mapping : SINGLE_KEYS) {
        keyMap[mapping.virtualKey] = mapping.key;
    }
    return keyMap;
}

ZarnKEY mapVirtualKey(const KeyMap& keyMap, WPARAM virtualKey, bool extended)
{
    // The extended flag set picks the right-hand key; unset picks the left.
    if (virtualKey == VK_CONTROL) {
        return keyMap[extended ? VK_RCONTROL : VK_LCONTROL];
    }
    if (virtualKey == VK_MENU) {
        return keyMap[extended ? VK_RMENU : VK_LMENU];
    }
    // WPARAM is unsigned, so this one upper bound keeps the index inside the array.
    return virtualKey < KEY_MAP_SIZE ? keyMap[virtualKey] : 0;
}

}  // namespace Zarnock
