// README.md's Lights part drawn as printed. Its material definition and
// shader sources go into the material folder of the media archive (unpacked
// as "media.pak" into the working folder), which is mounted and loaded as the
// game loads it at start-up, beside the archive's own "CubeMaterial". Its
// script lines run in a Lua state with the engine's library, on a scene of
// the test's that stands for the garden's. A camera straight above the box
// they make looks down on its top, and on a "CubeMaterial" box of the same
// size beside it, inside the same spot light's cone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LuaTestState.h"
#include "ReadmeMaterialRig.h"
#include "ZarnCamera.h"
#include "ZarnMaterial.h"
#include "ZarnScene.h"
#include "ZarnSceneLight.h"
#include "ZarnScenePrimitive.h"

using namespace Zarnock;

namespace {

// What the definition names, and the archive's own material.
constexpr const char* LIT_MATERIAL = "LitMaterial";
constexpr const char* CUBE_MATERIAL = "CubeMaterial";

// The camera looks straight down from 3.5 above the boxes' tops (y 1.5)
// through a 45-degree field of view, so 32 pixels span 2.9 units at the tops:
// column 10 sees the middle of the README's box top at x 0.5, column 21 that
// of the "CubeMaterial" box at x 1.5, and row 16 both at z 2.5.
constexpr int SIDE = 32;
const Vector3 CAMERA_AT(1, 5, 2.5);
const Vector3 CUBE_BOX_AT(1.5, 1.25, 2.5);
constexpr Number BOX_SIDE = 0.5;
constexpr int LIT_BOX_COLUMN = 10;
constexpr int CUBE_BOX_COLUMN = 21;
constexpr int BOXES_ROW = 16;
// The clear colour of every frame, dark blue, and what it gives.
constexpr Number CLEAR_BLUE = 0.4;
const Rgba BACKGROUND{0, 0, 102, 255};

// The same draw gives the same pixels; 8-bit channels round either way.
constexpr int ROUNDING = 1;
// The light adds at least this much of 255 to every channel of the lit top.
constexpr int CLEARLY_BRIGHTER = 100;

testing::AssertionResult clearlyBrighter(const Rgba& lit, const Rgba& unlit)
{
    const bool brighter = lit.r >= unlit.r + CLEARLY_BRIGHTER &&
                          lit.g >= unlit.g + CLEARLY_BRIGHTER &&
                          lit.b >= unlit.b + CLEARLY_BRIGHTER;
    if (brighter)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << lit.r << ", " << lit.g << ", " << lit.b << ") is not " << CLEARLY_BRIGHTER
           << " brighter on every channel than (" << unlit.r << ", " << unlit.g << ", " << unlit.b
           << ")";
}

// The two boxes' tops in one frame.
struct Tops {
    Rgba litBox;
    Rgba cubeBox;
};

}  // namespace

class ReadmeLightsTest : public ReadmeMaterialRig {
protected:
    ReadmeLightsTest() : ReadmeMaterialRig(SIDE, "### Lights") {}

    // One frame with the light on or off and the scene's lighting flag set so.
    Tops drawTops(Scene* scene, SceneLight* light, bool lightOn, bool lighting)
    {
        light->enabled = lightOn;
        scene->enableLighting(lighting);
        drawFrame(0, 0, CLEAR_BLUE);
        return {pixelAt(LIT_BOX_COLUMN, BOXES_ROW), pixelAt(CUBE_BOX_COLUMN, BOXES_ROW)};
    }
};

// The README says: without the light its box is black, with it the box's top
// is bright; lights do not reach "CubeMaterial"; Scene_enableLighting changes
// nothing drawn.
TEST_F(ReadmeLightsTest, TheLightBrightensTheReadmesMaterialAndNotCubeMaterial)
{
    ASSERT_TRUE(loadMediaWithReadmeMaterial("lit"));
    auto* scene = new Scene();
    scene->ownsChildren = true;
    auto* cubeBox = new ScenePrimitive(PRIMITIVE_BOX, BOX_SIDE, BOX_SIDE, BOX_SIDE, 0, 0);
    cubeBox->setMaterialByName(CUBE_MATERIAL);
    ASSERT_NE(cubeBox->getMaterial(), nullptr) << "the media archive has no " << CUBE_MATERIAL;
    cubeBox->setColor(0.9, 0.9, 0.8, 1.0);
    cubeBox->setPosition(CUBE_BOX_AT);
    scene->addEntity(cubeBox);
    Camera* camera = scene->getDefaultCamera();
    camera->setPosition(CAMERA_AT);
    camera->setPitch(-90);

    std::string onLoad, onClose;
    ASSERT_TRUE(readBlock(GARDEN_ON_LOAD_ADDITION, onLoad));
    ASSERT_TRUE(readBlock(GARDEN_ON_CLOSE_ADDITION, onClose));
    LuaTestState lua;
    lua.openZarncore();
    lua.setHandle("room_scene", scene);
    ASSERT_EQ(lua.run("garden = {scene = room_scene}"), "");
    ASSERT_EQ(lua.run(onLoad), "");
    ASSERT_EQ(scene->getNumLights(), 1) << "the README's lines add one light";
    SceneLight* light = scene->getLight(0);
    bool litMaterialUsed = false;
    for (int i = 0; i < scene->getNumEntities(); ++i) {
        auto* mesh = dynamic_cast<SceneMesh*>(scene->getEntity(i));
        const Material* material = mesh ? mesh->getMaterial() : nullptr;
        litMaterialUsed = litMaterialUsed || (material && material->getName() == LIT_MATERIAL);
    }
    ASSERT_TRUE(litMaterialUsed) << "a mesh of the README's lines draws with " << LIT_MATERIAL;

    struct Case {
        const char* name;
        bool lightOn;
        bool lighting;
    };
    const Case cases[] = {
        {"no light", false, false},
        {"the light", true, false},
        {"no light, Scene_enableLighting on", false, true},
        {"the light, Scene_enableLighting on", true, true},
    };
    std::vector<Tops> tops;
    for (const Case& c : cases)
        tops.push_back(drawTops(scene, light, c.lightOn, c.lighting));
    savePicture(scene, camera, "ReadmeLights_lit.png");
    drawTops(scene, light, false, false);
    savePicture(scene, camera, "ReadmeLights_unlit.png");

    const Tops& unlit = tops[0];
    const Tops& lit = tops[1];
    EXPECT_FALSE(pixelNear(unlit.cubeBox, BACKGROUND, CLEARLY_BRIGHTER))
        << "the camera sees the " << CUBE_MATERIAL << " box";
    EXPECT_TRUE(pixelNear(unlit.litBox, PlainColors::BLACK, ROUNDING))
        << "nothing lights the README's box without the light";
    EXPECT_TRUE(clearlyBrighter(lit.litBox, unlit.litBox)) << "the light lights its top";
    for (size_t i = 0; i < tops.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(pixelNear(tops[i].cubeBox, unlit.cubeBox, ROUNDING))
            << "lights do not reach " << CUBE_MATERIAL;
        const Tops& lightingOff = cases[i].lightOn ? lit : unlit;
        EXPECT_TRUE(pixelNear(tops[i].litBox, lightingOff.litBox, ROUNDING))
            << "the scene's lighting flag changes nothing drawn";
    }

    ASSERT_EQ(lua.run(onClose), "");
    EXPECT_EQ(scene->getNumLights(), 0) << "the README's lines delete the light";
    delete scene;
}
