// Gives every test a folder of its own under <build>/tests/scratch/ (or
// ./scratch outside CTest): the test runs in it, and GoogleTest's TempDir()
// and the system's temporary folder point at it, so tests that make files
// with fixed names never race when CTest runs them in parallel. The folder
// is removed when the test passes and kept for a look when it fails.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

namespace Zarnock {

class ScratchFolders : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

private:
    std::filesystem::path home;
    std::filesystem::path folder;
};

// Appends ScratchFolders to GoogleTest's listeners, except in the child
// process of a "threadsafe" death test: that child runs one statement in the
// folder of the test that started it.
void installScratchFolders();

}  // namespace Zarnock
