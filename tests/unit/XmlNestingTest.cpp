// The nesting scan against TinyXML's own parser: for texts shallow enough to
// parse, the scan must find exactly the depth of the document the parser
// builds (which keeps every element it began, even where it then stopped),
// and never less, or a text built to fool it would overflow the stack.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ZarnXmlNesting.h"

using namespace Zarnock;

namespace {

// The text as the loader hands it over: followed by NULs.
std::vector<char> padded(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.resize(text.size() + 4, '\0');
    return bytes;
}

int deepestElement(const TiXmlNode* node, int depth)
{
    int deepest = depth;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, deepestElement(child, depth + (child->ToElement() ? 1 : 0)));
    return deepest;
}

int parsedDepth(const std::string& text)
{
    std::vector<char> bytes = padded(text);
    TiXmlDocument document;
    document.Parse(bytes.data(), nullptr, TIXML_DEFAULT_ENCODING);
    return deepestElement(&document, 0);
}

// The least limit the scan finds no element beyond.
int scannedDepth(const std::string& text)
{
    std::vector<char> bytes = padded(text);
    int limit = 0;
    while (findElementDeeperThan(bytes.data(), limit))
        ++limit;
    return limit;
}

}  // namespace

TEST(XmlNesting, TheScanReadsEveryConstructAsTheParserDoes)
{
    struct Case {
        const char* name;
        std::string text;
        int depth;
    };
    const Case cases[] = {
        {"nested and closed", "<a><b><c/></b><b><c><d/></c></b></a>", 4},
        {"open to the end", "<a><b><c>", 3},
        {"siblings do not add up", "<a><b></b><b></b><b></b></a>", 2},
        {"second roots are read", "<a/><b><c/></b>", 2},
        {"text after the root stops the parser", "<a/>text<b><c><d/></c></b>", 1},
        {"a mismatched end tag stops it", "<a><b></c><b><b><b>", 2},
        {"tags in comments", "<a><!--<b><b><b>--></a>", 1},
        {"tags in character data", "<a><![CDATA[<b><b>]]></a>", 1},
        {"tags in quoted values", "<a v=\"<b><b>\" w='<b>'></a>", 1},
        {"an end tag in a value", "<a><b v=\"</b></a>\"><c/></b></a>", 3},
        {"a quote in an unquoted value stops it", "<a v=x\"><b><b>\"", 1},
        {"a name given twice stops it", "<a v='1' v='2'><b><b>", 1},
        {"a reference carries tags along", "<a>&#x<b><b><b>x41;</a>", 1},
        {"a decimal one too", "<a>&#<b><b>#65;<c/></a>", 2},
        {"a reference with a non-digit stops it", "<a>&#<b>;<b><b></a>", 1},
        {"a declaration's quoted values", "<?xml version=\"><b>\"?><a><c/></a>", 2},
        {"other words of a declaration end at '>'", "<?xml x=\"><a><b/></a>", 2},
        {"a declaration inside an element", "<a><?xml version='>'?><b/></a>", 2},
        {"unknown markup ends at '>'", "<a><!ELEMENT x><b/><!x <c>></a>", 2},
        {"blanks between '<' and the name make no element", "<a>< b><c/></a>", 2},
        {"an end tag with blanks before '>'", "<a><b></b \n\t><c/></a>", 2},
        {"a lead byte outside UTF-8 is one byte", "<a v=\"\xE2\"><b/></a>", 2},
        {"after a byte order mark it carries the quote along",
         "\xEF\xBB\xBF<a v=\"\xE2\"><b x=\"><c/>\"/></a>", 2},
        {"a byte order mark is a blank in UTF-8", "\xEF\xBB\xBF<a>\xEF\xBB\xBF<b/></a>", 2},
        {"text carries a '<' along after a byte order mark",
         "\xEF\xBB\xBF<a>\xE2<!--<b><c/></b>--></a>", 3},
        {"a NUL ends the text", std::string("<a><b>\0<c><d>", 13), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsedDepth(c.text), c.depth) << "the case itself is wrong";
        EXPECT_EQ(scannedDepth(c.text), c.depth);
    }
}

// After a declaration that names UTF-8, or none, the parser reads UTF-8
// sequences whole; after one naming another encoding, byte by byte. The
// scan takes the deeper of the two readings.
TEST(XmlNesting, EitherReadingADeclarationMayChooseIsCounted)
{
    // Read byte by byte, "x" after the value is a fault; read as UTF-8, the
    // value's lead byte carries its first quote and the "x" along.
    const std::string body = "<a v=\"\xE2\"x\"><b><c/></b></a>";
    const std::string utf8 = "<?xml version=\"1.0\"?>" + body;
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body;
    EXPECT_EQ(parsedDepth(utf8), 3);
    EXPECT_EQ(parsedDepth(latin), 1);
    EXPECT_EQ(scannedDepth(utf8), 3);
    EXPECT_EQ(scannedDepth(latin), 3);
}

// Texts made at random of the pieces that make the parser's reading differ
// from a plain count of tags. Where only one reading is possible (no byte
// above 127, or a byte order mark first) the scan matches the parser;
// elsewhere it may find more, never less.
TEST(XmlNesting, RandomTextsAreNeverScannedShallowerThanTheyParse)
{
    const std::vector<std::string> pieces = {"<g>",
                                             "</g>",
                                             "<g/>",
                                             "<a>",
                                             "</a>",
                                             "<g a=\"",
                                             "\"",
                                             "'",
                                             " ",
                                             "\n",
                                             "\t",
                                             "<!--",
                                             "-->",
                                             "<![CDATA[",
                                             "]]>",
                                             "<!",
                                             "<?xml",
                                             "?>",
                                             ">",
                                             "/",
                                             "=",
                                             " encoding=\"UTF-8\"",
                                             " encoding='latin1'",
                                             " version=",
                                             "\xE2",
                                             "\xC3",
                                             "\xF0",
                                             "\xEF\xBB\xBF",
                                             "\xEF\xBF\xBE",
                                             "&#x",
                                             "&#",
                                             ";",
                                             "41",
                                             "x",
                                             "#",
                                             "&",
                                             "a",
                                             "<",
                                             "b=",
                                             "'v'",
                                             "\"v\"",
                                             "<?xml version=\"1.0\"?>",
                                             "< g>",
                                             "<_x>",
                                             "</_x>",
                                             "</g >",
                                             "<g b='1'>",
                                             "<g a=b>",
                                             "&amp;",
                                             "&#65;",
                                             "&#x4g;",
                                             "<!DOCTYPE x>",
                                             "\x7f",
                                             "<\x7f>",
                                             "</\x7f>",
                                             "<g a='1' a='2'>",
                                             "<g><g><g>",
                                             "</g></g>",
                                             "<\xEF\xBB\xBFg>",
                                             "<g \xEF\xBB\xBF>"};
    std::mt19937 random(67);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 3 == 0 ? "<?xml version=\"1.0\"?>" : "";
        if (random() % 5 == 0)
            text = "\xEF\xBB\xBF" + text;
        const int count = random() % 60;
        for (int piece = 0; piece < count; ++piece)
            text += pieces[random() % pieces.size()];
        const bool oneReading =
            text.rfind("\xEF\xBB\xBF", 0) == 0 ||
            std::none_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
        const int parsed = parsedDepth(text);
        const int scanned = scannedDepth(text);
        if (oneReading)
            ASSERT_EQ(scanned, parsed) << text;
        else
            ASSERT_GE(scanned, parsed) << text;
        compared += parsed > 2;
    }
    EXPECT_GT(compared, 1000) << "too few texts nest at all";
}
