/*
 * An inner std::mutex guards owner and depth only briefly; waiters sleep on a condition variable
 * that is notified when depth drops back to zero.
 */
#include "ZarnPlatformMutex.h"

namespace Zarnock {

void PlatformMutex::lock()
{
    std::unique_lock<std::mutex> guard(state);
    const std::thread::id caller = std::this_thread::get_id();
    if (depth > 0 && owner == caller) {
        ++depth;
        return;
    }
    // The predicate makes a spurious wake-up wait again.
    released.wait(guard, [this] { return depth == 0; });
    owner = caller;
    depth = 1;
}

bool PlatformMutex::unlock()
{
    std::lock_guard<std::mutex> guard(state);
    if (depth == 0 || owner != std::this_thread::get_id()) {
        return false;
    }
    if (--depth == 0) {
        // Resetting owner keeps a later isHeldByCurrentThread from matching.
        owner = std::thread::id();
        released.notify_one();
    }
    return true;
}

bool PlatformMutex::isHeldByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(state);
    return depth > 0 && owner == std::this_thread::get_id();
}

}  // namespace Zarnock
