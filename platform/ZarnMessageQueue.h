// The thread's queue of window messages, in arrival order. Device input is
// posted with postInput, which keeps pointer moves from piling up, and window
// sizes with postSize, which keeps one a window; every other message is
// appended as it comes. Main thread only; owned by the Platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "ZarnWin32Types.h"

namespace Zarnock {

class MessageQueue {
public:
    // Every posted message gets a serial number, unique for the queue's life.
    typedef uint64_t Serial;

    Serial post(const MSG& message);
    // A pointer move replaces one that is still the last queued message of the
    // same window, as Windows merges mouse moves: the newest position wins and
    // a burst of moves takes one loop pass, not one pass per move.
    Serial postInput(const MSG& message);
    // A window's new size takes the place of the size of that window still
    // queued, if any: the window needs only its newest size, and a burst of
    // changes must not hand on its older sizes later, one a loop pass.
    Serial postSize(const MSG& message);
    // Inserts the message right behind the one with that serial number, or at
    // the end when that one has left the queue.
    Serial postBehind(Serial anchor, const MSG& message);

    // The first message of that window (null: any, thread messages included)
    // whose code lies in [filterMin, filterMax] (0, 0: every code). Copies it
    // into *message and removes it when asked; false when there is none.
    bool peek(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);

    // Drops the messages of a window that no longer exists.
    void removeWindow(HWND window);

    size_t size() const { return entries.size(); }
    // The queued messages in order, left in place.
    std::vector<MSG> snapshot() const;

private:
    struct Entry {
        MSG message;
        Serial serial;
    };

    Serial insert(std::deque<Entry>::iterator where, const MSG& message);

    std::deque<Entry> entries;
    Serial nextSerial = 1;
};

}  // namespace Zarnock
