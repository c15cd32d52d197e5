// The bytes of a skeleton file whose bones all rest with identity poses, for
// tests and fuzz seeds: one parent index per bone (-1 for a root), every
// bone named "b".
#pragma once

#include <cstdint>
#include <vector>

#include "LittleEndianBytes.h"

namespace Zarnock {

class SkeletonFile : public LittleEndianBytes<SkeletonFile> {};

inline SkeletonFile restingSkeleton(const std::vector<int32_t>& parents)
{
    SkeletonFile file;
    file.u32(static_cast<uint32_t>(parents.size()));
    for (int32_t parent : parents) {
        file.u32(1).raw("b");
        if (parent < 0)
            file.i32(0);
        else
            file.i32(1).i32(parent);
        // Position, scale, rotation (w first), rest position, rest scale, rest rotation.
        for (float value : {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0})
            file.f32(value);
    }
    return file;
}

}  // namespace Zarnock
