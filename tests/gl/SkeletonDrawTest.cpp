// A skinned bar drawn on a real 64 x 64 context in two poses of its
// skeleton's animation (its upper half straight up, then turned a quarter to
// the left about the joint), with the timers driven by hand; and the renderer
// rows that need a context, called from Lua. Each pose saves its picture
// under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "GLSceneRig.h"
#include "LittleEndianBytes.h"
#include "LuaTestState.h"
#include "ZarnBoneTrack.h"
#include "ZarnGLTexture.h"
#include "ZarnImage.h"
#include "ZarnLuaBinding.h"
#include "ZarnPolygon.h"
#include "ZarnScene.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneMesh.h"
#include "ZarnScenePrimitive.h"
#include "ZarnSkeleton.h"
#include "ZarnTimerManager.h"
#include "ZarnVertex.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;

namespace {

constexpr int EXACT = 0;

const Number halfRoot2 = 0.70710678118654752;
const Quaternion quarterTurn(halfRoot2, 0, 0, halfRoot2);

// "root" bound at (0, -1, 0) and "arm" one up from it, at the origin. Each
// rest matrix takes the mesh to its bone's bind place.
std::string barSkeleton()
{
    return SkeletonBytes()
        .u32(2)
        .bone("root", -1, Vector3(0, -1, 0), Vector3(0, 1, 0))
        .bone("arm", 0, Vector3(0, 1, 0), Vector3(0, 0, 0))
        .save("bar.skel");
}

// The arm straight, turned a quarter about z at the middle, straight again.
std::string bendAnimation()
{
    AnimationBytes file;
    file.f32(2).u32(1).track(1, 4).rotation(
        {{0, Quaternion()}, {1, quarterTurn}, {2, Quaternion()}});
    return file.save("bend.anim");
}

void addQuad(Mesh& mesh, Number bottom, unsigned int bone)
{
    auto* polygon = new Polygon();
    for (auto [x, y] :
         {std::pair{-0.25, bottom}, {0.25, bottom}, {0.25, bottom + 1}, {-0.25, bottom + 1}})
        polygon->addVertex(x, y, 0)->addBoneAssignment(bone, 1);
    mesh.addPolygon(polygon);
}

// A bar half a unit wide from y -1 to 1: the lower quad on the root, the
// upper on the arm.
Mesh* barMesh()
{
    auto* mesh = new Mesh(MESH_QUADS);
    addQuad(*mesh, -1, 0);
    addQuad(*mesh, 0, 1);
    return mesh;
}

}  // namespace

class SkeletonDrawTest : public GLSceneRig {
protected:
    SkeletonDrawTest() : GLSceneRig(64, 64) {}

    // One frame: the timers as of `now`, then the scenes updated and drawn.
    void drawFrameAt(unsigned int now)
    {
        services->getTimerManager()->updateTimers(now);
        drawFrame();
    }
};

TEST_F(SkeletonDrawTest, SkinnedBarIsDrawnInTwoPosesOfItsAnimation)
{
    auto* scene = new Scene();
    scene->ownsChildren = true;
    auto* bar = new SceneMesh(barMesh());
    bar->setColor(1, 0, 0, 1);
    bar->setPosition(0, 0, -5);
    bar->loadSkeleton(barSkeleton());
    Skeleton* skeleton = bar->getSkeleton();
    ASSERT_EQ(skeleton->getNumBones(), 2);
    skeleton->addAnimation("bend", bendAnimation());
    skeleton->playAnimation("bend", true);
    scene->addEntity(bar);

    // The tweens start; then each pass poses the bar as of the time before it.
    drawFrameAt(1000);
    drawFrameAt(2000);
    savePicture("SkeletonDraw_straight.png");
    // About 15 pixels a unit at 5 units: the arm's middle at (0, 0.5).
    EXPECT_TRUE(pixelNear(pixelAt(32, 40), RED, EXACT)) << "the arm points up";
    EXPECT_TRUE(pixelNear(pixelAt(24, 32), BLACK, EXACT));
    EXPECT_TRUE(pixelNear(pixelAt(32, 24), RED, EXACT)) << "the lower half";

    // One second of two: the quarter turn.
    drawFrameAt(2010);
    savePicture("SkeletonDraw_bent.png");
    EXPECT_TRUE(pixelNear(pixelAt(32, 40), BLACK, EXACT)) << "the arm has turned away";
    EXPECT_TRUE(pixelNear(pixelAt(24, 32), RED, EXACT)) << "the arm points left";
    EXPECT_TRUE(pixelNear(pixelAt(32, 24), RED, EXACT)) << "the lower half stays";
    delete scene;
}

// A vertex that its mesh assigns to no bone is skinned to the entity's
// origin: a primitive's vertices have no assignments, so a primitive given a
// skeleton collapses to a point, unless it draws from a vertex buffer, which
// is never skinned.
TEST_F(SkeletonDrawTest, APrimitiveGivenASkeletonIsDrawnOnlyFromAVertexBuffer)
{
    struct Case {
        const char* name;
        bool skeleton;
        bool vertexBuffer;
        bool drawn;
    };
    const Case cases[] = {
        {"without a skeleton", false, false, true},
        {"with a skeleton", true, false, false},
        {"with a skeleton, from a vertex buffer", true, true, true},
    };
    Skeleton skeleton(barSkeleton());
    ASSERT_EQ(skeleton.getNumBones(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* scene = new Scene();
        scene->ownsChildren = true;
        auto* box = new ScenePrimitive(PRIMITIVE_BOX, 1, 1, 1, 0, 0);
        box->setColor(1, 0, 0, 1);
        box->setPosition(0, 0, -5);
        if (c.vertexBuffer)
            box->cacheToVertexBuffer(true);
        if (c.skeleton)
            box->setSkeleton(&skeleton);
        scene->addEntity(box);
        drawFrameAt(1000);
        EXPECT_TRUE(pixelNear(pixelAt(32, 32), c.drawn ? RED : BLACK, EXACT));
        delete scene;
    }
}

TEST_F(SkeletonDrawTest, RendererRowsDrawAndReadBackThroughTheContext)
{
    LuaTestState lua;
    lua.openZarncore();
    const unsigned char green[4] = {0, 255, 0, 255};
    lua.setHandle("px", green);
    ASSERT_EQ(lua.run("r = Z.CoreServices_getRenderer(Z.CoreServices_getInstance(nil)); "
                      "Z.Renderer_setClearColor(r, 0, 0, 1); Z.Renderer_clearScreen(r); "
                      "image = Z.Renderer_renderScreenToImage(r); "
                      "t = Z.Renderer_createTexture(r, 1, 1, px, true, false); "
                      "c1 = Z.Vector3(0, 0, 0); c2 = Z.Vector3(0, 0, 0); "
                      "Z.Renderer_createRenderTextures(r, c1, c2, 16, 8, false); "
                      "w = Z.Renderer_getViewportWidth(r); xr = Z.Renderer_getXRes(r)"),
              "");
    EXPECT_TRUE(pixelNear(pixelAt(5, 5), Rgba{0, 0, 255, 0}, EXACT)) << "the clear alpha stays 0";
    std::unique_ptr<Image> image(static_cast<Image*>(lua.handle("image")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 64u);
    std::unique_ptr<Texture> texture(static_cast<Texture*>(lua.handle("t")));
    auto* glTexture = static_cast<OpenGLTexture*>(texture.get());
    EXPECT_TRUE(pixelNear(texelOf(glTexture->getTextureID(), 0, 0), Rgba{0, 255, 0, 255}, EXACT));
    // Any handle of at least a pointer's size serves as a cell.
    for (const char* cell : {"c1", "c2"}) {
        auto* holder = static_cast<Vector3*>(lua.handle(cell));
        Texture* made = nullptr;
        std::memcpy(&made, holder, sizeof made);
        ASSERT_NE(made, nullptr) << cell;
        EXPECT_NE(static_cast<OpenGLTexture*>(made)->getTextureID(), 0u) << cell;
        EXPECT_EQ(made->getWidth(), 16) << cell;
        delete made;
        delete holder;
    }
    EXPECT_EQ(lua.number("w"), 64);
    EXPECT_EQ(lua.number("xr"), 64);
}
