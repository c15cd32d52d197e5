// README.md's reckoning of where a point of the world shows in the window
// ("Rays, contacts and pictures on shapes"), run as printed on a real 64 x 32
// context that is wider than high: a small red box drawn through a camera
// that is moved, turned and given its field of view shows where the
// reckoning puts its middle, and the ray the renderer casts through that
// place runs from the camera through the box. The ray goes by the angle the
// camera drew with, handed on by another camera when it was given none.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GLSceneRig.h"
#include "LuaTestState.h"
#include "ReadmeBlocks.h"
#include "ZarnCamera.h"
#include "ZarnMathTesting.h"
#include "ZarnScene.h"
#include "ZarnScenePrimitive.h"

using namespace Zarnock;

namespace {

constexpr const char* RAYS_PART = "### Rays, contacts and pictures on shapes";
constexpr const char* RECKONING_HEADING =
    "-- where a point of the world shows in the window, in pixels from its";
constexpr int WIDTH = 64;
constexpr int HEIGHT = 32;

}  // namespace

class ReadmeRaysTest : public GLSceneRig {
protected:
    ReadmeRaysTest() : GLSceneRig(WIDTH, HEIGHT) {}

    // The middle of the red pixels, from the window's top-left corner, and
    // how many there are.
    Vector3 redMiddle(int& count) const
    {
        Vector3 sum;
        count = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                const Rgba pixel = pixelFromTop(x, y);
                if (pixel.r > 128 && pixel.g < 64 && pixel.b < 64) {
                    sum = sum + Vector3(x + 0.5, y + 0.5, 0);
                    ++count;
                }
            }
        }
        return count ? sum * (1.0 / count) : sum;
    }
};

TEST_F(ReadmeRaysTest, APointOfTheWorldShowsWhereThePartReckonsIt)
{
    std::vector<std::string> blocks;
    std::string reckoning;
    ASSERT_TRUE(readReadmePartBlocks(RAYS_PART, blocks));
    ASSERT_TRUE(readPartBlock(blocks, RAYS_PART, RECKONING_HEADING, reckoning));

    auto* scene = new Scene();
    scene->ownsChildren = true;
    Camera* camera = scene->getDefaultCamera();
    camera->setPosition(1, 2, 4);
    camera->setYaw(20);
    camera->setPitch(-10);
    camera->setFOV(50);
    drawFrame();
    // 1.2 right of the camera's view, 0.5 up and 3 ahead of it.
    const Vector3 point = camera->getConcatenatedMatrix() * Vector3(1.2, 0.5, -3);
    auto* box = new ScenePrimitive(PRIMITIVE_BOX, 0.3, 0.3, 0.3, 0, 0);
    box->setColor(1, 0, 0, 1);
    box->setPosition(point.x, point.y, point.z);
    scene->addEntity(box);
    drawFrame();
    savePicture("ReadmeRays_box.png");
    int reds = 0;
    const Vector3 shown = redMiddle(reds);
    ASSERT_GT(reds, 4) << "the box is in view";

    LuaTestState lua;
    lua.openZarncore();
    lua.setHandle("camera", camera);
    ASSERT_EQ(lua.run(reckoning + "\nx, y = to_window(camera, " + std::to_string(point.x) + ", " +
                      std::to_string(point.y) + ", " + std::to_string(point.z) + ")\n" +
                      "behind = to_window(camera, 1, 2, 10)"),
              "");
    EXPECT_NEAR(lua.number("x"), shown.x, 0.5);
    EXPECT_NEAR(lua.number("y"), shown.y, 0.5);
    EXPECT_EQ(lua.type("behind"), LUA_TNIL) << "a point behind the camera";

    const Vector3 ray = renderer.projectRayFrom2DCoordinate(lua.number("x"), lua.number("y"));
    Vector3 toPoint = point - camera->getConcatenatedMatrix().getPosition();
    toPoint.Normalize();
    EXPECT_TRUE(vectorsNear(ray, toPoint, 0.01)) << "the ray through that place meets the box";
}

// The ray goes by the angle the camera drew with: one never given a field of
// view draws with the angle another camera handed on, whatever its own
// Camera_getFOV answers. The angle is the one in force as the frame began,
// so in the first frame drawn after a change the ray keeps the angle before.
TEST_F(ReadmeRaysTest, TheRayGoesByTheAngleTheCameraDrewWith)
{
    auto* narrow = new Scene();
    narrow->getDefaultCamera()->setFOV(20);
    auto* plain = new Scene();
    Camera* camera = plain->getDefaultCamera();
    // Half the vertical angle: the ray through the middle of the top edge.
    const auto halfAngleAfterAFrame = [&] {
        drawFrame();
        const Vector3 ray = renderer.projectRayFrom2DCoordinate(WIDTH / 2.0, 0);
        return std::atan2(ray.y, -ray.z) * 180 / M_PI;
    };
    EXPECT_NEAR(halfAngleAfterAFrame(), 22.5, 0.01) << "the first frame began at 45";
    EXPECT_NEAR(halfAngleAfterAFrame(), 10, 0.01) << "handed on by the camera drawn before";
    EXPECT_EQ(camera->getFOV(), 45);
    camera->setFOV(45);
    EXPECT_NEAR(halfAngleAfterAFrame(), 10, 0.01) << "the frame of the change began at 20";
    EXPECT_NEAR(halfAngleAfterAFrame(), 22.5, 0.01);
}
