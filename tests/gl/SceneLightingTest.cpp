// Lit, shadowed and filtered scenes drawn by the scene manager on a real
// 32 x 32 context, with materials of the smallest GLSL programs loaded from a
// content folder: an area light brightens the box face turned towards it, a
// shadow-casting spot light darkens the wall behind a box, a camera's post
// filter changes the whole frame, a scene made after the filtered one draws
// over its picture, and a screen's filter turned on and off many times, and
// switched between two materials, still draws the material on at the time.
// Each case also saves a picture under the build folder for a person to look
// at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "SceneLightingRig.h"
#include "ZarnCamera.h"
#include "ZarnMesh.h"
#include "ZarnScene.h"
#include "ZarnSceneLight.h"
#include "ZarnSceneMesh.h"
#include "ZarnScreen.h"
#include "ZarnScreenShape.h"

using namespace Zarnock;

namespace {

// Per-pixel diffuse light from gl_LightSource[0] in eye space, over the
// light's ambient, times the entity colour.
const char* const LIT_VERTEX =
    "varying vec3 normal;\n"
    "varying vec3 eyePosition;\n"
    "void main() {\n"
    "    normal = gl_NormalMatrix * gl_Normal;\n"
    "    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";
const char* const LIT_FRAGMENT =
    "varying vec3 normal;\n"
    "varying vec3 eyePosition;\n"
    "void main() {\n"
    "    vec3 toLight = normalize(gl_LightSource[0].position.xyz - eyePosition);\n"
    "    float facing = max(dot(normalize(normal), toLight), 0.0);\n"
    "    vec3 light = gl_LightSource[0].ambient.rgb + gl_LightSource[0].diffuse.rgb * facing;\n"
    "    gl_FragColor = vec4(gl_Color.rgb * light, 1.0);\n"
    "}\n";

// The first spot light's colour, a quarter of it where the light's depth map
// holds something nearer: the world point goes through the model matrix and
// the light's texture matrix, both as the engine hands them over. Beyond the
// map the border reads as depth 0, so the saved picture shows the wall dark
// outside the light's 60-degree shadow frustum.
const char* const SHADOWED_VERTEX =
    "uniform mat4 modelMatrix;\n"
    "uniform mat4 shadowMatrix0;\n"
    "varying vec4 shadowCoord;\n"
    "void main() {\n"
    "    shadowCoord = shadowMatrix0 * (modelMatrix * gl_Vertex);\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";
const char* const SHADOWED_FRAGMENT =
    "uniform sampler2D shadowMap0;\n"
    "varying vec4 shadowCoord;\n"
    "void main() {\n"
    "    vec3 c = shadowCoord.xyz / shadowCoord.w;\n"
    "    float shade = texture2D(shadowMap0, c.xy).r < c.z - 0.001 ? 0.25 : 1.0;\n"
    "    gl_FragColor = vec4(gl_Color.rgb * gl_LightSource[0].diffuse.rgb * shade, 1.0);\n"
    "}\n";

// The renderer's screen quad has its corners in clip space already (-1 to 1
// over the viewport), so a filter pass hands them on untransformed.
const char* const SCREEN_VERTEX =
    "void main() {\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = gl_Vertex;\n"
    "}\n";
const char* const INVERT_FRAGMENT =
    "uniform sampler2D screenColorBuffer;\n"
    "void main() {\n"
    "    vec4 c = texture2D(screenColorBuffer, gl_TexCoord[0].xy);\n"
    "    gl_FragColor = vec4(1.0 - c.rgb, 1.0);\n"
    "}\n";
const char* const SWAP_FRAGMENT =
    "uniform sampler2D screenColorBuffer;\n"
    "void main() {\n"
    "    vec4 c = texture2D(screenColorBuffer, gl_TexCoord[0].xy);\n"
    "    gl_FragColor = vec4(c.bgr, 1.0);\n"
    "}\n";
const char* const EXPOSURE_FRAGMENT =
    "uniform sampler2D screenColorBuffer;\n"
    "uniform float exposure;\n"
    "void main() {\n"
    "    vec4 c = texture2D(screenColorBuffer, gl_TexCoord[0].xy);\n"
    "    gl_FragColor = vec4(c.rgb * exposure, 1.0);\n"
    "}\n";

const char* const MATERIALS = R"(<?xml version="1.0" ?>
<materials_file>
    <shaders>
        <shader type="glsl" name="LitShader" numAreaLights="1" numSpotLights="0">
            <vp source="lit.vert"/>
            <fp source="lit.frag"/>
        </shader>
        <shader type="glsl" name="ShadowedShader" numAreaLights="0" numSpotLights="1">
            <vp source="shadowed.vert"/>
            <fp source="shadowed.frag"/>
        </shader>
        <shader type="glsl" name="InvertShader">
            <vp source="screen.vert"/>
            <fp source="invert.frag"/>
        </shader>
        <shader type="glsl" name="SwapShader">
            <vp source="screen.vert"/>
            <fp source="swap.frag"/>
        </shader>
        <shader type="glsl" name="ExposureShader">
            <vp source="screen.vert"/>
            <fp source="exposure.frag">
                <params><param name="exposure" type="Number" default="1"/></params>
            </fp>
        </shader>
    </shaders>
    <materials>
        <material name="Lit"><shader name="LitShader"/></material>
        <material name="Shadowed"><shader name="ShadowedShader"/></material>
        <material name="Invert"><shader name="InvertShader"/></material>
        <material name="Swap"><shader name="SwapShader"/></material>
        <material name="Exposure"><shader name="ExposureShader"/></material>
    </materials>
</materials_file>
)";

// 8-bit channels of a value v come out as v * 255 rounded either way.
constexpr int ROUNDING = 1;
// The light's direction changes a little across the pixels of a face.
constexpr int ACROSS_FACE = 4;

// The clear colour of every frame: dark blue, so a black box stands out.
constexpr Number CLEAR_BLUE = 0.4;
const Rgba BACKGROUND{0, 0, 102, 255};

Rgba rgbaOf(Number r, Number g, Number b)
{
    const auto channel = [](Number v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return Rgba{channel(r), channel(g), channel(b), 255};
}

// Lambert's cosine at a point of a face for a light at the position.
Number facing(const Vector3& normal, const Vector3& point, const Vector3& light)
{
    Vector3 toLight = light - point;
    toLight.Normalize();
    return std::max(normal.dot(toLight), 0.0);
}

}  // namespace

class SceneLightingTest : public SceneLightingRig {
protected:
    void SetUp() override
    {
        SceneLightingRig::SetUp();
        if (IsSkipped())
            return;
        loadContent({{"lit.vert", LIT_VERTEX},
                     {"lit.frag", LIT_FRAGMENT},
                     {"shadowed.vert", SHADOWED_VERTEX},
                     {"shadowed.frag", SHADOWED_FRAGMENT},
                     {"screen.vert", SCREEN_VERTEX},
                     {"invert.frag", INVERT_FRAGMENT},
                     {"swap.frag", SWAP_FRAGMENT},
                     {"exposure.frag", EXPOSURE_FRAGMENT},
                     {"lighting.mat", MATERIALS}});
    }

    // A registered scene that deletes its entities with it.
    static Scene* newScene()
    {
        auto* scene = new Scene();
        scene->ownsChildren = true;
        return scene;
    }

    static SceneMesh* addMesh(Scene* scene, Mesh* mesh, const Vector3& position, const Color& color)
    {
        auto* entity = new SceneMesh(mesh);
        entity->setPosition(position);
        entity->setColor(color);
        scene->addEntity(entity);
        return entity;
    }

    // A square of the half side facing the camera, wound counter-clockwise
    // as the camera sees it.
    static SceneMesh* addSquare(Scene* scene, Number half, const Vector3& position,
                                const Color& color)
    {
        auto mesh = meshOf(
            MESH_QUADS, {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}});
        return addMesh(scene, mesh.release(), position, color);
    }

    static SceneMesh* addBox(Scene* scene, Number side, const Vector3& position, const Color& color)
    {
        auto* mesh = new Mesh(MESH_QUADS);
        mesh->createBox(side, side, side);
        // Generated boxes have smoothed corner normals; lit faces are flat here.
        mesh->calculateNormals(false, 90);
        return addMesh(scene, mesh, position, color);
    }

    void drawFrame() { SceneLightingRig::drawFrame(0, 0, CLEAR_BLUE); }
};

// The camera looks down -z from the origin at a box of side 2 turned 45
// degrees about y: one face is seen left of the centre, facing (-1, 0, 1)
// / sqrt 2, and one right of it, facing (1, 0, 1) / sqrt 2, whichever way the
// turn goes. Pixel columns 11 and 20 see the two faces at mirrored points.
TEST_F(SceneLightingTest, AnAreaLightBrightensTheBoxFaceTurnedTowardsIt)
{
    Scene* scene = newScene();
    scene->ambientColor = Color(0.1, 0.1, 0.1, 1.0);
    const Vector3 centre(0, 0, -6);
    const Color boxColor(1.0, 0.5, 0.25, 1.0);
    SceneMesh* box = addBox(scene, 2, centre, boxColor);
    box->setYaw(45);
    box->setMaterialByName("Lit");
    ASSERT_NE(box->getMaterial(), nullptr) << "the content folder gave no Lit material";
    auto* light = new SceneLight(AREA_LIGHT, scene, 1, 1, 0, 0);
    scene->addLight(light);

    const Number half = std::sqrt(0.5);
    const Vector3 leftNormal(-half, 0, half);
    const Vector3 rightNormal(half, 0, half);
    const Vector3 leftFace = centre + leftNormal;
    const Vector3 rightFace = centre + rightNormal;
    const Vector3 rightLight(50, 0, -6);
    const Vector3 leftLight(-50, 0, -6);
    constexpr Number AMBIENT = 0.1;
    struct Case {
        const char* name;
        Vector3 lightPosition;
        bool enabled;
        Number leftLevel;  // ambient plus diffuse; 0 where nothing lights
        Number rightLevel;
        const char* picture;
    };
    const Case cases[] = {
        {"a light to the right lights the right face only", rightLight, true, AMBIENT,
         AMBIENT + facing(rightNormal, rightFace, rightLight), "SceneLighting_area_right.png"},
        {"a light to the left lights the left face only", leftLight, true,
         AMBIENT + facing(leftNormal, leftFace, leftLight), AMBIENT, "SceneLighting_area_left.png"},
        // The ambient colour reaches a shader through the light it lights.
        {"a disabled light leaves the box dark", rightLight, false, 0, 0,
         "SceneLighting_area_disabled.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        light->setPosition(c.lightPosition);
        light->enabled = c.enabled;
        drawFrame();
        const auto lit = [&](Number level) {
            return rgbaOf(boxColor.r * level, boxColor.g * level, boxColor.b * level);
        };
        EXPECT_TRUE(pixelNear(pixelAt(11, 16), lit(c.leftLevel), ACROSS_FACE)) << "left face";
        EXPECT_TRUE(pixelNear(pixelAt(20, 16), lit(c.rightLevel), ACROSS_FACE)) << "right face";
        EXPECT_TRUE(pixelNear(pixelAt(2, 2), BACKGROUND, ROUNDING)) << "beside the box";
        savePicture(scene, scene->getDefaultCamera(), c.picture);
    }
}

// A box of side 1 floats 6 units ahead of the camera in front of a wall 10
// units ahead; a spot light beside the camera shines down -z, so the box's
// shadow falls on the wall on the side away from the light. Column 8 sees the
// wall 1.9 units left of the centre, column 24 the mirrored point; both are
// inside the 60-degree shadow map of a light 2 units to either side. The map
// takes each size asked for, the depth texture's own size included, and stays
// the one texture made first.
TEST_F(SceneLightingTest, ASpotLightCastsTheBoxsShadowOntoTheWallBehindIt)
{
    Scene* scene = newScene();
    const Color wallColor(0.8, 0.8, 0.8, 1.0);
    const Color boxColor(1.0, 0.2, 0.2, 1.0);
    // Facing the light as well as the camera.
    SceneMesh* wall = addSquare(scene, 5, Vector3(0, 0, -10), wallColor);
    SceneMesh* box = addBox(scene, 1, Vector3(0, 0, -6), boxColor);
    for (SceneMesh* mesh : {wall, box}) {
        mesh->setMaterialByName("Shadowed");
        ASSERT_NE(mesh->getMaterial(), nullptr) << "the content folder gave no Shadowed material";
    }
    auto* light = new SceneLight(SPOT_LIGHT, scene, 1, 1, 0, 0);
    scene->addLight(light);

    const Rgba lit = rgbaOf(wallColor.r, wallColor.g, wallColor.b);
    const Rgba shadow = rgbaOf(wallColor.r / 4, wallColor.g / 4, wallColor.b / 4);
    struct Case {
        const char* name;
        int mapSize;  // asked for before the frame, in turn
        Number lightX;
        bool boxCastsShadows;
        Rgba leftWall;
        Rgba rightWall;
        const char* picture;
    };
    const Case cases[] = {
        {"a light to the right puts the shadow on the left", 512, 2, true, shadow, lit,
         "SceneLighting_shadow_right.png"},
        {"a larger map, a light to the left puts the shadow on the right", 1024, -2, true, lit,
         shadow, "SceneLighting_shadow_left.png"},
        {"the same size again, a box that casts no shadow leaves the wall lit", 1024, 2, false, lit,
         lit, "SceneLighting_shadow_none.png"},
        {"a smaller map casts the shadow again", 128, 2, true, shadow, lit,
         "SceneLighting_shadow_small.png"},
    };
    light->enableShadows(true, cases[0].mapSize);
    ASSERT_NE(light->getZBufferTexture(), nullptr) << "no depth texture for the shadow map";
    const LifetimeWatch firstMap = light->getZBufferTexture()->watch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        light->enableShadows(true, c.mapSize);
        ASSERT_TRUE(firstMap.alive()) << "the first map was freed";
        const auto* map = static_cast<const OpenGLTexture*>(light->getZBufferTexture());
        EXPECT_EQ(levelParameterOf(map->getTextureID(), GL_TEXTURE_WIDTH), c.mapSize);
        EXPECT_EQ(levelParameterOf(map->getTextureID(), GL_TEXTURE_HEIGHT), c.mapSize);
        light->setPosition(c.lightX, 0, 0);
        box->castShadows = c.boxCastsShadows;
        drawFrame();
        EXPECT_TRUE(pixelNear(pixelAt(8, 16), c.leftWall, ROUNDING)) << "wall left of the box";
        EXPECT_TRUE(pixelNear(pixelAt(24, 16), c.rightWall, ROUNDING)) << "wall right of the box";
        EXPECT_TRUE(
            pixelNear(pixelAt(16, 16), rgbaOf(boxColor.r, boxColor.g, boxColor.b), ROUNDING))
            << "the box's face towards the light is not in its own shadow";
        EXPECT_EQ(renderer.getViewportWidth(), width) << "the shadow pass gives the viewport back";
        savePicture(scene, scene->getDefaultCamera(), c.picture);
    }
}

// A script may hold the map SceneLight_getZBufferTexture gave it and draw
// it, here with a screen shape over the window, whatever size the light's map
// takes later. A caster facing away from the light (the shadow pass draws
// back faces) fills the left half of its view 1 unit ahead; the right half
// keeps the cleared depth, 1. Rows near the top and the bottom are checked,
// so a map drawn only in part (a viewport of another size) shows.
TEST_F(SceneLightingTest, AHeldShadowMapTakesEachNewSizeAndStillDraws)
{
    Scene* scene = newScene();
    addMesh(scene, meshOf(MESH_QUADS, {{-5, -5, 0}, {-5, 5, 0}, {0, 5, 0}, {0, -5, 0}}).release(),
            Vector3(0, 0, -1), Color(1.0, 1.0, 1.0, 1.0));
    auto* light = new SceneLight(SPOT_LIGHT, scene, 1, 1, 0, 0);
    scene->addLight(light);
    light->enableShadows(true, 512);
    Texture* held = light->getZBufferTexture();
    ASSERT_NE(held, nullptr) << "no depth texture for the shadow map";
    const LifetimeWatch heldLife = held->watch();
    ScreenShape shape(SHAPE_BOX, width, height);
    shape.setPosition(width / 2, height / 2);
    shape.setTexture(held);
    shape.setRenderer(&renderer);

    // The depth 1 unit ahead in the renderer's 0.1 to 100 projection.
    const Number nearPlane = 0.1f;
    const Number farPlane = 100;
    const Number caster = ((farPlane + nearPlane) / (farPlane - nearPlane) -
                           2 * farPlane * nearPlane / (farPlane - nearPlane) + 1) /
                          2;
    const Rgba casterDepth = rgbaOf(caster, caster, caster);
    const Rgba clearedDepth = rgbaOf(1, 1, 1);
    struct Case {
        const char* name;
        std::function<void()> change;
        unsigned int side;
    };
    const Case cases[] = {
        {"as first made", [] {}, 512},
        {"a larger map", [light] { light->enableShadows(true, 1024); }, 1024},
        {"off, then on again at the default size",
         [light] {
             light->enableShadows(false);
             light->enableShadows(true);
         },
         256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(heldLife.alive()) << "the map a holder has was freed";
        EXPECT_EQ(light->getZBufferTexture(), held);
        EXPECT_EQ(held->getWidth(), c.side);
        EXPECT_EQ(held->getHeight(), c.side);
        const unsigned int name = static_cast<OpenGLTexture*>(held)->getTextureID();
        EXPECT_EQ(levelParameterOf(name, GL_TEXTURE_WIDTH), static_cast<int>(c.side));
        EXPECT_EQ(levelParameterOf(name, GL_TEXTURE_HEIGHT), static_cast<int>(c.side));

        drawFrame();
        renderer.setOrthoMode(0, 0);
        shape.updateEntityMatrix();
        shape.transformAndRender();
        for (const int y : {3, height - 4}) {
            EXPECT_TRUE(pixelNear(pixelAt(8, y), casterDepth, ROUNDING)) << "left, row " << y;
            EXPECT_TRUE(pixelNear(pixelAt(width - 9, y), clearedDepth, ROUNDING))
                << "right, row " << y;
        }
    }
}

// A red square 5 units ahead of the camera over the blue clear colour, seen
// through the camera's post filter, which draws the scene into its own
// texture first and then runs the material's pass over the whole window.
TEST_F(SceneLightingTest, APostFilterChangesTheWholeFrame)
{
    const Rgba red{255, 0, 0, 255};
    enum class Then { Keep, Remove };
    struct Case {
        const char* name;
        const char* material;
        Number exposure;  // set after the filter is made
        Then then;
        Rgba centre;
        Rgba corner;
        const char* picture;
    };
    const Case cases[] = {
        {"inverted", "Invert", 1, Then::Keep, Rgba{0, 255, 255, 255}, Rgba{255, 255, 153, 255},
         "SceneLighting_filter_invert.png"},
        {"scaled by the exposure set after the filter", "Exposure", 0.5, Then::Keep,
         rgbaOf(0.5, 0, 0), rgbaOf(0, 0, CLEAR_BLUE * 0.5), "SceneLighting_filter_exposure.png"},
        {"a removed filter draws the scene as it is", "Invert", 1, Then::Remove, red, BACKGROUND,
         "SceneLighting_filter_removed.png"},
        {"a name no material has leaves the frame unfiltered", "NoSuchMaterial", 1, Then::Keep, red,
         BACKGROUND, "SceneLighting_filter_unknown.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = newScene();
        addSquare(scene, 1, Vector3(0, 0, -5), Color(1.0, 0.0, 0.0, 1.0));
        Camera* camera = scene->getDefaultCamera();
        camera->setPostFilter(c.material);
        camera->setExposureLevel(c.exposure);
        if (c.then == Then::Remove)
            camera->removePostFilter();
        drawFrame();
        EXPECT_TRUE(pixelNear(pixelAt(16, 16), c.centre, ROUNDING)) << "the square";
        EXPECT_TRUE(pixelNear(pixelAt(1, 1), c.corner, ROUNDING)) << "the background";
        EXPECT_EQ(renderer.getViewportWidth(), width);
        savePicture(scene, camera, c.picture);
        delete scene;
    }
}

// The filtered scene's red square 5 units ahead; a scene made after it has a
// green square 8 units ahead and a larger yellow one 9 units ahead, both
// behind the red square and the yellow drawn last, and a green square 5 units
// ahead at the top right, over the filtered clear colour. The filter clears
// the window's depth and its quad writes none, so the later scene draws over
// the filtered picture wherever its squares are, and its own depth still
// decides between them.
TEST_F(SceneLightingTest, ScenesMadeAfterAFilteredSceneDrawOverItsPictureAtTheirOwnDepth)
{
    const Color green(0.0, 1.0, 0.0, 1.0);
    Scene* filtered = newScene();
    addSquare(filtered, 1, Vector3(0, 0, -5), Color(1.0, 0.0, 0.0, 1.0));
    filtered->getDefaultCamera()->setPostFilter("Invert");
    Scene* later = newScene();
    addSquare(later, 0.5, Vector3(0, 0, -8), green);
    addSquare(later, 1.2, Vector3(0, 0, -9), Color(1.0, 1.0, 0.0, 1.0));
    addSquare(later, 0.4, Vector3(1.3, 1.3, -5), green);
    drawFrame();
    std::unique_ptr<Image> picture(renderer.renderScreenToImage());
    savePictureForReview(*picture, "SceneLighting_filter_later_scene.png");

    struct Probe {
        const char* name;
        int x;
        int y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"the later green square before the yellow one", 16, 16, rgbaOf(0, 1, 0)},
        {"the later yellow square behind the filtered square", 12, 16, rgbaOf(1, 1, 0)},
        {"the later green square over the filtered clear colour", 27, 27, rgbaOf(0, 1, 0)},
        {"the filtered square", 16, 22, rgbaOf(0, 1, 1)},
        {"the filtered clear colour", 1, 1, rgbaOf(1, 1, 1 - CLEAR_BLUE)},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(pixelNear(pixelAt(p.x, p.y), p.expected, ROUNDING)) << p.name;
    delete later;
    delete filtered;
}

namespace {

Color invertedColor(const Color& c)
{
    return Color(1 - c.r, 1 - c.g, 1 - c.b, c.a);
}

Color swappedColor(const Color& c)
{
    return Color(c.b, c.g, c.r, c.a);
}

Color sameColor(const Color& c)
{
    return c;
}

}  // namespace

// A screen's orange box near the window's top-left corner, over the blue
// clear colour, through the screen's filter after the turns of each step;
// frames are drawn as the core draws them, scenes then screens.
TEST_F(SceneLightingTest, AScreenFilterTurnedManyTimesDrawsTheMaterialOnNow)
{
    const Color boxColor(0.8, 0.4, 0.2, 1.0);
    const Color clearColor(0.0, 0.0, CLEAR_BLUE, 1.0);
    renderer.setClearColor(clearColor);
    Screen screen;
    screen.ownsChildren = true;
    auto* box = new ScreenShape(SHAPE_BOX, 8, 8, 0, 0);
    box->setColor(boxColor);
    box->setPosition(6, 6);
    screen.addChild(box);

    struct Step {
        const char* name;
        // Times the filter is turned off and on again with the material first.
        int turns;
        // Then turned on with it over the filter on; null turns it off.
        const char* material;
        Color (*seen)(const Color&);
    };
    const Step steps[] = {
        {"Invert after 500 turns", 500, "Invert", invertedColor},
        {"Swap over Invert", 0, "Swap", swappedColor},
        {"Invert again after 100 turns", 100, "Invert", invertedColor},
        {"off", 0, nullptr, sameColor},
        {"Swap after it was off", 0, "Swap", swappedColor},
    };
    int stepNumber = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        testing::internal::CaptureStderr();
        for (int turn = 0; turn < step.turns; ++turn) {
            screen.clearScreenShader();
            screen.setScreenShader(step.material);
        }
        if (step.material)
            screen.setScreenShader(step.material);
        else
            screen.clearScreenShader();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(screen.hasFilterShader(), step.material != nullptr);

        services->Update(0);
        std::unique_ptr<Image> picture(renderer.renderScreenToImage());
        savePictureForReview(
            *picture, "SceneLighting_screen_filter_" + std::to_string(stepNumber++) + ".png");
        const auto expected = [&step](const Color& c) {
            const Color seen = step.seen(c);
            return rgbaOf(seen.r, seen.g, seen.b);
        };
        // The window's alpha is never seen: only the colour is compared.
        const auto colorFromTop = [this](int x, int y) {
            Rgba pixel = pixelFromTop(x, y);
            pixel.a = 255;
            return pixel;
        };
        EXPECT_TRUE(pixelNear(colorFromTop(6, 6), expected(boxColor), ROUNDING))
            << "the screen's box";
        EXPECT_TRUE(pixelNear(colorFromTop(24, 24), expected(clearColor), ROUNDING))
            << "where the screen draws nothing";
    }
}
