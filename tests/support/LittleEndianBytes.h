// Byte fixtures for readers of binary files: fields appended little-endian in
// the order a test writes them, then saved to the test's temporary folder.
// The asset file writers (ZarnAssetWriter.h) lay out the mesh, skeleton and
// animation records; LittleEndianBytes serves every other format. Derive with
// the fixture's own class as T, so field calls chain with its record helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ZarnAssetWriter.h"

namespace Zarnock {

// Adds saving in the test's temporary folder to a writer of Records.
template <typename T, template <typename> class Records = LittleEndianWriter>
class TestFileBytes : public Records<T> {
public:
    // The bytes as a file in the test's temporary folder; its path.
    std::string save(const std::string& fileName) const
    {
        const std::string path = ::testing::TempDir() + fileName;
        EXPECT_TRUE(this->saveTo(path)) << path;
        return path;
    }
};

template <typename T>
using LittleEndianBytes = TestFileBytes<T>;

class SkeletonBytes : public TestFileBytes<SkeletonBytes, SkeletonFileRecords> {};
class AnimationBytes : public TestFileBytes<AnimationBytes, AnimationFileRecords> {};

}  // namespace Zarnock
