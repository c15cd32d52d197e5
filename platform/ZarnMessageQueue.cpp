/*
 * Keeps messages in a deque of entries, each tagged with a serial from a counter that only grows,
 * and every new entry goes in through insert. postInput and postSize may instead overwrite a
 * queued entry and return that entry's existing serial. The entry then keeps its place, so a later
 * postBehind on that serial still lands right after it.
 */
#include "ZarnMessageQueue.h"

#include <algorithm>

namespace Zarnock {

namespace {

bool inRange(UINT code, UINT filterMin, UINT filterMax)
{
    // Both bounds 0 turn the filter off. Otherwise the range is inclusive: (5, 7) matches 5, 6 and
    // 7.
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return code >= filterMin && code <= filterMax;
}

}  // namespace

MessageQueue::Serial MessageQueue::post(const MSG& message)
{
    return insert(entries.end(), message);
}

MessageQueue::Serial MessageQueue::postInput(const MSG& message)
{
    // Only the back entry is checked, so a move that arrives after a click or key is queued anew
    // and stays behind it.
    if (message.message == WM_MOUSEMOVE && !entries.empty()) {
        Entry& last = entries.back();
        if (last.message.message == WM_MOUSEMOVE && last.message.hwnd == message.hwnd) {
            last.message = message;
            return last.serial;
        }
    }
    return post(message);
}

MessageQueue::Serial MessageQueue::postSize(const MSG& message)
{
    // The whole queue is searched, so a stale size anywhere is replaced where it stands rather
    // than moved to the end.
    auto queued = std::find_if(entries.begin(), entries.end(), [&message](const Entry& entry) {
        return entry.message.message == WM_SIZE && entry.message.hwnd == message.hwnd;
    });
    if (queued == entries.end()) {
        return post(message);
    }
    queued->message = message;
    return queued->serial;
}

MessageQueue::Serial MessageQueue::postBehind(Serial anchor, const MSG& message)
{
    auto found = std::find_if(entries.begin(), entries.end(),
                              [anchor](const Entry& entry) { return entry.serial == anchor; });
    // Serials start at 1, so an anchor of 0 never matches and also appends.
    if (found == entries.end()) {
        return post(message);
    }
    return insert(found + 1, message);
}

bool MessageQueue::peek(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return (!window || entry.message.hwnd == window) &&
               inRange(entry.message.message, filterMin, filterMax);
    });
    if (found == entries.end()) {
        return false;
    }
    *message = found->message;
    if (remove) {
        // Only the first match is taken; earlier non-matching entries stay in order.
        entries.erase(found);
    }
    return true;
}

void MessageQueue::removeWindow(HWND window)
{
    std::erase_if(entries, [window](const Entry& entry) { return entry.message.hwnd == window; });
}

std::vector<MSG> MessageQueue::snapshot() const
{
    std::vector<MSG> messages;
    for (const Entry& entry : entries) {
        messages.push_back(entry.message);
    }
    return messages;
}

MessageQueue::Serial MessageQueue::insert(std::deque<Entry>::iterator where, const MSG& message)
{
    // Post-increment, so the first serial handed out is 1 and 0 never names an entry.
    const Serial serial = nextSerial++;
    entries.insert(where, Entry{message, serial});
    return serial;
}

}  // namespace Zarnock
