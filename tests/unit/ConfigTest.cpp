/*
 * These tests check the settings store from reading through saving and loading back. getEntry
 * creates a default entry, numeric and zero, the first time a namespace and key pair is read.
 * setNumericValue and setStringValue mark an entry as a number or as text. saveConfig writes one
 * namespace's entries, in the order they were created, under a ZarnConfig root. loadConfig reads
 * every top-level element of a file into the named namespace as a text entry. Files are written
 * and read through a ScratchFolder, and loads run through loadQuietly because loading prints and
 * logs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ZarnConfig.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;
using FileFixtures::FileLayerTest;
using FileFixtures::ScratchFolder;

namespace {

// Every saved file starts with this line, so the expected texts put it in front.
const char* const DECLARATION = "<?xml version=\"1.0\" ?>\n";

// Runs a load with both output streams captured.
struct LoadOutput {
    std::string printed;
    std::string logged;
};

// Both streams are captured around the call so that a test can compare what loadConfig printed and
// logged, and so that nothing reaches the test run's own output.
LoadOutput loadQuietly(Config& config, const String& configNamespace, const String& fileName)
{
    LoadOutput output;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    config.loadConfig(configNamespace, fileName);
    output.logged = testing::internal::GetCapturedStderr();
    output.printed = testing::internal::GetCapturedStdout();
    return output;
}

}  // namespace

// The first lookup creates an entry with zero, empty text and no string flag; later lookups give
// back that same entry. Namespace and key are both part of its identity, and "Volume" differs from
// "volume".
TEST(Config, ReadingASettingCreatesItOnce)
{
    Config config;
    ConfigEntry* entry = config.getEntry("game", "volume");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->configNamespace.getSTLString(), "game");
    EXPECT_EQ(entry->key.getSTLString(), "volume");
    EXPECT_EQ(entry->numVal, 0);
    EXPECT_EQ(entry->stringVal.getSTLString(), "");
    EXPECT_FALSE(entry->isString);

    // The same pointer comes back, so no second entry was made.
    EXPECT_EQ(config.getEntry("game", "volume"), entry);
    EXPECT_NE(config.getEntry("other", "volume"), entry);
    EXPECT_NE(config.getEntry("game", "Volume"), entry);
}

// Reading an unset number creates its entry, so the save writes that entry as 0.00.
TEST(Config, ANeverSetNumberIsSavedAsZero)
{
    ScratchFolder scratch;
    Config config;
    EXPECT_EQ(config.getNumericValue("game", "volume"), 0);
    config.saveConfig("game", "game.xml");
    EXPECT_EQ(scratch.read("game.xml"), std::string(DECLARATION) +
                                            "<ZarnConfig>\n"
                                            "    <volume>0.00</volume>\n"
                                            "</ZarnConfig>\n");
}

TEST(Config, NumbersAreSavedAsTheyAreAndComeBackAsTexts)
{
    ScratchFolder scratch;
    Config saved;
    saved.setNumericValue("game", "volume", 2.5);
    saved.setNumericValue("game", "gamma", 0.127);
    saved.setStringValue("game", "name", "Wren & <Co>");
    saved.setStringValue("game", "scale", "x");
    // A number set after a text turns the entry back into a number, so "x" is not saved and the
    // entry is written as -1.00.
    saved.setNumericValue("game", "scale", -1);
    saved.saveConfig("game", "game.xml");
    EXPECT_EQ(scratch.read("game.xml"), std::string(DECLARATION) +
                                            "<ZarnConfig>\n"
                                            "    <volume>2.50</volume>\n"
                                            "    <gamma>0.127</gamma>\n"
                                            "    <name>Wren &amp; &lt;Co&gt;</name>\n"
                                            "    <scale>-1.00</scale>\n"
                                            "</ZarnConfig>\n");

    Config loaded;
    loadQuietly(loaded, "game", "game.xml");
    struct Case {
        const char* key;
        const char* text;
        Number number;
    };
    const Case cases[] = {
        {"volume", "2.50", 2.5},
        {"gamma", "0.127", 0.127},
        {"name", "Wren & <Co>", 0},
        {"scale", "-1.00", -1},
    };
    for (const Case& c : cases) {
        ConfigEntry* entry = loaded.getEntry("game", c.key);
        // Loading makes every entry text, even one that was saved as a number.
        EXPECT_TRUE(entry->isString) << c.key;
        EXPECT_EQ(entry->stringVal.getSTLString(), c.text) << c.key;
        // The number comes from the entry's text; "Wren & <Co>" has no leading number, so it reads
        // as 0.
        EXPECT_DOUBLE_EQ(loaded.getNumericValue("game", c.key), c.number) << c.key;
    }
}

// Each number is written as the shortest text that reads back as the same
// number, two decimals wherever those are exact (as files always had them).
TEST(Config, EveryNumberReadsBackAsItWasSaved)
{
    struct Case {
        const char* name;
        Number number;
        const char* text;
    };
    // Infinity is saved as "inf" and reads back as infinity.
    const Number infinity = std::numeric_limits<Number>::infinity();
    const Case cases[] = {
        {"two_decimals", 2.5, "2.50"},
        {"a_tenth", 0.1, "0.10"},
        {"whole", 640, "640.00"},
        {"negative_whole", -1, "-1.00"},
        {"zero", 0, "0.00"},
        {"an_eighth", 0.125, "0.125"},
        {"a_third", 1.0 / 3, "0.3333333333333333"},
        {"a_thousandth", 0.001, "0.001"},
        {"just_above_a_round_half", 1.005, "1.005"},
        {"tiny", 1e-7, "1e-07"},
        {"smallest", std::numeric_limits<Number>::denorm_min(), "5e-324"},
        {"negative_fraction", -2.0 / 3, "-0.6666666666666666"},
        {"large_with_decimals", 123456789.123, "123456789.123"},
        {"large_whole", 1e20, "100000000000000000000.00"},
        {"sum_of_tenths", 0.1 + 0.2, "0.30000000000000004"},
        {"infinity", infinity, "inf"},
        {"negative_infinity", -infinity, "-inf"},
    };
    ScratchFolder scratch;
    Config saved;
    for (const Case& c : cases)
        saved.setNumericValue("game", c.name, c.number);
    // NaN is kept out of the cases because it never compares equal to itself; it is checked with
    // isnan below.
    saved.setNumericValue("game", "not_a_number", std::numeric_limits<Number>::quiet_NaN());
    saved.saveConfig("game", "game.xml");

    Config loaded;
    loadQuietly(loaded, "game", "game.xml");
    for (const Case& c : cases) {
        EXPECT_EQ(loaded.getStringValue("game", c.name).getSTLString(), c.text) << c.name;
        // Exact equality, not EXPECT_DOUBLE_EQ, so the saved text must read back to the same
        // double. For 1.005 the text "1.00" or "1.01" would give another number, so "1.005" is
        // written. For 0.1 + 0.2, "0.30" would read back as 0.3, which is a different double, so
        // "0.30000000000000004" is written.
        EXPECT_EQ(loaded.getNumericValue("game", c.name), c.number) << c.name;
    }
    EXPECT_EQ(loaded.getStringValue("game", "not_a_number").getSTLString(), "nan");
    EXPECT_TRUE(std::isnan(loaded.getNumericValue("game", "not_a_number")));
}

// A file of two-decimal numbers loads as it always did, and a number taken
// from it and set again is saved as the same text.
TEST(Config, AFileOfTwoDecimalNumbersReadsAndSavesAsBefore)
{
    const std::string file = std::string(DECLARATION) +
                             "<ZarnConfig>\n"
                             "    <gamma>0.13</gamma>\n"
                             "    <volume>-2.50</volume>\n"
                             "    <width>640.00</width>\n"
                             "</ZarnConfig>\n";
    ScratchFolder scratch;
    scratch.write("old.xml", file);
    Config config;
    loadQuietly(config, "game", "old.xml");
    EXPECT_EQ(config.getNumericValue("game", "gamma"), 0.13);
    EXPECT_EQ(config.getNumericValue("game", "volume"), -2.5);
    EXPECT_EQ(config.getNumericValue("game", "width"), 640);
    // Setting each value again turns the loaded text entries back into numbers, so the save goes
    // through number formatting again.
    for (const char* key : {"gamma", "volume", "width"})
        config.setNumericValue("game", key, config.getNumericValue("game", key));
    config.saveConfig("game", "new.xml");
    // Byte for byte the file it was loaded from; "0.13" is the shortest exact text and keeps its
    // two decimals.
    EXPECT_EQ(scratch.read("new.xml"), file);
}

// Each namespace keeps its own creation order even when entries of two namespaces are made in
// turn. A namespace with no entries is saved as an empty, self-closed root.
TEST(Config, EachNamespaceIsSavedToItsOwnFileInOrderOfCreation)
{
    ScratchFolder scratch;
    Config config;
    config.setStringValue("video", "mode", "full");
    config.setNumericValue("audio", "volume", 1);
    config.setNumericValue("video", "width", 640);
    config.setStringValue("audio", "device", "null");
    config.saveConfig("video", "video.xml");
    config.saveConfig("audio", "audio.xml");
    config.saveConfig("none", "none.xml");

    EXPECT_EQ(scratch.read("video.xml"), std::string(DECLARATION) +
                                             "<ZarnConfig>\n"
                                             "    <mode>full</mode>\n"
                                             "    <width>640.00</width>\n"
                                             "</ZarnConfig>\n");
    EXPECT_EQ(scratch.read("audio.xml"), std::string(DECLARATION) +
                                             "<ZarnConfig>\n"
                                             "    <volume>1.00</volume>\n"
                                             "    <device>null</device>\n"
                                             "</ZarnConfig>\n");
    EXPECT_EQ(scratch.read("none.xml"), std::string(DECLARATION) + "<ZarnConfig />\n");
}

// The root's name does not matter and comments are skipped. Text is trimmed and inner whitespace
// runs collapse, so "  12.5   fast  " becomes "12.5 fast" with the number 12.5. A repeated element
// keeps its last text, and a nested element gives its outer name empty text.
TEST(Config, LoadingPutsEveryElementIntoTheNamedNamespace)
{
    ScratchFolder scratch;
    scratch.write("settings.xml",
                  "<?xml version=\"1.0\" ?>\n"
                  "<AnyRoot>\n"
                  "    <!-- a comment between settings -->\n"
                  "    <speed>  12.5   fast  </speed>\n"
                  "    <empty/>\n"
                  "    <blank>   </blank>\n"
                  "    <word>abc</word>\n"
                  "    <twice>1</twice>\n"
                  "    <twice>2</twice>\n"
                  "    <nested><inner>5</inner></nested>\n"
                  "</AnyRoot>\n");
    Config config;
    // A number set before the load shows that loading replaces it: "word" becomes the text "abc"
    // with the number 0.
    config.setNumericValue("mine", "word", 9);
    LoadOutput output = loadQuietly(config, "mine", "settings.xml");
    EXPECT_EQ(output.printed, "Reading xml from settings.xml\n");
    EXPECT_EQ(output.logged, "Loading config: settings.xml\n");

    struct Case {
        const char* key;
        const char* text;
        Number number;
    };
    const Case cases[] = {
        {"speed", "12.5 fast", 12.5}, {"empty", "", 0},  {"blank", "", 0},
        {"word", "abc", 0},           {"twice", "2", 2}, {"nested", "", 0},
    };
    for (const Case& c : cases) {
        ConfigEntry* entry = config.getEntry("mine", c.key);
        EXPECT_TRUE(entry->isString) << c.key;
        EXPECT_EQ(entry->stringVal.getSTLString(), c.text) << c.key;
        EXPECT_EQ(entry->numVal, c.number) << c.key;
    }
    // Nothing went to another namespace, and a nested element is no setting.
    EXPECT_FALSE(config.getEntry("other", "speed")->isString);
    // getEntry creates a missing entry, so a false string flag shows that loading never made
    // "inner".
    EXPECT_FALSE(config.getEntry("mine", "inner")->isString);
}

// For every unloadable fixture, the load reports the error on standard error and leaves the
// entries that were already set unchanged.
TEST(Config, AFileThatCannotBeLoadedChangesNothing)
{
    ScratchFolder scratch;
    FileFixtures::writeUnloadableXml(scratch);
    for (const FileFixtures::UnloadableXml& c : FileFixtures::UNLOADABLE_XML) {
        // A fresh Config for each fixture, so one failed load cannot affect the next case.
        Config config;
        config.setStringValue("game", "a", "kept");
        LoadOutput output = loadQuietly(config, "game", c.file);
        EXPECT_EQ(output.printed, "Reading xml from " + std::string(c.file) + "\n");
        EXPECT_EQ(output.logged, "Loading config: " + std::string(c.file) +
                                     "\n"
                                     "Error loading config file...\n"
                                     "Error: " +
                                     c.error + "\n")
            << c.file;
        EXPECT_EQ(config.getStringValue("game", "a").getSTLString(), "kept") << c.file;
    }
}

// The same file name exists both in a mounted zip and on disk, and the value that is read comes
// from the archive.
TEST_F(FileLayerTest, ConfigFilesAreReadFromTheArchivesFirst)
{
    mountZip("content.pak", {{"config.xml", "<ZarnConfig><source>archive</source></ZarnConfig>"}});
    scratch.write("config.xml", "<ZarnConfig><source>disk</source></ZarnConfig>");
    Config config;
    loadQuietly(config, "game", "config.xml");
    EXPECT_EQ(config.getStringValue("game", "source").getSTLString(), "archive");
}

// Keys that are not XML names, such as one with a space, one starting with a digit or an empty
// key, are skipped with one line each in creation order. The other keys are still saved.
TEST(Config, KeysThatAreNoXmlNamesAreLeftOutSoTheFileStaysReadable)
{
    ScratchFolder scratch;
    Config config;
    config.setNumericValue("game", "good", 1);
    config.setNumericValue("game", "player name", 2);
    config.setNumericValue("game", "2d", 3);
    config.setNumericValue("game", "", 4);
    config.setNumericValue("game", "also_good", 5);
    // Only standard error is captured here, because saving reports skipped keys there.
    testing::internal::CaptureStderr();
    config.saveConfig("game", "game.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Config key is not a valid XML name, not saved: player name\n"
              "Config key is not a valid XML name, not saved: 2d\n"
              "Config key is not a valid XML name, not saved: \n");

    Config loaded;
    LoadOutput output = loadQuietly(loaded, "game", "game.xml");
    // The file loads with no error lines, so leaving out the bad keys kept it well-formed.
    EXPECT_EQ(output.logged, "Loading config: game.xml\n");
    EXPECT_EQ(loaded.getNumericValue("game", "good"), 1);
    EXPECT_EQ(loaded.getNumericValue("game", "also_good"), 5);
}
