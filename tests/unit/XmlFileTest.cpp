#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ZarnConfig.h"
#include "ZarnObject.h"
#include "ZarnResourceManager.h"
#include "ZarnXmlFile.h"
#include "fixtures/files/FileFixtures.h"
#include "save_file.h"
#include "svgloader.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

struct Loaded {
    bool ok = false;
    std::string printed;
    std::string error;
    int line = 0;
    int column = 0;
    std::string rootName;
};

Loaded load(const String& fileName, XmlStrictness strictness = XmlStrictness::lenient)
{
    TiXmlDocument document;
    Loaded result;
    testing::internal::CaptureStdout();
    const XmlLoad load = loadXmlDocument(document, fileName, strictness);
    result.ok = static_cast<bool>(load);
    result.printed = testing::internal::GetCapturedStdout();
    result.error = load.reason;
    result.line = load.line;
    result.column = load.column;
    if (const TiXmlElement* root = document.RootElement())
        result.rootName = root->Value();
    return result;
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The line the loader gives a document nested too deep, whose element one
// level too deep begins at the column.
std::string tooDeepLine(const std::string& path, int column)
{
    return "XML file " + path + " is not read: elements nest deeper than " +
           std::to_string(MAX_XML_NESTING) + " levels at line 1, column " + std::to_string(column) +
           "\n";
}

}  // namespace

TEST_F(FileLayerTest, DocumentsAreReadFromTheArchivesFirst)
{
    mountZip("content.pak", {{"doc.xml", "<fromArchive/>"}});
    scratch.write("doc.xml", "<fromDisk/>");
    scratch.write("native.xml", "<native/>");

    Loaded archived = load("doc.xml");
    EXPECT_TRUE(archived.ok);
    EXPECT_EQ(archived.printed, "Reading xml from doc.xml\n");
    EXPECT_EQ(archived.rootName, "fromArchive");
    EXPECT_EQ(load("native.xml").rootName, "native");
}

TEST(XmlFile, UnreadableDocumentsFailWithTheParsersDescription)
{
    ScratchFolder scratch;
    scratch.write("empty.xml", "");
    scratch.write("broken.xml", "<a><b></a>");
    scratch.write("folder/x.xml", "<x/>");
    scratch.write("blank.xml", " \n\t\n");
    // What TinyXML calls an empty document: no markup at the start.
    scratch.write("utf16le.xml", std::string("\xFF\xFE<\0r\0/\0>\0", 10));
    scratch.write("utf16be.xml", std::string("\xFE\xFF\0<\0r\0/\0>", 10));
    scratch.write("utf16-unmarked.xml", std::string("<\0r\0/\0>\0", 8));
    scratch.write("image.xml", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    scratch.write("nul-first.xml", std::string("\n  \0<r/>", 8));
    scratch.write("prose.xml", "\n  Notes for the title card\n");

    struct Case {
        const char* name;
        const char* error;
        int line;
        int column;
    };
    const Case cases[] = {
        {"missing.xml", "Failed to open file", 0, 0},
        {"folder", "Failed to open file", 0, 0},
        {"empty.xml", "Error document empty.", 0, 0},
        {"blank.xml", "Error document empty.", 0, 0},
        {"broken.xml", "Error reading end tag.", 1, 7},
        {"utf16le.xml", "UTF-16 text: only UTF-8 is read.", 1, 1},
        {"utf16be.xml", "UTF-16 text: only UTF-8 is read.", 1, 1},
        {"utf16-unmarked.xml", "UTF-16 text: only UTF-8 is read.", 1, 1},
        {"image.xml", "A NUL byte: the file is not text.", 3, 1},
        {"nul-first.xml", "A NUL byte: the file is not text.", 2, 3},
        {"prose.xml", "Text before the first element.", 2, 3},
    };
    for (const Case& c : cases) {
        Loaded loaded = load(c.name);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.printed, "Reading xml from " + std::string(c.name) + "\n");
        EXPECT_EQ(loaded.error, c.error) << c.name;
        EXPECT_EQ(loaded.line, c.line) << c.name;
        EXPECT_EQ(loaded.column, c.column) << c.name;
    }
}

// Strictness that could refuse a file that loads today is for drawings
// only: every other reader takes what TinyXML takes, as before.
TEST(XmlFile, LenientReadingTakesWhatTheParserTakesWhileWellFormedReadingRefusesIt)
{
    ScratchFolder scratch;
    struct Case {
        const char* name;
        std::string text;
        const char* fault;  // as well-formed reading tells it
        int line;
        int column;
    };
    const Case cases[] = {
        {"text after the root", "<r/>\nsaved by hand\n", "Text outside the root element.", 2, 1},
        {"a second root", "<r/>\n<s/>", "A second root element.", 2, 1},
        {"a second end tag", "<r></r></r>", "An end tag with no start tag.", 1, 8},
        {"unknown markup after the root", "<r/> <!ELEMENT r ANY>",
         "Unknown markup outside the root element.", 1, 6},
        {"character data after the root", "<r/><![CDATA[x]]>", "Text outside the root element.", 1,
         5},
        {"a NUL after the root", std::string("<r/>\n\0junk", 10),
         "A NUL byte: the file is not text.", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("doc.xml", c.text);
        Loaded lenient = load("doc.xml");
        EXPECT_TRUE(lenient.ok);
        EXPECT_EQ(lenient.rootName, "r");
        Loaded strict = load("doc.xml", XmlStrictness::wellFormed);
        EXPECT_FALSE(strict.ok);
        EXPECT_EQ(strict.error, c.fault);
        EXPECT_EQ(strict.line, c.line);
        EXPECT_EQ(strict.column, c.column);
        EXPECT_EQ(strict.rootName, "") << "a refused document is left empty";
    }
}

// What may stand outside the root of a well-formed document.
TEST(XmlFile, WellFormedReadingTakesTheProlog)
{
    ScratchFolder scratch;
    scratch.write("doc.xml",
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!-- made by hand -->\n"
                  "<?xml-stylesheet href=\"a.css\"?>\n"
                  "<!DOCTYPE r SYSTEM \"r.dtd\">\n"
                  "<r>\n</r>\n"
                  "<!-- after -->\n<?done?>\n\n");
    Loaded loaded = load("doc.xml", XmlStrictness::wellFormed);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.rootName, "r");
}

// TinyXML would end a document type at the first '>' of its internal subset
// and read no further; the subset is passed over, its entities unexpanded.
TEST(XmlFile, ADocumentTypeWithAnInternalSubsetIsPassedOver)
{
    ScratchFolder scratch;
    const std::string type =
        "<!DOCTYPE r PUBLIC \"-//R//DTD R 1.0//EN\" \"http://example.org/r>.dtd\" [\n"
        "  <!ENTITY ns \"http://example.org/ns\">\n"
        "  <!-- ]> in a comment -->\n"
        "  <!ENTITY gt2 \"]>\">\n"
        "]>\n";
    scratch.write("doc.xml", "<?xml version=\"1.0\"?>\n" + type + "<r a=\"&ns;\">\n<c/>\n</r>\n");
    scratch.write("late.xml", type + "<r>\n<c></r>\n");
    for (XmlStrictness strictness : {XmlStrictness::lenient, XmlStrictness::wellFormed}) {
        TiXmlDocument document;
        testing::internal::CaptureStdout();
        const XmlLoad loaded = loadXmlDocument(document, "doc.xml", strictness);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << loaded.reason;
        const TiXmlElement* root = document.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Value(), "r");
        // TinyXML drops the '&' of a reference it does not know.
        EXPECT_STREQ(root->Attribute("a"), "ns;");
        EXPECT_NE(root->FirstChildElement("c"), nullptr);
    }
    // The lines of the subset still count in the places of later faults.
    Loaded late = load("late.xml");
    EXPECT_EQ(late.error, "Error reading end tag.");
    EXPECT_EQ(late.line, 7);
}

// The parser recurses once a level, so a document nested deep enough would
// overflow the stack: every reader refuses it in the loader's one line,
// closed or left open, and goes on.
TEST(XmlFile, EveryReaderRefusesADocumentNestedTooDeepInOneLine)
{
    ScratchFolder scratch;
    const std::string open = repeated("<g>", 100000);
    scratch.write("deep.xml", open);
    scratch.write("save.xml", open);
    scratch.write("definitions/deep.mat", "<definitions><materials>" + open);
    const std::string root = "<svg height=\"600\">";
    scratch.write("open.svg", root + open + "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>");
    scratch.write("closed.svg", root + repeated("<g>", 30000) +
                                    "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>" +
                                    repeated("</g>", 30000) + "</svg>");
    // The element one level too deep begins after MAX_XML_NESTING - 1 groups
    // below the root, or MAX_XML_NESTING of them.
    const int tooDeepGroup = 3 * MAX_XML_NESTING + 1;
    const int tooDeepInDrawing = static_cast<int>(root.size()) + 3 * (MAX_XML_NESTING - 1) + 1;
    const int tooDeepInDefinitions = 24 + 3 * (MAX_XML_NESTING - 2) + 1;

    struct Case {
        const char* name;
        std::function<bool()> read;
        std::string logged;
    };
    const Case cases[] = {
        {"configuration",
         [] {
             Config config;
             config.loadConfig("game", "deep.xml");
             return config.getEntry("game", "g")->isString;
         },
         "Loading config: deep.xml\n" + tooDeepLine("deep.xml", tooDeepGroup)},
        {"object tree",
         [] {
             Object tree;
             return tree.loadFromXML("deep.xml");
         },
         tooDeepLine("deep.xml", tooDeepGroup)},
        {"save record",
         [] {
             save_file record;
             record.load();
             return record.priority != 0;
         },
         tooDeepLine("save.xml", tooDeepGroup)},
        {"material definitions",
         [] {
             ResourceManager manager;
             manager.parseMaterials("definitions", false);
             return !manager.getResources().empty();
         },
         tooDeepLine("definitions/deep.mat", tooDeepInDefinitions)},
        {"drawing left open", [] { return svgloader(nullptr).load("open.svg"); },
         tooDeepLine("open.svg", tooDeepInDrawing)},
        {"drawing closed", [] { return svgloader(nullptr).load("closed.svg"); },
         tooDeepLine("closed.svg", tooDeepInDrawing)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool read = c.read();
        const std::string logged = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(read);
        EXPECT_EQ(logged, c.logged);
    }
}

// At the limit everything is read, and every walk over the document (the
// parser's, the destructor's, the object reader's, the printer's) holds.
TEST(XmlFile, ADocumentNestedToTheLimitIsReadWrittenAndReadBack)
{
    ScratchFolder scratch;
    const int inner = MAX_XML_NESTING - 2;
    scratch.write("limit.xml", "<r>" + repeated("<g>", inner) + "<v>deepest</v>" +
                                   repeated("</g>", inner) + "</r>");
    scratch.write("over.xml", "<r>" + repeated("<g>", inner) + "<v><w/></v>" +
                                  repeated("</g>", inner) + "</r>");
    EXPECT_TRUE(load("limit.xml").ok);
    EXPECT_FALSE(load("over.xml").ok);

    Object tree;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(tree.loadFromXML("limit.xml"));
    tree.saveToXML("written.xml");
    Object reread;
    ASSERT_TRUE(reread.loadFromXML("written.xml"));
    testing::internal::GetCapturedStdout();
    const ObjectEntry* entry = &reread.root;
    int depth = 1;
    while (!entry->children.empty()) {
        entry = entry->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, MAX_XML_NESTING);
    EXPECT_EQ(entry->stringVal.getSTLString(), "deepest");
    tree.root.Clear();
    reread.root.Clear();
}

TEST(XmlFile, WindowsLineEndsAreReadAsLineFeeds)
{
    ScratchFolder scratch;
    scratch.write("crlf.xml", "<r a=\"1\r\n2\" b=\"3\r4\">\r\n<v>x</v>\r\n</r>\r\n");
    TiXmlDocument document;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadXmlDocument(document, "crlf.xml"));
    testing::internal::GetCapturedStdout();
    const TiXmlElement* root = document.RootElement();
    EXPECT_STREQ(root->Attribute("a"), "1\n2");
    EXPECT_STREQ(root->Attribute("b"), "3\n4");
    EXPECT_STREQ(root->FirstChildElement("v")->GetText(), "x");
}

TEST(XmlFile, ADocumentIsSavedWithTinyXmlsPrinter)
{
    ScratchFolder scratch;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("root");
    root->SetAttribute("n", "1");
    TiXmlElement* child = new TiXmlElement("child");
    child->LinkEndChild(new TiXmlText("a<b"));
    root->LinkEndChild(child);
    document.LinkEndChild(root);

    EXPECT_TRUE(saveXmlDocument(document, "saved.xml"));
    EXPECT_EQ(scratch.read("saved.xml"),
              "<?xml version=\"1.0\" ?>\n"
              "<root n=\"1\">\n"
              "    <child>a&lt;b</child>\n"
              "</root>\n");
}

TEST_F(FileLayerTest, SavingFailsWhereNoNativeFileCanBeWritten)
{
    mountZip("content.pak", {{"archived.xml", "<a/>"}});
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlElement("a"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveXmlDocument(document, "archived.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error opening file from archive (archived.xml)\n");
    EXPECT_FALSE(saveXmlDocument(document, "no-such-folder/a.xml"));
    EXPECT_FALSE(scratch.exists("archived.xml"));
}

TEST(XmlFile, NamesAreCheckedAgainstWhatTheParserReadsBack)
{
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"kestrune_save", true},
        {"_x", true},
        {"a-b.c:d", true},
        {"Zarn2", true},
        {"\xc3\xa9t\xc3\xa9", true},
        {"", false},
        {"2d", false},
        {"player name", false},
        {"a<b", false},
        {"-x", false},
        {":x", false},
        {".x", false},
        {"a\"b", false},
        {"a/b", false},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        EXPECT_EQ(isXmlName(c.name), c.valid) << c.name;
        // A valid name must survive a save and a load.
        if (!c.valid)
            continue;
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlElement(c.name));
        document.RootElement()->SetAttribute(c.name, "v");
        ASSERT_TRUE(saveXmlDocument(document, "names.xml"));
        Loaded loaded = load("names.xml");
        EXPECT_TRUE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.rootName, c.name);
    }
}
