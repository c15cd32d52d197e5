#include <gtest/gtest.h>

#include <string>

#include "ZarnXmlFile.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

struct Loaded {
    bool ok = false;
    std::string printed;
    std::string error;
    std::string rootName;
};

Loaded load(const String& fileName)
{
    TiXmlDocument document;
    Loaded result;
    testing::internal::CaptureStdout();
    result.ok = loadXmlDocument(document, fileName);
    result.printed = testing::internal::GetCapturedStdout();
    result.error = document.ErrorDesc();
    if (const TiXmlElement* root = document.RootElement())
        result.rootName = root->Value();
    return result;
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

    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"missing.xml", "Failed to open file"},
        {"folder", "Failed to open file"},
        {"empty.xml", "Error document empty."},
        {"broken.xml", "Error reading end tag."},
    };
    for (const Case& c : cases) {
        Loaded loaded = load(c.name);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.printed, "Reading xml from " + std::string(c.name) + "\n");
        EXPECT_EQ(loaded.error, c.error) << c.name;
    }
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
