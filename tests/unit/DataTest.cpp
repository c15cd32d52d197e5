/*
 * Tests Data, a byte buffer filled from files or strings. loadFromFile reads a whole file, trying
 * mounted archives before native files, and saveToFile writes every byte and reports failure.
 * setFromString copies a string's bytes, and getAsString reads them back as text. FileLayerTest
 * supplies mountZip and a scratch folder; the other tests make their own ScratchFolder, against
 * which relative names resolve.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ZarnData.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

// Holds a NUL, a byte above 0x7F and a CR LF pair, so any truncation at the NUL or rewriting of
// line ends or high bytes would show.
const std::string BINARY("ab\0c\xff\r\n", 7);

std::string contentsOf(Data& data)
{
    // Sized by getDataSize, so embedded NULs are kept; a null buffer maps to an empty string,
    // since std::string may not be built from a null pointer.
    return std::string(data.getData() ? data.getData() : "", data.getDataSize());
}

}  // namespace

TEST_F(FileLayerTest, LoadFromFileTakesTheWholeFileFromTheArchivesFirst)
{
    // shared.bin exists both in the archive and on disk, and the archive's bytes are expected;
    // native.bin exists only on disk.
    mountZip("content.pak", {{"shared.bin", BINARY}});
    scratch.write("shared.bin", "native");
    scratch.write("native.bin", BINARY + BINARY);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"shared.bin", BINARY},
        {"native.bin", BINARY + BINARY},
    };
    for (const Case& c : cases) {
        Data data;
        data.loadFromFile(c.name);
        EXPECT_EQ(contentsOf(data), c.bytes) << c.name;
    }
}

TEST(Data, AFileThatCannotBeLoadedLeavesTheBufferAsItWas)
{
    ScratchFolder scratch;
    scratch.write("folder/inside.txt", "x");
    // A missing file, a folder and an empty name all fail to load, and the earlier contents stay.
    for (const char* name : {"missing.bin", "folder", ""}) {
        Data data;
        data.setFromString("kept", ENCODING_UTF8);
        data.loadFromFile(name);
        EXPECT_EQ(contentsOf(data), "kept") << name;
    }
}

TEST(Data, AnEmptyFileEmptiesTheBuffer)
{
    ScratchFolder scratch;
    scratch.write("empty.bin", "");
    Data data;
    data.setFromString("old", ENCODING_UTF8);
    data.loadFromFile("empty.bin");
    // An empty file leaves size 0 and a null data pointer, not an empty allocation.
    EXPECT_EQ(data.getDataSize(), 0);
    EXPECT_EQ(data.getData(), nullptr);
}

TEST(Data, SaveToFileWritesEveryByte)
{
    ScratchFolder scratch;
    Data data;
    data.setFromString(String(BINARY.data(), BINARY.size()), ENCODING_UTF8);
    EXPECT_TRUE(data.saveToFile("out.bin"));
    EXPECT_EQ(scratch.read("out.bin"), BINARY);

    // An empty buffer still creates the file and reports success.
    Data empty;
    EXPECT_TRUE(empty.saveToFile("empty.bin"));
    EXPECT_TRUE(scratch.exists("empty.bin"));
    EXPECT_EQ(scratch.read("empty.bin"), "");
}

TEST_F(FileLayerTest, SaveToFileAnswersFalseWhenTheFileCannotBeOpened)
{
    mountZip("content.pak", {{"archived.bin", "a"}});
    Data data;
    data.setFromString("bytes", ENCODING_UTF8);
    testing::internal::CaptureStdout();
    // A name found in a mounted archive cannot be saved: the call reports false, logs to stdout
    // and creates no disk file of that name.
    EXPECT_FALSE(data.saveToFile("archived.bin"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error opening file from archive (archived.bin)\n");
    // A missing parent folder also makes the save fail.
    EXPECT_FALSE(data.saveToFile("no-such-folder/out.bin"));
    EXPECT_FALSE(scratch.exists("archived.bin"));
}

// /dev/full takes the open and refuses every byte: a small buffer fails only
// when the close flushes it, a large one already in the write.
TEST(Data, SaveToFileAnswersFalseWhenTheBytesDoNotReachTheDisk)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full to fill";
    const struct {
        const char* name;
        size_t bytes;
    } cases[] = {{"held in the stream's buffer", 5}, {"larger than the buffer", 1 << 20}};
    for (const auto& c : cases) {
        Data data;
        data.setFromString(String(std::string(c.bytes, 'x')), ENCODING_UTF8);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(data.saveToFile("/dev/full")) << c.name;
        // Any error text the failure writes to stderr is swallowed.
        testing::internal::GetCapturedStderr();
    }
}

TEST(Data, GetAsStringStopsAtTheFirstNulAndKnowsOnlyUtf8)
{
    struct Case {
        const char* label;
        std::string bytes;
        int encoding;
        std::string text;
    };
    // A NUL after "ab" ends the text at "ab"; an encoding other than UTF-8 gives an empty string.
    const Case cases[] = {
        {"stops at NUL", std::string("ab\0c", 4), ENCODING_UTF8, "ab"},
        {"whole text", "h\xc3\xa9llo", ENCODING_UTF8, "h\xc3\xa9llo"},
        {"empty buffer", "", ENCODING_UTF8, ""},
        {"unknown encoding", "abc", 1, ""},
    };
    for (const Case& c : cases) {
        Data data;
        data.setFromString(String(c.bytes.data(), c.bytes.size()), ENCODING_UTF8);
        EXPECT_EQ(data.getAsString(c.encoding).getSTLString(), c.text) << c.label;
    }
}

TEST(Data, SetFromStringCopiesTheBytesWithoutATerminator)
{
    struct Case {
        const char* label;
        std::string text;
        int encoding;
        std::string bytes;
    };
    // The size counts only the string's bytes, with no terminator; an embedded NUL is kept; an
    // unknown encoding leaves the buffer empty.
    const Case cases[] = {
        {"plain", "h\xc3\xa9llo", ENCODING_UTF8, "h\xc3\xa9llo"},
        {"embedded NUL kept", std::string("a\0b", 3), ENCODING_UTF8, std::string("a\0b", 3)},
        {"empty", "", ENCODING_UTF8, ""},
        {"unknown encoding empties", "abc", 7, ""},
    };
    for (const Case& c : cases) {
        Data data;
        // Other contents are set first, so each case shows they are replaced, not appended to.
        data.setFromString("previous", ENCODING_UTF8);
        data.setFromString(String(c.text.data(), c.text.size()), c.encoding);
        EXPECT_EQ(data.getDataSize(), static_cast<int>(c.bytes.size())) << c.label;
        EXPECT_EQ(contentsOf(data), c.bytes) << c.label;
    }
}

TEST(Data, TextSurvivesASaveAndALoad)
{
    ScratchFolder scratch;
    Data written;
    // The text, line end included, must read back unchanged.
    written.setFromString("level=3\n", ENCODING_UTF8);
    ASSERT_TRUE(written.saveToFile("round.txt"));
    Data read;
    read.loadFromFile("round.txt");
    EXPECT_EQ(read.getAsString(ENCODING_UTF8).getSTLString(), "level=3\n");
}
