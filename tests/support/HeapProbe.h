// Counts the heap blocks the calling thread allocates and frees, so that a
// test of "nothing left behind" fails in a plain build as well as under the
// sanitizers. A plain build counts operator new and delete (replaced here for
// the whole test program); the sanitizer build counts every block through the
// sanitizer allocator's hooks. Take the probe, run the code, and check that
// blocksLeft() is back at 0 once everything the code made should be gone.
#pragma once

namespace Zarnock {

class HeapProbe {
public:
    HeapProbe();

    // Blocks this thread allocated since the probe was taken, less those it freed.
    long blocksLeft() const;

private:
    long start = 0;
};

}  // namespace Zarnock
