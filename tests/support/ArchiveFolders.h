// Working folders whose content archives are folders: the archive library
// mounts a folder named like an archive as it mounts the archive, so a test
// can unpack one of the packed archives the build made, add or replace
// files in it, and start the game on it. Unpacking reads the archive through
// the same library the game reads it with.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Zarnock {

// The whole file from the mounted archives; "" when no archive holds it.
std::string readArchiveFile(const std::string& path);

// Writes the bytes to the file, making its folders.
testing::AssertionResult writeFile(const std::filesystem::path& path, const std::string& bytes);

// Unpacks the zip archive `pak` into the folder `to`.
testing::AssertionResult unpackArchive(const std::filesystem::path& pak,
                                       const std::filesystem::path& to);

// Copies every packed archive into <folder>/Internal/ as copyPackedArchives
// does, except `unpacked`, whose archive becomes the folder
// <folder>/Internal/<unpacked>.pak holding its files.
testing::AssertionResult copyPackedArchivesUnpacking(const std::filesystem::path& folder,
                                                     const std::string& unpacked);

}  // namespace Zarnock
