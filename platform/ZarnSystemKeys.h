// Which keys arrive as system keys (WM_SYSKEYDOWN, WM_SYSKEYUP), as Windows
// decides: Alt itself, F10, and any key pressed or released while Alt is
// held without Control. The window procedure leaves system keys to the
// system, so they never become engine input. The SDL platform translates
// keys by this rule, and the writer of the script reference describes it
// from the same function.
#pragma once

#include "ZarnWin32Types.h"

namespace Zarnock {

constexpr bool isSystemKey(UINT virtualKey, bool control, bool alt)
{
    return !control && (alt || virtualKey == VK_MENU || virtualKey == VK_F10);
}

}  // namespace Zarnock
