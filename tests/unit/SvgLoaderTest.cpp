// The room drawing loader: its text helpers (tokens, commands, colours,
// transforms, path outlines, element text) as tables, and whole drawings
// written in the test and loaded onto a screen over the recording renderer,
// with DejaVu Sans Mono registered as "mono". No GL.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReadmeBlocks.h"
#include "ScreenDrawRig.h"
#include "TestFonts.h"
#include "ZarnFontManager.h"
#include "ZarnScreen.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenShape.h"
#include "ZarnXmlFile.h"
#include "program.h"
#include "svgloader.h"

using namespace Zarnock;

namespace {

using TestFonts::kMono;

// 1080 / 600, the scale of every fixture drawing below.
const double kScale = (1.0 / 600) * 1080;

struct Point {
    double x;
    double y;
};

// Stops at the size check with ASSERT so the loop never indexes past the shorter vector. Each
// coordinate is then compared exactly, and a failure names the index of the point that differs.
void expectPoints(const std::vector<cpVect>& actual, const std::vector<Point>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_DOUBLE_EQ(actual[i].y, expected[i].y) << "point " << i;
    }
}

// All four channels are compared exactly, alpha included, so the tables write expected channels as
// byte / 255.0 and a default Color() where the loader leaves the colour alone.
void expectColor(const Color& actual, const Color& expected)
{
    EXPECT_DOUBLE_EQ(actual.r, expected.r);
    EXPECT_DOUBLE_EQ(actual.g, expected.g);
    EXPECT_DOUBLE_EQ(actual.b, expected.b);
    EXPECT_DOUBLE_EQ(actual.a, expected.a);
}

}  // namespace

// ---- text helpers -------------------------------------------------------

TEST(SvgTokenize, SplitsOnEveryByteThatCannotBeInANumberOrName)
{
    // One row of the table: a label for SCOPED_TRACE, the input text and the exact token list
    // expected back.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> tokens;
    };
    // Digits, letters, '-', '+' and '.' stay inside a token ("10-20", "1e+5", ".5",
    // "fill-opacity"). Space, comma, semicolon, colon, '#' and parentheses split tokens and are
    // never returned. The case with two bytes above 127 shows that such bytes also split, leaving
    // "a" and "b". Input made only of separators, or empty input, yields an empty list.
    const Case cases[] = {
        {"path data", "M 0,0 L 10,0", {"M", "0", "0", "L", "10", "0"}},
        {"transform", "translate(10,20)", {"translate", "10", "20"}},
        {"style", "fill:#ff0000;font-size:40px", {"fill", "ff0000", "font-size", "40px"}},
        {"signs and dots stay inside", "10-20 1e+5 .5", {"10-20", "1e+5", ".5"}},
        {"longer property names are one token", "fill-opacity:1", {"fill-opacity", "1"}},
        {"bytes above 127 separate",
         "a\xc3\xa9"
         "b",
         {"a", "b"}},
        {"only separators", " ;;(#): ", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // Labels every failure inside the loop with the case's name, since all cases share one
        // EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenize(c.text), c.tokens);
    }
}

TEST(SvgCmdparse, NumbersJoinTheLastCommandThatNoNumberCouldStart)
{
    // Each row lists the expected command names and, at the same index, the numbers gathered under
    // each one.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::vector<double>> args;
    };
    // A token opens a new command when no number can be read from its start, and otherwise adds
    // that leading number to the last command. For "x 10-20 3px", "10-20" gives 10 and "3px" gives
    // 3, so x holds {10, 3}. "M10" starts with no number, so it is a command that takes the next
    // 10. "0x10" reads as 16 and "1e3" as 1000. Numbers before the first command have nowhere to
    // go and are dropped.
    const Case cases[] = {
        {"path", "M 0,0 L 10,0 z", {"M", "L", "z"}, {{0, 0}, {10, 0}, {}}},
        {"numbers before any command are dropped", "5 6 M 1", {"M"}, {{1}}},
        {"letters joined to numbers name a command", "M10,10 L20", {"M10", "L20"}, {{10}, {}}},
        {"the numeric prefix of a token", "x 10-20 3px", {"x"}, {{10, 3}}},
        {"every strtod form", "x 1e3 0x10 .5 +2 -3", {"x"}, {{1000, 16, 0.5, 2, -3}}},
        {"a lone sign is a command", "- 5", {"-"}, {{5}}},
        {"nothing", " , ", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<svgcommand> commands = cmdparse(c.text);
        // The counts must match before the loop indexes both the results and the expected names.
        ASSERT_EQ(commands.size(), c.names.size());
        for (size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].name, c.names[i]);
            EXPECT_EQ(commands[i].args, c.args[i]);
        }
    }
    // "inf" and "nan" are numbers to strtod, so they never open a command.
    const std::vector<svgcommand> special = cmdparse("x inf nan");
    // ASSERT stops here before args[0] and args[1] are read from a vector that might be shorter.
    ASSERT_EQ(special.size(), 1u);
    ASSERT_EQ(special[0].args.size(), 2u);
    EXPECT_TRUE(std::isinf(special[0].args[0]));
    EXPECT_TRUE(std::isnan(special[0].args[1]));
}

TEST(SvgColorFrom, ReadsTheHexadecimalPrefixAsRedGreenBlue)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        Color color;
    };
    // Only the leading hexadecimal digits are read, as one 32-bit value whose low three bytes are
    // red, green and blue. "fff" is 0x000fff: red 0, green 0x0f, blue 0xff. "blue" reads only "b",
    // so blue is 11. A top byte such as the 0x80 in "80112233" is dropped. "-2" wraps to
    // 0xfffffffe, giving blue 254. Too many digits saturate to 0xffffffff, which is white. Without
    // a leading hex digit the result is the default Color().
    const Case cases[] = {
        {"six digits", "ff8000", true, Color(1.0, 128 / 255.0, 0.0, 1.0)},
        {"short form is not expanded", "fff", true, Color(0.0, 15 / 255.0, 1.0, 1.0)},
        {"a colour name's hex prefix", "blue", true, Color(0.0, 0.0, 11 / 255.0, 1.0)},
        {"0x prefix", "0x00ff00", true, Color(0.0, 1.0, 0.0, 1.0)},
        {"alpha byte is dropped", "80112233", true,
         Color(0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1.0)},
        {"beyond 32 bits saturates", "123456789a", true, Color(1.0, 1.0, 1.0, 1.0)},
        {"minus wraps modulo 2^32", "-2", true, Color(1.0, 1.0, 254 / 255.0, 1.0)},
        {"no hex digit", "none", false, Color()},
        {"empty", "", false, Color()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts as the opposite of the expected outcome, so the check below proves
        // colorFrom writes it in every case, failure included.
        bool ok = !c.ok;
        expectColor(colorFrom(c.text, &ok), c.color);
        EXPECT_EQ(ok, c.ok);
    }
    // A null flag pointer is accepted; the colour is still returned.
    expectColor(colorFrom("ff0000", nullptr), Color(1.0, 0.0, 0.0, 1.0));
}

TEST(SvgTransform, OnlyTranslateAndScaleCompose)
{
    // Each row gives the transform text and the offset and scale it should compose to.
    struct Case {
        const char* name;
        std::string text;
        Point offset;
        double scale;
    };
    // translate is taken only with two numbers and scale only by its first number. matrix and
    // rotate are skipped together with their numbers. Offsets add without being multiplied by any
    // scale: "translate(5,0) scale(2) translate(1,0)" gives offset 5 + 1 = 6 and scale 2. In the
    // rotation case, 1 + 3 and 2 + 4 give (4, 6).
    const Case cases[] = {
        {"none", "", {0, 0}, 1},
        {"translate", "translate(10,20)", {10, 20}, 1},
        {"translate with one number", "translate(10)", {0, 0}, 1},
        {"scale", "scale(2)", {0, 0}, 2},
        {"second scale number ignored", "scale(2,3)", {0, 0}, 2},
        {"matrix ignored", "matrix(1,0,0,1,5,5)", {0, 0}, 1},
        {"rotation ignored with its numbers",
         "translate(1,2) rotate(30) translate(3,4)",
         {4, 6},
         1},
        {"offsets add unscaled", "translate(5,0) scale(2) translate(1,0)", {6, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const svgtransform t = svgtransform::parse(c.text);
        EXPECT_DOUBLE_EQ(t.offset.x, c.offset.x);
        EXPECT_DOUBLE_EQ(t.offset.y, c.offset.y);
        // raw_scale is the composed scale read back directly.
        EXPECT_DOUBLE_EQ(t.raw_scale(), c.scale);
    }
}

TEST(SvgTransform, ApplyMovesThenScalesEveryComposedOffset)
{
    // outer + inner adds the offsets, giving (11, 22), and multiplies the scales, 1 * 3.
    const svgtransform outer(cpv(10, 20), 1.0);
    const svgtransform inner(cpv(1, 2), 3.0);
    // apply adds the offset and then scales: x (5 + 11) * 3 = 48, y (5 + 22) * 3 = 81, which the
    // expectations below write out term by term.
    const cpVect p = (outer + inner).apply(cpv(5, 5));
    EXPECT_DOUBLE_EQ(p.x, (5 + 10 + 1) * 3.0);
    EXPECT_DOUBLE_EQ(p.y, (5 + 20 + 2) * 3.0);
}

TEST(SvgPathPoints, OnlyStraightMovesAndLinesMakePoints)
{
    struct Case {
        const char* name;
        std::string data;
        std::vector<Point> points;
    };
    // Only M/m and L/l contribute points, taken two numbers at a time, and further pairs after a
    // move continue the outline. Lower-case commands add to the last point, starting from (0, 0)
    // when no point exists yet. "M10,10" is an unknown command, so that path yields nothing. A
    // curve's numbers are skipped, and an odd number left over after L 5 5 is dropped. A closing
    // "z" adds no point.
    const Case cases[] = {
        {"closed triangle", "M 0,0 L 10,0 L 10,10 z", {{0, 0}, {10, 0}, {10, 10}}},
        {"implicit pairs", "M 0,0 10,0 10,10 0,10", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"relative", "m 10,10 5,0 0,5", {{10, 10}, {15, 10}, {15, 15}}},
        {"relative from nothing starts at the origin", "l 1,1 1,1", {{1, 1}, {2, 2}}},
        {"relative after a new move", "M 1,1 l 2,2 M 0,0 l 1,0", {{1, 1}, {3, 3}, {0, 0}, {1, 0}}},
        {"joined letters are unknown commands", "M10,10 L20,20 L30,10", {}},
        {"curves and a trailing odd number", "M 0,0 C 1,1 2,2 3,3 L 5 5 7", {{0, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(pathPoints(c.data), c.points);
    }
}

TEST(SvgExtractText, ConcatenatesTheTextOfEveryNestedNode)
{
    // The comment node and nested tspans check that character data is gathered at every depth
    // while comments contribute nothing.
    TiXmlDocument document;
    document.Parse("<text>Harrow<tspan>me<tspan>de</tspan></tspan><!--note-->!</text>");
    TiXmlNode* text = document.FirstChild("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(extract_text(text), "Harrowmede!");
    // LastChild is the "!" text, so its previous sibling is the comment node, whose text is empty.
    EXPECT_EQ(extract_text(text->LastChild()->PreviousSibling()), "");
    EXPECT_EQ(extract_text(nullptr), "");
    // S turns a null C string into an empty std::string.
    EXPECT_EQ(S(nullptr), "");
}

namespace {

// Selects a numeric locale whose decimal separator is a comma: an installed
// one, or de_DE compiled into the test's temporary folder from the locale
// sources (Debian's "locales" package). Null when neither is possible.
const char* selectCommaLocale()
{
    // Installed locales are tried first. setlocale returns null and leaves the locale as it was
    // when a name is not available.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name))
            return name;
    }
    // A missing locale is compiled into the test's temporary folder. localedef's output is
    // silenced, and a nonzero exit (tool or sources absent) gives up with null.
    const std::string folder = ::testing::TempDir() + "svgloader_locales";
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return nullptr;
    // LOCPATH points the C library at the compiled locale for this one setlocale call only. On
    // success LC_NUMERIC stays switched, and the caller must restore it.
    setenv("LOCPATH", folder.c_str(), 1);
    const char* selected = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") ? "de_DE.UTF-8" : nullptr;
    unsetenv("LOCPATH");
    return selected;
}

}  // namespace

TEST(SvgNumber, ReadsDecimalPointsWhateverTheLocale)
{
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = selectCommaLocale();
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma could be selected or built (localedef and "
                        "the locale sources of Debian's \"locales\" package are needed)";
    // The C library's own reading proves the locale is in force.
    const double localeReading = std::strtod("1.5", nullptr);
    // Every reading the test checks is taken here, while the comma locale is in force.
    double value = 0;
    const bool read = svgnumber("1.5", &value);
    const std::vector<svgcommand> commands = cmdparse("scale(2.25)");
    const std::vector<cpVect> points = pathPoints("M 0.5,1.5 L 2.5,0 L 0,0");
    // The locale is restored before any assertion. A failing ASSERT below returns early, and if it
    // came first the rest of the process would keep running with a decimal comma.
    std::setlocale(LC_NUMERIC, before.c_str());
    // Under the comma locale strtod stops at the '.', giving 1.0. This shows the locale really
    // took effect, while the loader's own readings must still come back as 1.5 and 2.25.
    EXPECT_EQ(localeReading, 1.0) << chosen;
    EXPECT_TRUE(read);
    EXPECT_DOUBLE_EQ(value, 1.5) << chosen;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].args, std::vector<double>{2.25}) << chosen;
    expectPoints(points, {{0.5, 1.5}, {2.5, 0}, {0, 0}});
}

// ---- whole drawings ------------------------------------------------------

namespace {

// What the screen lists besides its own root entity, in z order.
std::vector<ScreenEntity*> madeOn(const Screen& screen)
{
    // getChildren includes the screen's root entity, which the loader did not make, so it is
    // filtered out and the order of the rest is kept.
    std::vector<ScreenEntity*> made;
    for (ScreenEntity* entity : screen.getChildren()) {
        if (entity != screen.getRootEntity())
            made.push_back(entity);
    }
    return made;
}

// The recording renderer rig with a screen the loader fills. Drawings 600 high on a 1080-pixel
// surface give kScale, 1.8.
class SvgLoaderTest : public ScreenTextureRig {
protected:
    void SetUp() override
    {
        ScreenTextureRig::SetUp();
        // When the rig's own SetUp skipped the test, nothing else is prepared.
        if (IsSkipped())
            return;
        if (const std::string missing = TestFonts::missingFont({kMono}); !missing.empty())
            GTEST_SKIP() << missing;
        // Together with the drawings' height of 600, this sets every coordinate scale to 1080 /
        // 600 = 1.8.
        surface_height = 1080;
        screen = std::make_unique<Screen>();
        // The screen deletes the entities it holds, so replacing or resetting the screen frees
        // what the loader made.
        screen->ownsChildren = true;
    }

    void TearDown() override
    {
        // The screen and its entities are released before the rig's own teardown, and the surface
        // height goes back to 0.
        screen.reset();
        surface_height = 0;
        ScreenTextureRig::TearDown();
    }

    // Registered per test, since a test that needs no font (or one checking the absence of one)
    // must run before any registration.
    void registerMono() { services()->getFontManager()->registerFont("mono", kMono); }

    // The file is named after the running test, so cases within one test overwrite the same file.
    // It is written in binary so NUL bytes and other raw bytes reach the file unchanged.
    std::string writeFile(const std::string& text)
    {
        const std::string path = ::testing::TempDir() + "svgloader_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".svg";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A drawing 800 x 600 around the body.
    std::string writeDrawing(const std::string& body, const std::string& rootAttributes = "")
    {
        // A declaration and a comment come before the root. rootAttributes is spliced into the
        // start tag as given, so it needs a leading space.
        return writeFile(
            "<?xml version=\"1.0\"?>\n<!-- fixture -->\n"
            "<svg width=\"800\" height=\"600\"" +
            rootAttributes + ">" + body + "</svg>");
    }

    // Loads the drawing onto the test's screen; what the loader logs goes to
    // *logged when it is given.
    bool loadDrawing(svgloader& loader, const std::string& path, std::string* logged = nullptr)
    {
        // stdout is always captured and thrown away, since the loader prints a "Reading xml from"
        // line on each read. stderr is captured only when the caller wants what was logged.
        testing::internal::CaptureStdout();
        if (logged)
            testing::internal::CaptureStderr();
        const bool loaded = loader.load(path);
        if (logged)
            *logged = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return loaded;
    }

    bool loadBody(const std::string& body, const std::string& rootAttributes = "")
    {
        // A fresh loader for each call, so nothing kept from an earlier load can affect this one.
        svgloader loader(screen.get());
        return loadDrawing(loader, writeDrawing(body, rootAttributes));
    }

    template <class T>
    T* only()
    {
        // Records a failure unless exactly one entity was made. It returns null both when the
        // count is wrong and when that entity is not a T, so callers ASSERT_NE on the result.
        const std::vector<ScreenEntity*> children = madeOn(*screen);
        EXPECT_EQ(children.size(), 1u);
        return children.size() == 1 ? dynamic_cast<T*>(children[0]) : nullptr;
    }

    std::unique_ptr<Screen> screen;
};

void expectAt(ScreenEntity* entity, double x, double y)
{
    // Positions are compared within 1e-9 because they come out of a multiplication by 1.8. The
    // loader must also leave z at 0.
    EXPECT_NEAR(entity->getPosition().x, x, 1e-9);
    EXPECT_NEAR(entity->getPosition().y, y, 1e-9);
    EXPECT_EQ(entity->getPosition().z, 0);
}

}  // namespace

TEST_F(SvgLoaderTest, RectBecomesABoxCentredOnItInSurfacePixels)
{
    // Worked numbers: the centre (100 + 10, 50 + 5) times 1.8 is (198, 99), and the size 20 x 10
    // times 1.8 is 36 x 18.
    ASSERT_TRUE(loadBody("<rect x=\"100\" y=\"50\" width=\"20\" height=\"10\"/>"));
    auto* box = only<ScreenShape>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getShapeType(), SHAPE_BOX);
    EXPECT_NEAR(box->getWidth(), 36, 1e-9);
    EXPECT_NEAR(box->getHeight(), 18, 1e-9);
    expectAt(box, 198, 99);
}

TEST_F(SvgLoaderTest, TransformsNestAndTheRootsOwnIsIgnored)
{
    struct Case {
        const char* name;
        std::string body;
        std::string rootAttributes;
        Point centre;
        double side;
    };
    // In the root case the root's translate and scale are ignored, so the 10-unit rect's centre
    // stays at 5 + 5 = 10 units. rotate is dropped without any offset. "5px", "5mm" and "10pt"
    // count only their numbers.
    const Case cases[] = {
        // Corner (5 + 10) * 2 * scale, then half of the 10 * 2 * scale side.
        {"group offset scaled by the inner scale",
         "<g transform=\"translate(10,20)\"><rect transform=\"scale(2)\" x=\"5\" y=\"5\" "
         "width=\"10\" height=\"10\"/></g>",
         "",
         {(15 * 2 + 10) * kScale, (25 * 2 + 10) * kScale},
         20 * kScale},
        {"root transform has no effect",
         "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\"/>",
         " transform=\"translate(100,100) scale(3)\"",
         {10 * kScale, 10 * kScale},
         10 * kScale},
        {"rotation leaves the transform",
         "<rect transform=\"rotate(90)\" x=\"5\" y=\"5\" width=\"10\" height=\"10\"/>",
         "",
         {10 * kScale, 10 * kScale},
         10 * kScale},
        {"units are read by their numeric prefix",
         "<rect x=\"5px\" y=\"5mm\" width=\"10\" height=\"10pt\"/>",
         "",
         {10 * kScale, 10 * kScale},
         10 * kScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new, owning screen; the old one and its entities are freed, and only<>
        // sees this case's single entity.
        screen = std::make_unique<Screen>();
        screen->ownsChildren = true;
        ASSERT_TRUE(loadBody(c.body, c.rootAttributes));
        auto* box = only<ScreenShape>();
        ASSERT_NE(box, nullptr);
        expectAt(box, c.centre.x, c.centre.y);
        EXPECT_NEAR(box->getWidth(), c.side, 1e-9);
    }
}

TEST_F(SvgLoaderTest, ArcBecomesAnEllipseAroundItsCentre)
{
    // With both radii given, the arc's d outline is not used. The ellipse's width is 2 * 10 * 1.8
    // = 36, its height 2 * 5 * 1.8 = 18, and its centre (100, 200) * 1.8 = (180, 360).
    ASSERT_TRUE(
        loadBody("<path sodipodi:type=\"arc\" sodipodi:cx=\"100\" sodipodi:cy=\"200\" "
                 "sodipodi:rx=\"10\" sodipodi:ry=\"5\" d=\"M 0,0 L 1,0 L 1,1\"/>"));
    auto* ellipse = only<ScreenShape>();
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->getShapeType(), SHAPE_ELLIPSE);
    EXPECT_NEAR(ellipse->getWidth(), 36, 1e-9);
    EXPECT_NEAR(ellipse->getHeight(), 18, 1e-9);
    expectAt(ellipse, 180, 360);
}

TEST_F(SvgLoaderTest, PathsBecomeMeshesAroundTheirCentroid)
{
    struct Case {
        const char* name;
        std::string attributes;
        int meshType;               // -1: nothing is made
        std::vector<Point> points;  // in drawing units
    };
    // Three points make a MESH_TRIANGLES mesh and four a MESH_TRIANGLE_FAN. Fewer than three
    // usable points make nothing. An arc missing ry is read as an ordinary path from its d.
    const Case cases[] = {
        {"closed triangle",
         "d=\"M 0,0 L 10,0 L 10,10 z\"",
         MESH_TRIANGLES,
         {{0, 0}, {10, 0}, {10, 10}}},
        {"quad as a fan",
         "d=\"M 0,0 10,0 10,10 0,10\"",
         MESH_TRIANGLE_FAN,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"relative points",
         "d=\"m 10,10 5,0 0,5\"",
         MESH_TRIANGLES,
         {{10, 10}, {15, 10}, {15, 15}}},
        {"arc lacking a radius falls back to its path",
         "sodipodi:type=\"arc\" sodipodi:cx=\"1\" sodipodi:cy=\"1\" sodipodi:rx=\"1\" d=\"M 0,0 L "
         "10,0 L 10,10\"",
         MESH_TRIANGLES,
         {{0, 0}, {10, 0}, {10, 10}}},
        {"joined command letters", "d=\"M10,10 L20,20 L30,10\"", -1, {}},
        {"two points", "d=\"M 0,0 L 10,10\"", -1, {}},
        {"only curves", "d=\"M 0,0 C 1,1 2,2 3,3\"", -1, {}},
        {"no data", "", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen = std::make_unique<Screen>();
        screen->ownsChildren = true;
        ASSERT_TRUE(loadBody("<path " + c.attributes + "/>"));
        // Cases that make nothing only check that the screen stayed empty.
        if (c.meshType < 0) {
            EXPECT_TRUE(madeOn(*screen).empty());
            continue;
        }
        auto* entity = only<ScreenMesh>();
        ASSERT_NE(entity, nullptr);
        // A path becomes a plain mesh entity, never one of the box or ellipse shapes.
        EXPECT_EQ(dynamic_cast<ScreenShape*>(entity), nullptr);
        Mesh* mesh = entity->getMesh();
        EXPECT_EQ(mesh->getMeshType(), c.meshType);
        ASSERT_EQ(mesh->getPolygonCount(), 1u);
        Polygon* polygon = mesh->getPolygon(0);
        ASSERT_EQ(polygon->getVertexCount(), c.points.size());
        // The entity sits at the mean of the scaled points. For the closed triangle that is ((0 +
        // 10 + 10) / 3, (0 + 0 + 10) / 3) * 1.8 = (12, 6), which makes the first vertex (-12, -6).
        Point centroid = {0, 0};
        for (const Point& p : c.points) {
            centroid.x += p.x * kScale / c.points.size();
            centroid.y += p.y * kScale / c.points.size();
        }
        expectAt(entity, centroid.x, centroid.y);
        for (unsigned int i = 0; i < c.points.size(); ++i) {
            // Vertices are stored relative to the entity's position and lie flat at z 0.
            const Vector3& v = *polygon->getVertex(i);
            EXPECT_NEAR(v.x, c.points[i].x * kScale - centroid.x, 1e-9) << "vertex " << i;
            EXPECT_NEAR(v.y, c.points[i].y * kScale - centroid.y, 1e-9) << "vertex " << i;
            EXPECT_EQ(v.z, 0) << "vertex " << i;
        }
    }
}

// A hit test finds the drawing's rectangles, ellipses and texts across their
// boxes. A path's mesh keeps the 1 x 1 box a screen entity starts with, about
// the mean of its points: a point anywhere else inside it finds nothing.
TEST_F(SvgLoaderTest, HitTestsFindShapesAndTextsAcrossTheirBoxesAndAPathOnlyAtItsMiddle)
{
    registerMono();
    ASSERT_TRUE(
        loadBody("<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\"/>"
                 "<path sodipodi:type=\"arc\" sodipodi:cx=\"300\" sodipodi:cy=\"50\" "
                 "sodipodi:rx=\"40\" sodipodi:ry=\"40\"/>"
                 "<text x=\"0\" y=\"400\">Harrow</text>"
                 "<path d=\"M 300,300 L 500,300 L 300,500 z\"/>"));
    // madeOn keeps document order, which gives the rect, ellipse, text and triangle below.
    const std::vector<ScreenEntity*> made = madeOn(*screen);
    ASSERT_EQ(made.size(), 4u);
    for (ScreenEntity* entity : made)
        entity->rebuildTransformMatrix();
    ScreenEntity* const rect = made[0];
    ScreenEntity* const ellipse = made[1];
    ScreenEntity* const text = made[2];
    ScreenEntity* const triangle = made[3];
    struct Case {
        const char* name;
        Vector2 point;
        ScreenEntity* found;
    };
    // The rect is 180 x 90 pixels, so an offset of (45, 20) * 1.8 = (81, 36) from its centre is
    // still inside. The ellipse has radius 72, and (36, 36) gives (0.5)^2 + (0.5)^2 = 0.5 < 1. The
    // triangle's mean is about (366.7, 366.7) units, and (310, 310) lies about 57 units from it on
    // each axis, outside the 1 x 1 box.
    const Case cases[] = {
        {"near the rectangle's corner", rect->getPosition2D() + Vector2(45, 20) * kScale, rect},
        {"in the ellipse", ellipse->getPosition2D() + Vector2(20, 20) * kScale, ellipse},
        {"on the text", text->getPosition2D() + Vector2(5, 5), text},
        {"at the mean of the triangle's points", triangle->getPosition2D(), triangle},
        {"inside the triangle near a corner", Vector2(310, 310) * kScale, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screen->getEntityAt(c.point.x, c.point.y), c.found) << c.name;
}

TEST_F(SvgLoaderTest, FillColoursTheEntityOnlyWhenHexadecimal)
{
    struct Case {
        const char* name;
        std::string style;
        Color color;
    };
    // "#fff" is read as 0x000fff, as in colorFrom. "none" and a missing style leave the default
    // colour. The last fill in the style wins. "fill-opacity" is one token, so it never matches
    // "fill".
    const Case cases[] = {
        {"six digits", " style=\"fill:#c8a040\"",
         Color(0xc8 / 255.0, 0xa0 / 255.0, 0x40 / 255.0, 1.0)},
        {"short form", " style=\"fill:#fff\"", Color(0.0, 15 / 255.0, 1.0, 1.0)},
        {"colour name", " style=\"fill:blue\"", Color(0.0, 0.0, 11 / 255.0, 1.0)},
        {"none", " style=\"fill:none\"", Color()},
        {"no style", "", Color()},
        {"later fill wins", " style=\"fill:#ff0000;stroke:#000000;fill:#00ff00\"",
         Color(0.0, 1.0, 0.0, 1.0)},
        {"longer property names do not match", " style=\"fill-opacity:0.5;stroke:#ff0000\"",
         Color()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen = std::make_unique<Screen>();
        screen->ownsChildren = true;
        ASSERT_TRUE(loadBody("<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"" + c.style + "/>"));
        // Any entity kind carries a colour, so no narrower cast is needed.
        ScreenEntity* entity = only<ScreenEntity>();
        ASSERT_NE(entity, nullptr);
        expectColor(entity->color, c.color);
    }
}

TEST_F(SvgLoaderTest, PageColourBecomesTheClearColour)
{
    struct Case {
        const char* name;
        std::string pagecolor;
        std::vector<std::string> calls;
    };
    // Built with FakeRenderer::text so the numbers are formatted exactly as the recorded call
    // formats them.
    const std::string expected = "setClearColor(" + FakeRenderer::text(0x1c / 255.0) + ", " +
                                 FakeRenderer::text(0x1c / 255.0) + ", " +
                                 FakeRenderer::text(0x30 / 255.0) + ")";
    const Case cases[] = {
        {"hexadecimal", " pagecolor=\"#1c1c30\"", {expected}},
        {"not hexadecimal", " pagecolor=\"none\"", {}},
        {"empty", " pagecolor=\"\"", {}},
        {"absent", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each case compares only the calls its own load made.
        renderer().clearCalls();
        ASSERT_TRUE(loadBody("<sodipodi:namedview" + c.pagecolor + "/>"));
        EXPECT_EQ(renderer().callsNamed("setClearColor"), c.calls);
        // The namedview sets the page colour but adds no entity to the screen.
        EXPECT_TRUE(madeOn(*screen).empty());
    }
}

TEST_F(SvgLoaderTest, TextBecomesALabelSizedAndLiftedByTheFace)
{
    registerMono();
    struct Case {
        const char* name;
        std::string element;
        std::string text;
        double pixels;  // the scaled font size before truncation
    };
    // The default size is 24 units. A huge size is bounded to 1000 pixels. Each run of spaces,
    // newlines and tabs becomes one space, and blanks at the ends of each text piece are removed
    // before the pieces join. CDATA keeps its blanks as written.
    const Case cases[] = {
        {"default size", "<text x=\"100\" y=\"200\">Harrow</text>", "Harrow", 24 * kScale},
        {"font size", "<text x=\"100\" y=\"200\" style=\"font-size:40px\">Harrow</text>", "Harrow",
         40 * kScale},
        {"later font size wins",
         "<text x=\"100\" y=\"200\" style=\"font-size:10px;font-size:20px\">Harrow</text>",
         "Harrow", 20 * kScale},
        {"nested spans",
         "<text x=\"100\" y=\"200\">Harrow<tspan>me<tspan>de</tspan></tspan></text>", "Harrowmede",
         24 * kScale},
        {"size bounded", "<text x=\"100\" y=\"200\" style=\"font-size:1e9\">H</text>", "H", 1000},
        {"each run of blanks is one space",
         "<text x=\"100\" y=\"200\">Enter: start  \n\t  Escape</text>", "Enter: start Escape",
         24 * kScale},
        {"blanks at the ends of each piece of text go",
         "<text x=\"100\" y=\"200\"> Harrow <tspan> me </tspan> de </text>", "Harrowmede",
         24 * kScale},
        {"blanks kept in character data",
         "<text x=\"100\" y=\"200\"><![CDATA[Enter:  start ]]></text>", "Enter:  start ",
         24 * kScale},
    };
    // The face is needed below to measure line spacing, so the font must be registered and valid.
    Font* mono = services()->getFontManager()->getFontByName("mono");
    ASSERT_TRUE(mono && mono->isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen = std::make_unique<Screen>();
        screen->ownsChildren = true;
        ASSERT_TRUE(loadBody(c.element));
        auto* label = only<ScreenLabel>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText().getSTLString(), c.text);
        EXPECT_EQ(label->getPositionMode(), ScreenEntity::POSITION_CORNER);
        // Drawn at the expected pixel size when it measures the same as a
        // label made at that size.
        ScreenLabel reference(c.text, static_cast<int>(c.pixels), "mono");
        // Guards against the comparison passing when both labels are empty.
        EXPECT_GT(reference.getWidth(), 1);
        EXPECT_EQ(label->getWidth(), reference.getWidth());
        EXPECT_EQ(label->getHeight(), reference.getHeight());
        // y names the first line; the corner sits one line height above it.
        FT_Face face = mono->getFace();
        // FreeType takes sizes in 64ths, and at 72 dpi a point is a pixel. For the default case,
        // 24 * 1.8 = 43.2 pixels gives 2764.8, cut to 2764.
        const FT_F26Dot6 charSize = static_cast<FT_F26Dot6>(c.pixels * 64);
        ASSERT_EQ(FT_Set_Char_Size(face, charSize, charSize, 72, 72), 0);
        // metrics.height is also given in 64ths, hence the division.
        const double lineHeight = face->size->metrics.height / 64.0;
        // A sanity bound showing that the face's size was actually set, not left at an earlier
        // one.
        EXPECT_GT(lineHeight, c.pixels * 0.5);
        expectAt(label, 100 * kScale, 200 * kScale - lineHeight);
    }
}

// The label's size is cut to whole pixels, while the line above y is the
// face's spacing at the size before the cut, which FreeType is asked for in
// 64ths of a pixel: 24 in a drawing on a surface 768 high is 30.72, a label
// of size 30 whose corner stands the spacing at 30.72 above y, 36, not the
// spacing at 30, 35.
TEST_F(SvgLoaderTest, ATextsSizeIsCutWhileItsLineIsTheSpacingAtTheSizeBeforeTheCut)
{
    registerMono();
    // Changed before loading, so the scale becomes 768 / 600 = 1.28 for this drawing only.
    surface_height = 768;
    const double scale = 768.0 / 600;
    ASSERT_TRUE(loadBody("<text x=\"100\" y=\"200\">Harrow</text>"));
    auto* label = only<ScreenLabel>();
    ASSERT_NE(label, nullptr);
    ScreenLabel cut("Harrow", 30, "mono");
    ScreenLabel rounded("Harrow", 31, "mono");
    // Sizes 30 and 31 must differ in height, or the check below could not tell cutting from
    // rounding 30.72.
    ASSERT_NE(cut.getHeight(), rounded.getHeight());
    EXPECT_EQ(label->getHeight(), cut.getHeight()) << "a label of size 30";
    FT_Face face = services()->getFontManager()->getFontByName("mono")->getFace();
    // Sets the shared face's size as a side effect, which is why each use sets it again.
    const auto spacingAt = [face](FT_F26Dot6 size) {
        EXPECT_EQ(FT_Set_Char_Size(face, size, size, 72, 72), 0);
        return face->size->metrics.height / 64.0;
    };
    const double spacingAtTheCut = spacingAt(30 * 64);
    // 24 * 1.28 * 64 = 1966.08, passed to FreeType as 1966.
    const double spacingBeforeTheCut = spacingAt(static_cast<FT_F26Dot6>(24 * scale * 64));
    ASSERT_NE(spacingAtTheCut, spacingBeforeTheCut);
    EXPECT_EQ(spacingBeforeTheCut, 36) << "the README's figure";
    expectAt(label, 100 * scale, 200 * scale - spacingBeforeTheCut);
}

TEST_F(SvgLoaderTest, TextWithoutAUsableSizeOrFontMakesNoLabel)
{
    struct Case {
        const char* name;
        std::string style;
        bool font;
    };
    // Fonts cannot be unregistered, so the case without one comes first.
    const Case cases[] = {
        {"no font registered", "font-size:12px", false},
        {"zero", "font-size:0", true},
        {"negative", "font-size:-5px", true},
        {"below one pixel once scaled", "font-size:0.5", true},
        {"not a number", "font-size:nan", true},
    };
    // The first case relies on running before any registration, since later cases register mono
    // and it stays registered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.font)
            registerMono();
        screen = std::make_unique<Screen>();
        screen->ownsChildren = true;
        // The rect proves the drawing was read, so an empty result can only mean the text was
        // skipped. At 0.5 * 1.8 = 0.9 pixels the size is below one.
        ASSERT_TRUE(loadBody("<text x=\"1\" y=\"1\" style=\"" + c.style +
                             "\">A</text>"
                             "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>"));
        EXPECT_NE(only<ScreenShape>(), nullptr);
        // The single entity is the rect, so a label made from the text would show up here.
        EXPECT_EQ(dynamic_cast<ScreenLabel*>(madeOn(*screen).at(0)), nullptr);
    }
}

TEST_F(SvgLoaderTest, ElementsLackingANumberForARequiredAttributeAreSkipped)
{
    registerMono();
    // A rect without x, a height with no number, a text without y or with an empty x are each
    // skipped. circle and ellipse are kinds the loader does not read.
    const char* bodies[] = {
        "<rect y=\"0\" width=\"1\" height=\"1\"/>",
        "<rect x=\"0\" y=\"0\" width=\"1\" height=\"wide\"/>",
        "<text x=\"1\">A</text>",
        "<text x=\"\" y=\"1\">A</text>",
        "<circle cx=\"1\" cy=\"1\" r=\"1\"/>",
        "<ellipse/>",
    };
    // The screen is shared across these cases, which works only because each must leave it empty.
    // The load itself still succeeds.
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(loadBody(body));
        EXPECT_TRUE(madeOn(*screen).empty());
    }
}

TEST_F(SvgLoaderTest, ElementsOfAKindNotReadAreLoggedOnceAKindWithTheDrawingsPath)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> told;  // each after "SVG drawing <path>: "
    };
    const std::string rect = "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>";
    // Unread elements are counted per kind at any depth and reported in name order, "element" or
    // "elements" to match the count. Nothing inside an <a> is visited, so its rect and ellipse are
    // not counted. A prefix such as "svg:" makes the name a different kind.
    const Case cases[] = {
        {"an ellipse",
         "<ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"1\"/>",
         {"<ellipse> is not read (1 element)"}},
        {"kinds counted across groups, beside read ones",
         "<ellipse/>" + rect + "<g><ellipse/><circle r=\"1\"/></g><ellipse/>",
         {"<circle> is not read (1 element)", "<ellipse> is not read (3 elements)"}},
        {"a link, and nothing of what it holds",
         "<a>" + rect + "<ellipse/></a>",
         {"<a> is not read (1 element)"}},
        {"what would bring in or style drawing",
         "<use/><image/><style>rect{fill:red}</style>",
         {"<image> is not read (1 element)", "<style> is not read (1 element)",
          "<use> is not read (1 element)"}},
        {"a nested drawing",
         "<svg width=\"8\" height=\"6\">" + rect + "</svg>",
         {"<svg> is not read (1 element)"}},
        {"a span outside a text",
         "<tspan x=\"1\" y=\"1\">A</tspan>",
         {"<tspan> is not read (1 element)"}},
        {"a read kind under another prefix",
         "<svg:rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>",
         {"<svg:rect> is not read (1 element)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drawing's path is known before loading, so each expected line can be prefixed with
        // it.
        const std::string path = writeDrawing(c.body);
        svgloader loader(screen.get());
        std::string logged;
        ASSERT_TRUE(loadDrawing(loader, path, &logged));
        std::string told;
        for (const std::string& line : c.told)
            told += "SVG drawing " + path + ": " + line + "\n";
        EXPECT_EQ(logged, told);
    }
}

TEST_F(SvgLoaderTest, EachLoadTellsWhatItsOwnDrawingHoldsThatIsNotRead)
{
    // One loader loads the same file twice. Counts start again on each load, so both report 2
    // ellipses, not 4 on the second.
    svgloader loader(screen.get());
    const std::string path = writeDrawing("<ellipse/><ellipse/>");
    for (const char* load : {"first load", "second load"}) {
        SCOPED_TRACE(load);
        std::string logged;
        ASSERT_TRUE(loadDrawing(loader, path, &logged));
        EXPECT_EQ(logged, "SVG drawing " + path + ": <ellipse> is not read (2 elements)\n");
    }
}

TEST_F(SvgLoaderTest, DrawingsOfReadKindsAndBookkeepingLogNothing)
{
    registerMono();
    struct Case {
        const char* name;
        std::string body;
    };
    // Contents of defs, metadata and the editor's namedview are not counted as unread, even the
    // ellipse inside defs. Comments, loose text and editor attributes such as inkscape:label log
    // nothing either.
    const Case cases[] = {
        {"shapes",
         "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>"
         "<path sodipodi:type=\"arc\" sodipodi:cx=\"5\" sodipodi:cy=\"5\" "
         "sodipodi:rx=\"1\" sodipodi:ry=\"1\"/>"
         "<path d=\"M 0,0 L 1,0 L 1,1\"/>"},
        {"texts with spans",
         "<text x=\"1\" y=\"50\">Harrow<tspan>me<tspan>de</tspan></tspan></text>"},
        {"read kinds that make nothing", "<rect/><path/><text>A</text>"},
        {"groups in groups",
         "<g transform=\"scale(2)\"><g><rect x=\"0\" y=\"0\" width=\"1\" "
         "height=\"1\"/></g></g>"},
        {"the page colour with the editor's own settings",
         "<sodipodi:namedview pagecolor=\"#102030\"><inkscape:grid type=\"xygrid\"/>"
         "<sodipodi:guide position=\"0,0\"/></sodipodi:namedview>"},
        {"definitions, drawn only where something refers to them",
         "<defs><linearGradient id=\"l\"><stop offset=\"0\"/></linearGradient>"
         "<ellipse id=\"e\"/></defs>"},
        {"metadata, title and description",
         "<metadata><rdf:RDF><cc:Work rdf:about=\"\"/></rdf:RDF></metadata>"
         "<title>Harrowmede</title><desc>The title card</desc>"},
        {"comments and text between elements", "<!-- a note -->loose text<g><!-- more --></g>"},
        {"an editor's layer",
         "<g inkscape:groupmode=\"layer\" inkscape:label=\"Layer 1\" id=\"layer1\">"
         "<rect id=\"rect1\" style=\"fill:#c8a040;stroke:none\" x=\"0\" y=\"0\" width=\"1\" "
         "height=\"1\"/></g>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is not reset between cases, so entities pile up; only the log is checked.
        svgloader loader(screen.get());
        std::string logged;
        ASSERT_TRUE(loadDrawing(loader, writeDrawing(c.body), &logged));
        EXPECT_EQ(logged, "");
    }
}

// README.md's "The drawing" shows how an ellipse is written to be read; its
// block goes into a drawing as printed.
TEST_F(SvgLoaderTest, TheReadmesEllipseIsReadAsPrinted)
{
    const std::string part = "### The drawing";
    std::vector<std::string> blocks;
    ASSERT_TRUE(readReadmePartBlocks(part, blocks));
    std::string ellipse;
    // Picks, from the blocks of that README part, the one carrying this comment line, and inserts
    // it into the drawing unchanged.
    ASSERT_TRUE(readPartBlock(blocks, part,
                              "<!-- an ellipse 120 wide and 60 high about (400, 300), in gold -->",
                              ellipse));
    svgloader loader(screen.get());
    std::string logged;
    ASSERT_TRUE(loadDrawing(loader, writeDrawing(ellipse), &logged));
    // No log line means the printed ellipse uses only kinds the loader reads.
    EXPECT_EQ(logged, "");
    auto* shape = only<ScreenShape>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getShapeType(), SHAPE_ELLIPSE);
    EXPECT_NEAR(shape->getWidth(), 120 * kScale, 1e-9);
    EXPECT_NEAR(shape->getHeight(), 60 * kScale, 1e-9);
    // The centre (400, 300) becomes (720, 540) pixels, and the size 120 x 60 becomes 216 x 108.
    expectAt(shape, 400 * kScale, 300 * kScale);
    expectColor(shape->color, Color(0xc8 / 255.0, 0xa0 / 255.0, 0x40 / 255.0, 1.0));
}

namespace {

// Learns of every entity and of the root, as a room's loader does, and
// hands the entities on to the base.
class RecordingLoader : public svgloader {
public:
    using svgloader::svgloader;

    // Records the kind, element name and composed scale, then delegates, so the screen still
    // receives each entity as usual and the base's result is returned.
    bool addChild(ScreenEntity* entity, TiXmlElement* element, svgtype type,
                  const svgtransform& t) override
    {
        types.push_back(type);
        elements.push_back(S(element->Value()));
        scales.push_back(t.raw_scale());
        return svgloader::addChild(entity, element, type, t);
    }

    // The root's attribute is read before the base walks the drawing. S gives "" when the
    // attribute is absent.
    bool loadRootXml(TiXmlElement* root, const svgtransform& t) override
    {
        onLoad = S(root->Attribute("zarnock:onLoad"));
        rootScale = t.raw_scale();
        return svgloader::loadRootXml(root, t);
    }

    // One entry per entity handed on, in the order addChild was called.
    std::vector<svgtype> types;
    std::vector<std::string> elements;
    std::vector<double> scales;
    std::string onLoad;
    double rootScale = 0;
};

// Four elements make entities: the rect, the arc, the path and the text (the text needs the mono
// font). The namedview, the comment and the unknown element make none.
const char* kWholeDrawing =
    "<?xml version=\"1.0\"?>\n"
    "<svg xmlns:zarnock=\"urn:zarnock:rooms\" width=\"800\" height=\"600\" "
    "zarnock:onLoad=\"start()\">\n"
    "  <sodipodi:namedview pagecolor=\"#000000\"/>\n"
    "  <!-- a comment between elements -->\n"
    "  <rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>\n"
    "  <g transform=\"scale(2)\">\n"
    "    <path sodipodi:type=\"arc\" sodipodi:cx=\"5\" sodipodi:cy=\"5\" sodipodi:rx=\"1\" "
    "sodipodi:ry=\"1\"/>\n"
    "    <path d=\"M 0,0 L 1,0 L 1,1\"/>\n"
    "  </g>\n"
    "  <text x=\"1\" y=\"50\">Harrow</text>\n"
    "  <unknown x=\"1\"/>\n"
    "</svg>\n";

}  // namespace

TEST_F(SvgLoaderTest, EntitiesReachTheScreenInDocumentOrderEachOnTop)
{
    registerMono();
    RecordingLoader loader(screen.get());
    testing::internal::CaptureStdout();
    const bool loaded = loader.load(writeFile(kWholeDrawing));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loader.onLoad, "start()");
    // The root's scale is the surface-to-drawing factor, 1080 / 600.
    EXPECT_DOUBLE_EQ(loader.rootScale, kScale);
    EXPECT_EQ(loader.types, (std::vector<svgtype>{svg_rect, svg_arc, svg_path, svg_text}));
    EXPECT_EQ(loader.elements, (std::vector<std::string>{"rect", "path", "path", "text"}));
    // The group's scale(2) multiplies the scale passed to its children: 1.8 * 2 = 3.6 for the arc
    // and the path.
    EXPECT_EQ(loader.scales, (std::vector<double>{kScale, kScale * 2, kScale * 2, kScale}));
    const std::vector<ScreenEntity*> children = madeOn(*screen);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_NE(dynamic_cast<ScreenShape*>(children[0]), nullptr);
    EXPECT_NE(dynamic_cast<ScreenLabel*>(children[3]), nullptr);
    // Each entity's zindex is strictly above the previous one's, so later elements in the document
    // are drawn on top.
    for (size_t i = 1; i < children.size(); ++i)
        EXPECT_GT(children[i]->zindex, children[i - 1]->zindex);
}

TEST_F(SvgLoaderTest, OnlyElementNodesAreRead)
{
    TiXmlDocument document;
    document.Parse("<g><!--c--><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>text</g>");
    TiXmlNode* group = document.FirstChild("g");
    ASSERT_NE(group, nullptr);
    svgloader loader(screen.get());
    const svgtransform identity;
    // Comment nodes, text nodes and null are refused with false.
    EXPECT_FALSE(loader.loadXml(group->FirstChild(), identity));
    EXPECT_FALSE(loader.loadXml(group->LastChild(), identity));
    EXPECT_FALSE(loader.loadXml(nullptr, identity));
    EXPECT_TRUE(loader.loadXml(group->FirstChild()->NextSibling(), identity));
    // Loading the group reads its rect again, so with the single rect loaded just before, two
    // entities are made in all.
    EXPECT_TRUE(loader.loadXml(group, identity));
    EXPECT_EQ(madeOn(*screen).size(), 2u);
}

TEST_F(SvgLoaderTest, WithoutAScreenTheLoaderMakesOneOnFirstUse)
{
    svgloader loader(nullptr);
    testing::internal::CaptureStdout();
    const bool loaded = loader.load(writeFile(kWholeDrawing));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // The screen the loader made is taken into a unique_ptr so the test frees it. ownsChildren
    // then frees its entities too.
    std::unique_ptr<Screen> made(loader.dest_screen);
    ASSERT_NE(made, nullptr);
    made->ownsChildren = true;
    EXPECT_EQ(loader.screen(), made.get());
    // The text has no font to measure it: the rect, the arc and the path.
    EXPECT_EQ(madeOn(*made).size(), 3u);
}

TEST_F(SvgLoaderTest, UnreadableDrawingsAreRefusedWithTheScreenUnchanged)
{
    struct Case {
        const char* name;
        std::string text;  // empty: no file at all
        bool logsHeight;
    };
    const std::string body = "><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></svg>";
    // A height must be a finite positive number that is usable as a divisor; 1e-320 is too small.
    // Only the cases that reach the height check log the height line.
    const Case cases[] = {
        {"missing file", "", false},
        {"not XML", "<svg width=\"800\" height=\"600\"><rect", false},
        {"no svg element", "<html><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></html>", false},
        {"no height", "<svg width=\"800\"" + body, true},
        {"zero height", "<svg height=\"0\"" + body, true},
        {"negative height", "<svg height=\"-600\"" + body, true},
        {"height not a number", "<svg height=\"tall\"" + body, true},
        {"height too small to divide by", "<svg height=\"1e-320\"" + body, true},
        {"infinite height", "<svg height=\"inf\"" + body, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The missing-file path is never written; writeFile names files after tests, so nothing
        // creates it.
        const std::string path =
            c.text.empty() ? ::testing::TempDir() + "svgloader_absent.svg" : writeFile(c.text);
        svgloader loader(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool loaded = loader.load(path);
        const std::string logged = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(loaded);
        // A refused drawing leaves no screen behind.
        EXPECT_EQ(loader.dest_screen, nullptr);
        const std::string line = "SVG drawing " + path + " has no positive height\n";
        // Searched rather than compared, since other lines may appear in the log besides this one.
        EXPECT_EQ(logged.find(line) != std::string::npos, c.logsHeight) << logged;
    }
}

// A drawing that is read but does not parse is told in one line: its path,
// where the parser stopped when it says, and the parser's reason. A missing
// drawing is told only by the line every XML read prints.
TEST_F(SvgLoaderTest, DrawingsThatCannotBeReadAreToldWithTheParsersPlaceAndReason)
{
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        std::string told;                 // after the path; empty: no line
    };
    // Each row gives the file's bytes and the exact text expected after the path. A row with no
    // file at all expects no stderr line.
    const Case cases[] = {
        {"a group left open, found at the root's end tag",
         "<?xml version=\"1.0\"?>\n"
         "<svg width=\"800\" height=\"600\">\n"
         "  <g>\n"
         "    <rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>\n"
         "</svg>\n",
         " is not well-formed XML at line 5, column 1: Error reading end tag."},
        {"a file cut inside a tag", "<svg width=\"800\" height=\"600\"><rect",
         " is not well-formed XML at line 1, column 32: Failed to read Element name"},
        {"a file cut inside the root's content", "<svg width=\"800\" height=\"600\">",
         " is not well-formed XML: Error reading Element value."},
        {"an empty file", "", " is not well-formed XML: Error document empty."},
        {"two roots", "<svg height=\"600\"/>\n<svg height=\"600\"/>\n",
         " is not well-formed XML at line 2, column 1: A second root element."},
        {"a second end tag of the root", "<svg height=\"600\">\n</svg>\n</svg>\n",
         " is not well-formed XML at line 3, column 1: An end tag with no start tag."},
        {"text after the root", "<svg height=\"600\"/>\n  Drawn by hand.\n",
         " is not well-formed XML at line 2, column 3: Text outside the root element."},
        {"UTF-16 text", std::string("\xFF\xFE<\0s\0v\0g\0/\0>\0", 14),
         " is not well-formed XML at line 1, column 1: UTF-16 text: only UTF-8 and single-byte "
         "text are read."},
        {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         " is not well-formed XML at line 3, column 1: A NUL byte: the file is not text."},
        {"a NUL after the root", std::string("<svg height=\"600\"/>\0", 20),
         " is not well-formed XML at line 1, column 20: A NUL byte: the file is not text."},
        {"a comment left open after the root", "<svg height=\"600\"/>\n<!-- drawn by",
         " is not well-formed XML at line 2, column 1: A comment that is not closed."},
        {"an XML declaration after the root", "<svg height=\"600\"/><?xml version=\"1.0\"?>",
         " is not well-formed XML at line 1, column 20: An XML declaration after the root "
         "element."},
        {"a file cut inside its declaration", "<?xml version=\"1.0\" encoding=\"UTF",
         " is not well-formed XML at line 1, column 1: An XML declaration that is not closed."},
        {"a file cut inside its document type",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"",
         " is not well-formed XML at line 2, column 1: A document type that is not closed."},
        {"a file cut after its prolog", "<?xml version=\"1.0\"?>\n<!-- Created by hand -->\n",
         " is not well-formed XML at line 3, column 1: No root element."},
        {"a well-formed file of another kind", "<html><body/></html>",
         " has no <svg> element at its root"},
        {"a missing file", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent text means the file is never written, so the load finds no file.
        const std::string path =
            c.text ? writeFile(*c.text) : ::testing::TempDir() + "svgloader_absent.svg";
        svgloader loader(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool loaded = loader.load(path);
        const std::string logged = testing::internal::GetCapturedStderr();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(loader.dest_screen, nullptr);
        // The whole of stderr is checked, so the loader must print exactly this one line or
        // nothing at all.
        EXPECT_EQ(logged, c.told.empty() ? "" : "SVG drawing " + path + c.told + "\n");
        // Every attempt prints exactly one read line, even for a missing file or a failed parse.
        EXPECT_EQ(printed, "Reading xml from " + path + "\n");
    }
}

// Some editors begin a drawing with a document type whose internal subset
// declares entities. The subset is passed over and the drawing read; a
// reference to one of its entities is not expanded, and TinyXML drops its
// '&'.
TEST_F(SvgLoaderTest, ADocumentTypeWithAnInternalSubsetIsPassedOver)
{
    registerMono();
    const std::string path = writeFile(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
        "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
        "\t<!ENTITY ns_name \"Harrowmede\">\n"
        "]>\n"
        "<svg xmlns=\"&ns_svg;\" width=\"800\" height=\"600\">\n"
        "<rect x=\"100\" y=\"50\" width=\"20\" height=\"10\"/>\n"
        "<text x=\"10\" y=\"300\">&ns_name;</text>\n"
        "</svg>\n");
    svgloader loader(screen.get());
    std::string logged;
    ASSERT_TRUE(loadDrawing(loader, path, &logged));
    EXPECT_EQ(logged, "");
    const std::vector<ScreenEntity*> made = madeOn(*screen);
    ASSERT_EQ(made.size(), 2u);
    ASSERT_NE(dynamic_cast<ScreenShape*>(made[0]), nullptr);
    // The rect still lands at (198, 99), so the subset did not disturb what follows it.
    expectAt(made[0], 198, 99);
    auto* label = dynamic_cast<ScreenLabel*>(made[1]);
    ASSERT_NE(label, nullptr);
    // The entity reference is not replaced. With its '&' dropped, the label reads "ns_name;".
    EXPECT_EQ(label->getText().getSTLString(), "ns_name;");
}

// Every walk of the loader over a drawing (the groups', a text's spans)
// holds at the deepest nesting read; one level more is refused.
TEST_F(SvgLoaderTest, ADrawingNestedToTheLimitIsDrawn)
{
    registerMono();
    // The root, the groups, then the text (or the rectangle beside it) and
    // its span: MAX_XML_NESTING levels in all.
    const int groups = MAX_XML_NESTING - 3;
    auto drawing = [&](const std::string& span) {
        std::string text = "<svg height=\"600\">";
        for (int i = 0; i < groups; ++i)
            text += "<g transform=\"translate(1,0)\">";
        text +=
            "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
            "<text x=\"0\" y=\"300\">Harrow" +
            span + "</text>";
        for (int i = 0; i < groups; ++i)
            text += "</g>";
        return writeFile(text + "</svg>");
    };
    svgloader loader(screen.get());
    std::string logged;
    ASSERT_TRUE(loadDrawing(loader, drawing("<tspan>mede</tspan>"), &logged));
    EXPECT_EQ(logged, "");
    const std::vector<ScreenEntity*> made = madeOn(*screen);
    ASSERT_EQ(made.size(), 2u);
    // Each group adds translate(1,0), so the offsets sum to groups units. The rect's centre is
    // (groups + 5, 5) units, times 1.8.
    expectAt(made[0], (groups + 5) * kScale, 5 * kScale);
    auto* label = dynamic_cast<ScreenLabel*>(made[1]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText().getSTLString(), "Harrowmede");

    // One more span level passes the limit: the load is refused and logged. The screen still holds
    // only the two entities from the first load, so nothing of the refused drawing is added.
    EXPECT_FALSE(loadDrawing(loader, drawing("<tspan><tspan>mede</tspan></tspan>"), &logged));
    EXPECT_NE(logged.find("is not read: elements nest deeper than"), std::string::npos) << logged;
    EXPECT_EQ(madeOn(*screen).size(), 2u);
}

// Inside the root the parser forgives what the guide lists: a value without
// quotes, a '<' in a quoted value, markup it does not know, and a '&' that
// begins no reference, which it leaves out.
TEST_F(SvgLoaderTest, InsideTheRootTheParserForgivesWhatTheGuideSays)
{
    registerMono();
    svgloader loader(screen.get());
    std::string logged;
    // x=100 without quotes, a '<' inside the id and an undeclared ELEMENT markup all pass, and
    // "Harrow&mede" loses its '&'.
    ASSERT_TRUE(loadDrawing(loader,
                            writeDrawing("<rect x=100 y=\"50\" width=\"20\" height=\"10\" "
                                         "id=\"a<b\"/><!ELEMENT x ANY>"
                                         "<text x=\"10\" y=\"300\">Harrow&mede</text>"),
                            &logged));
    EXPECT_EQ(logged, "");
    const std::vector<ScreenEntity*> made = madeOn(*screen);
    ASSERT_EQ(made.size(), 2u);
    // The unquoted x is still read as 100, giving the same (198, 99) centre as a quoted one.
    expectAt(made[0], 198, 99);
    auto* label = dynamic_cast<ScreenLabel*>(made[1]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText().getSTLString(), "Harrowmede");
}
