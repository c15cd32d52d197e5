// Counts the heap blocks the calling thread allocates and frees, so that a
// test of "nothing left behind" fails in a plain build as well as under the
// sanitizers. A plain build counts operator new and delete (replaced here for
// the whole test program); the sanitizer build counts every block through the
// sanitizer allocator's hooks. Take the probe, run the code, and check that
// blocksLeft() is back at 0 once everything the code made should be gone.
// The same replaced operator new keeps a MemoryBudget, in either build.
#pragma once

#include <cstddef>

namespace Zarnock {

class HeapProbe {
public:
    HeapProbe();

    // Blocks this thread allocated since the probe was taken, less those it freed.
    long blocksLeft() const;

private:
    long start = 0;
};

// The heap a test leaves to the code it runs, as on a machine with that
// little to spare: while a budget lives, operator new refuses any request
// that would take the bytes granted since it began past its limit, with
// std::bad_alloc or, in its nothrow form, null. Lua allocates through
// realloc, so under a budget only engine code asks operator new for memory.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t newLimit);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::size_t granted() const { return grantedBytes; }

    // Called by operator new for every request; throws past the limit.
    static void charge(std::size_t size);
    // The same for the nothrow form: false past the limit.
    static bool grant(std::size_t size);

private:
    static inline MemoryBudget* active = nullptr;
    std::size_t limit;
    std::size_t grantedBytes = 0;
};

}  // namespace Zarnock
