/*
 * Checks text labels against an independent FreeType face that serves as the oracle. Reference
 * renders single glyphs and their kerning. referenceWidth, referenceHeight and layout rebuild from
 * those glyphs the measurements and the RGBA image a Label should produce. expectDrawnAs compares
 * a Label's image size, pixels, pen and tallest glyph top against them. The Labels fixture loads
 * three fonts and skips when any file is absent. The tests then cover the measuring rules, light
 * and mono rendering, UTF-8 decoding with its fallback to byte codes, texts that draw nothing,
 * unusable fonts or sizes, and redrawing after the shared face's size was changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "TestFonts.h"
#include "ZarnFont.h"
#include "ZarnLabel.h"

using namespace Zarnock;
using namespace TestFonts;

namespace {

// One glyph as FreeType itself gives it: metrics in whole pixels and the
// coverage of its bitmap, rows from the top, one byte a pixel (mono bits
// unpacked to 0 or 255).
struct RefGlyph {
    FT_UInt index = 0;
    long long advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage;
};

// An independent FreeType face over a font file: the oracle the labels are
// checked against.
class Reference {
public:
    explicit Reference(const std::string& path)
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
        // With the Unicode charmap selected, the char16_t codes passed to FT_Get_Char_Index are
        // looked up as Unicode code points.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    }
    ~Reference()
    {
        // The face belongs to the library, so it is released before the library.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Copying would leave two objects releasing the same FreeType handles.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // A width of 0 tells FreeType to use the height for both dimensions.
    void setSize(int size) { FT_Set_Pixel_Sizes(face, 0, size); }

    // Modes 0 and 1 render light and mono; any other leaves no bitmap.
    RefGlyph glyph(char16_t code, int mode)
    {
        RefGlyph g;
        // Index 0 is FreeType's missing glyph; the premises below test for it.
        g.index = FT_Get_Char_Index(face, code);
        // Loading always uses the light target, so advances and kerning come out the same whatever
        // mode is asked for.
        FT_Load_Glyph(face, g.index, FT_LOAD_TARGET_LIGHT);
        // The advance is in 26.6 fixed point; shifting by 6 keeps whole pixels, so 704 becomes 11.
        g.advance = face->glyph->advance.x >> 6;
        // Such a glyph keeps its advance but has an empty bitmap and a top of 0, so it paints
        // nothing and adds no height.
        if (mode != 0 && mode != 1)
            return g;
        FT_Render_Glyph(face->glyph, mode == 0 ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_MONO);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = bitmap.width;
        g.rows = bitmap.rows;
        for (int r = 0; r < g.rows; r++) {
            // Rows are pitch bytes apart, which can exceed the width.
            const unsigned char* row = bitmap.buffer + r * bitmap.pitch;
            // Mono packs eight pixels a byte, most significant bit first: column 10 reads byte 1,
            // bit 5.
            for (int c = 0; c < g.width; c++)
                g.coverage.push_back(mode == 0 ? row[c] : ((row[c / 8] >> (7 - c % 8)) & 1) * 255);
        }
        return g;
    }

    long long kerning(char16_t a, char16_t b)
    {
        FT_Vector delta{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b),
                       FT_KERNING_DEFAULT, &delta);
        // An arithmetic shift floors, so a delta of -65 gives -2, not -1.
        return delta.x >> 6;
    }

    // Left public so layout can look up glyph indices on the face directly.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Each byte of the text as its own character code: how ASCII and bytes that
// are not UTF-8 are drawn.
std::u16string byteCodes(const std::string& text)
{
    // Iterating unsigned char keeps bytes above 127 positive, so 0xE9 becomes U+00E9.
    std::u16string codes;
    for (unsigned char byte : text)
        codes += char16_t(byte);
    return codes;
}

// Measurements from the reference: advances (a tab as four spaces) plus 5,
// and the largest bitmap top (a tab as code 9), never below 0.
long long referenceWidth(Reference& ref, const std::u16string& codes, int mode)
{
    // The width ignores kerning, unlike the pen in layout, so for "AV" the two differ.
    long long width = 5;
    for (char16_t code : codes)
        width += code == '\t' ? 4 * ref.glyph(' ', mode).advance : ref.glyph(code, mode).advance;
    return width;
}

int referenceHeight(Reference& ref, const std::u16string& codes, int mode)
{
    // Starting at 0 keeps texts whose glyphs all lie below the baseline, and glyphs drawn in a
    // mode that renders nothing, at a height of 0.
    int height = 0;
    for (char16_t code : codes)
        height = std::max(height, ref.glyph(code, mode).top);
    return height;
}

// What a label's pixels must be: glyphs placed along the pen (kerning
// included, a tab four spaces), white wherever a glyph's bitmap lies inside
// the image; alpha from the first glyph to cover a pixel (light) or the last
// (mono).
struct Expected {
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<unsigned char> rgba;
    // The sum of advances, tabs and kerning, which getTextWidth must equal.
    long long pen = 0;
    // Starts at 0, so negative tops never lower it.
    int largestTop = 0;

    void paint(const RefGlyph& g, long long x, long long y, bool firstWins)
    {
        for (int r = 0; r < g.rows; r++) {
            for (int c = 0; c < g.width; c++) {
                // Clipping is per pixel, so glyphs overhanging the left, right or bottom edge keep
                // only their inside part.
                if (x + c < 0 || x + c >= width || y + r < 0 || y + r >= height)
                    continue;
                // Four bytes a pixel, row-major: in a 30-pixel-wide image, pixel (2, 1) starts at
                // byte (30 + 2) * 4 = 128.
                unsigned char* pixel = &rgba[((y + r) * width + (x + c)) * 4];
                // Colour turns white for every pixel of the bitmap, even where coverage is 0.
                pixel[0] = pixel[1] = pixel[2] = 255;
                // In light mode an alpha already set stays; in mono each later glyph overwrites,
                // even with 0.
                if (!firstWins || pixel[3] == 0)
                    pixel[3] = g.coverage[r * g.width + c];
            }
        }
    }
};

Expected layout(Reference& ref, const std::u16string& codes, int size, int mode, unsigned int width,
                unsigned int height)
{
    // Aggregate order gives width, height and a zeroed image; pen and largestTop start at 0.
    Expected e{width, height, std::vector<unsigned char>(size_t(width) * height * 4, 0)};
    char16_t previous = 0;
    for (char16_t code : codes) {
        if (code == '\t') {
            e.pen += 4 * ref.glyph(' ', mode).advance;
            // After a tab the next glyph is kerned against a space.
            previous = ' ';
            continue;
        }
        const RefGlyph g = ref.glyph(code, mode);
        // Kerning applies only when a previous character exists and both it and the current one
        // have glyphs in the face.
        if (previous && FT_Get_Char_Index(ref.face, previous) && g.index)
            e.pen += ref.kerning(previous, code);
        // The baseline lies on row size: at size 20, a glyph with top 15 starts on row 5 and at
        // pen + left.
        e.paint(g, e.pen + g.left, size - g.top, mode == 0);
        e.largestTop = std::max(e.largestTop, g.top);
        e.pen += g.advance;
        previous = code;
    }
    return e;
}

std::vector<unsigned char> pixelsOf(const Label& label)
{
    // A label with no pixels compares as an empty buffer.
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(label.getPixels());
    const size_t count = size_t(label.getWidth()) * label.getHeight() * 4;
    return pixels ? std::vector<unsigned char>(pixels, pixels + count)
                  : std::vector<unsigned char>();
}

// "" when equal, else where the first pixel differs.
std::string firstDifference(const std::vector<unsigned char>& got, const Expected& e)
{
    // A size mismatch is reported before any pixel, so the loop never indexes past either buffer.
    if (got.size() != e.rgba.size())
        return "buffer of " + std::to_string(got.size()) + " bytes, expected " +
               std::to_string(e.rgba.size());
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] != e.rgba[i]) {
            std::ostringstream where;
            where << "pixel (" << (i / 4) % e.width << ", " << (i / 4) / e.width << ") channel "
                  << i % 4 << " is " << int(got[i]) << ", expected " << int(e.rgba[i]);
            return where.str();
        }
    }
    return "";
}

// A label of that size and mode against the reference, set to that size,
// drawing the codes: image size, pixels, pen and tallest glyph.
void expectDrawnAs(const Label& label, Reference& ref, const std::u16string& codes, int size,
                   int mode, const char* name)
{
    // The image width is the kerning-free measure plus 5.
    EXPECT_EQ(label.getWidth(), referenceWidth(ref, codes, mode)) << name;
    // Height is the tallest top plus size: at size 20 with a tallest top of 15, the image has 35
    // rows.
    EXPECT_EQ(int(label.getHeight()), referenceHeight(ref, codes, mode) + size) << name;
    const Expected e = layout(ref, codes, size, mode, label.getWidth(), label.getHeight());
    EXPECT_EQ(firstDifference(pixelsOf(label), e), "") << name;
    EXPECT_EQ(label.getTextWidth(), e.pen) << name;
    EXPECT_EQ(label.getTextHeight(), e.largestTop) << name;
    EXPECT_EQ(label.getType(), PIXEL_RGBA) << name;
}

class Labels : public testing::Test {
protected:
    void SetUp() override
    {
        // A non-empty message from missingFont names what is absent and skips the test instead of
        // failing it.
        if (const std::string missing = missingFont({kSans, kSerif, kMono}); !missing.empty())
            GTEST_SKIP() << missing;
        sans = std::make_unique<Font>(kSans);
        serif = std::make_unique<Font>(kSerif);
        sansMono = std::make_unique<Font>(kMono);
        ASSERT_TRUE(sans->isValid());
        ASSERT_TRUE(serif->isValid());
        ASSERT_TRUE(sansMono->isValid());
    }

    std::unique_ptr<Font> sans;
    std::unique_ptr<Font> serif;
    std::unique_ptr<Font> sansMono;  // the game's "mono"
};

}  // namespace

TEST_F(Labels, MeasuresAdvancesPlusFiveAndTheTallestGlyphTop)
{
    struct Case {
        const char* name;
        std::string text;
        int size;
        int mode;
    };
    const Case cases[] = {
        {"empty text", "", 20, ANTIALIAS_LIGHT},
        {"one letter", "H", 20, ANTIALIAS_LIGHT},
        {"a kerned pair", "AV", 20, ANTIALIAS_LIGHT},
        {"a tab between letters", "a\tb", 20, ANTIALIAS_LIGHT},
        {"a tab alone", "\t", 20, ANTIALIAS_LIGHT},
        {"only below the baseline", "_", 20, ANTIALIAS_LIGHT},
        {"a character missing from the face", "\x01", 20, ANTIALIAS_LIGHT},
        {"a Latin-1 byte", "\xE9t\xE9", 20, ANTIALIAS_LIGHT},
        {"a larger size", "Hj", 40, ANTIALIAS_LIGHT},
        {"mono mode", "Hj", 20, ANTIALIAS_NONE},
        {"a mode that draws nothing", "Hj", 20, 2},
    };
    Reference ref(kSans);
    for (const Case& c : cases) {
        // The measuring calls take font and size explicitly, so the label's own text and size of
        // 10 do not enter them.
        Label label(sans.get(), "", 10, c.mode);
        const int width = label.getTextWidth(sans.get(), c.text, c.size);
        const int height = label.getTextHeight(sans.get(), c.text, c.size);
        // The reference is resized per case because the cases use different sizes.
        ref.setSize(c.size);
        EXPECT_EQ(width, referenceWidth(ref, byteCodes(c.text), c.mode)) << c.name;
        EXPECT_EQ(height, referenceHeight(ref, byteCodes(c.text), c.mode)) << c.name;
    }
}

TEST_F(Labels, MeasuringFollowsTheStatedRules)
{
    Reference ref(kSans);
    ref.setSize(20);
    Label label(sans.get(), "", 20, ANTIALIAS_LIGHT);
    const long long space = ref.glyph(' ', 0).advance;
    ASSERT_GT(space, 0);
    // "a\tb" against "ab" isolates the tab, which must add exactly four space advances.
    EXPECT_EQ(label.getTextWidth(sans.get(), "a\tb", 20) - label.getTextWidth(sans.get(), "ab", 20),
              4 * space);
    EXPECT_EQ(label.getTextWidth(sans.get(), "", 20), 5);
    EXPECT_EQ(label.getTextHeight(sans.get(), "", 20), 0);
    // Guards the premise: without a glyph lying below the baseline, the next check would prove
    // nothing.
    ASSERT_LT(ref.glyph('_', 0).top, 0) << "the fixture glyph must lie below the baseline";
    EXPECT_EQ(label.getTextHeight(sans.get(), "_", 20), 0);
    // The two indices must differ, or a byte mistaken for a missing character would still pass.
    ASSERT_NE(ref.glyph(0xE9, 0).index, ref.glyph(0x01, 0).index);
    EXPECT_EQ(label.getTextHeight(sans.get(), "\xE9", 20), ref.glyph(0xE9, 0).top)
        << "a byte above 127 is its Latin-1 letter, not a missing glyph";
}

TEST_F(Labels, RendersWhiteGlyphsWithCoverageInAlphaRowsFromTheTop)
{
    struct Case {
        const char* name;
        Font* font;
        std::string fontPath;
        std::string text;
        int size;
        int mode;
        // What makes the case bite, checked on the reference first.
        bool (*premise)(Reference&);
    };
    // Each premise checks on the reference that the font really shows the edge case named.
    auto none = [](Reference&) { return true; };
    auto overhangsLeft = [](Reference& r) { return r.glyph('J', 0).left < 0; };
    auto overhangsRight = [](Reference& r) {
        const RefGlyph f = r.glyph('f', 0);
        // For a lone glyph the image is advance + 5 wide, so ink ending past that reaches beyond
        // the right edge.
        return f.left + f.width > f.advance + 5;
    };
    // A negative top puts the whole bitmap at row size or below, past the image's last row when
    // nothing else is taller.
    auto belowTheImage = [](Reference& r) { return r.glyph('_', 0).top < 0; };
    auto kernsLeft = [](Reference& r) { return r.kerning('A', 'V') < 0; };
    auto missing = [](Reference& r) { return r.glyph(0x01, 0).index == 0; };
    const Case cases[] = {
        {"one letter", sans.get(), kSans, "H", 20, ANTIALIAS_LIGHT, none},
        {"a descender", sans.get(), kSans, "j", 20, ANTIALIAS_LIGHT, none},
        {"a glyph reaching left of the image", sans.get(), kSans, "J", 20, ANTIALIAS_LIGHT,
         overhangsLeft},
        {"a glyph reaching right of the image", serif.get(), kSerif, "f", 100, ANTIALIAS_LIGHT,
         overhangsRight},
        {"a glyph below the last row", sans.get(), kSans, "_", 20, ANTIALIAS_LIGHT, belowTheImage},
        {"kerning moving left over the previous glyph", sans.get(), kSans, "AV", 20,
         ANTIALIAS_LIGHT, kernsLeft},
        {"tabs", sans.get(), kSans, "a\tb\t", 20, ANTIALIAS_LIGHT, none},
        {"a character missing from the face", sans.get(), kSans, "x\x01y", 20, ANTIALIAS_LIGHT,
         missing},
        {"Latin-1 bytes", sans.get(), kSans, "caf\xE9 \xC5", 20, ANTIALIAS_LIGHT, none},
        {"tiny glyphs", sans.get(), kSans, "Jj_T", 1, ANTIALIAS_LIGHT, none},
        {"a sentence", sans.get(), kSans, "Wave\tTo, jump_AV!", 17, ANTIALIAS_LIGHT, none},
        {"mono: one letter", sans.get(), kSans, "H", 20, ANTIALIAS_NONE, none},
        {"mono: overlapping kerned pair", sans.get(), kSans, "AV", 20, ANTIALIAS_NONE, kernsLeft},
        {"mono: overhangs both ways", serif.get(), kSerif, "Jf", 100, ANTIALIAS_NONE,
         overhangsRight},
        {"mono: a sentence", sans.get(), kSans, "Wave\tTo, jump_AV!", 23, ANTIALIAS_NONE, none},
    };
    for (const Case& c : cases) {
        Reference ref(c.fontPath);
        ref.setSize(c.size);
        // ASSERT stops at the first broken premise, before any later case runs.
        ASSERT_TRUE(c.premise(ref)) << c.name << ": the font no longer shows what the case needs";
        const Label label(c.font, c.text, c.size, c.mode);
        expectDrawnAs(label, ref, byteCodes(c.text), c.size, c.mode, c.name);
    }
}

// The text is UTF-8: a well-formed sequence is one character, one glyph. A
// byte that starts none, as in Latin-1 text, is drawn by its own code as
// ever, and what follows it is read afresh.
TEST_F(Labels, DrawsUTF8ACharacterAGlyphAndStrayBytesByTheirOwnCodes)
{
    struct Case {
        const char* name;
        Font* font;
        std::string fontPath;
        std::string text;
        std::u16string codes;
        int mode;
    };
    // An invalid byte becomes its own code and decoding resumes at the very next byte. So
    // "\xC3\xC3\xA9" gives U+00C3 and then é, and overlong forms, encoded surrogates and values
    // beyond U+10FFFF each fall back byte by byte.
    const Case cases[] = {
        {"an accented letter", sansMono.get(), kMono, "é", u"é", ANTIALIAS_LIGHT},
        {"a dash", sansMono.get(), kMono, "—", u"—", ANTIALIAS_LIGHT},
        {"a quote", sansMono.get(), kMono, "«", u"«", ANTIALIAS_LIGHT},
        {"a line of them", sansMono.get(), kMono, "«Café — naïve»", u"«Café — naïve»",
         ANTIALIAS_LIGHT},
        {"kerning between decoded letters", sans.get(), kSans, "«ÀVÀ» – ça", u"«ÀVÀ» – ça",
         ANTIALIAS_LIGHT},
        {"one-bit coverage", sansMono.get(), kMono, "é—«", u"é—«", ANTIALIAS_NONE},
        {"tabs between characters", sansMono.get(), kMono, "é\t—", u"é\t—", ANTIALIAS_LIGHT},
        {"above U+FFFF: the replacement character", sansMono.get(), kMono, "😀é", u"\uFFFDé",
         ANTIALIAS_LIGHT},
        {"a lone Latin-1 byte", sansMono.get(), kMono, "\xE9é", u"\u00E9é", ANTIALIAS_LIGHT},
        {"a sequence cut short by a letter", sansMono.get(), kMono, "\xE2\x80xé", u"\u00E2\u0080xé",
         ANTIALIAS_LIGHT},
        {"a sequence cut short by the end", sansMono.get(), kMono, "é\xE2\x80", u"é\u00E2\u0080",
         ANTIALIAS_LIGHT},
        {"a lead byte before a whole sequence", sansMono.get(), kMono, "\xC3\xC3\xA9", u"\u00C3é",
         ANTIALIAS_LIGHT},
        {"a stray continuation byte", sansMono.get(), kMono, "\xA9é", u"\u00A9é", ANTIALIAS_LIGHT},
        {"overlong forms", sansMono.get(), kMono, "\xC1\xA9\xE0\x80\xA9é",
         u"\u00C1\u00A9\u00E0\u0080\u00A9é", ANTIALIAS_LIGHT},
        {"an encoded surrogate", sansMono.get(), kMono, "\xED\xA0\x80é", u"\u00ED\u00A0\u0080é",
         ANTIALIAS_LIGHT},
        {"beyond U+10FFFF", sansMono.get(), kMono, "\xF4\x90\x80\x80é",
         u"\u00F4\u0090\u0080\u0080é", ANTIALIAS_LIGHT},
        {"ASCII", sansMono.get(), kMono, " !\"#$%&'()*+,-./0-9:;<=>?@AZ[\\]^_`az{|}~\t",
         u" !\"#$%&'()*+,-./0-9:;<=>?@AZ[\\]^_`az{|}~\t", ANTIALIAS_LIGHT},
    };
    constexpr int size = 24;
    for (const Case& c : cases) {
        Reference ref(c.fontPath);
        ref.setSize(size);
        const Label label(c.font, c.text, size, c.mode);
        expectDrawnAs(label, ref, c.codes, size, c.mode, c.name);
        // The static measure must decode the same way the drawing does.
        EXPECT_EQ(label.getTextHeight(c.font, c.text, size), referenceHeight(ref, c.codes, c.mode))
            << c.name;
    }
}

// As the README lays out lines: in "mono" every character is as wide as any other.
TEST_F(Labels, AnAccentADashOrAQuoteMeasuresAsOneLetterInMono)
{
    struct Case {
        const char* text;
        const char* sameWidthAs;
    };
    // Both texts of the last case hold twelve characters, so equal widths require one glyph for
    // each decoded character.
    const Case cases[] = {{"é", "e"}, {"—", "e"}, {"«", "e"}, {"café — «oui»", "cafe - <oui>"}};
    Label ruler(sansMono.get(), "", 24, ANTIALIAS_LIGHT);
    for (const Case& c : cases) {
        EXPECT_EQ(ruler.getTextWidth(sansMono.get(), c.text, 24),
                  ruler.getTextWidth(sansMono.get(), c.sameWidthAs, 24))
            << c.text;
    }
}

TEST_F(Labels, TheBaselineLiesOnRowSize)
{
    Reference ref(kSans);
    ref.setSize(20);
    const RefGlyph j = ref.glyph('j', 0);
    const Label label(sans.get(), "j", 20, ANTIALIAS_LIGHT);
    int firstInkedRow = -1;
    // Rows are scanned from the top for the first pixel with any alpha.
    for (unsigned int y = 0; y < label.getHeight() && firstInkedRow < 0; y++) {
        for (unsigned int x = 0; x < label.getWidth(); x++) {
            if (label.getPixel(x, y).a > 0) {
                firstInkedRow = y;
                break;
            }
        }
    }
    // The first row of the j's bitmap that holds any ink.
    int firstCoveredRow = 0;
    // Leading bitmap rows with no coverage do not show in the label, so they are skipped.
    while (firstCoveredRow < j.rows &&
           std::all_of(j.coverage.begin() + firstCoveredRow * j.width,
                       j.coverage.begin() + (firstCoveredRow + 1) * j.width,
                       [](unsigned char a) { return a == 0; }))
        firstCoveredRow++;
    // With a top of 15 and no blank leading rows, the first inked row is 20 - 15 = 5.
    EXPECT_EQ(firstInkedRow, 20 - j.top + firstCoveredRow);
}

TEST_F(Labels, CoverageIsGreyInLightModeAndAllOrNothingInMonoMode)
{
    struct Case {
        const char* name;
        int mode;
        bool greys;
    };
    const Case cases[] = {{"light", ANTIALIAS_LIGHT, true}, {"mono", ANTIALIAS_NONE, false}};
    for (const Case& c : cases) {
        const Label label(sans.get(), "Quartz glyphs", 24, c.mode);
        const std::vector<unsigned char> pixels = pixelsOf(label);
        int greys = 0;
        int opaque = 0;
        // Starting at byte 3 and stepping by 4 reads only the alpha channel.
        for (size_t i = 3; i < pixels.size(); i += 4) {
            greys += pixels[i] > 0 && pixels[i] < 255;
            opaque += pixels[i] == 255;
        }
        EXPECT_EQ(greys > 0, c.greys) << c.name;
        EXPECT_GT(opaque, 0) << c.name;
    }
}

TEST_F(Labels, TextsThatDrawNothingStillGetTheirMeasuredImage)
{
    struct Case {
        const char* name;
        std::string text;
        int mode;
        unsigned int width;  // 0: the measured width
        Number textWidth;    // < 0: the sum of the advances
    };
    const Case cases[] = {
        {"empty text", "", ANTIALIAS_LIGHT, 5, 0},
        {"empty text in mono", "", ANTIALIAS_NONE, 5, 0},
        {"mode 2", "Hello", 2, 0, -1},
        {"mode 99", "Hi there", 99, 0, -1},
        {"only below the baseline", "__", ANTIALIAS_LIGHT, 0, -1},
    };
    Reference ref(kSans);
    ref.setSize(20);
    for (const Case& c : cases) {
        const Label label(sans.get(), c.text, 20, c.mode);
        // Width comes from mode 0 advances because modes that render nothing still advance.
        const unsigned int width = c.width ? c.width : referenceWidth(ref, byteCodes(c.text), 0);
        const Number textWidth =
            c.textWidth >= 0 ? c.textWidth : referenceWidth(ref, byteCodes(c.text), 0) - 5;
        EXPECT_EQ(label.getWidth(), width) << c.name;
        // With no positive top, the height is just the size, 20.
        EXPECT_EQ(label.getHeight(), 20u) << c.name;
        const std::vector<unsigned char> pixels = pixelsOf(label);
        EXPECT_EQ(pixels.size(), size_t(width) * 20 * 4) << c.name;
        // RGB as well as alpha must stay 0, since no glyph bitmap is painted.
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) {
            return b == 0;
        })) << c.name;
        EXPECT_EQ(label.getTextWidth(), textWidth) << c.name;
        EXPECT_EQ(label.getTextHeight(), 0) << c.name;
    }
}

TEST_F(Labels, NothingIsDrawnWithoutAUsableFontOrSize)
{
    std::string folder = testing::TempDir() + "zarn_label_XXXXXX";
    // mkdtemp replaces the XXXXXX in the string's own buffer, so folder then names the created
    // directory.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::ofstream(folder + "/broken.ttf") << "not a font at all";
    // Captures standard error so the message about the invalid font stays out of the test output.
    CaptureStderr();
    Font broken(folder + "/broken.ttf");
    GetCapturedStderr();
    std::filesystem::remove_all(folder);
    // The file was read, yet FreeType rejected it, so the font is loaded but not valid.
    ASSERT_TRUE(broken.loaded);
    ASSERT_FALSE(broken.isValid());

    struct Case {
        const char* name;
        Font* font;
        int size;
    };
    const Case cases[] = {
        {"no font", nullptr, 20},
        {"a font FreeType rejected", &broken, 20},
        {"size 0", sans.get(), 0},
        {"a negative size", sans.get(), -20},
        {"a size beyond FreeType's largest", sans.get(), 70000},
    };
    for (const Case& c : cases) {
        Label label(c.font, "abc", c.size, ANTIALIAS_LIGHT);
        // setText must still store the text when nothing can be drawn.
        label.setText("a longer text");
        EXPECT_EQ(label.getText().getSTLString(), "a longer text") << c.name;
        EXPECT_EQ(label.getWidth(), 0u) << c.name;
        EXPECT_EQ(label.getHeight(), 0u) << c.name;
        EXPECT_EQ(label.getPixels(), nullptr) << c.name;
        EXPECT_EQ(label.getTextWidth(), 0) << c.name;
        EXPECT_EQ(label.getTextHeight(), 0) << c.name;
        EXPECT_EQ(label.getTextWidth(c.font, "abc", c.size), 0) << c.name;
        EXPECT_EQ(label.getTextHeight(c.font, "abc", c.size), 0) << c.name;
    }
}

TEST_F(Labels, NewTextReplacesTheImageWhateverSizeTheSharedFaceWasLeftAt)
{
    Label label(sans.get(), "A much longer first line", 20, ANTIALIAS_LIGHT);
    // Building this label leaves the shared face at size 60, and the next line sets it to 33.
    // setText must therefore apply the label's own size again before drawing.
    const Label big(sans.get(), "Big", 60, ANTIALIAS_LIGHT);
    FT_Set_Pixel_Sizes(sans->getFace(), 0, 33);  // as a caller of getFace may
    label.setText("Hj");
    const Label fresh(sans.get(), "Hj", 20, ANTIALIAS_LIGHT);
    EXPECT_EQ(label.getWidth(), fresh.getWidth());
    EXPECT_EQ(label.getHeight(), fresh.getHeight());
    // A fresh label at size 20 gives the pixels the redrawn label must match.
    EXPECT_EQ(pixelsOf(label), pixelsOf(fresh));
    EXPECT_EQ(label.getTextWidth(), fresh.getTextWidth());
    EXPECT_EQ(label.getFont(), sans.get());
}
