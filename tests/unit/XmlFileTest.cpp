/*
 * Checks loadXmlDocument and saveXmlDocument, which read and write TinyXML documents, along with
 * the readers built on them: Config, Object, save_file, ResourceManager's material parsing and
 * svgloader. The loader looks in the archives before the disk, prints one "Reading xml from" line,
 * and returns an XmlLoad holding the reason, line and column of any fault. Lenient reading takes
 * what TinyXML takes, while wellFormed reading also refuses faults outside the root. Every reader
 * refuses a document nested deeper than MAX_XML_NESTING with one logged line. The helpers capture
 * the output streams so a test can compare exactly what was printed or logged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeRenderer.h"
#include "ScopedCoreServices.h"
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

// One load's outcome. rootName stays empty when the document has no root element, which is how a
// refused document shows.
struct Loaded {
    bool ok = false;
    std::string printed;
    std::string error;
    int line = 0;
    int column = 0;
    std::string rootName;
};

// The document is local, so only the root's name outlives the call. Standard output is captured
// around the load to catch its "Reading xml from" line.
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

// Joins `times` copies of the text; zero or fewer copies give an empty string.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The line the loader gives a document nested too deep, whose element one
// level too deep begins at the place.
std::string tooDeepLine(const std::string& path, int column, int line = 1)
{
    return "XML file " + path + " is not read: elements nest deeper than " +
           std::to_string(MAX_XML_NESTING) + " levels at line " + std::to_string(line) +
           ", column " + std::to_string(column) + "\n";
}

// What a reader logs (standard output left out) and whether it read its file.
struct ReaderRun {
    bool read = false;
    std::string logged;
};

// Readers log to standard error, which is kept. Standard output is captured too and thrown away,
// so the loader's "Reading xml from" lines stay out of the comparison.
ReaderRun runReader(const std::function<bool()>& read)
{
    ReaderRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.read = read();
    run.logged = testing::internal::GetCapturedStderr();
    // The returned text is dropped; the call only ends the capture.
    testing::internal::GetCapturedStdout();
    return run;
}

// One reader of XML files at work, and all it should log.
struct ReaderCase {
    const char* name;
    std::function<bool()> read;
    std::string logged;
};

// Every reader must give the same result, `read`, and must log exactly its own text. SCOPED_TRACE
// names the reader that fails.
void expectEachReader(const std::vector<ReaderCase>& readers, bool read)
{
    for (const ReaderCase& reader : readers) {
        SCOPED_TRACE(reader.name);
        const ReaderRun run = runReader(reader.read);
        EXPECT_EQ(run.read, read);
        EXPECT_EQ(run.logged, reader.logged);
    }
}

// The element of the parsed document at the depth, down the first elements.
const TiXmlElement* elementAtDepth(const TiXmlDocument& document, int depth)
{
    // Depth 1 is the root, and each further level follows the first child element. A chain shorter
    // than the depth gives null. For example, depth 3 is the root's first child's first child.
    const TiXmlElement* element = document.RootElement();
    for (int level = 1; element && level < depth; ++level)
        element = element->FirstChildElement();
    return element;
}

}  // namespace

// doc.xml is in both the mounted archive and the scratch folder, and the archive's copy wins.
// native.xml is only on disk and is still found.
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

// Every file here fails but still prints its reading line. A file that cannot be opened, including
// a folder, is placed at 0,0, and so are the empty and blank documents.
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
    scratch.write("utf16le-blank-first.xml", std::string(" \0\n\0<\0r\0/\0>\0", 12));
    scratch.write("utf16be-blank-first.xml", std::string("\0\t\0\r\0\n\0<\0r\0/\0>", 14));
    scratch.write("image.xml", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    scratch.write("nul-first.xml", std::string("\n  \0<r/>", 8));
    scratch.write("prose.xml", "\n  Notes for the title card\n");
    scratch.write("marked-prose.xml", "\xEF\xBB\xBF\n  Notes for the title card\n");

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
        {"utf16le.xml", "UTF-16 text: only UTF-8 and single-byte text are read.", 1, 1},
        {"utf16be.xml", "UTF-16 text: only UTF-8 and single-byte text are read.", 1, 1},
        {"utf16-unmarked.xml", "UTF-16 text: only UTF-8 and single-byte text are read.", 1, 1},
        {"utf16le-blank-first.xml", "UTF-16 text: only UTF-8 and single-byte text are read.", 1, 1},
        {"utf16be-blank-first.xml", "UTF-16 text: only UTF-8 and single-byte text are read.", 1, 1},
        {"image.xml", "A NUL byte: the file is not text.", 3, 1},
        {"nul-first.xml", "A NUL byte: the file is not text.", 2, 3},
        {"prose.xml", "Text before the first element.", 2, 3},
        {"marked-prose.xml", "Text before the first element.", 2, 3},
    };
    // Each case's load is checked on all five parts: the result, the printed line, the reason, the
    // line and the column.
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
    // Each place is where the fault's markup begins. "<r></r></r>" fails at column 8, after the
    // seven columns of "<r></r>". "<r/> <!ELEMENT" fails at column 6, after "<r/>" and a space. A
    // document type whose subset stays open is placed at 1,1, where "<!DOCTYPE" begins.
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
        {"a comment left open after the root", "<r/>\n<!-- notes", "A comment that is not closed.",
         2, 1},
        {"a processing instruction left open after the root", "<r/> <?pi x",
         "A processing instruction that is not closed.", 1, 6},
        {"an XML declaration after the root", "<r/>\n<?xml version=\"1.0\"?>\n",
         "An XML declaration after the root element.", 2, 1},
        {"an XML declaration left open after the root", "<r/><?xml version=\"1.0",
         "An XML declaration after the root element.", 1, 5},
        {"a document type whose subset is left open", "<!DOCTYPE r [\n<!ENTITY e \"x\">\n<r/>",
         "A document type that is not closed.", 1, 1},
        {"a document type whose literal is left open",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"r.dtd>\n<r/>",
         "A document type that is not closed.", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("doc.xml", c.text);
        // The lenient reading must still parse the root r in every case, so the strict faults come
        // only from the stricter check.
        Loaded lenient = load("doc.xml");
        EXPECT_TRUE(lenient.ok);
        EXPECT_EQ(lenient.rootName, "r");
        Loaded strict = load("doc.xml", XmlStrictness::wellFormed);
        EXPECT_FALSE(strict.ok);
        EXPECT_EQ(strict.error, c.fault);
        EXPECT_EQ(strict.line, c.line);
        EXPECT_EQ(strict.column, c.column);
        // A strict refusal leaves the document empty even though TinyXML alone would have parsed
        // the root.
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
                  "<!-- after -->\n<?done?>\n<?xml-stylesheet href=\"b.css\"?>\n\n");
    Loaded loaded = load("doc.xml", XmlStrictness::wellFormed);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.rootName, "r");
}

// TinyXML would end a document type at the first '>' of its internal subset
// and read no further; the subset is passed over, its entities unexpanded.
TEST(XmlFile, ADocumentTypeWithAnInternalSubsetIsPassedOver)
{
    ScratchFolder scratch;
    // The subset tries several ways to end early: a '>' inside the quoted system literal, "]>"
    // inside a comment and "]>" inside an entity's value. None of them ends the subset.
    const std::string type =
        "<!DOCTYPE r PUBLIC \"-//R//DTD R 1.0//EN\" \"http://example.org/r>.dtd\" [\n"
        "  <!ENTITY ns \"http://example.org/ns\">\n"
        "  <!-- ]> in a comment -->\n"
        "  <!ENTITY gt2 \"]>\">\n"
        "]>\n";
    scratch.write("doc.xml", "<?xml version=\"1.0\"?>\n" + type + "<r a=\"&ns;\">\n<c/>\n</r>\n");
    scratch.write("late.xml", type + "<r>\n<c></r>\n");
    // Both strictness levels must read past the subset to the root, with its attribute and its
    // child c.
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

// A processing instruction or a comment inside the internal subset may hold
// quotes and brackets, which mean nothing there.
TEST(XmlFile, TheInternalSubsetsInstructionsAndCommentsArePassedOver)
{
    ScratchFolder scratch;
    // In turn, these put an apostrophe inside a processing instruction, "]" and '>' inside one,
    // and a quote in one, "]>" in a comment and '>' in a single-quoted entity value. None of these
    // may end the subset.
    const std::string subsets[] = {
        "<!DOCTYPE r [ <?note it's a note?> <!ENTITY e \"x\"> ]>",
        "<!DOCTYPE r [ <?pi ]?> ]>",
        "<!DOCTYPE r [ <?pi \"?> <!-- it's ]> --> <!ENTITY e '>'> ]>",
    };
    for (const std::string& subset : subsets) {
        SCOPED_TRACE(subset);
        scratch.write("doc.xml", "<?xml version=\"1.0\"?>\n" + subset + "\n<r>\n<c/>\n</r>\n");
        for (XmlStrictness strictness : {XmlStrictness::lenient, XmlStrictness::wellFormed}) {
            Loaded loaded = load("doc.xml", strictness);
            EXPECT_TRUE(loaded.ok) << loaded.error << " at " << loaded.line << ":" << loaded.column;
            EXPECT_EQ(loaded.rootName, "r");
        }
        // The subset still counts in the places of later faults.
        scratch.write("late.xml", subset + "\n<r>\n<c></r>\n");
        Loaded late = load("late.xml");
        EXPECT_EQ(late.error, "Error reading end tag.");
        EXPECT_EQ(late.line, 3);
    }
}

// A text cut inside its prolog, or ending after it, has no root: a
// well-formed reading tells where and why.
TEST(XmlFile, WellFormedReadingTellsATextCutInsideItsProlog)
{
    ScratchFolder scratch;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
        int line;
        int column;
    };
    const Case cases[] = {
        {"inside the declaration", "<?xml version=\"1.0\" enc",
         "An XML declaration that is not closed.", 1, 1},
        {"inside a comment", declaration + "<!-- Created with", "A comment that is not closed.", 2,
         1},
        {"inside a style sheet", declaration + "<?xml-stylesheet href=\"a.css",
         "A processing instruction that is not closed.", 2, 1},
        {"inside a processing instruction", declaration + "\t<?pi",
         "A processing instruction that is not closed.", 2, 5},
        {"inside a document type",
         declaration + "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n  \"http://",
         "A document type that is not closed.", 2, 1},
        {"inside a document type's subset", declaration + "<!DOCTYPE svg [\n<!ENTITY e \"x\">",
         "A document type that is not closed.", 2, 1},
        {"after the prolog", declaration + "<!-- a -->\n", "No root element.", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write("doc.xml", c.text);
        Loaded strict = load("doc.xml", XmlStrictness::wellFormed);
        EXPECT_FALSE(strict.ok);
        EXPECT_EQ(strict.error, c.fault);
        EXPECT_EQ(strict.line, c.line);
        EXPECT_EQ(strict.column, c.column);
    }
}

// A file whose declaration names an encoding other than UTF-8 is read byte
// by byte, as TinyXML reads it: a letter that would begin a UTF-8 sequence
// swallows nothing, and a file of many siblings is two levels deep. One
// declared as UTF-8, however the name is spelled, is read as UTF-8. Every
// reader takes both.
TEST(XmlFile, EveryReaderReadsAFileOfManySiblingsInTheEncodingItDeclares)
{
    ScratchFolder scratch;
    // The material definitions are built through the services.
    FakeRenderer renderer;
    ScopedCoreServices services(&renderer);
    struct Encoding {
        const char* declared;
        const char* cafe;
    };
    const Encoding encodings[] = {
        {"ISO-8859-1", "caf\xE9"}, {"windows-1252", "caf\xE9"}, {"latin1", "caf\xE9"},
        {"UTF-8", "caf\xC3\xA9"},  {"utf-8", "caf\xC3\xA9"},    {"Utf8", "caf\xC3\xA9"},
    };
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(encoding.declared);
        const std::string declaration =
            "<?xml version=\"1.0\" encoding=\"" + std::string(encoding.declared) + "\"?>\n";
        // Enough siblings that a count of children mistaken for depth would pass MAX_XML_NESTING.
        const std::string siblings =
            repeated("<desc>" + std::string(encoding.cafe) + "</desc>\n", MAX_XML_NESTING + 1);
        scratch.write("config.xml", declaration + "<ZarnConfig>\n" + siblings +
                                        "<volume>7</volume>\n</ZarnConfig>\n");
        scratch.write("save.xml", declaration + "<kestrune_save priority=\"3\">\n" + siblings +
                                      "<file>media/title.svg</file>\n</kestrune_save>\n");
        scratch.write("definitions/notes.mat",
                      declaration + "<definitions>\n" + siblings +
                          "<materials><material name=\"Rock\"/></materials>\n</definitions>\n");
        scratch.write("notes.svg", declaration + "<svg height=\"600\">\n" + siblings + "</svg>\n");
        expectEachReader(
            {
                {"configuration",
                 [&] {
                     Config config;
                     config.loadConfig("game", "config.xml");
                     // desc is compared byte for byte with the text as written, so a byte read on
                     // its own keeps its value.
                     return config.getNumericValue("game", "volume") == 7 &&
                            config.getStringValue("game", "desc").getSTLString() == encoding.cafe;
                 },
                 "Loading config: config.xml\n"},
                {"object tree",
                 [] {
                     Object tree;
                     const bool read = tree.loadFromXML("config.xml");
                     // The children are counted before Clear, which empties them. The count of
                     // MAX_XML_NESTING + 2 is the siblings plus volume.
                     const size_t children = tree.root.children.size();
                     tree.root.Clear();
                     return read && children == static_cast<size_t>(MAX_XML_NESTING + 2);
                 },
                 ""},
                {"save record",
                 [] {
                     save_file record;
                     record.load();
                     // The save record reads save.xml, as its logged line in the nesting test
                     // shows. priority and file must both come through the siblings.
                     return record.priority == 3 && record.file == "media/title.svg";
                 },
                 ""},
                {"material definitions",
                 [&] {
                     ResourceManager* manager = services->getResourceManager();
                     const size_t before = manager->getResources().size();
                     manager->parseMaterials("definitions", false);
                     // Reading the one definitions file adds exactly one resource, the material
                     // Rock.
                     return manager->getResources().size() == before + 1;
                 },
                 "Adding materials from notes\n"},
                {"drawing", [] { return svgloader(nullptr).load("notes.svg"); }, ""},
            },
            true);
    }
}

// Every place the loader gives, its own or TinyXML's, is counted as TinyXML
// counts: a byte order mark is no column; a UTF-8 sequence is one column
// where TinyXML reads UTF-8 (after a mark, or after a declaration naming
// UTF-8 or no encoding), and a column a byte where it reads byte by byte.
TEST(XmlFile, TheLoadersPlacesAreTinyXmlsForTheSameSpot)
{
    ScratchFolder scratch;
    const std::string mark = "\xEF\xBB\xBF";
    const std::string prologs[] = {
        "",
        mark,
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
        mark + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "\t<!-- \xC3\xA9t\xC3\xA9 --> <?xml version=\"1.0\" standalone=\"yes\"?>\t",
    };
    // Letters of two bytes, tabs and a mark inside the text, all on the line
    // of the place.
    const std::string filler = "\xC3\xA9\t" + mark + "\xE2\x82\xAC ";
    for (const std::string& prolog : prologs) {
        SCOPED_TRACE(prolog);
        // The element one level too deep, and a second root after a comment.
        const std::string deep = prolog + "<r>" + filler +
                                 repeated("<g>" + filler, MAX_XML_NESTING - 1) + "<g/>" +
                                 repeated("</g>", MAX_XML_NESTING - 1) + "</r>";
        const std::string twoRoots = prolog + "<r/><!--" + filler + "-->\t<s/>";
        scratch.write("deep.xml", deep);
        scratch.write("roots.xml", twoRoots);

        TiXmlDocument parsed;
        parsed.Parse(deep.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        // elementAtDepth finds that same element in TinyXML's own tree, so its Row and Column are
        // the expected place.
        const TiXmlElement* tooDeep = elementAtDepth(parsed, MAX_XML_NESTING + 1);
        ASSERT_NE(tooDeep, nullptr);
        const ReaderRun run = runReader([] {
            Object tree;
            return tree.loadFromXML("deep.xml");
        });
        EXPECT_EQ(run.logged, tooDeepLine("deep.xml", tooDeep->Column(), tooDeep->Row()));

        TiXmlDocument roots;
        roots.Parse(twoRoots.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        const TiXmlNode* second = roots.RootElement()->NextSiblingElement();
        ASSERT_NE(second, nullptr);
        Loaded strict = load("roots.xml", XmlStrictness::wellFormed);
        EXPECT_EQ(strict.error, "A second root element.");
        // The strict reading's place for the second root must equal the place TinyXML gives that
        // element.
        EXPECT_EQ(strict.line, second->Row());
        EXPECT_EQ(strict.column, second->Column());
    }
}

// The parser recurses once a level, so a document nested deep enough would
// overflow the stack: every reader refuses it in the loader's one line,
// closed or left open, and goes on.
TEST(XmlFile, EveryReaderRefusesADocumentNestedTooDeepInOneLine)
{
    ScratchFolder scratch;
    // Here there are 100000 open groups and none is closed. Each reader must stop at the limit,
    // log its one line and return false.
    const std::string open = repeated("<g>", 100000);
    scratch.write("deep.xml", open);
    scratch.write("save.xml", open);
    scratch.write("definitions/deep.mat", "<definitions><materials>" + open);
    const std::string root = "<svg height=\"600\">";
    scratch.write("open.svg", root + open + "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>");
    scratch.write("marked.svg", "\xEF\xBB\xBF" + root + open);
    scratch.write("closed.svg", root + repeated("<g>", 30000) +
                                    "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>" +
                                    repeated("</g>", 30000) + "</svg>");
    // The element one level too deep begins after MAX_XML_NESTING - 1 groups
    // below the root, or MAX_XML_NESTING of them.
    const int tooDeepGroup = 3 * MAX_XML_NESTING + 1;
    // Under svg, the root is depth 1, and after MAX_XML_NESTING - 1 groups, the next group begins
    // past the root's text.
    const int tooDeepInDrawing = static_cast<int>(root.size()) + 3 * (MAX_XML_NESTING - 1) + 1;
    // "<definitions><materials>" is 24 columns and takes two levels, so MAX_XML_NESTING - 2 groups
    // come before the one too deep.
    const int tooDeepInDefinitions = 24 + 3 * (MAX_XML_NESTING - 2) + 1;

    expectEachReader(
        {
            {"configuration",
             [] {
                 Config config;
                 config.loadConfig("game", "deep.xml");
                 // The configuration must report false, so the g entry must not have been read as
                 // a string from the refused file.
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
                 // The manager here is a fresh local one, so any resource would have come from the
                 // refused file.
                 return !manager.getResources().empty();
             },
             tooDeepLine("definitions/deep.mat", tooDeepInDefinitions)},
            {"drawing left open", [] { return svgloader(nullptr).load("open.svg"); },
             tooDeepLine("open.svg", tooDeepInDrawing)},
            {"drawing closed", [] { return svgloader(nullptr).load("closed.svg"); },
             tooDeepLine("closed.svg", tooDeepInDrawing)},
            // A byte order mark is no column.
            {"drawing with a byte order mark", [] { return svgloader(nullptr).load("marked.svg"); },
             tooDeepLine("marked.svg", tooDeepInDrawing)},
        },
        false);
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
    // Standard output is captured across the two loads and the save to hide their reading lines.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(tree.loadFromXML("limit.xml"));
    tree.saveToXML("written.xml");
    Object reread;
    ASSERT_TRUE(reread.loadFromXML("written.xml"));
    testing::internal::GetCapturedStdout();
    const ObjectEntry* entry = &reread.root;
    int depth = 1;
    // The walk down first children starts at the root as depth 1 and must reach MAX_XML_NESTING,
    // proving the save kept every level.
    while (!entry->children.empty()) {
        entry = entry->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, MAX_XML_NESTING);
    EXPECT_EQ(entry->stringVal.getSTLString(), "deepest");
    // Both trees are cleared by hand before they go out of scope.
    tree.root.Clear();
    reread.root.Clear();
}

TEST(XmlFile, WindowsLineEndsAreReadAsLineFeeds)
{
    ScratchFolder scratch;
    // Attribute a holds a CR LF pair and b a lone CR. The line ends between elements are CR LF
    // too.
    scratch.write("crlf.xml", "<r a=\"1\r\n2\" b=\"3\r4\">\r\n<v>x</v>\r\n</r>\r\n");
    TiXmlDocument document;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadXmlDocument(document, "crlf.xml"));
    testing::internal::GetCapturedStdout();
    const TiXmlElement* root = document.RootElement();
    // Both kinds of line end become one LF inside an attribute value.
    EXPECT_STREQ(root->Attribute("a"), "1\n2");
    EXPECT_STREQ(root->Attribute("b"), "3\n4");
    EXPECT_STREQ(root->FirstChildElement("v")->GetText(), "x");
}

TEST(XmlFile, ADocumentIsSavedWithTinyXmlsPrinter)
{
    ScratchFolder scratch;
    TiXmlDocument document;
    // LinkEndChild hands each new node to its parent, so the document frees them.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = new TiXmlElement("root");
    root->SetAttribute("n", "1");
    TiXmlElement* child = new TiXmlElement("child");
    child->LinkEndChild(new TiXmlText("a<b"));
    root->LinkEndChild(child);
    document.LinkEndChild(root);

    EXPECT_TRUE(saveXmlDocument(document, "saved.xml"));
    // TinyXML's printer puts a space before "?>" in the declaration, indents a child by four
    // spaces and escapes '<' as &lt;.
    EXPECT_EQ(scratch.read("saved.xml"),
              "<?xml version=\"1.0\" ?>\n"
              "<root n=\"1\">\n"
              "    <child>a&lt;b</child>\n"
              "</root>\n");
}

// A name found only in the archive cannot be saved. The save prints an error line and returns
// false, and no disk file of that name appears.
TEST_F(FileLayerTest, SavingFailsWhereNoNativeFileCanBeWritten)
{
    mountZip("content.pak", {{"archived.xml", "<a/>"}});
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlElement("a"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveXmlDocument(document, "archived.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error opening file from archive (archived.xml)\n");
    // A folder that does not exist fails as well.
    EXPECT_FALSE(saveXmlDocument(document, "no-such-folder/a.xml"));
    EXPECT_FALSE(scratch.exists("archived.xml"));
}

TEST(XmlFile, NamesAreCheckedAgainstWhatTheParserReadsBack)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // A letter or '_' may begin a name, and '-', '.', ':' and digits may follow. Bytes 0x7f and
    // above are taken. An empty name, a leading digit, '-', ':' or '.', a space, '<', a quote and
    // '/' are refused.
    const Case cases[] = {
        {"kestrune_save", true},
        {"_x", true},
        {"a-b.c:d", true},
        {"Zarn2", true},
        {"\xc3\xa9t\xc3\xa9", true},
        {"\x7f", true},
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
        // Each valid name is used as both the element and an attribute name, saved, then loaded
        // back, and must come back as the root's name.
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlElement(c.name));
        document.RootElement()->SetAttribute(c.name, "v");
        ASSERT_TRUE(saveXmlDocument(document, "names.xml"));
        Loaded loaded = load("names.xml");
        EXPECT_TRUE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.rootName, c.name);
    }
}
