/*
 * Makes each test its own folder when it starts, moves the process into it and points TEST_TMPDIR
 * and TMPDIR at it; when the test ends the listener goes back to the folder it left and removes
 * the scratch folder unless the test failed.
 */
#include "ScratchFolders.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace Zarnock {

namespace fs = std::filesystem;

namespace {

fs::path scratchRoot()
{
    const char* build = std::getenv("ZARN_BINARY_DIR");
    return build ? fs::path(build) / "tests" / "scratch" : fs::current_path() / "scratch";
}

// "Suite.Name" with the "/" of parameterised names turned into "_".
std::string folderName(const testing::TestInfo& test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

}  // namespace

void ScratchFolders::OnTestStart(const testing::TestInfo& test)
{
    std::error_code error;
    home = fs::current_path();
    fs::create_directories(scratchRoot(), error);
    // mkdtemp fills the trailing "XXXXXX" in place, so pattern becomes the new folder's path, such
    // as ".../Suite.Name.k3f9Qz".
    std::string pattern = (scratchRoot() / (folderName(test) + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        // An empty folder tells OnTestEnd there is nothing to remove.
        folder.clear();
        ADD_FAILURE() << "no scratch folder " << pattern;
        return;
    }
    folder = pattern;
    fs::current_path(folder, error);
    // The trailing "/" lets callers append a file name straight to TempDir(), as writePng does.
    setenv("TEST_TMPDIR", (pattern + "/").c_str(), 1);
    setenv("TMPDIR", pattern.c_str(), 1);
}

void ScratchFolders::OnTestEnd(const testing::TestInfo& test)
{
    std::error_code error;
    fs::current_path(home, error);
    if (!folder.empty() && !test.result()->Failed())
        fs::remove_all(folder, error);
    folder.clear();
}

void installScratchFolders()
{
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        return;
    testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolders());
}

}  // namespace Zarnock
