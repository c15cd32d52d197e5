// Scenes drawn by the scene manager's passes on a real 32 x 32 context: a
// scene mesh seen through the default camera, on which side of a turned
// camera +x lies, culled when the camera turns away, a body the physics
// dropped into view drawn where it fell, scaled entities that reach into the
// view drawn though their centres lie outside it, a later scene hidden by
// an earlier one's depth, a masked mesh drawn only behind its mask with a
// mesh beside it whole, a virtual scene drawn into a render texture through
// a field of view of the texture's shape, and what the clear colours of
// scenes drawn on the window and into a texture clear.
// Each test saves its picture under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "GLSceneRig.h"
#include "ZarnCamera.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnPhysicsScene.h"
#include "ZarnScene.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneMesh.h"
#include "ZarnScenePrimitive.h"
#include "ZarnSceneRenderTexture.h"
#include "ZarnScreen.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

constexpr int EXACT = 0;
const Color RED_COLOR(1.0, 0.0, 0.0, 1.0);
const Color GREEN_COLOR(0.0, 1.0, 0.0, 1.0);

}  // namespace

class SceneDrawTest : public GLSceneRig {
protected:
    // A red 2 x 2 square facing the camera, 5 units ahead of it.
    SceneMesh* addRedSquare(Scene* scene) { return addSquare(scene, RED_COLOR, Vector3(0, 0, -5)); }

    // A 2 x 2 square of the colour at the place, facing +z.
    static SceneMesh* addSquare(Scene* scene, const Color& color, const Vector3& at)
    {
        auto mesh = meshOf(MESH_QUADS, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
        auto* square = new SceneMesh(mesh.release());
        square->setColor(color);
        square->setPosition(at.x, at.y, at.z);
        scene->addEntity(square);
        return square;
    }

    // One frame as the core draws it: the services' update, which clears the
    // window between the render-texture pass and the scenes, inside the
    // renderer's frame, which clears the window first.
    void drawCoreFrame()
    {
        renderer.BeginRender();
        services->Update(0);
        renderer.EndRender();
    }

    static void useClearColor(Scene& scene, const Color& color)
    {
        scene.useClearColor = true;
        scene.clearColor = color;
    }

    // The window's clear colour as a room's drawing sets it, opaque as a
    // scene drawn with fog off leaves it.
    void setWindowClearColor() { clearTo(0, 0, 1); }
};

TEST_F(SceneDrawTest, MeshIsSeenThroughTheDefaultCamera)
{
    auto* scene = new Scene();
    scene->ownsChildren = true;
    addRedSquare(scene);
    drawFrame();
    savePicture("SceneDraw_mesh.png");

    EXPECT_TRUE(pixelNear(pixelAt(16, 16), RED, EXACT));
    EXPECT_TRUE(pixelNear(pixelAt(1, 1), BLACK, EXACT));
    EXPECT_TRUE(pixelNear(pixelAt(30, 30), BLACK, EXACT));
}

TEST_F(SceneDrawTest, CameraMovedAsideSeesTheMeshAtTheEdge)
{
    auto* scene = new Scene();
    scene->ownsChildren = true;
    addRedSquare(scene);
    scene->getDefaultCamera()->setPosition(1.5, 0, 0);
    drawFrame();
    savePicture("SceneDraw_aside.png");

    EXPECT_TRUE(pixelNear(pixelAt(4, 16), RED, EXACT)) << "the square moves left";
    EXPECT_TRUE(pixelNear(pixelAt(28, 16), BLACK, EXACT));
}

// A camera that is not turned looks along -z and has +x on its right; one
// turned half a turn, to look along +z as from behind a vehicle's chassis,
// has +x on its left.
TEST_F(SceneDrawTest, PlusXIsOnTheRightLookingAlongMinusZAndOnTheLeftLookingAlongPlusZ)
{
    struct Case {
        const char* name;
        Number yaw;    // of the camera, and of the square to face it
        Number ahead;  // the square's z
        int redX;      // a pixel the square covers, at the height of the centre
        int blackX;    // one on the other side
    };
    const Case cases[] = {
        {"looking along -z", 0, -5, 28, 4},
        {"looking along +z", 180, 5, 4, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.ownsChildren = true;
        addSquare(&scene, RED_COLOR, Vector3(1.5, 0, c.ahead))->setYaw(c.yaw);
        scene.getDefaultCamera()->setYaw(c.yaw);
        drawFrame();
        EXPECT_TRUE(pixelNear(pixelAt(c.redX, 16), RED, EXACT)) << "the square at +x";
        EXPECT_TRUE(pixelNear(pixelAt(c.blackX, 16), BLACK, EXACT));
    }
    savePicture("SceneDraw_sides.png");
}

// Scenes draw in the order they were made, each through its own camera, into
// the one depth buffer, cleared once a frame before the first: a later
// scene's square farther from its camera than an earlier scene's is from its
// own hides behind that one, wherever the cameras stand, unless it is drawn
// without the depth test.
TEST_F(SceneDrawTest, ALaterSceneIsDepthTestedAgainstAnEarlierOne)
{
    struct Case {
        const char* name;
        Number ahead;  // of the later scene's green square; the red one is 5 ahead
        bool depthTest;
        Rgba seen;
    };
    const Case cases[] = {
        {"farther: hidden", 8, true, RED},
        {"nearer: in front", 3, true, GREEN},
        {"farther without the depth test: in front", 8, false, GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene earlier;
        earlier.ownsChildren = true;
        addSquare(&earlier, RED_COLOR, Vector3(0, 0, -5));
        Scene later;
        later.ownsChildren = true;
        // The later camera stands 20 behind the earlier one: only the
        // distances from each scene's own camera count.
        later.getDefaultCamera()->setPosition(0, 0, 20);
        addSquare(&later, GREEN_COLOR, Vector3(0, 0, 20 - c.ahead))->depthTest = c.depthTest;
        drawFrame();
        EXPECT_TRUE(pixelNear(pixelAt(16, 16), c.seen, EXACT));
    }
    savePicture("SceneDraw_depthBetweenScenes.png");
}

// A red square masked by a smaller square in front of its left part, and a
// green square farther off, beside the red one and partly behind the mask,
// drawn after the masked square in the frame or, listed first, in the next
// frame: the red square shows only behind the mask, the green one whole.
TEST_F(SceneDrawTest, AMaskedMeshShowsOnlyBehindItsMaskAndAMeshBesideItShowsWhole)
{
    for (const bool greenFirst : {false, true}) {
        SCOPED_TRACE(greenFirst ? "the green square listed first" : "listed last");
        Scene scene;
        scene.ownsChildren = true;
        const Vector3 greenAt(-1, 0, -5.1);
        if (greenFirst)
            addSquare(&scene, GREEN_COLOR, greenAt);
        SceneMesh* red = addSquare(&scene, RED_COLOR, Vector3(0.8, 0, -5));
        SceneMesh* mask = addSquare(&scene, RED_COLOR, Vector3());
        red->setMask(mask);
        mask->setPosition(-0.2, 0, -4.9);
        mask->setScale(0.8, 0.8, 1);
        if (!greenFirst)
            addSquare(&scene, GREEN_COLOR, greenAt);
        drawCoreFrame();
        drawCoreFrame();
        const Rgba background = pixelAt(30, 30);
        EXPECT_TRUE(pixelNear(pixelAt(18, 16), RED, EXACT)) << "the red square behind the mask";
        EXPECT_TRUE(pixelNear(pixelAt(26, 16), background, EXACT)) << "the red square beside it";
        EXPECT_TRUE(pixelNear(pixelAt(11, 16), GREEN, EXACT)) << "the green square behind it";
        EXPECT_TRUE(pixelNear(pixelAt(4, 16), GREEN, EXACT)) << "the green square beside it";
    }
    savePicture("SceneDraw_mask.png");
}

TEST_F(SceneDrawTest, CameraTurnedAwayCullsTheMesh)
{
    auto* scene = new Scene();
    scene->ownsChildren = true;
    addRedSquare(scene);
    scene->getDefaultCamera()->setYaw(180);
    drawFrame();
    savePicture("SceneDraw_away.png");

    EXPECT_TRUE(pixelNear(pixelAt(16, 16), BLACK, EXACT));
}

// A physics body moves its entity's matrix, not its position, and a child
// gives the body a radius by which the scene may leave it out: a red box
// with a child, dropped from far above the view onto a floor ahead of the
// camera by a disabled physics scene stepped by hand, is drawn where it
// lands, in the middle of the picture.
TEST_F(SceneDrawTest, ABodyWithAChildIsDrawnWhereThePhysicsDropsIt)
{
    constexpr Number FRAME = 1.0 / 60;
    constexpr int FALL_FRAMES = 240;
    Scene scene;
    scene.ownsChildren = true;
    // Not drawn: its top, at y -1, stops the box with its centre at y 0.
    SceneEntity floor;
    floor.bBox = Vector3(4, 1, 4);
    floor.setPosition(0, -1.5, -8);
    auto* box = new ScenePrimitive(PRIMITIVE_BOX, 2, 2, 2, 0, 0);
    box->setColor(RED_COLOR);
    box->setPosition(0, 30, -8);
    SceneEntity rider;
    rider.setBBoxRadius(0.5);
    box->addChild(&rider);
    scene.addEntity(box);
    PhysicsScene physics(0);
    physics.setEnabled(false);
    physics.trackPhysicsChild(&floor);
    physics.trackPhysicsChild(box, COLLISION_SHAPE_BOX, 1);
    ASSERT_GT(box->getBBoxRadius(), 0) << "the child gives the box a radius";

    for (int frame = 0; frame < FALL_FRAMES; ++frame) {
        physics.simulate(FRAME);
        drawFrame();
    }
    savePicture("SceneDraw_droppedBody.png");

    EXPECT_NEAR(box->getConcatenatedMatrix().getPosition().y, 0, 0.05) << "the box has landed";
    EXPECT_TRUE(pixelNear(pixelAt(16, 16), RED, EXACT)) << "and is drawn there";
    EXPECT_TRUE(pixelNear(pixelAt(16, 30), BLACK, EXACT)) << "below the box";
}

// A scene leaves an entity out only when it lies wholly outside the view at
// the size it is drawn: a red box of radius 0.87 scaled 3 whose sphere,
// unscaled, lies out of view to the right, and a box in view whose parent,
// scaled 3, lies out of view, both reach into the picture.
TEST_F(SceneDrawTest, AScaledEntityReachingIntoTheViewIsDrawn)
{
    struct Case {
        const char* name;
        Number boxScale;
        Vector3 boxAt;
        Number parentScale;  // 0 for none
        Vector3 parentAt;
    };
    const Case cases[] = {
        {"a box scaled 3 at the right edge", 3, Vector3(5.6, 0, -10), 0, Vector3()},
        {"a box in view under a parent scaled 3 off the right", 1, Vector3(-2.2, 0, 0), 3,
         Vector3(8, 0, -10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        ScenePrimitive box(PRIMITIVE_BOX, 1, 1, 1, 0, 0);
        box.setColor(RED_COLOR);
        box.setBBoxRadius(0.87);
        box.setScale(c.boxScale, c.boxScale, c.boxScale);
        box.setPosition(c.boxAt);
        SceneEntity parent;
        SceneEntity* culled = &box;
        if (c.parentScale != 0) {
            parent.setPosition(c.parentAt);
            parent.setScale(c.parentScale, c.parentScale, c.parentScale);
            parent.addChild(&box);
            culled = &parent;
        }
        scene.addEntity(culled);
        drawFrame();

        int red = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                red += pixelNear(pixelAt(x, y), RED, 8) ? 1 : 0;
        }
        EXPECT_GT(red, 0);
        EXPECT_TRUE(scene.getDefaultCamera()->canSee(culled));
    }
    savePicture("SceneDraw_scaledAtTheEdge.png");
}

TEST_F(SceneDrawTest, RenderTextureReceivesAVirtualScene)
{
    auto* hidden = new Scene(true);
    hidden->ownsChildren = true;
    addRedSquare(hidden);
    auto texture = std::make_unique<SceneRenderTexture>(hidden, hidden->getDefaultCamera(), 16, 16);
    drawFrame();

    auto* target = static_cast<OpenGLTexture*>(texture->getTargetTexture());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(pixelNear(texelOf(target->getTextureID(), 8, 8), RED, EXACT));
    EXPECT_LT(texelOf(target->getTextureID(), 0, 0).r, 128) << "outside the square";
    EXPECT_TRUE(pixelNear(pixelAt(16, 16), BLACK, EXACT)) << "a virtual scene is not on screen";
    EXPECT_EQ(renderer.getViewportWidth(), width) << "the window's viewport is back";
    texture.reset();
    delete hidden;
}

// A camera that draws into a render texture takes its field of view from the
// texture's top edge to its bottom, and the horizontal one from the
// texture's width over its height, not the window's: through 90 degrees, a
// square 10 units right of the view and 5 ahead shows in a texture of 64 x 16
// at 8 texels a unit at that unit's distance from its middle, (48, 8). With
// the square window's shape it would lie outside the picture.
TEST_F(SceneDrawTest, ACameraDrawingIntoARenderTextureTakesTheTexturesShape)
{
    auto* hidden = new Scene(true);
    hidden->ownsChildren = true;
    addSquare(hidden, RED_COLOR, Vector3(10, 0, -5));
    hidden->getDefaultCamera()->setFOV(90);
    auto texture = std::make_unique<SceneRenderTexture>(hidden, hidden->getDefaultCamera(), 64, 16);
    drawFrame();

    auto* target = static_cast<OpenGLTexture*>(texture->getTargetTexture());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(pixelNear(texelOf(target->getTextureID(), 48, 8), RED, EXACT));
    for (const int x : {44, 52})
        EXPECT_LT(texelOf(target->getTextureID(), x, 8).r, 128) << "beside the square, at " << x;
    texture.reset();
    delete hidden;
}

TEST_F(SceneDrawTest, SceneInARenderTextureClearsTheTextureAndLeavesTheWindowsClearColour)
{
    struct Case {
        const char* name;
        bool useClearColor;
        Rgba texel;
    };
    const Case cases[] = {
        {"with a red clear colour", true, RED},
        {"without a clear colour of its own: the window's", false, BLUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setWindowClearColor();
        Scene hidden(true);
        if (c.useClearColor)
            useClearColor(hidden, Color(1.0, 0.0, 0.0, 1.0));
        SceneRenderTexture texture(&hidden, hidden.getDefaultCamera(), 8, 8);
        auto* target = static_cast<OpenGLTexture*>(texture.getTargetTexture());
        ASSERT_NE(target, nullptr);
        for (const char* frame : {"first frame", "second frame"}) {
            drawCoreFrame();
            EXPECT_TRUE(pixelNear(texelOf(target->getTextureID(), 4, 4), c.texel, EXACT)) << frame;
            EXPECT_TRUE(pixelNear(pixelAt(16, 16), BLUE, EXACT)) << frame << ": the window";
        }
        const Color& kept = renderer.clearColor;
        EXPECT_EQ((std::array{kept.r, kept.g, kept.b, kept.a}), (std::array{0.0, 0.0, 1.0, 1.0}))
            << "what scripts and screen filters read as the window's clear colour";
    }
    savePicture("SceneDraw_textureClearColour.png");
}

// A scene drawn on the window hands its clear colour to the renderer as it
// draws, after the frame's clears, so the window takes it from the next frame
// on; a scene drawn into a render texture meanwhile keeps its own.
TEST_F(SceneDrawTest, WindowScenesClearColourClearsTheWindowFromTheNextFrame)
{
    for (const bool withTexture : {false, true}) {
        SCOPED_TRACE(withTexture ? "beside a green scene in a render texture" : "alone");
        setWindowClearColor();
        Scene shown;
        useClearColor(shown, Color(1.0, 0.0, 0.0, 1.0));
        Scene hidden(true);
        useClearColor(hidden, Color(0.0, 1.0, 0.0, 1.0));
        std::unique_ptr<SceneRenderTexture> texture;
        if (withTexture)
            texture =
                std::make_unique<SceneRenderTexture>(&hidden, hidden.getDefaultCamera(), 8, 8);
        const auto expectTextureGreen = [&texture](const char* frame) {
            if (!texture)
                return;
            auto* target = static_cast<OpenGLTexture*>(texture->getTargetTexture());
            EXPECT_TRUE(pixelNear(texelOf(target->getTextureID(), 4, 4), GREEN, EXACT)) << frame;
        };

        drawCoreFrame();
        EXPECT_TRUE(pixelNear(pixelAt(16, 16), BLUE, EXACT)) << "cleared before the scene drew";
        expectTextureGreen("first frame");
        drawCoreFrame();
        EXPECT_TRUE(pixelNear(pixelAt(16, 16), RED, EXACT)) << "the scene's colour";
        expectTextureGreen("second frame");
    }
    savePicture("SceneDraw_windowClearColour.png");
}

// Unproject reads the depth under the pixel back through the matrices the
// last drawing left. Scripts run between frames, after the screens drew: the
// point then comes back in the screen's pixels, not in the scene.
TEST_F(SceneDrawTest, UnprojectBetweenFramesGoesBackThroughWhatDrewLast)
{
    struct Case {
        const char* name;
        bool withScreen;
        Number x;
        Number y;
        Vector3 point;  // z is of no use when a screen drew last
    };
    const Case cases[] = {
        {"a scene drew last: the point of its wall", false, 16, 16, Vector3(0, 0, 0)},
        {"a screen drew last: the pixel, y down", true, 4, 8, Vector3(4, 8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.ownsChildren = true;
        auto wall = meshOf(MESH_QUADS, {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}});
        scene.addEntity(new SceneMesh(wall.release()));
        scene.getDefaultCamera()->setPosition(0, 0, 10);
        std::unique_ptr<Screen> screen(c.withScreen ? new Screen() : nullptr);
        drawCoreFrame();
        const Vector3 point = renderer.Unproject(c.x, c.y);
        EXPECT_NEAR(point.x, c.point.x, 0.01);
        EXPECT_NEAR(point.y, c.point.y, 0.01);
        if (!c.withScreen) {
            EXPECT_NEAR(point.z, c.point.z, 0.01);
        }
    }
}
