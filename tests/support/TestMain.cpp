// The main of every test executable: GoogleTest with a scratch folder per test.
#include <gtest/gtest.h>

#include "ScratchFolders.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Zarnock::installScratchFolders();
    return RUN_ALL_TESTS();
}
