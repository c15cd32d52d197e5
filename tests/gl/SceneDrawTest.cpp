// Scenes drawn by the scene manager's passes on a real 32 x 32 context: a
// scene mesh seen through the default camera, culled when the camera turns
// away, and a virtual scene drawn into a render texture. Each test saves its
// picture under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GLSceneRig.h"
#include "ZarnCamera.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnScene.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneMesh.h"
#include "ZarnSceneRenderTexture.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

constexpr int EXACT = 0;

}  // namespace

class SceneDrawTest : public GLSceneRig {
protected:
    // A red 2 x 2 square facing the camera, 5 units ahead of it.
    SceneMesh* addRedSquare(Scene* scene)
    {
        auto mesh = meshOf(MESH_QUADS, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
        auto* square = new SceneMesh(mesh.release());
        square->setColor(1, 0, 0, 1);
        square->setPosition(0, 0, -5);
        scene->addEntity(square);
        return square;
    }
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
