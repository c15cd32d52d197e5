/*
 * Tests ObjectEntry, a node holding a named, typed value and a list of children, and Object, which
 * saves such a tree to XML and loads one back through the file layer. On save, int, number and
 * bool children become attributes of their parent element, and string, container and array
 * children become nested elements. Text is escaped, and names that are not XML names are skipped
 * with a message. On load, attributes become typed children according to how their text parses,
 * element text becomes a string or bool entry, and equally named neighbouring elements make the
 * parent an array. The caller owns the tree and frees it with Clear, which the Tree helper does
 * when a test ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "HeapProbe.h"
#include "ZarnObject.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

// This is the exact first line saveToXML writes, including its newline.
const char* const DECLARATION = "<?xml version=\"1.0\" ?>\n";

// Loads with both output streams captured; the tree is freed by the caller.
bool loadQuietly(Object& object, const String& fileName, std::string* logged = nullptr)
{
    // Both streams are captured. Stdout is discarded because it only carries the "Reading xml
    // from" line, while stderr keeps any load error.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool loaded = object.loadFromXML(fileName);
    std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    if (logged)
        *logged = errors;
    return loaded;
}

// Keeps the stored order, in which children loaded from attributes come before those from
// elements.
std::vector<std::string> childNames(const ObjectEntry& entry)
{
    std::vector<std::string> names;
    for (const ObjectEntry* child : entry.children)
        names.push_back(child->name.getSTLString());
    return names;
}

// An Object whose tree is freed when the test ends, as its owners must do.
struct Tree {
    // Because this runs as a destructor, the tree is also freed when an ASSERT leaves the test
    // early.
    ~Tree() { object.root.Clear(); }
    Object object;
};

}  // namespace

// A name alone makes a container, a String makes a string entry, an int makes an int entry, and a
// pointer is adopted. A null pointer is refused with null and leaves length at 4.
TEST(ObjectEntry, AddChildTakesTheChildAndCountsTheList)
{
    ObjectEntry entry;
    EXPECT_EQ(entry.type, ENTRY_CONTAINER);
    ObjectEntry* container = entry.addChild("folder");
    ObjectEntry* text = entry.addChild("file", String("title.svg"));
    ObjectEntry* number = entry.addChild("priority", 3);
    ObjectEntry* given = entry.addChild(new ObjectEntry());

    EXPECT_EQ(entry.length, 4);
    EXPECT_EQ(entry.children, (std::vector<ObjectEntry*>{container, text, number, given}));
    EXPECT_EQ(container->type, ENTRY_CONTAINER);
    EXPECT_EQ(container->name.getSTLString(), "folder");
    EXPECT_EQ(text->type, ENTRY_STRING);
    EXPECT_EQ(text->stringVal.getSTLString(), "title.svg");
    EXPECT_EQ(number->type, ENTRY_INT);
    EXPECT_EQ(number->intVal, 3);
    EXPECT_EQ(entry.addChild(nullptr), nullptr);
    EXPECT_EQ(entry.length, 4);
    // Clear also frees the entry made with new, since the parent owns every child it took.
    entry.Clear();
}

// Lookup matches the exact, case-sensitive name and returns the first match in order. An empty
// name matches nothing.
TEST(ObjectEntry, LookupAnswersTheFirstChildOfThatNameOrNull)
{
    ObjectEntry entry;
    ObjectEntry* first = entry.addChild("level", 1);
    entry.addChild("level", 2);
    entry.addChild("Level", 3);
    EXPECT_EQ(entry["level"], first);
    EXPECT_EQ(entry["Level"]->intVal, 3);
    EXPECT_EQ(entry["lev"], nullptr);
    EXPECT_EQ(entry[""], nullptr);
    entry.Clear();
}

TEST(ObjectEntry, ClearDeletesTheWholeTreeAndKeepsTheLength)
{
    const HeapProbe probe;
    {
        ObjectEntry entry;
        ObjectEntry* branch = entry.addChild("branch");
        branch->addChild("leaf")->addChild("deeper", 1);
        branch->addChild("text", String("t"));
        entry.addChild("second", 2);
        // The probe must see blocks outstanding while the tree is alive.
        ASSERT_GT(probe.blocksLeft(), 0);
        entry.Clear();
        EXPECT_TRUE(entry.children.empty());
        // Clear empties children but does not reset length.
        EXPECT_EQ(entry.length, 2);
    }
    EXPECT_EQ(probe.blocksLeft(), 0) << "an entry of the tree was left behind";
}

// The int child is written as an attribute of the root, and the string child as an indented
// element. On load, length counts only the one element child.
TEST(Object, TheSaveRecordIsWrittenAsAnAttributeAndAChildElement)
{
    ScratchFolder scratch;
    Tree saved;
    saved.object.root.name = "kestrune_save";
    saved.object.root.addChild("priority", 3);
    saved.object.root.addChild("file", String("media/title.svg"));
    saved.object.saveToXML("save.xml");
    EXPECT_EQ(scratch.read("save.xml"), std::string(DECLARATION) +
                                            "<kestrune_save priority=\"3\">\n"
                                            "    <file>media/title.svg</file>\n"
                                            "</kestrune_save>\n");

    Tree loaded;
    ASSERT_TRUE(loadQuietly(loaded.object, "save.xml"));
    const ObjectEntry& root = loaded.object.root;
    EXPECT_EQ(root.name.getSTLString(), "kestrune_save");
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"priority", "file"}));
    EXPECT_EQ(root.length, 1);  // attributes are not counted
    EXPECT_EQ(root.children[0]->type, ENTRY_INT);
    EXPECT_EQ(root.children[0]->intVal, 3);
    EXPECT_EQ(root.children[1]->type, ENTRY_STRING);
    EXPECT_EQ(root.children[1]->stringVal.getSTLString(), "media/title.svg");
}

// Attributes appear in insertion order on the root's start tag. NumberVal 0.127 is written with
// two decimals as "0.13", and text is escaped. Inside the array, the int item becomes an attribute
// and the container item an empty element. The unknown type 42 is written as an empty element.
TEST(Object, EveryKindOfEntryIsWrittenByItsRule)
{
    ScratchFolder scratch;
    Tree tree;
    ObjectEntry& root = tree.object.root;
    root.name = "root";
    root.addChild("count", 1);
    // The entry is made as an int and then retyped. The type and NumberVal are set directly.
    root.addChild("ratio", 0)->type = ENTRY_NUMBER;
    root.children.back()->NumberVal = 0.127;
    ObjectEntry* flag = root.addChild("flag", 0);
    flag->type = ENTRY_BOOL;
    flag->boolVal = true;
    root.addChild("count", 7);  // replaces the first value in place
    root.addChild("quote", String("say \"hi\" & <go>"));
    root.addChild("empty", String(""));
    ObjectEntry* list = root.addChild("list");
    list->type = ENTRY_ARRAY;
    list->addChild("item", 1);
    list->addChild("item");
    root.addChild("unknown")->type = 42;
    tree.object.saveToXML("kinds.xml");
    EXPECT_EQ(scratch.read("kinds.xml"),
              std::string(DECLARATION) +
                  "<root count=\"7\" ratio=\"0.13\" flag=\"true\">\n"
                  "    <quote>say &quot;hi&quot; &amp; &lt;go&gt;</quote>\n"
                  "    <empty></empty>\n"
                  "    <list item=\"1\">\n"
                  "        <item />\n"
                  "    </list>\n"
                  "    <unknown />\n"
                  "</root>\n");
}

// "true" and "false" read as bool. A leading integer followed by a dot reads as a number, and a
// leading integer alone reads as an int, so "12abc" gives 12. No leading digit leaves a string.
// intVal truncates toward zero and clamps to the int range, and stringVal always keeps the raw
// text.
TEST(Object, AttributeValuesAreTypedByWhatTheyReadAs)
{
    struct Case {
        const char* label;
        const char* value;
        int type;
        int intVal;
        Number NumberVal;
        bool boolVal;
    };
    const Case cases[] = {
        {"integer", "7", ENTRY_INT, 7, 7, false},
        {"decimal", "7.25", ENTRY_NUMBER, 7, 7.25, false},
        {"negative decimal truncates toward zero", "-3.9", ENTRY_NUMBER, -3, -3.9, false},
        {"no leading integer", ".5", ENTRY_STRING, 0, 0, false},
        {"word", "abc", ENTRY_STRING, 0, 0, false},
        {"leading integer", "12abc", ENTRY_INT, 12, 12, false},
        {"leading blank", " 8", ENTRY_INT, 8, 8, false},
        {"true", "true", ENTRY_BOOL, 0, 0, true},
        {"false", "false", ENTRY_BOOL, 0, 0, false},
        {"huge decimal keeps int range", "1.5e300.", ENTRY_NUMBER, INT_MAX, 1.5e300, false},
        {"huge negative decimal", "-1.5e300.", ENTRY_NUMBER, INT_MIN, -1.5e300, false},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        // Each case rewrites the same file with a root `r` whose only attribute is v.
        scratch.write("attribute.xml", std::string("<r v=\"") + c.value + "\"/>");
        Tree tree;
        ASSERT_TRUE(loadQuietly(tree.object, "attribute.xml")) << c.label;
        ASSERT_EQ(tree.object.root.children.size(), 1u) << c.label;
        const ObjectEntry* child = tree.object.root.children[0];
        EXPECT_EQ(child->name.getSTLString(), "v") << c.label;
        EXPECT_EQ(child->stringVal.getSTLString(), c.value) << c.label;
        EXPECT_EQ(child->type, c.type) << c.label;
        EXPECT_EQ(child->intVal, c.intVal) << c.label;
        EXPECT_DOUBLE_EQ(child->NumberVal, c.NumberVal) << c.label;
        EXPECT_EQ(child->boolVal, c.boolVal) << c.label;
    }
}

// Whitespace in text is collapsed and trimmed, and entities are decoded. "true" gives a bool.
// Numeric text stays a string but fills intVal and NumberVal, with intVal clamped to INT_MAX.
// Empty or blank text leaves the root a container.
TEST(Object, ElementTextMakesTheEntryATextWithItsReadings)
{
    struct Case {
        const char* label;
        const char* element;
        int type;
        const char* stringVal;
        int intVal;
        Number NumberVal;
        bool boolVal;
    };
    const Case cases[] = {
        {"condensed text", "<t>  a   b  </t>", ENTRY_STRING, "a b", 0, 0, false},
        {"number text", "<t>42.5</t>", ENTRY_STRING, "42.5", 42, 42.5, false},
        {"entity", "<t>&lt;x&gt;</t>", ENTRY_STRING, "<x>", 0, 0, false},
        {"true", "<t>true</t>", ENTRY_BOOL, "true", 0, 0, true},
        {"huge integer keeps int range", "<t>99999999999</t>", ENTRY_STRING, "99999999999", INT_MAX,
         99999999999.0, false},
        {"empty", "<t></t>", ENTRY_CONTAINER, "", 0, 0, false},
        {"only blanks", "<t>   </t>", ENTRY_CONTAINER, "", 0, 0, false},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        scratch.write("text.xml", c.element);
        Tree tree;
        ASSERT_TRUE(loadQuietly(tree.object, "text.xml")) << c.label;
        const ObjectEntry& root = tree.object.root;
        EXPECT_EQ(root.type, c.type) << c.label;
        EXPECT_EQ(root.stringVal.getSTLString(), c.stringVal) << c.label;
        EXPECT_EQ(root.intVal, c.intVal) << c.label;
        EXPECT_DOUBLE_EQ(root.NumberVal, c.NumberVal) << c.label;
        EXPECT_EQ(root.boolVal, c.boolVal) << c.label;
    }
}

// length counts element children only, so attributes alone give 0. Text before an element makes
// the root a string, and the element after it is not loaded.
TEST(Object, RunsOfEquallyNamedElementsMakeAnArray)
{
    struct Case {
        const char* label;
        const char* document;
        int type;
        int length;
    };
    const Case cases[] = {
        {"three alike", "<r><i/><i/><i/></r>", ENTRY_ARRAY, 3},
        {"two different", "<r><a/><b/></r>", ENTRY_CONTAINER, 2},
        {"alike but not neighbours", "<r><a/><b/><a/></r>", ENTRY_CONTAINER, 3},
        {"neighbours across a comment", "<r><a/><!-- c --><a/></r>", ENTRY_ARRAY, 2},
        {"attributes only", "<r x=\"1\" y=\"2\"/>", ENTRY_CONTAINER, 0},
        {"text first hides elements", "<r>t<a/></r>", ENTRY_STRING, 0},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        scratch.write("list.xml", c.document);
        Tree tree;
        ASSERT_TRUE(loadQuietly(tree.object, "list.xml")) << c.label;
        EXPECT_EQ(tree.object.root.type, c.type) << c.label;
        EXPECT_EQ(tree.object.root.length, c.length) << c.label;
    }
}

// The comment is skipped. "1.50" reads as a number and "2" as an int. The root's length of 2
// counts the markers and script elements, not the level attribute.
TEST(Object, NestedElementsBecomeNestedEntries)
{
    ScratchFolder scratch;
    scratch.write("nested.xml",
                  "<room level=\"2\">\n"
                  "    <!-- markers -->\n"
                  "    <markers>\n"
                  "        <m x=\"1.50\"/>\n"
                  "        <m x=\"2\"/>\n"
                  "    </markers>\n"
                  "    <script>onLoad</script>\n"
                  "</room>\n");
    Tree tree;
    ASSERT_TRUE(loadQuietly(tree.object, "nested.xml"));
    ObjectEntry& root = tree.object.root;
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"level", "markers", "script"}));
    EXPECT_EQ(root.length, 2);
    ObjectEntry* markers = root["markers"];
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->type, ENTRY_ARRAY);
    ASSERT_EQ(markers->children.size(), 2u);
    EXPECT_EQ((*markers->children[0])["x"]->type, ENTRY_NUMBER);
    EXPECT_EQ((*markers->children[1])["x"]->type, ENTRY_INT);
    EXPECT_EQ(root["script"]->stringVal.getSTLString(), "onLoad");
}

// Loading does not clear the root, so a second load appends the same children again after the
// first.
TEST(Object, LoadingAppendsToWhatTheRootAlreadyHolds)
{
    ScratchFolder scratch;
    scratch.write("twice.xml", "<r a=\"1\"><b>x</b></r>");
    Tree tree;
    ASSERT_TRUE(loadQuietly(tree.object, "twice.xml"));
    ASSERT_TRUE(loadQuietly(tree.object, "twice.xml"));
    EXPECT_EQ(childNames(tree.object.root), (std::vector<std::string>{"a", "b", "a", "b"}));
}

// Each fixture file fails to load with its own message on stderr. The root's name and existing
// child are left exactly as they were.
TEST(Object, AFileThatCannotBeLoadedLeavesTheTreeAlone)
{
    ScratchFolder scratch;
    FileFixtures::writeUnloadableXml(scratch);
    for (const FileFixtures::UnloadableXml& c : FileFixtures::UNLOADABLE_XML) {
        Tree tree;
        tree.object.root.name = "kept";
        tree.object.root.addChild("child", 1);
        std::string logged;
        EXPECT_FALSE(loadQuietly(tree.object, c.file, &logged)) << c.file;
        EXPECT_EQ(logged, "Error loading xml file: " + std::string(c.error) + "\n") << c.file;
        EXPECT_EQ(tree.object.root.name.getSTLString(), "kept") << c.file;
        EXPECT_EQ(childNames(tree.object.root), std::vector<std::string>{"child"}) << c.file;
    }
}

// The load goes through the file layer, so the archived copy is read instead of the native one.
TEST_F(FileLayerTest, TreesAreReadFromTheArchivesFirst)
{
    mountZip("content.pak", {{"save.xml", "<archived/>"}});
    scratch.write("save.xml", "<native/>");
    Tree tree;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(tree.object.loadFromXML("save.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading xml from save.xml\n");
    EXPECT_EQ(tree.object.root.name.getSTLString(), "archived");
}

// A root with an empty name is not a valid XML name, so nothing is written and no file is created.
TEST(Object, NamesThatAreNoXmlNamesAreNotWritten)
{
    ScratchFolder scratch;
    Tree unnamed;
    unnamed.object.root.addChild("a", 1);
    testing::internal::CaptureStderr();
    unnamed.object.saveToXML("unnamed.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Object entry name is not a valid XML name, not saved: \n");
    EXPECT_FALSE(scratch.exists("unnamed.xml"));

    Tree tree;
    tree.object.root.name = "save";
    // A name with a space, a name starting with a digit, and a name containing '<' are each logged
    // once, in child order, and left out. The valid sibling is still written.
    tree.object.root.addChild("player name", 1);
    tree.object.root.addChild("good", 2);
    tree.object.root.addChild("2d", String("text"));
    tree.object.root.addChild("<x>");
    testing::internal::CaptureStderr();
    tree.object.saveToXML("save.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Object entry name is not a valid XML name, not saved: player name\n"
              "Object entry name is not a valid XML name, not saved: 2d\n"
              "Object entry name is not a valid XML name, not saved: <x>\n");
    EXPECT_EQ(scratch.read("save.xml"), std::string(DECLARATION) + "<save good=\"2\" />\n");
}

// 2.3456 is saved as "2.35" and returns as that number. The padded text returns trimmed, "true"
// returns as a bool, and "17" written as element text stays a string with intVal 17.
TEST(Object, ValuesComeBackAsTheirSavedTextsAllow)
{
    ScratchFolder scratch;
    Tree saved;
    ObjectEntry& root = saved.object.root;
    root.name = "r";
    root.addChild("n", 0)->type = ENTRY_NUMBER;
    root.children.back()->NumberVal = 2.3456;
    root.addChild("t", String("  padded  "));
    root.addChild("yes", String("true"));
    root.addChild("digits", String("17"));
    saved.object.saveToXML("round.xml");

    Tree loaded;
    ASSERT_TRUE(loadQuietly(loaded.object, "round.xml"));
    ObjectEntry& back = loaded.object.root;
    EXPECT_EQ(back["n"]->type, ENTRY_NUMBER);
    EXPECT_DOUBLE_EQ(back["n"]->NumberVal, 2.35);
    EXPECT_EQ(back["t"]->stringVal.getSTLString(), "padded");
    EXPECT_EQ(back["yes"]->type, ENTRY_BOOL);
    EXPECT_EQ(back["digits"]->type, ENTRY_STRING);
    EXPECT_EQ(back["digits"]->intVal, 17);
}
