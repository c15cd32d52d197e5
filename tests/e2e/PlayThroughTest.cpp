// Plays a scripted sequence through the real harrowmede. The archives are the
// ones the build packed, except that "media.pak" is unpacked into a folder of
// that name (the archive library mounts a folder like an archive) whose title
// and first-level overlay folders hold the test's room scripts from
// fixtures/playthrough/. Those scripts report what they see as "play: ..."
// lines on standard output: the screen metrics, the frames, the room change,
// the player start and the marker lists, a collision query and the saved
// level. The first level's script then presses Escape on the core's input
// object; the window's keyboard cannot be reached on the offscreen driver, so
// the key enters the engine there rather than as a window message.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveFolders.h"
#include "GameProcess.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

constexpr const char* PANIC = "PANIC: unprotected error in call to Lua API";
constexpr const char* PLAY = "play: ";
// The room the title's script loads, whose overlay scripts the test replaces.
constexpr const char* LEVEL_OVERLAY = "media/overlay/level1";
constexpr const char* ROOM_SCRIPTS[] = {"onLoad.lua", "onUpdate.lua", "onClose.lua"};

// The lines the room scripts reported, without their prefix.
std::vector<std::string> playLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.rfind(PLAY, 0) == 0)
            lines.push_back(line.substr(std::string(PLAY).size()));
    }
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// The words of the first line that starts with `prefix` and a blank.
std::vector<std::string> wordsAfter(const std::vector<std::string>& lines,
                                    const std::string& prefix)
{
    for (const std::string& line : lines) {
        if (line.rfind(prefix + " ", 0) == 0)
            return wordsOf(line.substr(prefix.size()));
    }
    return {};
}

// Each expected line is reported, and after the one before it.
testing::AssertionResult reportedInOrder(const std::vector<std::string>& lines,
                                         const std::vector<std::string>& expected)
{
    auto from = lines.begin();
    for (const std::string& line : expected) {
        from = std::find(from, lines.end(), line);
        if (from == lines.end())
            return testing::AssertionFailure() << "\"" << line << "\" is missing or out of order";
        ++from;
    }
    return testing::AssertionSuccess();
}

// The ticks of every "<room> onUpdate <ticks>" line, in order.
std::vector<int> updateTicks(const std::vector<std::string>& lines, const std::string& room)
{
    std::vector<int> ticks;
    const std::string prefix = room + " onUpdate ";
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            ticks.push_back(std::stoi(line.substr(prefix.size())));
    }
    return ticks;
}

struct SaveRecord {
    bool read = false;
    std::string root;
    int priority = -1;
    std::string file;
};

// "save.xml" as the game wrote it: the root's name, its priority attribute
// and the text of its file element.
SaveRecord readSaveRecord(const fs::path& path)
{
    SaveRecord record;
    TiXmlDocument document;
    if (!document.LoadFile(path.string().c_str()) || !document.RootElement())
        return record;
    const TiXmlElement* root = document.RootElement();
    record.read = true;
    record.root = root->Value();
    root->QueryIntAttribute("priority", &record.priority);
    const TiXmlElement* file = root->FirstChildElement("file");
    if (file && file->GetText())
        record.file = file->GetText();
    return record;
}

// One run of the game through the scripted sequence.
class PlayedRun {
public:
    // The room scripts come from fixtures/<rooms>/<room>/.
    explicit PlayedRun(const fs::path& newFixtures, const fs::path& newRooms = "")
        : fixtures(newFixtures), rooms(newRooms)
    {
    }

    const fs::path& folder() const { return game.folder(); }

    // The packed archives, media unpacked with the test's scripts in it.
    testing::AssertionResult prepare() const
    {
        testing::AssertionResult unpacked = copyPackedArchivesUnpacking(folder(), "media");
        if (!unpacked)
            return unpacked;
        const fs::path media = folder() / "Internal" / "media.pak";
        fs::copy_file(fixtures / "playlog.lua", media / "playlog.lua");
        testing::AssertionResult replaced =
            replaceRoomScripts("title", media / "media/overlay/title");
        return replaced ? replaceRoomScripts("level1", media / LEVEL_OVERLAY) : replaced;
    }

    // Starts the game and waits until it ended after the scripted Escape.
    testing::AssertionResult play()
    {
        testing::AssertionResult started = game.start();
        if (!started)
            return started;
        status = game.waitForEnd();
        lines = playLines(game.out());
        return game.exited(status);
    }

    // Both steps, for a run that starts with no save record.
    testing::AssertionResult prepareAndPlay()
    {
        testing::AssertionResult prepared = prepare();
        return prepared ? play() : prepared;
    }

    int status = -1;
    std::vector<std::string> lines;
    GameProcess game{"harrowmede-play"};

private:
    // The content's room scripts of an overlay folder give way to the test's.
    testing::AssertionResult replaceRoomScripts(const std::string& room,
                                                const fs::path& overlay) const
    {
        for (const char* script : ROOM_SCRIPTS) {
            if (!fs::exists(overlay / script))
                return testing::AssertionFailure() << overlay / script << " is not in the content";
            fs::copy_file(fixtures / rooms / room / script, overlay / script,
                          fs::copy_options::overwrite_existing);
        }
        return testing::AssertionSuccess();
    }

    fs::path fixtures;
    fs::path rooms;
};

class PlayThrough : public testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("ZARN_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "CTest sets ZARN_SOURCE_DIR";
        fixtures = fs::path(source) / "tests" / "e2e" / "fixtures" / "playthrough";
    }

    fs::path fixtures;
};

TEST_F(PlayThrough, ScriptsSeeTheScreenMetricsOfTheStartUp)
{
    PlayedRun run(fixtures);
    ASSERT_TRUE(run.prepareAndPlay());
    auto global = [&](const std::string& name) { return wordsAfter(run.lines, "global " + name); };
    for (const char* name : {"surface_width", "surface_height", "max_width", "max_height"}) {
        ASSERT_EQ(global(name).size(), 2u) << name << "\n" << run.game.output();
        EXPECT_EQ(global(name)[0], "integer") << name;
    }
    for (const char* name : {"scale", "line_height"})
        ASSERT_EQ(global(name).size(), 2u) << name << "\n" << run.game.output();
    const int width = std::stoi(global("surface_width")[1]);
    const int height = std::stoi(global("surface_height")[1]);
    const double lineHeight = std::stod(global("line_height")[1]);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_GT(lineHeight, 0);
    EXPECT_DOUBLE_EQ(std::stod(global("scale")[1]), height / 800.0);
    EXPECT_EQ(std::stoi(global("max_width")[1]), static_cast<int>(width / 960.0 * 67));
    EXPECT_EQ(std::stoi(global("max_height")[1]),
              static_cast<int>(std::trunc((height - 20) / lineHeight)) - 1);
}

TEST_F(PlayThrough, RoomScriptsRunInOrderAcrossARoomChange)
{
    PlayedRun run(fixtures);
    ASSERT_TRUE(run.prepareAndPlay());
    // The title ticks from 1 (it was built during the start-up) and leaves on
    // its third frame: its onClose runs inside the load, before the new room's
    // onLoad, and its own script goes on after the load returned. The new
    // room is ticked in that same pass with ticks 0.
    EXPECT_TRUE(reportedInOrder(
        run.lines,
        {"title onLoad", "title onUpdate 1", "title onUpdate 2", "title onUpdate 3",
         "title leaving", "title onClose", "level1 onLoad", "title left", "level1 onUpdate 0",
         "level1 onUpdate 1", "level1 onUpdate 2", "level1 onUpdate 3", "level1 escape"}))
        << run.game.output();
    EXPECT_EQ(updateTicks(run.lines, "title"), (std::vector<int>{1, 2, 3}))
        << "a dead room ran its onUpdate\n"
        << run.game.output();
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "title onLoad"), 1);
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "level1 onLoad"), 1);
}

TEST_F(PlayThrough, ScriptsSeeThePlayerStartAndMarkersOfEachRoom)
{
    PlayedRun run(fixtures);
    ASSERT_TRUE(run.prepareAndPlay());
    // The title's level (content/levels/title.txt) is one opaque colour: no
    // start voxel, so the start stays zero, and no translucent voxel.
    EXPECT_TRUE(
        reportedInOrder(run.lines, {"title screen true scene true echo true", "title player 0 0 0",
                                    "title diamonds 0", "title carpets 0"}))
        << run.game.output();
    // content/levels/level1.txt: the start voxel (opaque white) is (0, 1, 0),
    // so the start is its centre; the one translucent voxel has alpha 0x5A,
    // which gives the marker (0xA, 0x5, 0), and its carpet is a unit box of
    // no custom type.
    EXPECT_TRUE(reportedInOrder(
        run.lines, {"level1 screen true scene true echo true", "level1 player 0.5 1.5 0.5",
                    "level1 diamonds 1", "level1 diamond 0 10 5 0", "level1 carpets 1",
                    "level1 carpet 0 box 1 1 1 type -"}))
        << run.game.output();
}

TEST_F(PlayThrough, CollisionQueryFindsTheBoxCloseEnoughToTheQueriedEntity)
{
    PlayedRun run(fixtures);
    ASSERT_TRUE(run.prepareAndPlay());
    // The carpet (centre (1.5, 1.5, 1.5)) rests on the floor, the merged
    // 4 x 1 x 3 box centred on (2, 0.5, 1.5). The floor's bound on y is
    // 0.5 + 0.5 - 1 + margin, so it holds the carpet's centre, 1 above the
    // floor's, from a margin of 1 on; the carpet itself never counts.
    EXPECT_TRUE(reportedInOrder(run.lines, {"collides 1 box 4 1 3 type -", "collides 0.75 nil"}))
        << run.game.output();
}

TEST_F(PlayThrough, EscapeEndsTheRunWithStatusZero)
{
    PlayedRun run(fixtures);
    ASSERT_TRUE(run.prepareAndPlay());
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.game.output();
    EXPECT_EQ(run.game.err().find(PANIC), std::string::npos) << run.game.output();
    // A sanitizer build reports leaks at the exit and changes the status.
    EXPECT_EQ(run.game.err().find("LeakSanitizer"), std::string::npos)
        << "memory was lost during the play-through\n"
        << run.game.err();
    // Escape quits in the frame with ticks 3. That frame finishes; the next
    // one takes the close message, still ticks the room, and ends the loop.
    EXPECT_EQ(updateTicks(run.lines, "level1"), (std::vector<int>{0, 1, 2, 3, 4}))
        << run.game.output();
    EXPECT_EQ(std::find(run.lines.begin(), run.lines.end(), "level1 onClose"), run.lines.end())
        << "nothing is torn down when the loop ends\n"
        << run.game.output();
}

// The game runs on OpenAL's null driver, which mixes like a real device.
TEST_F(PlayThrough, RoomScriptPlaysASoundAndTheGameClosesItsSoundDevice)
{
    PlayedRun run(fixtures);
    ASSERT_TRUE(run.prepareAndPlay());
    EXPECT_TRUE(reportedInOrder(run.lines, {"title onLoad", "title chime playing true"}))
        << run.game.output();
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.game.output();
    const std::string err = run.game.err();
    EXPECT_NE(err.find("OpenAL initialized...\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("SOUND ERROR"), std::string::npos) << err;
    // OpenAL reports a device still open when the program exits.
    EXPECT_EQ(err.find("not closed"), std::string::npos) << err;
    EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
}

TEST_F(PlayThrough, SaveRecordKeepsTheLevelReachedForTheNextRun)
{
    PlayedRun first(fixtures);
    ASSERT_TRUE(first.prepareAndPlay());
    // No record at the first start; level 2 is kept against the lower 1s
    // around it, with the drawing of the room current then.
    EXPECT_TRUE(reportedInOrder(first.lines, {"saved []", "level1 saved [media/title.svg]"}))
        << first.game.output();
    const SaveRecord saved = readSaveRecord(first.folder() / "save.xml");
    ASSERT_TRUE(saved.read) << first.game.output();
    EXPECT_EQ(saved.root, "kestrune_save");
    EXPECT_EQ(saved.priority, 2);
    EXPECT_EQ(saved.file, "media/title.svg");

    // The second run starts from the first one's record. A comment after the
    // root survives only if the game never writes the record again: it reads
    // priority 2, so the same levels reported again change nothing.
    PlayedRun second(fixtures);
    ASSERT_TRUE(second.prepare());
    const std::string untouched = "<!-- gone once the game writes the record -->\n";
    ASSERT_TRUE(
        writeFile(second.folder() / "save.xml", readFile(first.folder() / "save.xml") + untouched));
    ASSERT_TRUE(second.play());
    EXPECT_TRUE(reportedInOrder(second.lines,
                                {"saved [media/title.svg]", "level1 saved [media/title.svg]"}))
        << second.game.output();
    const std::string record = readFile(second.folder() / "save.xml");
    EXPECT_NE(record.find(untouched), std::string::npos)
        << "a level not above the saved one was written:\n"
        << record;
    EXPECT_EQ(readSaveRecord(second.folder() / "save.xml").priority, 2);
}

// fixtures/playthrough/physics/: the first level's script runs a physics
// scene that the scene manager steps, with the level's three boxes (floor,
// marker, exit) as static bodies; its contact listener removes a body and
// then loads the title room, which deletes the scene inside its step.
TEST_F(PlayThrough, ContactListenersRemoveABodyAndChangeTheRoomFromInsideTheStep)
{
    PlayedRun run(fixtures, "physics");
    ASSERT_TRUE(run.prepareAndPlay());
    EXPECT_TRUE(reportedInOrder(
        run.lines, {"physics title onLoad 1", "physics title onClose 1", "physics level1 onLoad",
                    "physics statics 3", "physics contact 1 number", "physics removed true",
                    "physics leaving from a contact", "physics level1 onClose",
                    "physics title onLoad 2", "physics left", "physics title escape"}))
        << run.game.output();
    EXPECT_EQ(std::find(run.lines.begin(), run.lines.end(), "physics no landing"), run.lines.end())
        << run.game.output();
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.game.output();
    EXPECT_EQ(run.game.err().find(PANIC), std::string::npos) << run.game.output();
    EXPECT_EQ(run.game.err().find("AddressSanitizer"), std::string::npos) << run.game.err();
    EXPECT_EQ(run.game.err().find("LeakSanitizer"), std::string::npos) << run.game.err();
}

// The lines of standard error that start so.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// fixtures/playthrough/errors: the title leaves on its second frame and its
// onClose raises after its line; the level's onUpdate indexes nil on its
// third frame. Each failure is one line on standard error, and the level
// runs on without its onUpdate until the test ends the game.
TEST_F(PlayThrough, FailingRoomScriptsSayWhyOnceAndAreDropped)
{
    PlayedRun run(fixtures, "errors");
    ASSERT_TRUE(run.prepare());
    GameProcess& game = run.game;
    ASSERT_TRUE(game.start());
    const std::string failed = "Room \"media/overlay/level1\": script \"onUpdate\" failed: ";
    ASSERT_TRUE(game.reaches([&] { return game.err().find(failed) != std::string::npos; },
                             "the level's onUpdate failed"))
        << game.output();
    const long atFailure = game.voluntarySwitches();
    ASSERT_TRUE(game.reaches([&] { return game.voluntarySwitches() >= atFailure + 20; },
                             "twenty more frames"));
    ASSERT_TRUE(game.exited(game.terminate()));

    const std::vector<std::string> reported = linesStarting(game.err(), "Room \"");
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "Room \"media/overlay/title\": script \"onClose\" failed: "
                            "media/overlay/title/onClose.lua:2: the title would not close",
                            failed + "media/overlay/level1/onUpdate.lua:4: "
                                     "attempt to index local 'nothing' (a nil value)"}))
        << game.output();
    const std::vector<std::string> lines = playLines(game.out());
    EXPECT_TRUE(reportedInOrder(lines, {"title onClose", "level1 onLoad"})) << game.output();
    EXPECT_EQ(updateTicks(lines, "level1"), (std::vector<int>{0, 1, 2}))
        << "the failed onUpdate is not run again\n"
        << game.output();
}

}  // namespace
