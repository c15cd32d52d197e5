/*
 * Tests Font loading and FontManager lookups against the DejaVu fonts named by TestFonts, and
 * against broken files that the fixture writes into a fresh temporary folder. Fonts are opened
 * from disk paths and through PhysFS mounts, including hand-built zip archives whose headers can
 * claim more bytes than they hold. Each opening case checks the stderr log, the loaded flag,
 * validity, and whether the face renders a glyph. Manager cases register fonts by name and compare
 * what each lookup returns, using describe to turn a result into text. Tests that mount archives
 * initialise PhysFS first and shut it down at their end.
 */
#include <gtest/gtest.h>
#include <physfs.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CapturedOutput.h"
#include "TestFonts.h"
#include "ZarnFont.h"
#include "ZarnFontManager.h"

using namespace Zarnock;
using namespace TestFonts;

namespace {

std::string readFile(const std::string& path)
{
    // Reads the whole file as raw bytes, with no newline translation, so a copied font stays
    // byte-for-byte the same.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // a later line reads, mounts or opens them.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that no font format starts with.
std::string garbage(size_t count)
{
    std::string bytes(count, '\0');
    // A fixed seed gives the same bytes on every run, so a failing case can be repeated exactly.
    unsigned int state = 12345;
    for (char& byte : bytes) {
        // One linear congruential step; the cast below keeps bits 16 to 23 of the new state as the
        // byte.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

void appendLittleEndian(std::string& out, unsigned long value, int bytes)
{
    // Writes the low `bytes` bytes of value, least significant first, which is how zip header
    // fields are stored; for example 0x0201 with 2 bytes appends 0x01 then 0x02.
    for (int i = 0; i < bytes; i++)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A zip archive of one stored entry whose headers claim `claimedSize` bytes;
// when that is more than the entry holds, reading stops at the archive's end.
std::string zipOfOne(const std::string& name, const std::string& contents,
                     unsigned long claimedSize)
{
    // The CRC covers the bytes actually stored, so in an archive built here only the size fields
    // can disagree with the contents.
    const unsigned long crc =
        crc32(0, reinterpret_cast<const Bytef*>(contents.data()), contents.size());

    // The fields local and central headers share, from "version needed" on.
    std::string common;
    // Fields in zip order: version needed, flags, method 0 (stored, so the contents go in
    // uncompressed), time, date, CRC-32, compressed size, uncompressed size, name length and
    // extra-field length; both sizes take claimedSize.
    for (auto [value, bytes] : std::vector<std::pair<unsigned long, int>>{{20, 2},
                                                                          {0, 2},
                                                                          {0, 2},
                                                                          {0, 2},
                                                                          {0x21, 2},
                                                                          {crc, 4},
                                                                          {claimedSize, 4},
                                                                          {claimedSize, 4},
                                                                          {name.size(), 2},
                                                                          {0, 2}})
        appendLittleEndian(common, value, bytes);
    std::string zip;
    // Local header: the signature, the shared fields, then the name and the stored contents, with
    // no data descriptor after them.
    appendLittleEndian(zip, 0x04034b50, 4);
    zip += common + name + contents;
    // The central directory starts here; the end record needs this offset.
    const size_t central = zip.size();
    appendLittleEndian(zip, 0x02014b50, 4);
    // The central header puts its signature and a "version made by" field before the shared
    // fields.
    appendLittleEndian(zip, 20, 2);
    zip += common;
    zip += std::string(2 + 2 + 2 + 4, '\0');  // comment, disk, internal and external attributes
    appendLittleEndian(zip, 0, 4);            // the local header's offset
    zip += name;
    // Everything written since `central` is the central directory, so its size is the difference.
    const size_t centralSize = zip.size() - central;
    appendLittleEndian(zip, 0x06054b50, 4);  // end of the central directory
    // Two zero disk numbers, then one entry on this disk and one entry in total.
    appendLittleEndian(zip, 0, 4);
    appendLittleEndian(zip, 1, 2);
    appendLittleEndian(zip, 1, 2);
    appendLittleEndian(zip, centralSize, 4);
    appendLittleEndian(zip, central, 4);
    // The archive comment is empty.
    appendLittleEndian(zip, 0, 2);
    return zip;
}

// "family style" of a font's face, "invalid" for a font without one, "none"
// for no font: enough to tell the registered DejaVu fonts apart.
std::string describe(Font* font)
{
    if (!font)
        return "none";
    if (!font->isValid())
        return "invalid";
    // The face is read only after the validity check, because only a valid font is expected to
    // hand one out.
    FT_Face face = font->getFace();
    return std::string(face->family_name) + " " + face->style_name;
}

// Whether the face renders a visible "A" at 16 pixels.
bool drawsAnA(Font& font)
{
    FT_Face face = font.getFace();
    // A width of 0 lets FreeType take the width from the height, giving a 16 by 16 pixel size.
    if (!face || FT_Set_Pixel_Sizes(face, 0, 16) != 0)
        return false;
    if (FT_Load_Char(face, 'A', FT_LOAD_RENDER) != 0)
        return false;
    // A load can succeed and still give an empty bitmap, so a visible glyph needs both dimensions
    // to be non-zero.
    return face->glyph->bitmap.rows > 0 && face->glyph->bitmap.width > 0;
}

class FontFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // missingFont gives a message when any of the three fonts is absent; the test is then
        // skipped before any folder is made.
        if (const std::string missing = missingFont({kSans, kSansBold, kMono}); !missing.empty())
            GTEST_SKIP() << missing;
        std::string pattern = testing::TempDir() + "zarn_font_XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why the writable buffer of pattern is
        // passed; a null result means no folder was made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        writeFile(path("empty.ttf"), "");
        writeFile(path("garbage.ttf"), garbage(4096));
        const std::string sans = readFile(kSans);
        // Keeps the start of a real font and cuts off the rest.
        writeFile(path("half.ttf"), sans.substr(0, sans.size() / 2));
        // The name holds printf directives, so the expected log shows that the path is printed as
        // it stands.
        writeFile(path("%s%n%d.ttf"), garbage(64));
    }
    void TearDown() override
    {
        // folder stays empty when SetUp skipped or failed before mkdtemp, and then nothing is
        // removed.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

}  // namespace

// Files on disk and archive entries, with the archives mounted for every case.
TEST_F(FontFiles, OpeningSaysWhetherTheFileWasReadAndWhetherFreeTypeTookIt)
{
    // PhysFS must be initialised before mounting; the archive cases below are then opened by entry
    // name alone.
    ASSERT_NE(PHYSFS_init(nullptr), 0);
    const std::string sans = readFile(kSans);
    writeFile(path("whole.zip"), zipOfOne("Whole.ttf", sans, sans.size()));
    // The headers of Short.ttf claim 4096 bytes more than the entry holds.
    writeFile(path("short.zip"), zipOfOne("Short.ttf", sans, sans.size() + 4096));
    // Append mode 1 adds each archive at the end of the search path.
    ASSERT_NE(PHYSFS_mount(path("whole.zip").c_str(), nullptr, 1), 0);
    ASSERT_NE(PHYSFS_mount(path("short.zip").c_str(), nullptr, 1), 0);
    struct Case {
        const char* name;
        std::string file;
        bool loaded;
        bool valid;
        std::string log;
    };
    // Two failures are told apart. A file that cannot be read logs "Invalid font file specified"
    // and leaves loaded false. A file that is read but refused by FreeType logs "Error loading
    // font" with loaded true, and the font is invalid. The short archive entry counts as unread.
    const Case cases[] = {
        {"a DejaVu font", kSans, true, true, ""},
        {"a missing file", path("none.ttf"), false, false,
         "Invalid font file specified (" + path("none.ttf") + ")\n"},
        {"a folder", folder, false, false, "Invalid font file specified (" + folder + ")\n"},
        {"an empty file", path("empty.ttf"), true, false,
         "Error loading font " + path("empty.ttf") + "\n"},
        {"garbage bytes", path("garbage.ttf"), true, false,
         "Error loading font " + path("garbage.ttf") + "\n"},
        {"the first half of a font", path("half.ttf"), true, false,
         "Error loading font " + path("half.ttf") + "\n"},
        {"a name full of format directives", path("%s%n%d.ttf"), true, false,
         "Error loading font " + path("%s%n%d.ttf") + "\n"},
        {"an archive entry that holds what it claims", "Whole.ttf", true, true, ""},
        {"an archive entry that claims more than the archive holds", "Short.ttf", false, false,
         "Invalid font file specified (Short.ttf)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing per case lets each log be compared on its own.
        CaptureStderr();
        Font font(c.file);
        EXPECT_EQ(GetCapturedStderr(), c.log);
        EXPECT_EQ(font.loaded, c.loaded);
        EXPECT_EQ(font.isValid(), c.valid);
        EXPECT_EQ(font.getFace() != nullptr, c.valid) << "only a valid font hands out a face";
        if (c.valid) {
            // A valid font is expected to have selected a Unicode charmap.
            ASSERT_NE(font.getFace()->charmap, nullptr);
            EXPECT_EQ(font.getFace()->charmap->encoding, FT_ENCODING_UNICODE);
            EXPECT_TRUE(drawsAnA(font)) << "the face reads its glyphs from the kept buffer";
        }
    }
    PHYSFS_deinit();
}

TEST_F(FontFiles, AFontIsFoundInsideTheMountedArchives)
{
    ASSERT_NE(PHYSFS_init(nullptr), 0);
    // A plain directory mounted through PhysFS stands in for an archive here.
    std::filesystem::create_directories(path("packed/fonts"));
    std::filesystem::copy_file(kSans, path("packed/fonts/Archived.ttf"));
    ASSERT_NE(PHYSFS_mount(path("packed").c_str(), nullptr, 1), 0);
    // With no such file under the working directory, a successful load can only have come through
    // PhysFS.
    ASSERT_FALSE(std::filesystem::exists("fonts/Archived.ttf"))
        << "the name must exist only in the archive";

    Font font("fonts/Archived.ttf");
    EXPECT_TRUE(font.loaded);
    EXPECT_TRUE(font.isValid());
    EXPECT_TRUE(drawsAnA(font));
    PHYSFS_deinit();
}

TEST_F(FontFiles, EachFontKeepsItsOwnFreeTypeInstance)
{
    auto first = std::make_unique<Font>(kSans);
    Font second(kSans);
    ASSERT_TRUE(drawsAnA(*first));
    // The first font is destroyed before the second draws, so the second must not depend on
    // anything the first owned.
    first.reset();
    EXPECT_TRUE(drawsAnA(second)) << "deleting one font must not close another font's library";
}

TEST_F(FontFiles, LookupsByNameFallBackToTheFirstUsableFont)
{
    using Registration = std::pair<std::string, std::string>;  // name, file
    using Lookup = std::pair<String, std::string>;             // name, expected font
    struct Case {
        const char* name;
        std::vector<Registration> registrations;
        std::vector<Lookup> lookups;
    };
    const std::string sans = "DejaVu Sans Book";
    const std::string bold = "DejaVu Sans Bold";
    const std::string mono = "DejaVu Sans Mono Book";
    // From the cases: a lookup must match a name exactly and with the same letter case. When one
    // name is registered twice, the first registration wins, so "Sans" gives Book, not Bold. A
    // miss falls back to the first registered font that is valid. An unreadable file is not
    // registered at all, while a file FreeType refused is registered but reports invalid.
    // String("Mono\0", 5) holds five characters, so its trailing NUL makes it a different name
    // from "Mono".
    const Case cases[] = {
        {"an empty registry", {}, {{"Sans", "none"}, {"", "none"}}},
        {"three fonts, one name twice",
         {{"Sans", kSans}, {"Mono", kMono}, {"Sans", kSansBold}},
         {{"Mono", mono},
          {"Sans", sans},
          {"Missing", sans},
          {"", sans},
          {"mono", sans},
          {"Mon", sans},
          {String("Mono\0", 5), sans}}},
        {"a fallback that is registered second",
         {{"Mono", kMono}, {"Sans", kSans}},
         {{"Missing", mono}}},
        {"an unreadable file is not registered",
         {{"Gone", path("none.ttf")}, {"Sans", kSans}},
         {{"Gone", sans}, {"Missing", sans}}},
        {"a rejected file is registered but never a fallback",
         {{"Broken", path("garbage.ttf")}, {"Empty", path("empty.ttf")}, {"Sans", kSans}},
         {{"Broken", "invalid"}, {"Empty", "invalid"}, {"Missing", sans}, {"", sans}}},
        {"only rejected files",
         {{"Broken", path("garbage.ttf")}},
         {{"Broken", "invalid"}, {"Missing", "none"}}},
    };
    for (const Case& c : cases) {
        // A fresh manager for each case keeps registrations from carrying over.
        FontManager manager;
        CaptureStderr();
        for (const Registration& r : c.registrations)
            manager.registerFont(r.first, r.second);
        // The registration logs are discarded; only the lookups are checked.
        GetCapturedStderr();
        for (const Lookup& lookup : c.lookups)
            EXPECT_EQ(describe(manager.getFontByName(lookup.first)), lookup.second)
                << c.name << ": \"" << lookup.first.getSTLString() << "\"";
    }
}
