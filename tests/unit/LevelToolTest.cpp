// The build's level tool, zarn_assets level, run on level texts as an author
// writes them: a good one becomes an image of its grid, and every mistake
// stops it with the source file and the line to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "AssetTool.h"
#include "ZarnImage.h"

using namespace Zarnock;
namespace fs = std::filesystem;

namespace {

// Writes `source` to "level.txt" in the test's scratch folder and draws it
// into "level.png", giving the tool the source's path relative to the folder.
AssetToolRun drawLevel(const std::string& source)
{
    std::ofstream("level.txt") << source;
    fs::remove("level.png");
    return runAssetTool({"level", "level.txt", "level.png"});
}

const std::string LEGEND =
    "size 2 2 2\n"
    "colour . 00000000\n"
    "colour g 50a050ff\n"
    "colour E 000000ff\n";

}  // namespace

TEST(LevelTool, ALevelBecomesAnImageOfItsGridWithTheTopLayerFirst)
{
    const AssetToolRun run = drawLevel("# a comment\n\n" + LEGEND +
                                       "row  .E  ..\n"
                                       "row  gg  gg\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    testing::internal::CaptureStderr();
    Image image("level.png");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image.isLoaded());
    EXPECT_EQ(image.getWidth(), 4u) << "the z slices side by side";
    EXPECT_EQ(image.getHeight(), 2u);
    // The image keeps its bottom row first: the top layer is its last row.
    const auto* pixels = reinterpret_cast<const unsigned char*>(image.getPixels());
    const unsigned char exitVoxel[4] = {0, 0, 0, 0xFF};
    const unsigned char lawn[4] = {0x50, 0xA0, 0x50, 0xFF};
    EXPECT_EQ(0, std::memcmp(pixels + (4 + 1) * 4, exitVoxel, 4));
    EXPECT_EQ(0, std::memcmp(pixels + 3 * 4, lawn, 4));
}

TEST(LevelTool, EveryMistakeNamesTheSourceAndItsLine)
{
    struct Case {
        const char* name;
        std::string source;
        const char* told;
    };
    const Case cases[] = {
        {"a character with no colour", LEGEND + "row .x ..\nrow gg gg\n",
         "level.txt:5: no colour for 'x'\n"},
        {"a short row", LEGEND + "row .E ..\nrow gg g\n",
         "level.txt:6: a row of 3 voxels, but size 2 2 2 needs 4 (X * Z)\n"},
        {"a layer missing", LEGEND + "row .E ..\n# the lawn is missing\n",
         "level.txt:6: 1 rows, but size 2 2 2 needs 2\n"},
        {"a layer too many", LEGEND + "row .. ..\nrow .E ..\nrow gg gg\n",
         "level.txt:7: 3 rows, but size 2 2 2 needs 2\n"},
        {"no size", "colour g 50a050ff\nrow gg\n", "level.txt:2: no \"size X Y Z\" line\n"},
        {"a size of 0", "size 2 0 2\n",
         "level.txt:1: \"size\" takes three whole numbers from 1 to 4096: size X Y Z\n"},
        {"a size too large", "size 2 2 4097\n",
         "level.txt:1: \"size\" takes three whole numbers from 1 to 4096: size X Y Z\n"},
        {"a colour of six digits", "size 1 1 1\ncolour g 50a050\n",
         "level.txt:2: \"colour\" takes one character and a colour: colour C RRGGBBAA\n"},
        {"a colour for two characters", "size 1 1 1\ncolour gg 50a050ff\n",
         "level.txt:2: \"colour\" takes one character and a colour: colour C RRGGBBAA\n"},
        {"a comment after a colour", "size 1 1 1\ncolour g 50a050ff # lawn\n",
         "level.txt:2: \"colour\" takes one character and a colour: colour C RRGGBBAA\n"},
        {"a misspelled word", "size 1 1 1\ncolor g 50a050ff\n",
         "level.txt:2: a line starts with size, colour, row or #, not \"color\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetToolRun run = drawLevel(c.source);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.told);
        EXPECT_FALSE(fs::exists("level.png")) << "nothing is drawn from a mistake";
    }
}
