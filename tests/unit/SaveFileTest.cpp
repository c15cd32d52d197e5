/*
 * Exercises save_file against a save.xml file in a scratch folder. Loading fills priority from the
 * root element's attribute and file from a child element. Saving writes them back under an XML
 * declaration, going through a temporary save.xml.tmp. A save or load counts as clean when it
 * prints nothing to stderr, and the expected error messages are matched by their prefix. The last
 * test runs the README's Lua lines against records written here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LuaTestState.h"
#include "ReadmeBlocks.h"
#include "fixtures/files/FileFixtures.h"
#include "save_file.h"

using namespace Zarnock;
using FileFixtures::ScratchFolder;

namespace {

// Every saved file starts with this line, so expected contents are built as DECLARATION plus the
// body.
const std::string DECLARATION = "<?xml version=\"1.0\" ?>\n";

// Loads "save.xml" from the current folder into a fresh record, with the
// diagnostics captured.
save_file loadQuietly(std::string* logged = nullptr)
{
    // Stdout is captured only to keep it out of the test log and is then discarded; only the
    // stderr text is handed back.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    save_file record;
    record.load();
    std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // Callers that pass no pointer ignore the diagnostics, as the parsing cases do for malformed
    // input.
    if (logged)
        *logged = errors;
    return record;
}

// Returns everything save printed to stderr, so an empty string means the write succeeded.
std::string saveQuietly(save_file& record)
{
    testing::internal::CaptureStderr();
    record.save();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(SaveFile, WithoutAFileTheRecordStaysEmptyAndTheFirstSaveCreatesIt)
{
    ScratchFolder folder;
    std::string logged;
    save_file record = loadQuietly(&logged);
    // With no file, load logs an error but leaves the defaults of priority 0 and an empty file.
    EXPECT_EQ(record.priority, 0);
    EXPECT_EQ(record.file, "");
    EXPECT_NE(logged.find("Error loading xml file: "), std::string::npos) << logged;

    record.priority = 1;
    EXPECT_EQ(saveQuietly(record), "");
    EXPECT_TRUE(folder.exists("save.xml"));
}

TEST(SaveFile, WritesThePriorityAsAnAttributeAndTheFileAsAnElementAndReadsThemBack)
{
    struct Case {
        const char* name;
        int priority;
        std::string file;
        std::string written;
    };
    const Case cases[] = {
        {"a path", 3, "media/title.svg",
         "<kestrune_save priority=\"3\">\n"
         "    <file>media/title.svg</file>\n"
         "</kestrune_save>\n"},
        {"an empty path is an element without text", 2, "",
         "<kestrune_save priority=\"2\">\n"
         "    <file></file>\n"
         "</kestrune_save>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        save_file record;
        record.priority = c.priority;
        record.file = c.file;
        EXPECT_EQ(saveQuietly(record), "");

        // The whole text is compared exactly, so any change in layout or quoting fails here.
        EXPECT_EQ(folder.read("save.xml"), DECLARATION + c.written);
        save_file back = loadQuietly();
        EXPECT_EQ(back.priority, c.priority);
        EXPECT_EQ(back.file, c.file);
    }
}

TEST(SaveFile, ReadsWhatTheFileHoldsAndKeepsTheRest)
{
    struct Case {
        const char* name;
        const char* xml;
        int priority;
        const char* file;
    };
    // For example, "3.7" gives 3 and "-2.9" gives -2, so the number is truncated toward zero. The
    // root's name is not checked, and anything absent or unparsable leaves 0 and "".
    const Case cases[] = {
        {"decimal priority truncates",
         "<kestrune_save priority=\"3.7\"><file>a.svg</file></kestrune_save>", 3, "a.svg"},
        {"negative decimal truncates toward zero", "<kestrune_save priority=\"-2.9\"/>", -2, ""},
        {"another root name", "<progress priority=\"5\"><file>b.svg</file></progress>", 5, "b.svg"},
        {"no priority attribute", "<kestrune_save><file>c.svg</file></kestrune_save>", 0, "c.svg"},
        {"no file element", "<kestrune_save priority=\"4\"/>", 4, ""},
        {"priority that is no number", "<kestrune_save priority=\"high\"/>", 0, ""},
        {"not XML at all", "priority=9", 0, ""},
        {"empty file", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        folder.write("save.xml", c.xml);
        save_file record = loadQuietly();
        EXPECT_EQ(record.priority, c.priority);
        EXPECT_EQ(record.file, c.file);
    }
}

TEST(SaveFile, AWriteThatFailsIsLoggedAndLeavesTheOldRecordWhole)
{
    struct Case {
        const char* name;
        const char* blocked;  // a folder standing where a file must be written
    };
    // Each case puts a directory where save must write. In the first, the temporary file cannot be
    // opened. In the second, save.xml cannot be replaced.
    const Case cases[] = {
        {"temporary file cannot be created", "save.xml.tmp"},
        {"record cannot be replaced", "save.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string old = DECLARATION + "<kestrune_save priority=\"7\" />\n";
        // When save.xml itself is the blocked path there is no old record, so it is made a
        // directory instead of written.
        if (std::string(c.blocked) == "save.xml")
            std::filesystem::create_directory(folder.path("save.xml"));
        else
            folder.write("save.xml", old);
        std::filesystem::create_directories(folder.path(c.blocked));

        save_file record;
        record.priority = 8;
        std::string logged = saveQuietly(record);

        EXPECT_NE(logged.find("Could not write the save file save.xml: "), std::string::npos)
            << logged;
        // The old record is compared only in the case where it exists as a file.
        if (std::string(c.blocked) != "save.xml") {
            EXPECT_EQ(folder.read("save.xml"), old);
        }
        EXPECT_TRUE(std::filesystem::is_directory(folder.path(c.blocked)));
        // The temporary file must not be left behind even after the replace step fails.
        EXPECT_FALSE(std::filesystem::is_regular_file(folder.path("save.xml.tmp")));
        // A failed save does not touch the in-memory record.
        EXPECT_EQ(record.priority, 8);
    }
}

TEST(SaveFile, ASuccessfulSaveLeavesNoTemporaryFileBehind)
{
    ScratchFolder folder;
    folder.write("save.xml", DECLARATION + "<kestrune_save priority=\"1\" />\n");
    save_file record;
    record.priority = 6;
    record.file = "media/title.svg";
    saveQuietly(record);

    EXPECT_FALSE(folder.exists("save.xml.tmp"));
    // Loading after the save shows the new priority replaced the older record of 1.
    EXPECT_EQ(loadQuietly().priority, 6);
}

// README.md's lines that read the saved level, run as printed with one line
// after them that hands the level on: the number of a record the game wrote,
// and 0 before there is one.
TEST(SaveFile, TheReadmesLinesReadTheSavedLevelFromTheFile)
{
    const std::string part = "## Running";
    std::vector<std::string> blocks;
    ASSERT_TRUE(readReadmePartBlocks(part, blocks));
    std::string example;
    // The block is picked out of the "## Running" part by this comment line, so editing that line
    // in the README breaks the lookup.
    ASSERT_TRUE(readPartBlock(blocks, part,
                              "-- the level kept in save.xml, or 0 before one is kept", example));
    struct Case {
        const char* name;
        int kept;  // 0: no record written
    };
    const Case cases[] = {{"before a level is kept", 0}, {"level 2", 2}, {"level 12", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // When kept is 0, no save runs, so the README lines must cope with a missing file and give
        // 0.
        if (c.kept > 0) {
            save_file record;
            record.priority = c.kept;
            record.file = "media/title.svg";
            EXPECT_EQ(saveQuietly(record), "");
        }
        LuaTestState lua;
        // The appended line copies level into a global so it can be read back; an empty result
        // means the chunk ran without error.
        ASSERT_EQ(lua.run(example + "saved = level\n"), "");
        EXPECT_EQ(lua.number("saved"), c.kept);
    }
}
