// README.md's Running part tells what LeakSanitizer lists at the sanitizer
// build's exit when a script lets go of a row's result. It names every row
// whose result no row frees, as the script reference marks them ("never
// freed", made by the reference's writer from the row tables and kept
// current by the docs_scripting test), and the size of the ray's record is
// the size the row allocates.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ReadmeBlocks.h"
#include "ZarnCollisionScene.h"

using namespace Zarnock;

namespace {

// The rows of the reference's tables whose result is marked "never freed".
std::vector<std::string> neverFreedRows(const std::string& reference)
{
    std::vector<std::string> rows;
    std::istringstream lines(reference);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("| `") || line.find(", never freed |") == std::string::npos)
            continue;
        const size_t end = line.find('`', 3);
        rows.push_back(line.substr(3, end - 3));
    }
    return rows;
}

}  // namespace

TEST(ReadmeLeaks, NameEveryRowWhoseResultNoRowFrees)
{
    std::string reference, readme;
    ASSERT_TRUE(readSourceText("docs/scripting.md", reference));
    ASSERT_TRUE(readReadmeText(readme));
    const std::string running = markdownPart(readme, "## Running");
    ASSERT_FALSE(running.empty()) << "README.md has a part \"## Running\"";

    const std::vector<std::string> rows = neverFreedRows(reference);
    ASSERT_FALSE(rows.empty()) << "the reference marks results \"never freed\"";
    for (const std::string& row : rows) {
        const bool named = running.find("`" + row + "`") != std::string::npos ||
                           running.find("`Physics3D." + row + "`") != std::string::npos;
        EXPECT_TRUE(named) << "README.md's Running part should name " << row;
    }
}

TEST(ReadmeLeaks, GiveTheSizeOfTheRaysRecordAsTheRowAllocatesIt)
{
    std::string readme;
    ASSERT_TRUE(readReadmeText(readme));
    const std::string running = joinedLines(markdownPart(readme, "## Running"));
    const std::string size = std::to_string(sizeof(RayTestResult));
    EXPECT_NE(running.find("`Physics3D.CollisionScene_getFirstEntityInRay` makes a " + size +
                           "-byte record"),
              std::string::npos);
    EXPECT_NE(running.find("`Direct leak of " + size + " byte(s) in 1 object(s)`"),
              std::string::npos);
}
