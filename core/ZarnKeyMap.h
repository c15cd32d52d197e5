// The key map: the engine key code of every Windows virtual key, as the
// Windows core turns key messages into input events. The core keeps one
// copy; the writer of the script reference reads the same map, so the codes
// it lists are the ones scripts receive. Plain values, any thread.
#pragma once

#include <array>

#include "ZarnInputEvent.h"
#include "ZarnWin32Types.h"

namespace Zarnock {

constexpr int KEY_MAP_SIZE = 1024;

// Engine key codes indexed by virtual key; 0 where a key has no entry.
using KeyMap = std::array<ZarnKEY, KEY_MAP_SIZE>;

KeyMap createKeyMap();

// The code of a key message's virtual key. Control and Alt arrive as one
// virtual key each and resolve to their left or right key by the message's
// extended flag; a virtual key past the map has no code.
ZarnKEY mapVirtualKey(const KeyMap& keyMap, WPARAM virtualKey, bool extended);

}  // namespace Zarnock
