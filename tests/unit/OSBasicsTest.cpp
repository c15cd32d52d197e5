/*
 * Tests the OSBasics file layer, which resolves a name first through mounted PhysicsFS archives
 * and folders and otherwise on the native disk, and marks each OSFILE with the side it came from.
 * The FileLayerTest fixture mounts zips and folders, and a ScratchFolder holds the native files.
 * Each test opens through OSBasics::open and then reads, seeks, tells, writes and closes through
 * the matching OSBasics calls, which branch on fileType. On the two sides these calls return
 * different success values, and several tests pin them. The listing tests check that parseFolder
 * takes a folder from the archives when it exists there and otherwise lists it natively, sorted
 * and filtered.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "OSBasics.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

// Holds 100 bytes cycling A to Z, so byte 26 is 'A' again and byte 99 is 'A' + 21, which is 'V'.
// The fixed length of 100 lets the seek and read cases work out positions and whole-item counts.
const std::string HUNDRED_BYTES = [] {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>('A' + i % 26);
    return bytes;
}();

// Reads from the current position to the end in 64-byte chunks with item size 1, so each returned
// count is a byte count. It stops at the first zero count, which is also what read answers at end
// of file. Appending only `got` bytes keeps any embedded zero bytes, which the debug dump test
// relies on.
std::string readAll(OSFILE* file)
{
    std::string bytes;
    char chunk[64];
    size_t got = 0;
    while ((got = OSBasics::read(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    return bytes;
}

// The whole file as the layer opens it, and which side it came from.
struct Opened {
    // Stays -1 when the open fails, otherwise holds OSFILE_ARCHIVE or OSFILE_NATIVE.
    int fileType = -1;
    std::string bytes;
};

// Gives back a default Opened on a null open, and closes the file before returning so that no case
// leaves a handle open.
Opened openAndRead(const String& name)
{
    Opened result;
    OSFILE* file = OSBasics::open(name, "rb");
    if (!file)
        return result;
    result.fileType = file->fileType;
    result.bytes = readAll(file);
    OSBasics::close(file);
    return result;
}

// Keeps the listing's own order, so comparing against an expected vector also checks the sort.
std::vector<std::string> namesOf(const std::vector<OSFileEntry>& entries)
{
    std::vector<std::string> names;
    for (const OSFileEntry& entry : entries)
        names.push_back(entry.name.getSTLString());
    return names;
}

// Returns a pointer into `entries`, so it must not outlive the vector. Comparing the result with
// nullptr inside the same full expression as a temporary vector is still fine.
const OSFileEntry* findEntry(const std::vector<OSFileEntry>& entries, const std::string& name)
{
    for (const OSFileEntry& entry : entries) {
        if (entry.name.getSTLString() == name)
            return &entry;
    }
    return nullptr;
}

}  // namespace

// The extension is whatever follows the last dot, and the stem is whatever precedes it, so
// ".hidden" has the extension "hidden" and an empty stem. fullPath is basePath + "/" + name with
// no slash cleanup, which gives "media//a.txt" and "/a.txt".
TEST(OSFileEntry, SplitsTheNameAtTheLastDot)
{
    struct Case {
        const char* label;
        const char* path;
        const char* name;
        const char* extension;
        const char* nameWithoutExtension;
        const char* fullPath;
    };
    const Case cases[] = {
        {"two dots", "media", "tex.final.png", "png", "tex.final", "media/tex.final.png"},
        {"leading dot", "media", ".hidden", "hidden", "", "media/.hidden"},
        {"no dot", "media", "README", "", "README", "media/README"},
        {"trailing dot", "media", "name.", "", "name", "media/name."},
        {"trailing slash in path", "media/", "a.txt", "txt", "a", "media//a.txt"},
        {"empty path", "", "a.txt", "txt", "a", "/a.txt"},
    };
    for (const Case& c : cases) {
        // The type is stored as passed, so even a name with an extension stays FSENTRY_FOLDER
        // here.
        OSFileEntry entry(c.path, c.name, FSENTRY_FOLDER);
        EXPECT_EQ(entry.name.getSTLString(), c.name) << c.label;
        EXPECT_EQ(entry.basePath.getSTLString(), c.path) << c.label;
        EXPECT_EQ(entry.extension.getSTLString(), c.extension) << c.label;
        EXPECT_EQ(entry.nameWithoutExtension.getSTLString(), c.nameWithoutExtension) << c.label;
        EXPECT_EQ(entry.fullPath.getSTLString(), c.fullPath) << c.label;
        EXPECT_EQ(entry.type, FSENTRY_FOLDER) << c.label;
    }
}

// A mounted folder counts as an archive too, so in-folder.txt reports OSFILE_ARCHIVE. Only a name
// found in no mount comes from disk.
TEST_F(FileLayerTest, ArchivesComeBeforeNativeFilesAndTheFirstMountedArchiveWins)
{
    // first.pak is mounted before "second", so it is searched first and its shared.txt shadows
    // both the folder's copy and the disk's copy.
    mountZip("first.pak", {{"shared.txt", "from first"}, {"in-zip.txt", "zip only"}});
    mountFolder("second");
    scratch.write("second/shared.txt", "from second");
    scratch.write("second/in-folder.txt", "folder only");
    scratch.write("shared.txt", "from disk");
    scratch.write("native.txt", "disk only");

    struct Case {
        const char* name;
        int fileType;
        const char* bytes;
    };
    const Case cases[] = {
        {"shared.txt", OSFILE_ARCHIVE, "from first"},
        {"in-zip.txt", OSFILE_ARCHIVE, "zip only"},
        {"in-folder.txt", OSFILE_ARCHIVE, "folder only"},
        {"native.txt", OSFILE_NATIVE, "disk only"},
    };
    for (const Case& c : cases) {
        Opened opened = openAndRead(c.name);
        EXPECT_EQ(opened.fileType, c.fileType) << c.name;
        EXPECT_EQ(opened.bytes, c.bytes) << c.name;
    }
}

TEST_F(FileLayerTest, WritingANameThatIsInAnArchiveFailsWithAMessage)
{
    mountZip("content.pak", {{"save.xml", "archived"}});
    scratch.write("save.xml", "on disk");

    // Every writing or appending mode is refused while the name exists in an archive, and the
    // message goes to stdout, not stderr.
    for (const char* mode : {"w", "wb", "a", "ab", "r+a", "w+"}) {
        testing::internal::CaptureStdout();
        OSFILE* file = OSBasics::open("save.xml", mode);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(file, nullptr) << mode;
        EXPECT_EQ(printed, "Error opening file from archive (save.xml)\n") << mode;
    }
    // Shows that the refusal does not fall back to writing the native file of the same name.
    EXPECT_EQ(scratch.read("save.xml"), "on disk");
}

TEST_F(FileLayerTest, ANameAbsentFromTheArchivesIsWrittenNatively)
{
    mountZip("content.pak", {{"other.txt", "x"}});
    OSFILE* file = OSBasics::open("fresh.txt", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileType, OSFILE_NATIVE);
    // The content is checked only after close, so the written bytes are observed on disk rather
    // than through the open stream.
    EXPECT_EQ(OSBasics::write("abc", 1, 3, file), 0u);
    EXPECT_EQ(OSBasics::close(file), 0);
    EXPECT_EQ(scratch.read("fresh.txt"), "abc");
}

// Covers a folder present only in a mount, only on disk, in both, and "." itself. Each opens as
// null with nothing printed, unlike the archive write refusal.
TEST_F(FileLayerTest, AFolderNeverOpensAsAFile)
{
    mountFolder("pak");
    scratch.write("pak/archived/inside.txt", "x");
    scratch.write("disk/inside.txt", "x");
    scratch.write("both/inside.txt", "x");
    scratch.write("pak/both/inside.txt", "x");

    for (const char* name : {"archived", "disk", "both", "."}) {
        testing::internal::CaptureStdout();
        OSFILE* file = OSBasics::open(name, "rb");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        EXPECT_EQ(file, nullptr) << name;
        // Closing a null file is tolerated, as ANullFileIsRefusedQuietly pins.
        OSBasics::close(file);
    }
}

TEST_F(FileLayerTest, AnAbsolutePathIsNeverShadowedByAnArchiveEntry)
{
    mountFolder("pak");
    scratch.write("abs.txt", "native");
    // The same path without its leading "/" inside the mounted folder.
    std::string absolute = scratch.path("abs.txt").string();
    // scratch.path gives an absolute path that begins with "/", so this puts a file at the archive
    // name the absolute path would have.
    scratch.write("pak" + absolute, "archive");

    // Opening the absolute path must still reach the native file.
    Opened opened = openAndRead(absolute);
    EXPECT_EQ(opened.fileType, OSFILE_NATIVE);
    EXPECT_EQ(opened.bytes, "native");
}

TEST(OSBasics, WorksNativelyWhenPhysicsFSIsNotInitialised)
{
    ScratchFolder scratch;
    scratch.write("native.txt", "disk");
    scratch.write("folder/a.txt", "a");
    // Before any init and after a deinit: PhysicsFS must not be asked.
    for (int round = 0; round < 2; ++round) {
        Opened opened = openAndRead("native.txt");
        EXPECT_EQ(opened.fileType, OSFILE_NATIVE);
        EXPECT_EQ(opened.bytes, "disk");
        EXPECT_EQ(namesOf(OSBasics::parseFolder("folder", false)),
                  std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(OSBasics::parsePhysFSFolder("folder", false).empty());
        // PHYSFS_init and PHYSFS_deinit answer nonzero on success. This leaves PhysicsFS
        // initialised once and shut down again before the second round.
        ASSERT_NE(PHYSFS_init(nullptr), 0);
        ASSERT_NE(PHYSFS_deinit(), 0);
    }
}

// Every case first moves to 20 and then seeks. A refused seek must leave tell at 20. Example:
// SEEK_END with -10 on 100 bytes gives 90, and SEEK_CUR with -21 from 20 would give -1, so it is
// refused.
TEST_F(FileLayerTest, SeekAndTellOnArchiveAndNativeFiles)
{
    mountZip("content.pak", {{"hundred.bin", HUNDRED_BYTES}});
    scratch.write("hundred-native.bin", HUNDRED_BYTES);

    struct Case {
        const char* label;
        long start;
        long offset;
        int whence;
        bool moves;
        long position;  // after the seek
    };
    const Case cases[] = {
        {"end", 20, 0, SEEK_END, true, 100},
        {"before end", 20, -10, SEEK_END, true, 90},
        {"from start", 20, 5, SEEK_SET, true, 5},
        {"forward from current", 20, 7, SEEK_CUR, true, 27},
        {"backward from current", 20, -20, SEEK_CUR, true, 0},
        {"before the start", 20, -21, SEEK_CUR, false, 20},
        {"negative from start", 20, -1, SEEK_SET, false, 20},
        {"huge offset from current", 20, LONG_MAX, SEEK_CUR, false, 20},
    };
    for (const char* name : {"hundred.bin", "hundred-native.bin"}) {
        OSFILE* file = OSBasics::open(name, "rb");
        ASSERT_NE(file, nullptr);
        bool archive = file->fileType == OSFILE_ARCHIVE;
        for (const Case& c : cases) {
            // Native huge offsets are fseek's own business.
            if (!archive && c.offset == LONG_MAX)
                continue;
            // Resets the position before every case, so that a failed case can be recognised by
            // the position staying at 20.
            OSBasics::seek(file, c.start, SEEK_SET);
            int result = OSBasics::seek(file, c.offset, c.whence);
            // Success is 0 natively and nonzero in the archives.
            bool succeeded = archive ? result != 0 : result == 0;
            EXPECT_EQ(succeeded, c.moves) << name << ": " << c.label;
            EXPECT_EQ(OSBasics::tell(file), c.position) << name << ": " << c.label;
        }
        OSBasics::close(file);
    }
}

// Origin 5 is none of SEEK_SET, SEEK_CUR or SEEK_END. The archive side returns its failure value 0
// and the position stays at 42.
TEST_F(FileLayerTest, AnUnknownOriginOnAnArchiveFileAnswersZeroWithoutMoving)
{
    mountZip("content.pak", {{"hundred.bin", HUNDRED_BYTES}});
    OSFILE* file = OSBasics::open("hundred.bin", "rb");
    ASSERT_NE(file, nullptr);
    OSBasics::seek(file, 42, SEEK_SET);
    EXPECT_EQ(OSBasics::seek(file, 3, 5), 0);
    EXPECT_EQ(OSBasics::tell(file), 42);
    OSBasics::close(file);
}

// read answers the number of whole items read. With size 40 and count 30 from 0, the 100 bytes
// hold 2 whole items and the last 20 bytes do not count. From 90 with size 4, the 10 bytes left
// hold 2 items. A zero size or count, and a size times count that overflows size_t, answer 0.
TEST_F(FileLayerTest, ReadCountsWholeItemsAndNeverReportsAnError)
{
    mountZip("content.pak", {{"hundred.bin", HUNDRED_BYTES}});
    scratch.write("hundred-native.bin", HUNDRED_BYTES);

    struct Case {
        const char* label;
        long start;
        size_t size;
        size_t count;
        size_t items;
    };
    const Case cases[] = {
        {"all in one item", 0, 100, 1, 1},
        {"more than there is", 0, 40, 30, 2},
        {"last partial item", 90, 4, 5, 2},
        {"at the end", 100, 1, 10, 0},
        {"zero size", 0, 0, 10, 0},
        {"zero count", 0, 10, 0, 0},
        {"size times count overflows", 0, SIZE_MAX / 2, 4, 0},
        {"more than a file can hold", 0, size_t(1) << 62, 2, 0},
    };
    std::vector<char> buffer(128);
    for (const char* name : {"hundred.bin", "hundred-native.bin"}) {
        OSFILE* file = OSBasics::open(name, "rb");
        ASSERT_NE(file, nullptr);
        for (const Case& c : cases) {
            // Requests beyond any file are the archive side's own checks.
            if (file->fileType == OSFILE_NATIVE && c.size > 100)
                continue;
            OSBasics::seek(file, c.start, SEEK_SET);
            EXPECT_EQ(OSBasics::read(buffer.data(), c.size, c.count, file), c.items)
                << name << ": " << c.label;
        }
        OSBasics::close(file);
    }
}

// PHYSFS_close answers nonzero on success and fclose answers 0, and close passes each through
// unchanged.
TEST_F(FileLayerTest, CloseAnswersEachSidesOwnSuccessValue)
{
    mountZip("content.pak", {{"archived.txt", "a"}});
    scratch.write("native.txt", "n");
    OSFILE* archived = OSBasics::open("archived.txt", "rb");
    OSFILE* native = OSBasics::open("native.txt", "rb");
    ASSERT_NE(archived, nullptr);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(OSBasics::close(archived), 0);
    EXPECT_EQ(OSBasics::close(native), 0);
}

// There is no fixture here, so nothing is mounted and the file opens natively. Writing to an "rb"
// stream writes 0 items. The count is logged to stderr and the file keeps its bytes.
TEST(OSBasics, AShortWriteAnswersZeroAndIsLogged)
{
    ScratchFolder scratch;
    scratch.write("read-only-stream.txt", "abc");
    OSFILE* file = OSBasics::open("read-only-stream.txt", "rb");
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OSBasics::write("xyz", 1, 3, file), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error writing file: 0 of 3 items written\n");
    OSBasics::close(file);
    EXPECT_EQ(scratch.read("read-only-stream.txt"), "abc");
}

// Each call answers 0 for a null file rather than dereferencing it.
TEST(OSBasics, ANullFileIsRefusedQuietly)
{
    char buffer[4] = {};
    EXPECT_EQ(OSBasics::read(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(OSBasics::write(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(OSBasics::seek(nullptr, 0, SEEK_SET), 0);
    EXPECT_EQ(OSBasics::tell(nullptr), 0);
    EXPECT_EQ(OSBasics::close(nullptr), 0);
}

// debugDump prints the entire file from byte 0, even though the position is 3, and afterwards the
// position is back at 3.
TEST_F(FileLayerTest, DebugDumpPrintsTheWholeFileAndKeepsThePosition)
{
    mountZip("content.pak", {{"archived.txt", "archive bytes"}});
    // The explicit length 12 keeps the embedded '\0'. Without it the string would end after
    // "native".
    scratch.write("native.txt", std::string("native\0bytes", 12));
    for (const char* name : {"archived.txt", "native.txt"}) {
        OSFILE* file = OSBasics::open(name, "rb");
        ASSERT_NE(file, nullptr);
        OSBasics::seek(file, 3, SEEK_SET);
        testing::internal::CaptureStdout();
        file->debugDump();
        std::string printed = testing::internal::GetCapturedStdout();
        OSBasics::seek(file, 0, SEEK_SET);
        EXPECT_EQ(printed, readAll(file)) << name;
        // The native file has 12 bytes including the zero byte and the archived text has 13, so
        // the dump writes raw bytes and does not stop at a zero.
        EXPECT_EQ(printed.size(), std::string(name) == "native.txt" ? 12u : 13u) << name;
        OSBasics::seek(file, 3, SEEK_SET);
        file->debugDump();
        EXPECT_EQ(OSBasics::tell(file), 3) << name;
        OSBasics::close(file);
    }
}

// "media" exists in the mounted folder, so the whole listing comes from the archives.
// native-only.txt is absent, and the entries are sorted with ".hidden" dropped unless showHidden
// is true.
TEST_F(FileLayerTest, AFolderInTheArchivesIsListedFromTheArchives)
{
    mountFolder("pak");
    scratch.write("pak/media/b.png", "b");
    scratch.write("pak/media/a.mat", "a");
    scratch.write("pak/media/sub/c.txt", "c");
    scratch.write("pak/media/.hidden", "h");
    scratch.write("media/native-only.txt", "n");

    std::vector<OSFileEntry> entries = OSBasics::parseFolder("media", false);
    EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"a.mat", "b.png", "sub"}));
    const OSFileEntry* sub = findEntry(entries, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->type, FSENTRY_FOLDER);
    // fullPath joins the listed folder and the entry name.
    EXPECT_EQ(sub->fullPath.getSTLString(), "media/sub");
    EXPECT_EQ(findEntry(entries, "b.png")->type, FSENTRY_FILE);

    EXPECT_NE(findEntry(OSBasics::parseFolder("media", true), ".hidden"), nullptr);
}

TEST_F(FileLayerTest, PathsLongerThan127BytesAreListedNatively)
{
    mountFolder("pak");
    struct Case {
        size_t length;
        const char* listed;
    };
    // The path "d/" plus 125 'x' is 127 bytes, and plus 126 'x' it is 128. One byte more switches
    // the listing from the archive copy to the native copy.
    for (const Case& c : {Case{127, "archived.txt"}, Case{128, "native.txt"}}) {
        std::string path = "d/" + std::string(c.length - 2, 'x');
        ASSERT_EQ(path.size(), c.length);
        scratch.write("pak/" + path + "/archived.txt", "a");
        scratch.write(path + "/native.txt", "n");
        EXPECT_EQ(namesOf(OSBasics::parseFolder(path, false)), std::vector<std::string>{c.listed})
            << c.length;
    }
}

// Names beginning with a dot are dropped unless showHidden is set. With it set, "." is listed but
// ".." is not. Each entry's basePath is the folder string exactly as passed.
TEST(OSBasics, NativeListingFiltersHiddenEntriesAndSortsByName)
{
    ScratchFolder scratch;
    scratch.write("folder/zeta.txt", "z");
    scratch.write("folder/alpha.png", "a");
    scratch.write("folder/.git/config", "g");
    scratch.write("folder/mid/x.txt", "x");

    struct Case {
        bool showHidden;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {false, {"alpha.png", "mid", "zeta.txt"}},
        {true, {".", ".git", "alpha.png", "mid", "zeta.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<OSFileEntry> entries = OSBasics::parseFolder("folder", c.showHidden);
        EXPECT_EQ(namesOf(entries), c.names) << c.showHidden;
        for (const OSFileEntry& entry : entries)
            EXPECT_EQ(entry.basePath.getSTLString(), "folder");
    }
    std::vector<OSFileEntry> withHidden = OSBasics::parseFolder("folder", true);
    EXPECT_EQ(findEntry(withHidden, ".")->type, FSENTRY_FOLDER);
    EXPECT_EQ(findEntry(withHidden, "mid")->type, FSENTRY_FOLDER);
    EXPECT_EQ(findEntry(withHidden, "zeta.txt")->type, FSENTRY_FILE);
}

TEST(OSBasics, ALinkedFolderIsListedAsAFileSoWalksCannotLoop)
{
    ScratchFolder scratch;
    scratch.write("tree/file.txt", "f");
    // The link points back at its own parent, so following it while walking the tree would recurse
    // forever.
    FileFixtures::fs::create_directory_symlink(scratch.path("tree"), scratch.path("tree/loop"));
    std::vector<OSFileEntry> entries = OSBasics::parseFolder("tree", false);
    ASSERT_NE(findEntry(entries, "loop"), nullptr);
    // The link is still listed, but as FSENTRY_FILE, so a recursive walk will not descend into it.
    EXPECT_EQ(findEntry(entries, "loop")->type, FSENTRY_FILE);
}

TEST_F(FileLayerTest, AFolderThatExistsNowhereListsNothing)
{
    mountFolder("pak");
    // A folder found in no mount and not on disk yields an empty vector from both listing calls
    // rather than an error.
    EXPECT_TRUE(OSBasics::parseFolder("missing", false).empty());
    EXPECT_TRUE(OSBasics::parsePhysFSFolder("missing", false).empty());
}

// Pins that isFolder answers false even for an existing folder, and that createFolder and
// removeItem leave the disk as it was.
TEST(OSBasics, FolderOperationsAreInert)
{
    ScratchFolder scratch;
    scratch.write("kept/file.txt", "k");
    EXPECT_FALSE(OSBasics::isFolder("kept"));
    OSBasics::createFolder("made");
    OSBasics::removeItem("kept/file.txt");
    EXPECT_FALSE(scratch.exists("made"));
    EXPECT_TRUE(scratch.exists("kept/file.txt"));
}
