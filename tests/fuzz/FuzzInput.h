// What every fuzz target shares: the input handed to a reader as a file in
// the working folder (readers open files through the file layer), and core
// services over the recording renderer for readers that build engine
// objects. Each input gets fresh services, so nothing piles up between runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FakeRenderer.h"
#include "ScopedCoreServices.h"

namespace Zarnock::fuzz {

// Writes the input as `name` in the working folder; answers the name.
inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return name;
}

inline std::vector<unsigned char> bytesOf(const uint8_t* data, size_t size)
{
    return std::vector<unsigned char>(data, data + size);
}

// Core services drawing through a recording renderer, for one input.
struct FakeServices {
    FakeRenderer renderer;
    ScopedCoreServices services{&renderer};
};

}  // namespace Zarnock::fuzz
