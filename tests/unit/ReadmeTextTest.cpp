// README.md's Text part run as printed: its lines added to the garden's
// onLoad lay a text out as labels on a screen of the test's that stands for
// the garden's, with DejaVu Sans Mono as "mono" and the line_height the game
// measures for it; its lines added to onClose delete the labels. Labels make
// textures, so the services draw through the recording renderer. Its
// reckoning of the fonts' line spacing at any size gives what FreeType gives,
// and the drawing part's reckoning of the line a text of the room's drawing
// stands above its y, at any size, whole or not, gives where the loader puts
// it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LuaTestState.h"
#include "ZarnFont.h"
#include "ReadmeBlocks.h"
#include "ScreenDrawRig.h"
#include "TestFonts.h"
#include "ZarnFontManager.h"
#include "ZarnLifetime.h"
#include "ZarnScreen.h"
#include "ZarnScreenLabel.h"
#include "program.h"
#include "svgloader.h"
#include "terminal.h"

using namespace Zarnock;

namespace {

constexpr const char* TEXT_PART = "### Text";
constexpr const char* DRAWING_PART = "### The drawing";
// What the README's lines keep to: the labels' size and the widest line.
constexpr int LABEL_SIZE = 24;
constexpr Number WIDEST_LINE = 400;

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The text the lines lay out, which they give as `local words = "..."`.
std::string textLaidOut(const std::string& block)
{
    const std::string lead = "local words = \"";
    const size_t start = block.find(lead);
    if (start == std::string::npos)
        return "";
    const size_t first = start + lead.size();
    const size_t end = block.find('"', first);
    return end == std::string::npos ? "" : block.substr(first, end - first);
}

}  // namespace

class ReadmeTextTest : public ScreenTextureRig {
protected:
    void SetUp() override
    {
        ScreenTextureRig::SetUp();
        if (IsSkipped())
            return;
        const std::string missing = TestFonts::missingFont({TestFonts::kMono});
        if (!missing.empty())
            GTEST_SKIP() << missing;
        services()->getFontManager()->registerFont("mono", TestFonts::kMono);
        ASSERT_TRUE(readReadmePartBlocks(TEXT_PART, blocks));
    }

    // The screen's entities but its root, in drawing order.
    static std::vector<ScreenLabel*> labelsOn(const Screen& screen)
    {
        std::vector<ScreenLabel*> labels;
        for (ScreenEntity* entity : screen.getChildren()) {
            if (entity != screen.getRootEntity())
                labels.push_back(dynamic_cast<ScreenLabel*>(entity));
        }
        return labels;
    }

    std::vector<std::string> blocks;
};

// Each line fits the width, the next line's first word would not have fitted
// on it, every word is laid out once and in order, and the lines stand one
// line height apart, one under the other.
TEST_F(ReadmeTextTest, TheNoteIsLaidOutInLinesThatFitTheWidthOneLineHeightApart)
{
    std::string onLoad, onClose;
    ASSERT_TRUE(readPartBlock(blocks, TEXT_PART, GARDEN_ON_LOAD_ADDITION, onLoad));
    ASSERT_TRUE(readPartBlock(blocks, TEXT_PART, GARDEN_ON_CLOSE_ADDITION, onClose));
    const std::vector<std::string> words = wordsOf(textLaidOut(onLoad));
    ASSERT_FALSE(words.empty()) << "the lines give their text as `local words = \"...\"`";

    terminal_auto host;
    host.measure_mono_font();
    auto* screen = new Screen();
    LuaTestState lua;
    lua.openZarncore();
    lua.setHandle("room_screen", screen);
    lua_pushnumber(lua.state(), host.line_height);
    lua_setglobal(lua.state(), "line_height");
    ASSERT_EQ(lua.run("garden = {screen = room_screen}"), "");
    ASSERT_EQ(lua.run(onLoad), "");

    const std::vector<ScreenLabel*> labels = labelsOn(*screen);
    ASSERT_GE(labels.size(), 2u) << "the text takes more than one line";
    Font* mono = services()->getFontManager()->getFontByName("mono");
    std::vector<std::string> laidOut;
    std::vector<LifetimeWatch> lives;
    for (size_t i = 0; i < labels.size(); ++i) {
        ASSERT_NE(labels[i], nullptr) << "the screen holds the note's labels alone";
        const std::string line = labels[i]->getText().getSTLString();
        SCOPED_TRACE(line);
        lives.push_back(labels[i]->watchLife());
        EXPECT_LE(labels[i]->getWidth(), WIDEST_LINE);
        for (const std::string& word : wordsOf(line))
            laidOut.push_back(word);
        if (i + 1 == labels.size())
            break;
        const std::string next = labels[i + 1]->getText().getSTLString();
        const std::string longer = line + " " + wordsOf(next).front();
        EXPECT_GT(labels[i]->getLabel()->getTextWidth(mono, longer, LABEL_SIZE), WIDEST_LINE)
            << "\"" << longer << "\" would have fitted";
        const Vector3 here = labels[i]->getPosition();
        const Vector3 below = labels[i + 1]->getPosition();
        EXPECT_EQ(below.x, here.x) << "lines start one under the other";
        EXPECT_DOUBLE_EQ(below.y - here.y, host.line_height);
    }
    EXPECT_EQ(laidOut, words) << "every word once, in order";

    ASSERT_EQ(lua.run(onClose), "");
    EXPECT_TRUE(labelsOn(*screen).empty()) << "the labels left the screen";
    for (const LifetimeWatch& life : lives)
        EXPECT_FALSE(life.alive()) << "onClose deletes every label";
    delete screen;
}

// The line spacing that the part reckons for a whole size, as printed, is
// the one FreeType gives "mono" and "Wide" (DejaVu Sans Bold) at that size,
// which is line_height at 24.
TEST_F(ReadmeTextTest, TheLineSpacingReckonedForASizeIsTheFontsOwn)
{
    const std::string missing = TestFonts::missingFont({TestFonts::kSansBold});
    if (!missing.empty())
        GTEST_SKIP() << missing;
    services()->getFontManager()->registerFont("Wide", TestFonts::kSansBold);
    std::string markdown;
    ASSERT_TRUE(readReadmeText(markdown));
    const std::string reckoning =
        codeSpanStarting(markdownPart(markdown, TEXT_PART), "math.floor(");
    ASSERT_FALSE(reckoning.empty()) << "the part reckons the spacing of a size";
    LuaTestState lua;
    const auto reckoned = [&](int size) {
        EXPECT_EQ(lua.run("local size = " + std::to_string(size) + "\nspacing = " + reckoning), "");
        return lua.number("spacing");
    };
    for (const char* name : {"mono", "Wide"}) {
        SCOPED_TRACE(name);
        FT_Face face = services()->getFontManager()->getFontByName(name)->getFace();
        ASSERT_NE(face, nullptr);
        for (int size = 1; size <= 1000; ++size) {
            ASSERT_EQ(FT_Set_Char_Size(face, size * 64, size * 64, 72, 72), 0);
            ASSERT_EQ(reckoned(size), face->size->metrics.height / 64.0) << "size " << size;
        }
    }
    terminal_auto host;
    host.measure_mono_font();
    EXPECT_EQ(reckoned(24), host.line_height);
}

// A drawing as high as the surface reads each text's size as written. Its
// texts, one for each size, are each placed by their top-left corner the
// line that the drawing part reckons above their y, and so are the sizes
// whose lines the part gives.
TEST_F(ReadmeTextTest, TheDrawingsLineAboveATextIsTheSpacingReckonedForItsSize)
{
    std::string markdown;
    ASSERT_TRUE(readReadmeText(markdown));
    const std::string reckoning =
        codeSpanStarting(markdownPart(markdown, DRAWING_PART), "math.floor(");
    ASSERT_FALSE(reckoning.empty()) << "the drawing part reckons the line above a text";
    struct Size {
        std::string text;
        int line = -1;  // the part's figure; -1 where it gives none
    };
    std::vector<Size> sizes = {{"29.568", 34}, {"30.72", 36}, {"31.4", 37}, {"33.6", 39}};
    // Fractions of every kind, from the smallest size a label takes.
    for (int thousandths = 1000; thousandths < 300000; thousandths += 371) {
        const std::string fraction = std::to_string(1000 + thousandths % 1000).substr(1);
        sizes.push_back({std::to_string(thousandths / 1000) + "." + fraction});
    }
    constexpr int TEXT_Y = 1000;
    std::string drawing = "<svg width=\"800\" height=\"600\">";
    for (const Size& size : sizes) {
        drawing += "<text x=\"0\" y=\"" + std::to_string(TEXT_Y) +
                   "\" style=\"font-size:" + size.text + "\">H</text>";
    }
    const std::string path = testing::TempDir() + "readme_text_drawing.svg";
    std::ofstream(path, std::ios::binary) << drawing << "</svg>";

    const int surfaceBefore = surface_height;
    surface_height = 600;
    Screen screen;
    screen.ownsChildren = true;
    svgloader loader(&screen);
    testing::internal::CaptureStdout();
    const bool loaded = loader.load(path);
    testing::internal::GetCapturedStdout();
    surface_height = surfaceBefore;
    ASSERT_TRUE(loaded);
    const std::vector<ScreenLabel*> labels = labelsOn(screen);
    ASSERT_EQ(labels.size(), sizes.size());

    LuaTestState lua;
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE("size " + sizes[i].text);
        ASSERT_NE(labels[i], nullptr);
        ASSERT_EQ(lua.run("local size = " + sizes[i].text + "\nline = " + reckoning), "");
        const double reckoned = lua.number("line");
        EXPECT_EQ(TEXT_Y - labels[i]->getPosition().y, reckoned);
        if (sizes[i].line >= 0) {
            EXPECT_EQ(reckoned, sizes[i].line) << "the part's figure";
        }
    }
}
