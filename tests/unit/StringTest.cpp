/*
 * Unit tests for the Zarnock String type. They cover null and length-limited construction,
 * embedded NUL bytes, UTF-16 to UTF-8 conversion and lenient UTF-8 decoding into 16-bit units, the
 * encoding accessors, concatenation, searching, substr, number formatting, ASCII case mapping, and
 * splitting and replacing by byte sets. The helpers in the anonymous namespace build exact byte
 * and unit sequences and flatten split results so gtest can compare them. Most tests loop over a
 * table of cases and stream each case's name into the failure message. No test depends on another.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "ZarnString.h"

using namespace Zarnock;

namespace {

// Builds a string from numeric byte values, each truncated to char. This lets cases spell bytes
// above 0x7F and embedded zeros, which a string literal would cut off at the first NUL.
std::string bytes(std::initializer_list<unsigned> values)
{
    std::string text;
    for (unsigned v : values) {
        text += char(v);
    }
    return text;
}

// Builds a WideString from numeric values, each converted to one wchar16 unit.
WideString units(std::initializer_list<unsigned> values)
{
    WideString text;
    for (unsigned v : values) {
        text += wchar16(v);
    }
    return text;
}

// Copies each piece's contents into a plain std::string so whole split results can be compared and
// printed with EXPECT_EQ.
std::vector<std::string> piecesOf(const std::vector<String>& pieces)
{
    std::vector<std::string> result;
    for (const String& piece : pieces) {
        result.push_back(piece.contents);
    }
    return result;
}

}  // namespace

TEST(String, NullTextsGiveEmptyStrings)
{
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).contents, "");
    EXPECT_EQ(String(static_cast<const wchar16*>(nullptr)).contents, "");
    // A null pointer gives an empty string even when a nonzero length is passed.
    EXPECT_EQ(String(nullptr, 0).contents, "");
    EXPECT_EQ(String(nullptr, 5).contents, "");

    String target("kept");
    // A null source clears the existing value instead of leaving "kept" in place.
    target.setDataWithEncoding(nullptr, ENCODING_UTF8);
    EXPECT_EQ(target.contents, "");
}

TEST(String, ByteRangeKeepsEmbeddedNul)
{
    const char data[] = {'a', '\0', 'b', 'c'};
    // Only the first 3 of the 4 bytes are taken, and the NUL among them counts as content.
    const String text(data, 3);
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(text.contents, std::string("a\0b", 3));
    // Comparison counts every byte, not just those before the first NUL.
    EXPECT_FALSE(text == String("a"));
    // Equality holds only against a value built with the same explicit length of 3.
    EXPECT_TRUE(text == String(std::string("a\0b", 3)));
}

TEST(String, ContentsIsTheStringsOwnAddress)
{
    String text("x");
    // Requires that a String and its contents member start at the same address.
    EXPECT_EQ(static_cast<void*>(&text), static_cast<void*>(&text.contents));
}

TEST(String, WideTextBecomesUtf8PerUnit)
{
    struct Case {
        const char* name;
        WideString wide;
        std::string utf8;
    };
    // Each 16-bit unit is encoded on its own as 1 to 3 bytes. For example, 0x20AC splits into the
    // bits 0010, 000010 and 101100, which gives E2 82 AC. Surrogates are never paired, so D83D
    // DE00 becomes two 3-byte sequences rather than one 4-byte sequence.
    const Case cases[] = {
        {"ascii", units({0x41, 0x7F}), bytes({0x41, 0x7F})},
        {"two byte lowest", units({0x80}), bytes({0xC2, 0x80})},
        {"e acute", units({0x00E9}), bytes({0xC3, 0xA9})},
        {"two byte highest", units({0x7FF}), bytes({0xDF, 0xBF})},
        {"three byte lowest", units({0x800}), bytes({0xE0, 0xA0, 0x80})},
        {"euro", units({0x20AC}), bytes({0xE2, 0x82, 0xAC})},
        {"lone surrogate", units({0xD800}), bytes({0xED, 0xA0, 0x80})},
        {"surrogate pair stays two sequences", units({0xD83D, 0xDE00}),
         bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        {"highest unit", units({0xFFFF}), bytes({0xEF, 0xBF, 0xBF})},
        {"inner nul", units({0x61, 0x0, 0x62}), bytes({0x61, 0x0, 0x62})},
        {"empty", units({}), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.wide).contents, c.utf8) << c.name;
        // The stale starting text shows that wstrToUtf8 replaces the destination rather than
        // appending to it.
        std::string dest = "stale";
        wstrToUtf8(dest, c.wide);
        EXPECT_EQ(dest, c.utf8) << c.name;
    }
}

TEST(String, NulTerminatedWideTextStopsAtTerminator)
{
    // Reading stops at index 2, so the 0x41 after the terminator is never converted.
    const wchar16 text[] = {0x48, 0xE9, 0x0, 0x41};
    EXPECT_EQ(String(text).contents, bytes({0x48, 0xC3, 0xA9}));
}

TEST(String, Utf8DecodesToSixteenBitUnits)
{
    struct Case {
        const char* name;
        std::string utf8;
        WideString wide;
    };
    // Malformed input yields 0xFFFD and never stops decoding. A new lead byte drops an unfinished
    // sequence without a replacement. Overlong forms and encoded surrogates are decoded
    // arithmetically, so C0 AF gives (0 << 6) | 0x2F = 0x2F. Four-byte input is cut to its low 16
    // bits: F0 9F 98 80 decodes to 0x1F600 and is stored as 0xF600.
    const Case cases[] = {
        {"ascii", "Az", units({0x41, 0x7A})},
        {"two byte", bytes({0xC3, 0xA9}), units({0xE9})},
        {"three byte", bytes({0xE2, 0x82, 0xAC}), units({0x20AC})},
        {"truncated at end", bytes({0x41, 0xC3}), units({0x41, 0xFFFD})},
        {"ascii interrupts sequence", bytes({0xC3, 0x41}), units({0xFFFD, 0x41})},
        {"lead drops unfinished silently", bytes({0xC3, 0xE2, 0x82, 0xAC}), units({0x20AC})},
        {"lone continuation", bytes({0x80}), units({0xFFFD})},
        {"stray continuation after sequence", bytes({0xC3, 0xA9, 0xA9}), units({0xE9, 0xFFFD})},
        {"four byte keeps low 16 bits", bytes({0xF0, 0x9F, 0x98, 0x80}), units({0xF600})},
        {"invalid lead", bytes({0xF8, 0x41}), units({0xFFFD, 0x41})},
        {"invalid lead ends sequence", bytes({0xE2, 0xFF, 0x82}), units({0xFFFD, 0xFFFD})},
        {"overlong decoded as is", bytes({0xC0, 0xAF}), units({0x2F})},
        {"encoded surrogate decoded as is", bytes({0xED, 0xA0, 0x80}), units({0xD800})},
        {"nul byte", bytes({0x0}), units({0x0})},
        {"empty", "", units({})},
    };
    for (const Case& c : cases) {
        // The prefilled 0x99 unit shows that utf8toWStr overwrites the destination.
        WideString dest = units({0x99});
        utf8toWStr(dest, c.utf8);
        EXPECT_EQ(dest, c.wide) << c.name;
    }
}

TEST(String, BmpTextSurvivesRoundTrip)
{
    // Text inside the 16-bit range, including U+FFFD and NUL, must come back unit for unit after
    // encoding and decoding.
    const WideString original = units({0x48, 0xE9, 0x20AC, 0x4E2D, 0xFFFD, 0x0});
    WideString back;
    utf8toWStr(back, String(original).contents);
    EXPECT_EQ(back, original);
}

TEST(String, OnlyUtf8EncodingActs)
{
    String text("abc");
    // A UTF-8 request returns the same pointer as c_str, not a copy.
    EXPECT_EQ(text.getDataWithEncoding(ENCODING_UTF8), text.c_str());
    EXPECT_EQ(text.getDataSizeWithEncoding(ENCODING_UTF8), 3u);
    // Any encoding code other than ENCODING_UTF8, including negative ones, reads as null with size
    // 0, and writes are ignored.
    for (int other : {1, -1, 7}) {
        EXPECT_EQ(text.getDataWithEncoding(other), nullptr) << other;
        EXPECT_EQ(text.getDataSizeWithEncoding(other), 0u) << other;
        char replacement[] = "zz";
        text.setDataWithEncoding(replacement, other);
        EXPECT_EQ(text.contents, "abc") << other;
    }
    char replacement[] = "new";
    text.setDataWithEncoding(replacement, ENCODING_UTF8);
    EXPECT_EQ(text.contents, "new");
}

TEST(String, Concatenation)
{
    String text("ab");
    EXPECT_EQ((text + "cd").contents, "abcd");
    EXPECT_EQ(("x" + text).contents, "xab");
    // The embedded NUL counts toward the size, so 2 + 2 gives 4.
    EXPECT_EQ((text + String(std::string("\0z", 2))).size(), 4u);
    text += "!";
    // Appending a string to itself must use its value from before the append, doubling "ab!" to
    // "ab!ab!".
    text += text;
    EXPECT_EQ(text.contents, "ab!ab!");
}

TEST(String, Searches)
{
    const String text("abcabc");
    const size_t npos = String::npos;
    struct Case {
        const char* name;
        size_t result;
        size_t expected;
    };
    // An empty needle matches at any start position up to size() and gives npos past it. The rfind
    // position is the latest allowed start. A find_last_of position beyond the end is clamped to
    // the last index, 5.
    const Case cases[] = {
        {"find first", text.find("bc", 0), 1},
        {"find from position", text.find("bc", 2), 4},
        {"find missing", text.find("x", 0), npos},
        {"find empty at start", text.find("", 3), 3},
        {"find empty at end", text.find("", 6), 6},
        {"find empty past end", text.find("", 7), npos},
        {"rfind last", text.rfind("abc", npos), 3},
        {"rfind at or before", text.rfind("abc", 2), 0},
        {"rfind missing", text.rfind("x", npos), npos},
        {"find_last_of set", text.find_last_of("ab", npos), 4},
        {"find_last_of at or before", text.find_last_of("c", 4), 2},
        {"find_last_of clamps", text.find_last_of("c", 100), 5},
        {"find_last_of empty set", text.find_last_of("", npos), npos},
        {"find_last_of empty text", String().find_last_of("a", npos), npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }
}

TEST(String, Substr)
{
    const String text("hello");
    struct Case {
        const char* name;
        size_t pos;
        size_t n;
        const char* expected;
    };
    // Unlike std::string::substr, a start position past the end gives an empty result, even npos.
    const Case cases[] = {
        {"middle", 1, 3, "ell"},
        {"count clipped", 3, 100, "lo"},
        {"to end", 2, String::npos, "llo"},
        {"start at end", 5, 1, ""},
        {"start past end", 6, 1, ""},
        {"start far past end", String::npos, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text.substr(c.pos, c.n).contents, c.expected) << c.name;
    }
}

TEST(String, IntToString)
{
    struct Case {
        int value;
        const char* expected;
    };
    // INT_MIN has no positive int counterpart, so its digits cannot come from negating the value
    // first.
    const Case cases[] = {
        {0, "0"}, {-7, "-7"}, {42, "42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String::IntToString(c.value).contents, c.expected) << c.value;
    }
}

TEST(String, NumberToString)
{
    struct Case {
        const char* name;
        Number value;
        const char* expected;
    };
    // Output always has two fixed decimals and never an exponent. Rounding keeps the sign, so
    // -0.004 becomes "-0.00".
    const Case cases[] = {
        {"half", 2.5, "2.50"},
        {"negative", -1, "-1.00"},
        {"no exponent", 1e6, "1000000.00"},
        {"negative zero after rounding", -0.004, "-0.00"},
        {"rounds", 3.14159, "3.14"},
        {"tiny", 1e-300, "0.00"},
        {"infinity", std::numeric_limits<Number>::infinity(), "inf"},
        {"negative infinity", -std::numeric_limits<Number>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String::NumberToString(c.value).contents, c.expected) << c.name;
    }
}

TEST(String, NumberToStringKeepsHugeNumbersWhole)
{
    // 301 digits, the point and two decimals: far more than a 128-byte buffer.
    const String text = String::NumberToString(1e300);
    EXPECT_EQ(text.size(), 304u);
    // Only the leading digits are checked, because the nearest double to 1e300 does not have all
    // zeros after them.
    EXPECT_EQ(text.contents.substr(0, 4), "1000");
    EXPECT_EQ(text.contents.substr(301), ".00");
    // The minus sign adds one byte to the 304.
    EXPECT_EQ(String::NumberToString(-1e300).size(), 305u);
}

TEST(String, CaseMappingChangesAsciiLettersOnly)
{
    struct Case {
        const char* name;
        std::string text;
        std::string upper;
        std::string lower;
    };
    // Only A-Z and a-z change. The bytes of accented letters and high bytes pass through
    // untouched. The border cases @, [, ` and { sit just outside the ASCII letter ranges.
    const Case cases[] = {
        {"ascii", "Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
        {"accented letters stay", "caf" + bytes({0xC3, 0xA9}) + " " + bytes({0xC3, 0x89}) + "t",
         "CAF" + bytes({0xC3, 0xA9}) + " " + bytes({0xC3, 0x89}) + "T",
         "caf" + bytes({0xC3, 0xA9}) + " " + bytes({0xC3, 0x89}) + "t"},
        {"high bytes stay", bytes({0xFF, 0x80, 0xE0}), bytes({0xFF, 0x80, 0xE0}),
         bytes({0xFF, 0x80, 0xE0})},
        {"letter borders", "@AZ[`az{", "@AZ[`AZ{", "@az[`az{"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        const String text(c.text);
        EXPECT_EQ(text.toUpperCase().contents, c.upper) << c.name;
        EXPECT_EQ(text.toLowerCase().contents, c.lower) << c.name;
        // Both mappings return new strings and leave the receiver as it was.
        EXPECT_EQ(text.contents, c.text) << c.name << ": receiver changed";
    }
}

TEST(String, SplitOnAnyDelimiterByte)
{
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* name;
        const char* text;
        const char* delimiters;
        Pieces expected;
    };
    // Each byte of the delimiter set splits on its own, so n delimiter bytes give n + 1 pieces.
    // Tracing "xabyba" with "ab" gives "x", "" between a and b, "y", "" between b and a, and ""
    // after the final a. Empty text still yields one empty piece.
    const Case cases[] = {
        {"empty piece between", "a,,b", ",", {"a", "", "b"}},
        {"trailing delimiter", "a,b,", ",", {"a", "b", ""}},
        {"leading delimiter", ",a", ",", {"", "a"}},
        {"empty text", "", ",", {""}},
        {"empty set", "abc", "", {"abc"}},
        {"set of two", "a b;c", " ;", {"a", "b", "c"}},
        {"set is not a word", "xabyba", "ab", {"x", "", "y", "", ""}},
        {"only delimiters", ",,", ",", {"", "", ""}},
        {"no delimiter present", "abc", ",", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(piecesOf(String(c.text).split(c.delimiters)), c.expected) << c.name;
    }
}

TEST(String, ReplaceEveryByteOfTheSet)
{
    struct Case {
        const char* name;
        const char* text;
        const char* set;
        const char* with;
        const char* expected;
    };
    // Every byte found in the set is replaced by the whole replacement string. Runs of set bytes
    // are not merged, so "abcab" with "ab" becomes "xxcxx".
    const Case cases[] = {
        {"two bytes", "a-b_c", "-_", "+", "a+b+c"},
        {"set is not a word", "abcab", "ab", "x", "xxcxx"},
        {"empty set copies", "a-b", "", "+", "a-b"},
        {"empty replacement removes", "a-b_c", "-_", "", "abc"},
        {"longer replacement", "a/b", "/", "::", "a::b"},
        {"at both ends", "-a-", "-", "+", "+a+"},
        {"empty text", "", "-", "+", ""},
    };
    for (const Case& c : cases) {
        const String text(c.text);
        EXPECT_EQ(text.replace(c.set, c.with).contents, c.expected) << c.name;
        // replace returns a new string and leaves the receiver unchanged.
        EXPECT_EQ(text.contents, c.text) << c.name << ": receiver changed";
    }
}
