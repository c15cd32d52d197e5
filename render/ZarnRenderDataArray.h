// One client-side vertex array of a mesh: single-precision floats for one
// kind of vertex data, in the order of the mesh's polygons and their vertices.
// The renderer builds it; the mesh caches it in the slot of its array type and
// owns it from then on. The record owns its malloc'd floats.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zarnock {

// Render-array types: the index of a mesh's cached array slot and the kind of
// data a record holds. Passed around as plain ints.
enum RenderArrayType : int {
    POSITION_ARRAY = 0,
    COLOR_ARRAY = 1,
    NORMAL_ARRAY = 2,
    TEXCOORD_ARRAY = 3,
    TANGENT_ARRAY = 4,
};

// The types that hold vertex data: 0 to 4.
constexpr int RENDER_ARRAY_TYPE_COUNT = 5;

// Floats a vertex for an array type; 0 for a type that holds no data.
constexpr int renderArrayElementSize(int arrayType)
{
    switch (arrayType) {
    case COLOR_ARRAY:
        return 4;
    case TEXCOORD_ARRAY:
        return 2;
    case POSITION_ARRAY:
    case NORMAL_ARRAY:
    case TANGENT_ARRAY:
        return 3;
    default:
        return 0;
    }
}

class RenderDataArray {
public:
    // An empty array of the type: a one-byte placeholder block, count 0.
    explicit RenderDataArray(int newArrayType)
        : arrayType(newArrayType),
          size(renderArrayElementSize(newArrayType)),
          arrayPtr(static_cast<float*>(std::malloc(1)))
    {
    }
    ~RenderDataArray() { std::free(arrayPtr); }
    RenderDataArray(const RenderDataArray&) = delete;
    RenderDataArray& operator=(const RenderDataArray&) = delete;

    // Replaces the block by a copy of the floats (a one-byte block when there
    // are none). `count` becomes the number of vertices for POSITION_ARRAY
    // and stays 0 for the other types. False, with the array unchanged, when
    // the block cannot be allocated.
    bool setData(const std::vector<float>& floats)
    {
        const size_t bytes = floats.size() * sizeof(float);
        float* block = static_cast<float*>(std::malloc(std::max<size_t>(bytes, 1)));
        if (!block)
            return false;
        if (bytes)
            std::memcpy(block, floats.data(), bytes);
        std::free(arrayPtr);
        arrayPtr = block;
        count = (arrayType == POSITION_ARRAY && size) ? static_cast<int>(floats.size() / size) : 0;
        return true;
    }

    int arrayType = POSITION_ARRAY;
    int size = 0;               // floats a vertex
    float* arrayPtr = nullptr;  // malloc'd, owned
    int count = 0;              // vertices; POSITION_ARRAY only
};

}  // namespace Zarnock
