// The 1024-entry map from Windows virtual keys to engine key codes, checked
// entry by entry against the key table, and the left/right resolution of
// Control and Alt.
#include <gtest/gtest.h>

#include <map>

#include "FakeCoreRig.h"

using namespace Zarnock;

namespace {

// The key table, written out as it reads.
std::map<UINT, ZarnKEY> expectedKeyMap()
{
    std::map<UINT, ZarnKEY> table;
    for (UINT digit = 0; digit < 10; ++digit) {
        // The runs pair a virtual key with a code by a fixed offset: digit 3, for example, puts
        // 0x33 at 51 and 0x63 at 259.
        table[0x30 + digit] = ZarnKEY(48 + digit);
        table[0x60 + digit] = ZarnKEY(256 + digit);
    }
    for (UINT letter = 0; letter < 26; ++letter) {
        // Letter 0 gives 0x41 at 97 and letter 25 gives 0x5A at 122.
        table[0x41 + letter] = ZarnKEY(97 + letter);
    }
    for (UINT function = 0; function < 15; ++function) {
        // Fifteen function entries: 0x70 through 0x7E at 282 through 296.
        table[0x70 + function] = ZarnKEY(282 + function);
    }
    // Two virtual keys may share a code here: 0xC0 and 0xDF both give 96. The side-specific pairs
    // 0xA2/0xA3 and 0xA4/0xA5 carry the codes the Control and Alt cases below expect.
    const std::pair<UINT, ZarnKEY> singles[] = {
        {0x08, 8},   {0x09, 9},   {0x0C, 12},  {0x0D, 13},  {0x13, 19},  {0x1B, 27},  {0x20, 32},
        {0x03, 318}, {0x14, 301}, {0x21, 280}, {0x22, 281}, {0x23, 279}, {0x24, 278}, {0x25, 276},
        {0x26, 273}, {0x27, 275}, {0x28, 274}, {0x2C, 316}, {0x2D, 277}, {0x2E, 127}, {0x2F, 315},
        {0x5B, 311}, {0x5C, 312}, {0x5D, 319}, {0x6A, 268}, {0x6B, 270}, {0x6D, 269}, {0x6E, 266},
        {0x6F, 267}, {0x90, 300}, {0x91, 302}, {0xA0, 304}, {0xA1, 303}, {0xA2, 306}, {0xA3, 305},
        {0xA4, 308}, {0xA5, 307}, {0xBA, 59},  {0xBB, 61},  {0xBC, 44},  {0xBD, 45},  {0xBE, 46},
        {0xBF, 47},  {0xC0, 96},  {0xDB, 91},  {0xDC, 92},  {0xDD, 93},  {0xDE, 39},  {0xDF, 96},
        {0xE2, 60},
    };
    for (const auto& [virtualKey, key] : singles) {
        table[virtualKey] = key;
    }
    return table;
}

}  // namespace

TEST(KeyMap, EveryVirtualKeyMapsAsTheTableSays)
{
    FakeCoreRig rig;
    const std::map<UINT, ZarnKEY> table = expectedKeyMap();
    // Every index below KEY_MAP_SIZE is checked, so a key absent from the table must yield 0
    // rather than any leftover value.
    for (UINT virtualKey = 0; virtualKey < KEY_MAP_SIZE; ++virtualKey) {
        // VK_CONTROL and VK_MENU give a side-dependent result, so one expected code per key cannot
        // describe them.
        if (virtualKey == VK_CONTROL || virtualKey == VK_MENU) {
            continue;  // resolved by side below
        }
        const auto found = table.find(virtualKey);
        const ZarnKEY expected = found == table.end() ? 0 : found->second;
        // mapKey takes lParam first and the virtual key second; an lParam of 1 leaves the extended
        // flag clear.
        EXPECT_EQ(rig.core.mapKey(1, virtualKey), expected)
            << "virtual key 0x" << std::hex << virtualKey;
    }
}

TEST(KeyMap, ControlAndAltResolveBySideAndShiftHasNoCode)
{
    struct Case {
        const char* name;
        WPARAM virtualKey;
        LPARAM lParam;
        ZarnKEY key;
    };
    // The extended flag picks the right-side code, 305 or 307, and its absence picks the left-side
    // code, 306 or 308. Shift yields 0 with or without the flag. Any virtual key at or past 1024,
    // up to the largest WPARAM, yields 0.
    const Case cases[] = {
        {"left control", VK_CONTROL, 1, 306},
        {"right control", VK_CONTROL, 1 | KEY_EXTENDED, 305},
        {"left alt", VK_MENU, 1, 308},
        {"right alt", VK_MENU, 1 | KEY_EXTENDED, 307},
        {"shift", VK_SHIFT, 1, 0},
        {"shift marked extended", VK_SHIFT, 1 | KEY_EXTENDED, 0},
        {"the extended flag changes nothing else", VK_LEFT, 1 | KEY_EXTENDED, 276},
        {"past the map", 1024, 1, 0},
        {"far past the map", WPARAM(-1), 1, 0},
    };
    FakeCoreRig rig;
    for (const Case& c : cases) {
        EXPECT_EQ(rig.core.mapKey(c.lParam, c.virtualKey), c.key) << c.name;
    }
}
