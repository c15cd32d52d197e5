// The nesting scan against TinyXML's own parser: for texts shallow enough to
// parse, the scan must find exactly the depth of the document the parser
// builds (which keeps every element it began, even where it then stopped):
// never less, or a text built to fool it would overflow the stack, and never
// more, or a file any reader took would be refused.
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
    // The text's bytes, copied so that the NULs can be appended after them.
    std::vector<char> bytes(text.begin(), text.end());
    // Neither parsedDepth nor scannedDepth hands its reader a size, only bytes.data(), so these
    // four zero bytes are what end the text for both; a NUL inside the text, as in the last case
    // of the first test, ends it there instead.
    bytes.resize(text.size() + 4, '\0');
    return bytes;
}

// Counts elements only: the document is depth 0 and each element child adds one, while comments,
// text, declarations and unknown nodes pass their parent's depth on. For "<a><!--x--><b/></a>", a
// and the comment sit at 1 and b at 2, so the result is 2; a node with no children returns its own
// depth.
int deepestElement(const TiXmlNode* node, int depth)
{
    int deepest = depth;
    // Each child's subtree is searched in full, so the deepest element anywhere below wins, not
    // just the last branch.
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, deepestElement(child, depth + (child->ToElement() ? 1 : 0)));
    return deepest;
}

int parsedDepth(const std::string& text)
{
    std::vector<char> bytes = padded(text);
    TiXmlDocument document;
    // The parse result is deliberately not checked: when TinyXML stops on an error, the elements
    // it had begun stay in the document, and the scan must count those too.
    document.Parse(bytes.data(), nullptr, TIXML_DEFAULT_ENCODING);
    // Starting at 0 gives an empty or element-free text depth 0 and a lone root element depth 1.
    return deepestElement(&document, 0);
}

// The least limit the scan finds no element beyond.
int scannedDepth(const std::string& text)
{
    // The scan answers only "deeper than the limit or not", so the depth is found by trying limits
    // 0, 1, 2 and so on.
    std::vector<char> bytes = padded(text);
    int limit = 0;
    // For "<a><b><c>", which expects 3, limits 0 to 2 must report tooDeep and 3 must not. Every
    // attempt rescans the whole text, so the cost grows with the depth.
    while (scanXmlText(bytes.data(), limit).tooDeep)
        ++limit;
    return limit;
}

}  // namespace

TEST(XmlNesting, TheScanReadsEveryConstructAsTheParserDoes)
{
    // name labels failures through SCOPED_TRACE; depth is the value both the parser and the scan
    // must give.
    struct Case {
        const char* name;
        std::string text;
        int depth;
    };
    // A thousand distinct names put the repeated "a7" far from its first use, so the scan must
    // remember every name of a long tag, not only the latest ones.
    std::string manyAttributes;
    for (int i = 0; i < 1000; ++i)
        manyAttributes += " a" + std::to_string(i) + "='v'";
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
        {"a name given twice among many", "<a" + manyAttributes + " a7='x'><b><b>", 1},
        {"the same names on nested tags", "<a v='1' w='2'><b w='3' v='4'><c v=''/></b></a>", 3},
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
        // The expectation is checked against TinyXML first, so a failure on this line means the
        // table entry is wrong, not the scan.
        EXPECT_EQ(parsedDepth(c.text), c.depth) << "the case itself is wrong";
        // The same text, padded the same way, must give the scan exactly the depth the parser
        // built.
        EXPECT_EQ(scannedDepth(c.text), c.depth);
    }
}

// TinyXML reads UTF-8 sequences whole after a byte order mark, or when the
// first declaration names UTF-8 (its value begins "UTF-8" or "UTF8", in any
// case, as the parser decodes it) or no encoding; after a declaration naming
// anything else, and with none at all, it reads byte by byte.
TEST(XmlNesting, TheScanReadsInTheEncodingTheParserChooses)
{
    // Read byte by byte, "x" after the value is a fault; read as UTF-8, the
    // value's lead byte carries its first quote and the "x" along.
    const std::string body = "<a v=\"\xE2\"x\"><b><c/></b></a>";
    // The depth of the body fully parsed: a, b and c.
    const int utf8 = 3;
    // Read byte by byte, the parser stops at the "x" after the value, and only <a> is kept.
    const int bytes = 1;
    struct Case {
        const char* name;
        std::string prolog;
        int depth;
    };
    // Each prolog is put in front of the same body, so the expected depth alone shows which
    // reading the parser chose.
    const Case cases[] = {
        {"no declaration", "", bytes},
        {"no encoding", "<?xml version=\"1.0\"?>", utf8},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8},
        {"utf-8", "<?xml version='1.0' encoding='utf-8'?>", utf8},
        {"Utf-8", "<?xml version=\"1.0\" encoding=\"Utf-8\"?>", utf8},
        {"UTF8", "<?xml version=\"1.0\" encoding=\"UTF8\"?>", utf8},
        {"utf8 and more", "<?xml version=\"1.0\" encoding=\"utf8-mac\"?>", utf8},
        {"an empty encoding", "<?xml version=\"1.0\" encoding=\"\"?>", utf8},
        {"an unquoted UTF-8", "<?xml version=\"1.0\" encoding=UTF-8?>", utf8},
        {"UTF-8 by a reference", "<?xml version=\"1.0\" encoding=\"UTF&#45;8\"?>", utf8},
        {"the keyword in capitals", "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>", utf8},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", bytes},
        {"latin1", "<?xml version=\"1.0\" encoding='latin1'?>", bytes},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", bytes},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", bytes},
        {"UTF-16 in an 8-bit file", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", bytes},
        {"UTF_8", "<?xml version=\"1.0\" encoding=\"UTF_8\"?>", bytes},
        {"the last encoding counts", "<?xml encoding=\"UTF-8\" encoding=\"latin1\"?>", bytes},
        {"a reference that ends the name", "<?xml encoding=\"UTF-&#0;8\"?>", bytes},
        {"the first declaration decides",
         "<?xml version=\"1.0\" encoding=\"latin1\"?><?xml version=\"1.0\"?>", bytes},
        {"a style sheet is a declaration to the parser",
         "<?xml-stylesheet href=\"a.css\"?><?xml version=\"1.0\" encoding=\"latin1\"?>", utf8},
        {"a comment decides nothing",
         "<!-- made by hand --><?xml version=\"1.0\" encoding=\"latin1\"?>", bytes},
        {"a byte order mark decides first",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin1\"?>", utf8},
        {"a byte order mark alone", "\xEF\xBB\xBF", utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any difference between the two calls comes from the prolog alone, since the body never
        // changes.
        EXPECT_EQ(parsedDepth(c.prolog + body), c.depth) << "the case itself is wrong";
        EXPECT_EQ(scannedDepth(c.prolog + body), c.depth);
    }
}

// A Latin-1 file of many short siblings, each with a letter that would be a
// UTF-8 lead byte: read byte by byte, nothing nests.
TEST(XmlNesting, ALatin1FileOfManySiblingsIsTwoLevelsDeep)
{
    // The declaration makes the parser read byte by byte. Read as UTF-8 instead, each high byte
    // would take the '<' of the end tag after it, so every desc would stay open and they would
    // nest.
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\n";
    // With 600 siblings, a scan that read this file as UTF-8 would find far more than two levels.
    for (int i = 0; i < 600; ++i)
        text += "<desc>caf\xE9</desc>\n";
    text += "</r>\n";
    // Two levels: r, and one desc at a time inside it.
    EXPECT_EQ(parsedDepth(text), 2);
    EXPECT_EQ(scannedDepth(text), 2);
}

// Texts made at random of the pieces that make the parser's reading differ
// from a plain count of tags, in every encoding a declaration may choose:
// the scan finds the depth the parser builds.
TEST(XmlNesting, RandomTextsAreScannedAsDeepAsTheyParse)
{
    // The tag and attribute pieces mix with quotes, comments, CDATA, declarations, references,
    // byte order marks and bytes outside ASCII, so that the random texts reach the cases the first
    // two tests pin down one by one.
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
                                             " encoding=\"utf8\"",
                                             " encoding='UTF&#45;8'",
                                             " encoding=",
                                             "ISO-8859-1\"",
                                             "<?xml version='1.0' encoding='latin1'?>",
                                             "<?xml version='1.0' encoding='Utf-8'?>",
                                             "<?xml-stylesheet href='a'?>",
                                             "\xE9",
                                             "\xC3\xA9",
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
    // A fixed seed builds the same 20000 texts on every run, so a failure repeats, and the
    // assertion prints the text that caused it.
    std::mt19937 random(67);
    int compared = 0;
    // The four starts are no declaration, one with no encoding, a byte-by-byte encoding and UTF-8,
    // which covers each reading the second test shows.
    const std::vector<std::string> prologs = {"", "<?xml version=\"1.0\"?>",
                                              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                              "<?xml version=\"1.0\" encoding=\"utf-8\"?>"};
    for (int i = 0; i < 20000; ++i) {
        std::string text = prologs[random() % prologs.size()];
        // About one text in five gets a byte order mark before its prolog. By the second test,
        // that makes the parser read UTF-8 whatever the declaration names.
        if (random() % 5 == 0)
            text = "\xEF\xBB\xBF" + text;
        // Texts have 0 to 59 pieces; 0 leaves only the prolog and any byte order mark.
        const int count = random() % 60;
        for (int piece = 0; piece < count; ++piece)
            text += pieces[random() % pieces.size()];
        const int parsed = parsedDepth(text);
        // ASSERT_EQ ends the test at the first mismatch rather than reporting thousands more from
        // the same cause.
        ASSERT_EQ(scannedDepth(text), parsed) << text;
        // The comparison adds 1 for each text the parser built deeper than two levels.
        compared += parsed > 2;
    }
    // If too few texts nested, matching depths of 0 to 2 would say little about the scan, so the
    // generator itself is checked here.
    EXPECT_GT(compared, 1000) << "too few texts nest at all";
}
