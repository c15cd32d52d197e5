// A recursive mutex that knows its owner, as a Windows mutex does: the thread
// that holds it may lock it again, and an unlock from any other thread is
// refused instead of corrupting the lock. Shared between threads by address.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Zarnock {

class PlatformMutex {
public:
    PlatformMutex() = default;
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    // Waits without limit until no other thread holds the mutex.
    void lock();
    // Undoes one lock of the calling thread; false when it holds none.
    bool unlock();
    bool isHeldByCurrentThread() const;

private:
    mutable std::mutex state;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
};

}  // namespace Zarnock
