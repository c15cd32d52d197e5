// The example room of README.md ("A room of one's own"), built from the
// README's own code blocks as printed and played with a keyboard's and a
// mouse's SDL events through the platform layer, in the real application on
// SDL's offscreen driver. Each block that is a file names its path on its
// first line: the level text goes through the build's zarn_assets tool to
// become the garden's level.png, the scripts become files of the media
// archive (an unpacked "media.pak" folder), and the title's addition is
// appended to the title's onLoad.lua; a later part's additions to the
// garden's scripts go at their ends for the test of that part. The checks
// read the game's own state: the current room, and the game's Lua state for
// the garden's globals and the crate's place. Standard output and error are
// recorded for the whole run, and the messages the README quotes are looked
// for there as it prints them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "ArchiveFolders.h"
#include "AssetTool.h"
#include "CapturedOutput.h"
#include "GLTestContext.h"
#include "GameProcess.h"
#include "LuaExpect.h"
#include "ReadmeBlocks.h"
#include "RoomPictureFixture.h"
#include "ZarnVector3.h"
#include "room.h"
#include "terminal.h"

using namespace Zarnock;

namespace {

namespace fs = std::filesystem;

// The first lines by which the README's blocks name what they are.
constexpr const char* LEVEL_SOURCE = "content/levels/garden.txt";
constexpr const char* LEVEL_HEADING = "# content/levels/garden.txt";
constexpr const char* TITLE_HEADING =
    "-- added to the end of content/media/media/overlay/title/onLoad.lua";
// A block headed so is the media archive's file at the path that follows.
constexpr const char* MEDIA_HEADING = "-- content/media/";

constexpr const char* GARDEN = "media/overlay/garden";
constexpr const char* GARDEN_ON_LOAD = "media/overlay/garden/onLoad.lua";
constexpr const char* TITLE = "media/overlay/title";
constexpr const char* ROOM_SCRIPTS[] = {"onLoad.lua", "onUpdate.lua", "onClose.lua"};

// The room changes in the onUpdate after the frame that took the key; the
// key's down, text and up messages take a pass each.
constexpr int ROOM_CHANGE_FRAMES = 6;
// Enough passes for a key's three messages to arrive and be dispatched.
constexpr int KEY_FRAMES = 4;
constexpr int FRAMES_PER_SECOND = 1000 / FRAME_MS;
// Dropped from y 5, the crate lands in under a second of game time and
// settles; three seconds leave room for its bounces.
constexpr int FALL_FRAMES = 3 * FRAMES_PER_SECOND;
// Bullet rests a box on another within a few hundredths of a unit: its
// contacts keep a margin of 0.04.
constexpr double REST_TOLERANCE = 0.05;

// The part of the README that adds a click handler to the garden.
constexpr const char* CLICK_HEADING = "### A click on a shape";
// The parts that keep the held keys, and that find a shape of the drawing.
constexpr const char* HELD_KEY_HEADING = "### A held key";
constexpr const char* DRAWING_HEADING = "### The room's drawing";
// The part that clips the garden's name to a box at its left end, 150 pixels
// wide from the name's left edge at x 40.
constexpr const char* CLIPPING_HEADING = "### Clipping";
constexpr int NAME_LEFT = 40;
constexpr int CLIP_WIDTH = 150;
// The engine's code of the left arrow; the drawing's gold circle, centred
// at (660, 420) in media/title.svg, which is 600 high.
constexpr int LEFT_ARROW = 276;
constexpr double CIRCLE_X = 660.0 * SURFACE_HEIGHT / 600;
constexpr double CIRCLE_Y = 420.0 * SURFACE_HEIGHT / 600;
constexpr Rgba CIRCLE_GOLD{0xc8, 0xa0, 0x40, 0xff};
// Enough passes for a click's move, down and up to arrive and be dispatched.
constexpr int CLICK_FRAMES = 4;
// How far beside the garden's box a click lands, in pixels.
constexpr double BESIDE = 10;
// A colour that changed differs by more than this on some channel.
constexpr int CLEARLY_OTHER = 40;

// A key handler listens for key-down, event 13 (Zarnock.INPUT_KEY_DOWN).
constexpr const char* HANDLER_FAILED = "Script handler for event 13 failed: ";

// What README.md prints for the garden.
struct ReadmeRoom {
    // The whole README, where the room was read from.
    std::string markdown;
    std::string level;
    // By path in the media archive.
    std::map<std::string, std::string> mediaFiles;
    std::string titleAddition;
};

// Sorts the blocks into the room's parts; a block headed like none of them
// is not the room's.
testing::AssertionResult readReadmeRoom(const std::string& markdown, ReadmeRoom& room)
{
    for (const std::string& block : fencedBlocks(markdown)) {
        const std::string heading = firstLine(block);
        if (heading == LEVEL_HEADING)
            room.level = block;
        else if (heading == TITLE_HEADING)
            room.titleAddition = block;
        else if (heading.rfind(MEDIA_HEADING, 0) == 0)
            room.mediaFiles[heading.substr(std::string(MEDIA_HEADING).size())] = block;
    }
    std::vector<std::string> missing;
    if (room.level.empty())
        missing.push_back(LEVEL_HEADING);
    for (const char* script : ROOM_SCRIPTS) {
        if (!room.mediaFiles.contains(std::string(GARDEN) + "/" + script))
            missing.push_back(MEDIA_HEADING + std::string(GARDEN) + "/" + script);
    }
    if (room.titleAddition.empty())
        missing.push_back(TITLE_HEADING);
    if (missing.empty())
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "README.md has no code block whose first line is:";
    for (const std::string& heading : missing)
        failure << "\n  " << heading;
    return failure;
}

testing::AssertionResult readReadme(ReadmeRoom& room)
{
    testing::AssertionResult read = readReadmeText(room.markdown);
    return read ? readReadmeRoom(room.markdown, room) : read;
}

// Appends a part's additions to the garden's onLoad.lua and onClose.lua.
testing::AssertionResult addPartToGarden(ReadmeRoom& room, const std::string& heading)
{
    const std::vector<std::string> blocks = fencedBlocks(markdownPart(room.markdown, heading));
    const std::pair<const char*, const char*> additions[] = {
        {GARDEN_ON_LOAD_ADDITION, "onLoad.lua"}, {GARDEN_ON_CLOSE_ADDITION, "onClose.lua"}};
    for (const auto& [addition, script] : additions) {
        const std::string block = blockHeaded(blocks, addition);
        if (block.empty())
            return testing::AssertionFailure()
                   << "README.md's \"" << heading << "\" has no code block whose first line is "
                   << addition;
        room.mediaFiles[std::string(GARDEN) + "/" + script] += block;
    }
    return testing::AssertionSuccess();
}

// zarn_assets level <source> <out>, as the build draws a room's level.
testing::AssertionResult drawLevel(const fs::path& source, const fs::path& out)
{
    const AssetToolRun run = runAssetTool({"level", source.string(), out.string()});
    if (run.status != 0)
        return testing::AssertionFailure()
               << ZARN_ASSETS_TOOL << " level " << source << " " << out << " failed with status "
               << run.status << ": " << run.errors;
    return testing::AssertionSuccess();
}

// Appends the text to the file, on a line of its own.
testing::AssertionResult appendToFile(const fs::path& path, const std::string& text)
{
    const std::string before = readFile(path);
    if (before.empty())
        return testing::AssertionFailure() << path << " is not in the content";
    return writeFile(path, before + (before.back() == '\n' ? "" : "\n") + text);
}

// The packed archives, with the README's files in the unpacked media
// archive and the level drawn from the README's text.
testing::AssertionResult buildReadmeRoom(const ReadmeRoom& room, const fs::path& folder)
{
    testing::AssertionResult built = copyPackedArchivesUnpacking(folder, "media");
    const fs::path media = folder / "Internal" / "media.pak";
    for (auto file = room.mediaFiles.begin(); built && file != room.mediaFiles.end(); ++file)
        built = writeFile(media / file->first, file->second);
    if (built)
        built = appendToFile(media / TITLE / "onLoad.lua", room.titleAddition);
    if (built)
        built = writeFile(folder / "garden.txt", room.level);
    return built ? drawLevel(folder / "garden.txt", media / GARDEN / "level.png") : built;
}

// The voxel grid of a level text, as the README describes it.
struct LevelGrid {
    int x = 0;
    int y = 0;
    int z = 0;
    std::map<char, std::string> colours;
    // Each layer's characters without spaces, the highest layer first.
    std::vector<std::string> rows;
};

LevelGrid readLevelGrid(const std::string& text)
{
    LevelGrid grid;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "size") {
            words >> grid.x >> grid.y >> grid.z;
        } else if (word == "colour") {
            std::string symbol, colour;
            words >> symbol >> colour;
            grid.colours[symbol.empty() ? ' ' : symbol[0]] = colour;
        } else if (word == "row") {
            std::string cells;
            for (std::string part; words >> part;)
                cells += part;
            grid.rows.push_back(cells);
        }
    }
    return grid;
}

// A voxel the physics holds still: one that is neither empty nor the
// player's start (opaque white), which the level does not make a box.
bool solidVoxel(const LevelGrid& grid, char symbol)
{
    const auto colour = grid.colours.find(symbol);
    return colour != grid.colours.end() && colour->second != "00000000" &&
           colour->second != "ffffffff";
}

// The height of the top of the highest solid voxel of the column at x, z
// (voxel units), or nothing when the column is empty or out of the grid.
std::optional<double> columnTop(const LevelGrid& grid, int x, int z)
{
    if (x < 0 || x >= grid.x || z < 0 || z >= grid.z)
        return std::nullopt;
    for (size_t row = 0; row < grid.rows.size(); ++row) {
        const std::string& cells = grid.rows[row];
        const size_t cell = static_cast<size_t>(z) * grid.x + x;
        if (cell < cells.size() && solidVoxel(grid, cells[cell]))
            return static_cast<double>(grid.y - row);
    }
    return std::nullopt;
}

// xyz(v): the three numbers of a Vector3 handle.
constexpr const char* XYZ = R"(
local function xyz(v)
    return Zarncore.Vector3_get_x(v), Zarncore.Vector3_get_y(v), Zarncore.Vector3_get_z(v)
end
)";
// Where the crate is in the world: the physics scene moves its matrix.
constexpr const char* CRATE_IN_WORLD = R"(
local matrix = Zarncore.Entity_getConcatenatedMatrix(garden.crate)
local at = Zarncore.Matrix4_getPosition(matrix)
Zarncore.delete_Matrix4(matrix)
local x, y, z = xyz(at)
Zarncore.delete_Vector3(at)
return x, y, z)";
// Where onLoad placed the crate, which its position keeps.
constexpr const char* CRATE_PLACED = R"(
local at = Zarncore.Entity_getPosition(garden.crate)
local x, y, z = xyz(at)
Zarncore.delete_Vector3(at)
return x, y, z)";
constexpr const char* CRATE_SIZE = "return xyz(Zarncore.Entity_get_bBox(garden.crate))";
// The width and height of the garden's name, its label's box.
constexpr const char* NAME_SIZE = R"(
return Zarncore.ScreenEntity_getWidth(garden.label), Zarncore.ScreenEntity_getHeight(garden.label), 0)";
// The centre of the garden's box and its width, in the screen's pixels.
constexpr const char* BOX_CENTRE_AND_WIDTH = R"(
local at = Zarncore.ScreenEntity_getPosition2D(garden.box)
local x, y = Zarncore.Vector2_get_x(at), Zarncore.Vector2_get_y(at)
Zarncore.delete_Vector2(at)
return x, y, Zarncore.ScreenEntity_getWidth(garden.box))";

// The three numbers the chunk returns in the game's Lua state.
testing::AssertionResult readVector(const char* chunk, Vector3& vector)
{
    lua_State* L = gameLua();
    const int top = lua_gettop(L);
    const std::string text = std::string(XYZ) + chunk;
    if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 3, 0) != 0) {
        testing::AssertionResult failure = testing::AssertionFailure()
                                           << chunk << "\nfailed: " << lua_tostring(L, -1);
        lua_settop(L, top);
        return failure;
    }
    const bool numbers = lua_isnumber(L, -3) && lua_isnumber(L, -2) && lua_isnumber(L, -1);
    vector = Vector3(lua_tonumber(L, -3), lua_tonumber(L, -2), lua_tonumber(L, -1));
    lua_settop(L, top);
    if (!numbers)
        return testing::AssertionFailure() << chunk << "\ngave no three numbers";
    return testing::AssertionSuccess();
}

std::string describe(const Vector3& v)
{
    std::ostringstream text;
    text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

// The lines of standard error that tell of a failure: a room script's or a
// key handler's, a room key's folder without a room, the interpreter's
// panic. The save record missing at a first start ("Failed to open file")
// is none.
std::vector<std::string> failureLines(const std::string& text)
{
    return linesWith(text, {"failed", "holds no room", "PANIC"});
}

// The README's example of an error inside a helper: its block that is a key
// handler's report; "" when there is none.
std::string readmeTraceback(const std::string& markdown)
{
    for (const std::string& block : fencedBlocks(markdown)) {
        if (block.rfind(HANDLER_FAILED, 0) == 0)
            return block;
    }
    return "";
}

// The line of the garden's onLoad.lua that a traceback names, or 0.
int gardenLineIn(const std::string& traceback)
{
    const std::string place = std::string("\t") + GARDEN_ON_LOAD + ":";
    const size_t at = traceback.find(place);
    return at == std::string::npos ? 0 : std::atoi(traceback.c_str() + at + place.size());
}

// Gives the call of `function` on line `line` (from 1) of the script nil for
// its arguments.
testing::AssertionResult callWithNil(std::string& script, int line, const std::string& function)
{
    size_t start = 0;
    for (int number = 1; number < line; ++number) {
        const size_t end = script.find('\n', start);
        if (end == std::string::npos)
            return testing::AssertionFailure() << "the script has no line " << line;
        start = end + 1;
    }
    const size_t end = std::min(script.find('\n', start), script.size());
    const size_t call = script.find(function + "(", start);
    const size_t close = call == std::string::npos ? call : script.find(')', call);
    if (call >= end || close >= end)
        return testing::AssertionFailure() << "line " << line << " calls no " << function << ": "
                                           << script.substr(start, end - start);
    const size_t arguments = call + function.size() + 1;
    script.replace(arguments, close - arguments, "nil");
    return testing::AssertionSuccess();
}

// Where a message the README quotes is printed, and which part of its line
// the quote is.
enum class Stream { out, err };
enum class Part { whole, start, end };

// A message README.md quotes, found by how its inline code starts, and the
// Lua that makes the game print it ("" for one the start-up, or the
// garden's failing onLoad, prints). A quote that ends in "…" is the start of
// its line.
struct QuotedMessage {
    const char* lead;
    Stream stream;
    Part part;
    const char* chunk;
};

const QuotedMessage QUOTED_MESSAGES[] = {
    {"Loading custom class: ", Stream::err, Part::start, ""},
    {"Reading xml from ", Stream::out, Part::start, ""},
    {"Error loading xml file:", Stream::err, Part::whole, ""},
    {"Overriding core instance", Stream::err, Part::whole, ""},
    {"requested ", Stream::err, Part::start, ""},
    {"return NULL", Stream::err, Part::whole,
     "local mesh = Zarncore.ScenePrimitive(-1)\n"
     "Zarncore.SceneMesh_setMaterialByName(mesh, 'NoSuchMaterial')\n"
     "Zarncore.delete_ScenePrimitive(mesh)"},
    {"Room \"", Stream::err, Part::start, ""},
    {"Script handler for event ", Stream::err, Part::start,
     "project_util.on_key(function() error('broken handler') end)"},
    // The report names the code the handler listens to, 0 for a mouse-down.
    {"Script handler for event 0", Stream::err, Part::start,
     "Zarnock.listen(Zarnock.input(), Zarnock.INPUT_MOUSE_DOWN, function()\n"
     "    error('broken mouse handler')\n"
     "end)"},
    {"(a table error object", Stream::err, Part::end,
     "project_util.on_key(function()\n"
     "    error(setmetatable({}, {__tostring = function() error('no text') end}))\n"
     "end)"},
    {"project_util: key ", Stream::err, Part::whole,
     "project_util.key_leads_to(string.byte('g'), 'media/overlay/gardn')"},
    {"Error opening mesh file", Stream::err, Part::whole,
     "Zarncore.delete_SceneMesh(Zarncore.SceneMesh(''))"},
};

bool holdsAs(const std::string& line, const std::string& quote, Part part)
{
    switch (part) {
    case Part::whole:
        return line == quote;
    case Part::start:
        return line.starts_with(quote);
    case Part::end:
        return line.ends_with(quote);
    }
    return false;
}

// Whether a line of the text is the quote, or starts or ends with it.
bool printedAs(const std::string& text, const std::string& quote, Part part)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (holdsAs(line, quote, part))
            return true;
    }
    return false;
}

// A rectangle of a frame, in pixels with rows from the top.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;   // past the last column
    int bottom = 0;  // past the last row
};

// How many pixels of the rectangle differ between two frames.
int pixelsThatDiffer(const Image& one, const Image& other, const PixelRect& rect)
{
    int differing = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            if (!pixelNear(pixelOf(one, x, y), pixelOf(other, x, y), 0))
                ++differing;
        }
    }
    return differing;
}

class ReadmeRoomTest : public RoomPictureFixture {
protected:
    // The README's room built into the working folder, the game started on
    // it and led to the garden by G, as a keyboard presses it.
    void enterGarden()
    {
        ReadmeRoom room;
        ASSERT_TRUE(readReadme(room));
        enterGarden(room);
    }

    void enterGarden(const ReadmeRoom& room)
    {
        ASSERT_TRUE(
            startGame([&](const fs::path& folder) { return buildReadmeRoom(room, folder); }));
        ASSERT_TRUE(runFrames(2));
        ASSERT_EQ(currentRoom(), TITLE);
        level = readLevelGrid(room.level);
        pressKey(SDL_SCANCODE_G, SDLK_g, "g");
        ASSERT_TRUE(runFramesUntil([&] { return currentRoom() == GARDEN; }, ROOM_CHANGE_FRAMES))
            << "G leads from the title to " << GARDEN << "; the room is " << currentRoom();
    }

    // Enter leads back to the title.
    void leaveByEnter()
    {
        pressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        ASSERT_TRUE(runFramesUntil([&] { return currentRoom() == TITLE; }, ROOM_CHANGE_FRAMES))
            << "Enter leads from the garden to " << TITLE << "; the room is " << currentRoom();
    }

    // A click at x on the row of a shape, and whether the shape shows after it.
    struct ClickStep {
        const char* name;
        int x;
        bool shown;
    };
    // Clicks each step in turn on the row y and hands `check` whether the
    // shape should show and the pixel at (centreX, y) of the frame after the
    // click; a frame without the shape is saved as `picture` to look at.
    template <typename Check>
    void clickInTurn(std::initializer_list<ClickStep> steps, int centreX, int y,
                     const std::string& picture, Check check)
    {
        for (const ClickStep& step : steps) {
            SCOPED_TRACE(step.name);
            click(step.x, y);
            ASSERT_TRUE(runFrames(CLICK_FRAMES));
            const std::unique_ptr<Image> frame = takeFrame();
            ASSERT_TRUE(frame);
            check(step.shown, pixelOf(*frame, centreX, y));
            if (!step.shown)
                savePictureForReview(*frame, picture);
        }
    }

    // The last frame drawn, saved for a person to look at.
    void saveFrame(const std::string& name)
    {
        if (std::unique_ptr<Image> frame = takeFrame())
            savePictureForReview(*frame, name);
    }

    LevelGrid level;
};

}  // namespace

TEST_F(ReadmeRoomTest, TheGardenPlaysAsPrinted)
{
    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden());
    expectLua(gameLua(), {{"type(garden)", "table", "onLoad makes the table"},
                          {"garden.label", kHandle},
                          {"garden.box", kHandle},
                          {"garden.crate", kHandle},
                          {"garden.physics", kHandle}});

    // The crate starts where onLoad placed it, above the level, and is
    // dropped onto the lawn's column below it.
    Vector3 placed, size, arrived;
    ASSERT_TRUE(readVector(CRATE_PLACED, placed));
    ASSERT_TRUE(readVector(CRATE_SIZE, size));
    ASSERT_TRUE(readVector(CRATE_IN_WORLD, arrived));
    ASSERT_GT(placed.y, level.y) << "the crate starts above the level";
    const std::optional<double> lawn = columnTop(level, static_cast<int>(std::floor(placed.x)),
                                                 static_cast<int>(std::floor(placed.z)));
    ASSERT_TRUE(lawn) << "the level has voxels under the crate at " << describe(placed);
    EXPECT_NEAR(arrived.y, placed.y, REST_TOLERANCE) << "the crate has hardly moved yet";

    ASSERT_TRUE(runFrames(FRAMES_PER_SECOND / 4));
    Vector3 falling;
    ASSERT_TRUE(readVector(CRATE_IN_WORLD, falling));
    EXPECT_LT(falling.y, arrived.y - REST_TOLERANCE) << "the crate falls";
    saveFrame("readme_garden_falling.png");

    ASSERT_TRUE(runFrames(FALL_FRAMES));
    Vector3 landed;
    ASSERT_TRUE(readVector(CRATE_IN_WORLD, landed));
    ASSERT_TRUE(runFrames(FRAMES_PER_SECOND / 2));
    Vector3 rests;
    ASSERT_TRUE(readVector(CRATE_IN_WORLD, rests));
    const double restingY = *lawn + size.y / 2;
    EXPECT_NEAR(landed.y, restingY, REST_TOLERANCE)
        << "on the lawn's top, " << *lawn << ", half its height up; placed at " << describe(placed)
        << ", landed at " << describe(landed);
    EXPECT_NEAR(rests.y, landed.y, REST_TOLERANCE / 10) << "and lies still";
    EXPECT_NEAR(rests.x, placed.x, REST_TOLERANCE) << "straight down";
    EXPECT_NEAR(rests.z, placed.z, REST_TOLERANCE) << "straight down";

    // Space chimes: a record of the sounds played wraps the helper the
    // garden's key handler calls, and still plays them.
    ASSERT_TRUE(runInGame(R"(
        played_sounds = {}
        local play = project_util.play_sound
        project_util.play_sound = function(path)
            table.insert(played_sounds, path)
            play(path)
        end)"));
    pressKey(SDL_SCANCODE_SPACE, SDLK_SPACE, " ");
    ASSERT_TRUE(runFrames(KEY_FRAMES));
    expectLua(gameLua(), {{"#played_sounds", 1, "one press, one chime"},
                          {"played_sounds[1] == defaults.sounds.enter", true}});
    EXPECT_EQ(currentRoom(), GARDEN) << "Space leads nowhere";
    saveFrame("readme_garden_last.png");

    ASSERT_NO_FATAL_FAILURE(leaveByEnter());
    EXPECT_EQ(failureLines(log.err()), std::vector<std::string>{});
}

// The README's click handler, with clicks as a mouse makes them: one beside
// the garden's box changes nothing, one on it turns it from green to another
// colour, and the next one green again, as the frame shows at the box's
// centre.
TEST_F(ReadmeRoomTest, AClickOnTheBoxChangesItsColourAndOneBesideItDoesNot)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    ASSERT_TRUE(addPartToGarden(room, CLICK_HEADING));
    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden(room));
    ASSERT_TRUE(runFrames(2)) << "the box is drawn, so its matrix is built";
    Vector3 box;
    ASSERT_TRUE(readVector(BOX_CENTRE_AND_WIDTH, box));
    const int centreX = static_cast<int>(std::lround(box.x));
    const int centreY = static_cast<int>(std::lround(box.y));
    const int besideX = static_cast<int>(std::lround(box.x - box.z / 2 - BESIDE));
    const std::unique_ptr<Image> first = takeFrame();
    ASSERT_TRUE(first);
    const Rgba green = pixelOf(*first, centreX, centreY);
    ASSERT_GT(green.g, green.r + CLEARLY_OTHER) << "the frame shows the green box";
    ASSERT_FALSE(pixelNear(pixelOf(*first, besideX, centreY), green, CLEARLY_OTHER))
        << "the click beside the box lands where the box is not drawn";

    clickInTurn({{"a click beside the box", besideX, true},
                 {"a click on the box", centreX, false},
                 {"another click on it", centreX, true}},
                centreX, centreY, "readme_garden_clicked.png", [&](bool isGreen, Rgba seen) {
                    if (isGreen)
                        EXPECT_TRUE(pixelNear(seen, green, 0)) << "the box is green";
                    else
                        EXPECT_FALSE(pixelNear(seen, green, CLEARLY_OTHER))
                            << "the box is green no more";
                });
    ASSERT_NO_FATAL_FAILURE(leaveByEnter());
    EXPECT_EQ(failureLines(log.err()), std::vector<std::string>{});
}

// The README's held keys, with keys held and let go as a keyboard sends
// them: two keys held at once, each held from its press to its release, as
// the engine's own key state has it through a cell kept from the press.
TEST_F(ReadmeRoomTest, AKeyIsHeldFromItsPressToItsRelease)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    ASSERT_TRUE(addPartToGarden(room, HELD_KEY_HEADING));
    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden(room));
    ASSERT_TRUE(runInGame(R"(
        key_cells = {}
        Zarnock.listen(Zarnock.input(), Zarnock.INPUT_KEY_DOWN, function(event)
            local code = Zarncore.InputEvent_keyCode(event)
            key_cells[code] = key_cells[code] or Zarncore.InputEvent_getKey(event)
        end))"));

    struct Step {
        const char* name;
        SDL_Event event;
        bool leftHeld;
        bool aHeld;
    };
    const Step steps[] = {
        {"the left arrow goes down", key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT), true, false},
        {"A goes down too", key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), true, true},
        {"the left arrow comes up", key(SDL_KEYUP, SDL_SCANCODE_LEFT, SDLK_LEFT), false, true},
        {"A comes up", key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a), false, false},
    };
    const std::string left = std::to_string(LEFT_ARROW);
    const std::string leftHeld = "garden.held[" + left + "] == true";
    const std::string leftDown =
        "Zarncore.CoreInput_getKeyState(Zarnock.input(), key_cells[" + left + "])";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        pushEvents({step.event});
        ASSERT_TRUE(runFrames(KEY_FRAMES));
        expectLua(gameLua(), {{leftHeld.c_str(), step.leftHeld},
                              {"garden.held[string.byte('a')] == true", step.aHeld},
                              {leftDown.c_str(), step.leftHeld, "the engine's key state"}});
    }
    ASSERT_NO_FATAL_FAILURE(leaveByEnter());
    EXPECT_EQ(failureLines(log.err()), std::vector<std::string>{});
}

// The README's click on the drawing's gold circle: the circle is where the
// README says, a click beside it changes nothing, a click on it hides it and
// the next one shows it again, since a hidden entity is still found.
TEST_F(ReadmeRoomTest, AClickOnTheDrawingsCircleHidesItAndTheNextShowsIt)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    ASSERT_TRUE(addPartToGarden(room, DRAWING_HEADING));
    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden(room));
    ASSERT_TRUE(runFrames(2));
    const int centreX = static_cast<int>(std::lround(CIRCLE_X));
    const int centreY = static_cast<int>(std::lround(CIRCLE_Y));
    const int besideX = static_cast<int>(std::lround(CIRCLE_X - SURFACE_HEIGHT / 4.0));
    const std::unique_ptr<Image> first = takeFrame();
    ASSERT_TRUE(first);
    ASSERT_TRUE(pixelNear(pixelOf(*first, centreX, centreY), CIRCLE_GOLD, 2))
        << "the drawing's circle is where the README says";
    const Rgba beside = pixelOf(*first, besideX, centreY);
    ASSERT_FALSE(pixelNear(beside, CIRCLE_GOLD, CLEARLY_OTHER)) << "the click beside it misses";

    clickInTurn({{"a click beside the circle", besideX, true},
                 {"a click on it", centreX, false},
                 {"another click on it", centreX, true}},
                centreX, centreY, "readme_garden_circle_hidden.png", [&](bool shown, Rgba seen) {
                    if (shown)
                        EXPECT_TRUE(pixelNear(seen, CIRCLE_GOLD, 2)) << "the circle shows";
                    else
                        EXPECT_TRUE(pixelNear(seen, beside, 0))
                            << "the circle is hidden, its place as the page beside it";
                });
    ASSERT_NO_FATAL_FAILURE(leaveByEnter());
    EXPECT_EQ(failureLines(log.err()), std::vector<std::string>{});
}

// The garden's name drawn clipped, then hidden, then shown whole, without its
// mask: inside the box the clipped name shows, beyond it nothing of the name
// shows, though the whole name does show there; the green box, drawn after
// the name, is drawn alike whether the name shows or is hidden.
TEST_F(ReadmeRoomTest, TheGardensNameShowsOnlyInsideItsClippingBox)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    ASSERT_TRUE(addPartToGarden(room, CLIPPING_HEADING));
    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden(room));
    Vector3 name;
    ASSERT_TRUE(readVector(NAME_SIZE, name));
    ASSERT_GT(name.x, CLIP_WIDTH + 10) << "the name runs on beyond the box";
    const int top = SURFACE_HEIGHT - 120;
    const int bottom = top + static_cast<int>(name.y);
    const PixelRect inside{NAME_LEFT + 2, top, NAME_LEFT + CLIP_WIDTH - 2, bottom};
    const PixelRect beyond{NAME_LEFT + CLIP_WIDTH + 2, top, NAME_LEFT + static_cast<int>(name.x),
                           bottom};
    Vector3 box;
    ASSERT_TRUE(readVector(BOX_CENTRE_AND_WIDTH, box));
    const int boxLeft = static_cast<int>(std::lround(box.x - box.z / 2));
    const int boxRight = static_cast<int>(std::lround(box.x + box.z / 2));
    const int boxCentreY = static_cast<int>(std::lround(box.y));
    const PixelRect greenBox{boxLeft, boxCentreY - 10, boxRight, boxCentreY + 10};
    const auto frameAfter = [&](const std::string& chunk) {
        EXPECT_TRUE(runInGame(chunk));
        EXPECT_TRUE(runFrames(2));
        return takeFrame();
    };
    const std::unique_ptr<Image> clipped = frameAfter("");
    const std::unique_ptr<Image> hidden =
        frameAfter("Zarncore.Entity_set_visible(garden.label, false)");
    const std::unique_ptr<Image> whole = frameAfter(
        "Zarncore.Entity_set_visible(garden.label, true)\n"
        "Zarncore.Entity_clearMask(garden.label)");
    ASSERT_TRUE(clipped && hidden && whole);
    EXPECT_EQ(pixelsThatDiffer(*clipped, *hidden, greenBox), 0) << "the box after the name";
    EXPECT_GT(pixelsThatDiffer(*clipped, *hidden, inside), 0) << "the name shows in the box";
    EXPECT_EQ(pixelsThatDiffer(*clipped, *hidden, beyond), 0) << "nothing of it beyond";
    EXPECT_GT(pixelsThatDiffer(*whole, *hidden, beyond), 0) << "unclipped, it runs on there";
    savePictureForReview(*clipped, "readme_garden_name_clipped.png");
    ASSERT_NO_FATAL_FAILURE(leaveByEnter());
    EXPECT_EQ(failureLines(log.err()), std::vector<std::string>{});
}

// The handler is added from the test in the game's Lua state, as a room
// script would add it; the keys reach it through the real dispatch.
TEST_F(ReadmeRoomTest, AFailingKeyHandlerSaysSoAtEachPressAndTheGameGoesOn)
{
    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden());
    ASSERT_TRUE(runInGame(R"(project_util.on_key(function(key) error("broken handler") end))"));
    for (int press = 0; press < 2; ++press) {
        pressKey(SDL_SCANCODE_X, SDLK_x, "x");
        ASSERT_TRUE(runFrames(KEY_FRAMES)) << "the game goes on after press " << press + 1;
    }

    const std::vector<std::string> reported = linesWith(log.err(), {HANDLER_FAILED});
    ASSERT_EQ(reported.size(), 2u) << "one line for each failing call";
    for (const std::string& line : reported) {
        EXPECT_EQ(line.rfind(HANDLER_FAILED, 0), 0u) << line;
        EXPECT_NE(line.find("broken handler"), std::string::npos) << "Lua's message: " << line;
    }
    EXPECT_EQ(currentRoom(), GARDEN);
    ASSERT_NO_FATAL_FAILURE(leaveByEnter());
    EXPECT_EQ(failureLines(log.err()).size(), 3u)
        << "Enter went to the failing handler too, and nothing else failed";
}

// The README's example of an error inside a helper is what the game prints
// when the garden's Space handler calls project_util.play_sound(nil) on the
// garden's line the example names. The helpers' lines in it are those of the
// shipped content/project/project_util.lua: when that file changes, the
// README's numbers must follow.
TEST_F(ReadmeRoomTest, AnErrorInsideAHelperIsTracedAsPrinted)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    const std::string printed = readmeTraceback(room.markdown);
    ASSERT_FALSE(printed.empty()) << "README.md has a code block that starts with "
                                  << HANDLER_FAILED;
    const int gardenLine = gardenLineIn(printed);
    ASSERT_GT(gardenLine, 0) << "the README's traceback passes through the garden's onLoad.lua:\n"
                             << printed;
    ASSERT_TRUE(
        callWithNil(room.mediaFiles[GARDEN_ON_LOAD], gardenLine, "project_util.play_sound"));

    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden(room));
    pressKey(SDL_SCANCODE_SPACE, SDLK_SPACE, " ");
    ASSERT_TRUE(runFrames(KEY_FRAMES));
    EXPECT_EQ(reportsStarting(log.err(), HANDLER_FAILED), printed)
        << "README.md's traceback should be what the game prints; the helpers' line numbers "
           "change with content/project/project_util.lua";
    EXPECT_EQ(codeSpanStarting(room.markdown, GARDEN_ON_LOAD),
              GARDEN_ON_LOAD + (":" + std::to_string(gardenLine) + ":"))
        << "README.md names the garden's line as its traceback does";
}

// Each message README.md quotes is printed by the game as quoted, in one run
// of the README's room whose garden onLoad raises at its end.
TEST_F(ReadmeRoomTest, EveryMessageItQuotesIsPrintedAsQuoted)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    room.mediaFiles[GARDEN_ON_LOAD] += "error('the garden would not load')\n";

    OutputRecord log;
    ASSERT_NO_FATAL_FAILURE(enterGarden(room));
    for (const QuotedMessage& message : QUOTED_MESSAGES) {
        if (*message.chunk) {
            ASSERT_TRUE(runInGame(message.chunk));
        }
    }
    pressKey(SDL_SCANCODE_X, SDLK_x, "x");
    ASSERT_TRUE(runFrames(KEY_FRAMES));
    click(SURFACE_WIDTH / 2, SURFACE_HEIGHT / 2);
    ASSERT_TRUE(runFrames(CLICK_FRAMES));

    const std::string ellipsis = "\u2026";
    for (const QuotedMessage& message : QUOTED_MESSAGES) {
        SCOPED_TRACE(message.lead);
        std::string quote = codeSpanStarting(room.markdown, message.lead);
        if (quote.empty()) {
            ADD_FAILURE() << "README.md quotes no message that starts with " << message.lead;
            continue;
        }
        Part part = message.part;
        if (quote.ends_with(ellipsis)) {
            quote.erase(quote.size() - ellipsis.size());
            part = Part::start;
        }
        EXPECT_TRUE(printedAs(message.stream == Stream::out ? log.out() : log.err(), quote, part))
            << "README.md quotes \"" << quote << "\", which the game does not print so";
    }
}

// The README's example of a mistake in the level text is what the build's
// tool tells of the garden's level with an x typed into its first row, under
// the path the build gives it (from the source folder).
TEST(ReadmeLevel, AMistakeInTheGardensLevelIsToldAsPrinted)
{
    ReadmeRoom room;
    ASSERT_TRUE(readReadme(room));
    const std::string source = LEVEL_SOURCE;
    const std::string quote = codeSpanStarting(room.markdown, source + ":");
    ASSERT_FALSE(quote.empty()) << "README.md quotes a mistake in " << source;

    std::string level = room.level;
    const size_t firstRow = level.find("\nrow ");
    ASSERT_NE(firstRow, std::string::npos) << level;
    level[level.find_first_not_of(' ', firstRow + 4)] = 'x';
    ASSERT_TRUE(writeFile(source, level));
    const AssetToolRun run = runAssetTool({"level", source, "garden.png"});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errors, quote + "\n");
}
