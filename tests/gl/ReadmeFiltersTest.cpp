// README.md's Filters part drawn as printed. Its material definition and
// shader sources go into the media archive's material folder, loaded as the
// game loads it at start-up; its script lines run in a Lua state with the
// engine's library, on a screen and a scene of the test's that stand for the
// garden's, with a stand-in for project_util.on_key that hands the test the
// key handler. Frames are drawn as the core draws them, scenes then screens,
// over the clear colour a room's drawing sets. Besides the garden's scene,
// one scene made before it and one made after it draw boxes; the same stage
// shows what the archive's fixed-function "CubeMaterial" does as a filter.
// The fog filter draws a scene of boxes at known distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "LuaTestState.h"
#include "ReadmeMaterialRig.h"
#include "ZarnCamera.h"
#include "ZarnImage.h"
#include "ZarnScene.h"
#include "ZarnScenePrimitive.h"
#include "ZarnScreen.h"
#include "ZarnScreenShape.h"

using namespace Zarnock;

namespace {

// The garden's globals as its onLoad leaves them, and project_util.on_key as
// far as the lines use it: the handler is kept for the test to call.
constexpr const char* GARDEN_STAND_IN = R"(
garden = {screen = room_screen, scene = room_scene}
project_util = {on_key = function(handler)
    press = handler
    return {cancel = function() cancelled = true end}
end}
)";

// The media archive's material without a GLSL shader.
constexpr const char* FIXED_FUNCTION_MATERIAL = "CubeMaterial";

constexpr int SIDE = 32;
// The colour behind a room's drawing, dark blue-grey.
const Color PAGE(0x1c / 255.0, 0x1c / 255.0, 0x30 / 255.0, 1.0);

// The screen's box, 8 pixels square, near the window's top-left corner, and
// the pixel seeing it (y from the bottom).
constexpr Number SCREEN_BOX_SIDE = 8;
constexpr Number SCREEN_BOX_CENTRE = 6;
const Color SCREEN_BOX_COLOR(0.3, 0.7, 0.3, 1.0);
constexpr int SCREEN_BOX_X = 6;
constexpr int SCREEN_BOX_Y = SIDE - 1 - 6;

// A box of a scene and the pixel seeing it. Every scene's camera stays at the
// origin looking down -z, where a box of side 0.8 at depth 5 spans about 7 of
// the 32 pixels.
struct Box {
    Vector3 at;
    Number side;
    Color color;
    int pixelX;
    int pixelY;
};
// The garden's in the middle, the earlier scene's at the bottom left, and
// two of the later scene: one at the bottom right, and a small one straight
// behind the garden's, seen at the top right of the garden's box.
const Box GARDEN_BOX{{0, 0, -5}, 0.8, Color(0.8, 0.5, 0.2, 1.0), 14, 14};
const Box EARLIER_BOX{{-1.3, -1.3, -5}, 0.8, Color(0.9, 0.1, 0.4, 1.0), 6, 6};
const Box LATER_BOX{{1.3, -1.3, -5}, 0.8, Color(0.1, 0.3, 0.9, 1.0), 26, 6};
const Box LATER_BEHIND_BOX{{0.3, 0.3, -8}, 0.4, Color(0.6, 0.6, 0.1, 1.0), 17, 17};
// Where nothing is drawn, at the top in the middle.
constexpr int EMPTY_X = 16;
constexpr int EMPTY_Y = 28;

// 8-bit channels round either way; the filter inverts the stored bytes.
constexpr int ROUNDING = 1;

Rgba bytesOf(const Color& color)
{
    const auto byte = [](Number v) { return static_cast<int>(std::lround(v * 255)); };
    return Rgba{byte(color.r), byte(color.g), byte(color.b), 255};
}

// What the README says the filter makes of a pixel: 255 - c on each channel.
Rgba opposite(const Rgba& pixel)
{
    return Rgba{255 - pixel.r, 255 - pixel.g, 255 - pixel.b, pixel.a};
}

// The window's alpha is never seen, so only the colour is compared.
testing::AssertionResult colorNear(Rgba actual, const Rgba& expected)
{
    actual.a = expected.a;
    return pixelNear(actual, expected, ROUNDING);
}

// What each place of the window shows in one frame.
struct Frame {
    Rgba screenBox;
    Rgba gardenBox;
    Rgba earlierBox;
    Rgba laterBox;
    Rgba laterBehindBox;
    Rgba empty;
};

// The README's account of a frame with each filter on or off.
Frame expectedFrame(bool screenFiltered, bool cameraFiltered)
{
    const Rgba page = bytesOf(PAGE);
    // Unfiltered, the garden's box hides the later box behind it.
    Frame frame{bytesOf(SCREEN_BOX_COLOR), bytesOf(GARDEN_BOX.color), bytesOf(EARLIER_BOX.color),
                bytesOf(LATER_BOX.color),  bytesOf(GARDEN_BOX.color), page};
    // The camera filter clears the window, colour and depth, then draws the
    // garden's scene filtered and writes no depth: the later scene draws over
    // it whole, the box behind the garden's too, and the screen over that.
    if (cameraFiltered) {
        frame.gardenBox = opposite(frame.gardenBox);
        frame.earlierBox = opposite(page);
        frame.laterBehindBox = bytesOf(LATER_BEHIND_BOX.color);
        frame.empty = opposite(page);
    }
    // The screen filter covers the window with the screen's picture, whose
    // empty places hold the clear colour.
    if (screenFiltered) {
        const Rgba filteredPage = opposite(page);
        frame = Frame{opposite(frame.screenBox),
                      filteredPage,
                      filteredPage,
                      filteredPage,
                      filteredPage,
                      filteredPage};
    }
    return frame;
}

// A registered scene of the boxes, which it deletes with itself.
std::unique_ptr<Scene> sceneOf(std::initializer_list<Box> boxes)
{
    auto scene = std::make_unique<Scene>();
    scene->ownsChildren = true;
    for (const Box& box : boxes) {
        auto* entity = new ScenePrimitive(PRIMITIVE_BOX, box.side, box.side, box.side, 0, 0);
        entity->setPosition(box.at);
        entity->setColor(box.color);
        scene->addEntity(entity);
    }
    return scene;
}

// The scenes made before and after the garden's, the garden's own, and a
// screen standing for the room's with its box; the scenes register in that
// order, and the core draws them in it.
struct Stage {
    Stage()
    {
        screen.ownsChildren = true;
        auto* screenBox = new ScreenShape(SHAPE_BOX, SCREEN_BOX_SIDE, SCREEN_BOX_SIDE, 0, 0);
        screenBox->setColor(SCREEN_BOX_COLOR);
        screenBox->setPosition(SCREEN_BOX_CENTRE, SCREEN_BOX_CENTRE);
        screen.addChild(screenBox);
    }

    const std::unique_ptr<Scene> earlier = sceneOf({EARLIER_BOX});
    const std::unique_ptr<Scene> garden = sceneOf({GARDEN_BOX});
    const std::unique_ptr<Scene> later = sceneOf({LATER_BOX, LATER_BEHIND_BOX});
    Screen screen;
};

void expectFrameNear(const Frame& drawn, const Frame& expected)
{
    EXPECT_TRUE(colorNear(drawn.screenBox, expected.screenBox)) << "the screen's box";
    EXPECT_TRUE(colorNear(drawn.gardenBox, expected.gardenBox)) << "the garden's box";
    EXPECT_TRUE(colorNear(drawn.earlierBox, expected.earlierBox))
        << "the box of the scene made before the garden's";
    EXPECT_TRUE(colorNear(drawn.laterBox, expected.laterBox))
        << "the box of the scene made after the garden's";
    EXPECT_TRUE(colorNear(drawn.laterBehindBox, expected.laterBehindBox))
        << "the later scene's box behind the garden's";
    EXPECT_TRUE(colorNear(drawn.empty, expected.empty)) << "where nothing is drawn";
}

}  // namespace

class ReadmeFiltersTest : public ReadmeMaterialRig {
protected:
    ReadmeFiltersTest() : ReadmeMaterialRig(SIDE, "### Filters") {}

    // One frame as the core draws it, read at each place.
    Frame drawFrame(const std::string& pictureName)
    {
        services->Update(0);
        std::unique_ptr<Image> picture(renderer.renderScreenToImage());
        savePictureForReview(*picture, pictureName);
        const auto seen = [this](const Box& box) { return pixelAt(box.pixelX, box.pixelY); };
        return Frame{pixelAt(SCREEN_BOX_X, SCREEN_BOX_Y),
                     seen(GARDEN_BOX),
                     seen(EARLIER_BOX),
                     seen(LATER_BOX),
                     seen(LATER_BEHIND_BOX),
                     pixelAt(EMPTY_X, EMPTY_Y)};
    }
};

// The README says: S turns the filter on and off over the screen, C over the
// scene; a filtered pixel's channels c become 255 - c; the screen filter
// covers the scenes under the screen; the camera filter clears the window,
// colour and depth, first, later scenes draw over its picture as over an
// empty window, and the screen draws over it unfiltered.
TEST_F(ReadmeFiltersTest, TheKeysTurnTheReadmesFilterOnAndOffOverTheScreenAndTheScene)
{
    ASSERT_TRUE(loadMediaWithReadmeMaterial("invert"));
    std::string onLoad, onClose;
    ASSERT_TRUE(readBlock(GARDEN_ON_LOAD_ADDITION, onLoad));
    ASSERT_TRUE(readBlock(GARDEN_ON_CLOSE_ADDITION, onClose));
    // As a room's drawing sets it.
    renderer.setClearColor(PAGE);
    Stage stage;

    LuaTestState lua;
    lua.openZarncore();
    lua.setHandle("room_screen", &stage.screen);
    lua.setHandle("room_scene", stage.garden.get());
    ASSERT_EQ(lua.run(GARDEN_STAND_IN), "");
    ASSERT_EQ(lua.run(onLoad), "");

    struct Step {
        const char* name;
        char key;  // pressed before the frame; 0 for none
        bool screenFiltered;
        bool cameraFiltered;
    };
    const Step steps[] = {
        {"no key: no filter", 0, false, false},
        {"S: the screen filtered", 's', true, false},
        {"then C: both filtered", 'c', true, true},
        {"then S: the scene filtered", 's', false, true},
        {"then C: no filter again", 'c', false, false},
    };
    int stepNumber = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key) {
            ASSERT_EQ(lua.run("press(string.byte('" + std::string(1, step.key) + "'))"), "");
        }
        expectFrameNear(drawFrame("ReadmeFilters_" + std::to_string(stepNumber++) + ".png"),
                        expectedFrame(step.screenFiltered, step.cameraFiltered));
    }

    ASSERT_EQ(lua.run(onClose), "");
    EXPECT_TRUE(lua.boolean("cancelled")) << "the README's onClose line cancels the key listener";
}

// The README says: a material without a GLSL shader is taken as a filter
// but draws nothing of the picture, its quad on the top-left pixel alone.
// Over the screen, the screen's drawing is left out and the scenes stay as
// they drew; over the garden's scene, the window stays as the filter cleared
// it, and only what draws after it shows.
TEST_F(ReadmeFiltersTest, AMaterialWithoutAGLSLShaderLeavesTheFilteredDrawingOut)
{
    ASSERT_TRUE(loadMediaWithReadmeMaterial("invert"));
    renderer.setClearColor(PAGE);
    Stage stage;
    Camera* camera = stage.garden->getDefaultCamera();
    const Frame unfiltered = expectedFrame(false, false);
    const Rgba page = bytesOf(PAGE);

    Frame screenLeftOut = unfiltered;
    screenLeftOut.screenBox = page;
    stage.screen.setScreenShader(FIXED_FUNCTION_MATERIAL);
    EXPECT_TRUE(stage.screen.hasFilterShader());
    expectFrameNear(drawFrame("ReadmeFilters_fixed_screen.png"), screenLeftOut);

    Frame sceneLeftOut = unfiltered;
    sceneLeftOut.gardenBox = page;
    sceneLeftOut.earlierBox = page;
    sceneLeftOut.laterBehindBox = bytesOf(LATER_BEHIND_BOX.color);
    stage.screen.clearScreenShader();
    camera->setPostFilter(FIXED_FUNCTION_MATERIAL);
    EXPECT_TRUE(camera->hasFilterShader());
    expectFrameNear(drawFrame("ReadmeFilters_fixed_camera.png"), sceneLeftOut);
}

namespace {

// The fog's scene: boxes whose faces towards the camera stand 3, 10 and 12.5
// units ahead, where the README's fog is none, half and three quarters. At d
// units ahead a unit spans 16 / (d tan 22.5°) of the 32 pixels, so the
// pixel at a box's centre is (6, 6), (25, 6) and (16, 26) (y from the
// bottom).
struct FoggedBox {
    Box box;
    Number ahead;
};
const FoggedBox NEAR_BOX{{{-0.8, -0.8, -3.5}, 1, Color(0.9, 0.1, 0.4, 1.0), 6, 6}, 3};
const FoggedBox MIDDLE_BOX{{{2.5, -2.5, -11}, 2, Color(0.1, 0.3, 0.9, 1.0), 25, 6}, 10};
const FoggedBox FAR_BOX{{{0, 3.5, -14}, 3, Color(0.8, 0.5, 0.2, 1.0), 16, 26}, 12.5};
// Where nothing is drawn, halfway up at the right.
constexpr int FOG_EMPTY_X = 28;
constexpr int FOG_EMPTY_Y = 16;

// What the README says its fog makes of a colour d units ahead: the colour
// mixed with grey 0.6, none of it up to 5 units, all of it from 15 on.
Rgba fogged(const Color& color, Number ahead)
{
    const Number fog = std::clamp((ahead - 5) / 10, 0.0, 1.0);
    const auto mixed = [fog](Number c) { return c * (1 - fog) + 0.6 * fog; };
    return bytesOf(Color(mixed(color.r), mixed(color.g), mixed(color.b), 1.0));
}

}  // namespace

// The README's fog filter, turned on in the garden by the line it prints,
// takes the depth back to the distance as it says: the boxes ahead of the
// camera are as fogged as their distances make them, and where nothing was
// drawn the fog is whole.
TEST_F(ReadmeFiltersTest, TheFogGoesByTheDistanceTakenBackFromTheDepth)
{
    ASSERT_TRUE(loadMediaWithReadmeFiles({"invert.vert", "fog.frag", "fog.mat"}));
    std::string turnOn;
    ASSERT_TRUE(readCodeSpan("Zarncore.Camera_setPostFilter(garden.camera, ", turnOn));
    renderer.setClearColor(PAGE);
    const std::unique_ptr<Scene> garden = sceneOf({NEAR_BOX.box, MIDDLE_BOX.box, FAR_BOX.box});
    LuaTestState lua;
    lua.openZarncore();
    lua.setHandle("camera", garden->getDefaultCamera());
    ASSERT_EQ(lua.run("garden = {camera = camera}"), "");
    ASSERT_EQ(lua.run(turnOn), "");
    ASSERT_TRUE(garden->getDefaultCamera()->hasFilterShader()) << turnOn;

    services->Update(0);
    std::unique_ptr<Image> picture(renderer.renderScreenToImage());
    savePictureForReview(*picture, "ReadmeFilters_fog.png");
    for (const FoggedBox& foggedBox : {NEAR_BOX, MIDDLE_BOX, FAR_BOX}) {
        SCOPED_TRACE(testing::Message() << "the box " << foggedBox.ahead << " units ahead");
        const Box& box = foggedBox.box;
        EXPECT_TRUE(colorNear(pixelAt(box.pixelX, box.pixelY), fogged(box.color, foggedBox.ahead)));
    }
    EXPECT_TRUE(colorNear(pixelAt(FOG_EMPTY_X, FOG_EMPTY_Y), fogged(PAGE, 100)))
        << "where nothing was drawn, the far plane";
}
