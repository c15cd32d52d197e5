// Asks the processor to start loading memory that is about to be read, so
// that a walk over many scattered objects overlaps their cache misses
// instead of waiting on each in turn. A hint only: it never faults, and no
// result depends on it.
#pragma once

#include <cstddef>

namespace Zarnock {

inline void prefetchBytes(const void* start, size_t size)
{
    constexpr size_t kCacheLine = 64;
    if (size == 0)
        return;
    const auto* bytes = static_cast<const char*>(start);
    for (size_t offset = 0; offset < size; offset += kCacheLine)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + size - 1);
}

}  // namespace Zarnock
