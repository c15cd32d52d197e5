// Byte fixtures for readers of binary files: fields appended little-endian in
// the order a test writes them, then saved to the test's temporary folder.
// Derive with the fixture's own class as T, so field calls chain with the
// fixture's record helpers.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>

namespace Zarnock {

template <typename T>
class LittleEndianBytes {
public:
    T& raw(const std::string& more)
    {
        bytes += more;
        return self();
    }
    T& byte(uint8_t value) { return raw(std::string(1, static_cast<char>(value))); }
    T& u16(uint16_t value) { return little(value, 2); }
    T& u32(uint32_t value) { return little(value, 4); }
    T& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    T& f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }
    T& f64(double value) { return little(std::bit_cast<uint64_t>(value), 8); }

    // The bytes as a file in the test's temporary folder; its path.
    std::string save(const std::string& fileName) const
    {
        const std::string path = ::testing::TempDir() + fileName;
        std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        return path;
    }

    std::string bytes;

private:
    T& self() { return static_cast<T&>(*this); }
    T& little(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        return self();
    }
};

}  // namespace Zarnock
