// Cameras over a recording renderer: the view transform, the field of view
// handed on, frustum planes and sphere tests, and the post filter's textures,
// bindings and passes. No GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneTestRig.h"
#include "ZarnMathTesting.h"
#include "ZarnCamera.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

// A material of fixed passes; pass `targetPass` draws into one out target.
Material* filterMaterial(int passes, int targetPass, Texture* targetTexture)
{
    auto* material = new Material("Filter");
    for (int i = 0; i < passes; ++i) {
        auto* shader = new FixedShader();
        ShaderBinding* binding = shader->createBinding();
        if (i == targetPass) {
            auto* target = new RenderTargetBinding();
            target->id = "half";
            target->mode = TARGET_MODE_OUT;
            target->texture = targetTexture;
            target->width = 16;
            target->height = 8;
            binding->addRenderTargetBinding(target);
        }
        material->addShader(shader, binding, true);
    }
    return material;
}

}  // namespace

class CameraTest : public SceneTestRig {
protected:
    // The planes of the current matrices of a renderer with no projection
    // set: the unit cube, -1..1 on every axis.
    void buildUnitCubePlanes(Camera& subject)
    {
        // The bare renderer is local, so swapping it in lets buildFrustrumPlanes read its
        // untouched matrices, and the shared renderer must be set back before returning or later
        // calls would go to a destroyed object.
        FakeRenderer bare;
        services->setRenderer(&bare);
        subject.buildFrustrumPlanes();
        services->setRenderer(&renderer);
    }

    // Each test builds its own scene, and camera is that scene's default camera, so moving it
    // changes what the shared recording renderer sees after doCameraTransform.
    Scene* scene = new Scene();
    Camera* camera = scene->getDefaultCamera();
};

// A camera built directly on the scene starts with a field of view of 45, exposure 1, perspective
// mode and no post filter, and keeps the scene it was given.
TEST_F(CameraTest, NewCameraHasTheStatedDefaults)
{
    Camera fresh(scene);
    EXPECT_EQ(fresh.getFOV(), 45.0);
    EXPECT_EQ(fresh.getExposureLevel(), 1.0);
    EXPECT_FALSE(fresh.getOrthoMode());
    EXPECT_FALSE(fresh.hasFilterShader());
    EXPECT_EQ(fresh.getScreenShaderMaterial(), nullptr);
    EXPECT_EQ(fresh.getParentScene(), scene);
}

// The eye at (1, 2, 5) lands on the origin and (1, 2, 0) lands at z = -5, so the view looks down
// -z; the camera matrix keeps the eye's z of 5 and the exposure level is copied onto the renderer.
TEST_F(CameraTest, TransformLeavesTheViewOnTheModelview)
{
    camera->setPosition(1, 2, 5);
    camera->setExposureLevel(3);
    // Clearing first leaves only the camera's view on the modelview, so the points checked below
    // come out relative to the eye.
    renderer.loadIdentity();
    camera->doCameraTransform();

    const Vector3 eye = renderer.getModelviewMatrix() * Vector3(1, 2, 5);
    EXPECT_NEAR(eye.x, 0, 1e-12);
    EXPECT_NEAR(eye.y, 0, 1e-12);
    EXPECT_NEAR(eye.z, 0, 1e-12);
    const Vector3 ahead = renderer.getModelviewMatrix() * Vector3(1, 2, 0);
    EXPECT_NEAR(ahead.z, -5, 1e-12);
    EXPECT_EQ(renderer.getCameraMatrix().getPosition().z, 5);
    EXPECT_EQ(renderer.exposureLevel, 3);
}

// The default camera never set a field of view, so its transform leaves the renderer's 45; after
// `second` hands on 60, the default camera leaves 60 in place.
TEST_F(CameraTest, FieldOfViewIsHandedOnOnlyFromTheFirstSetFOV)
{
    Camera second(scene);
    second.setFOV(60);
    renderer.loadIdentity();
    camera->doCameraTransform();
    EXPECT_EQ(renderer.getFOV(), 45);
    second.doCameraTransform();
    EXPECT_EQ(renderer.getFOV(), 60);
    renderer.loadIdentity();
    camera->doCameraTransform();
    EXPECT_EQ(renderer.getFOV(), 60) << "a camera without its own FOV keeps the last one";
}

// The renderer keeps the field of view last handed on, and a camera that never
// set its own draws with it, whichever scene's camera set it, and after that
// camera has gone. Giving the camera its own is the way out.
TEST_F(CameraTest, ACameraWithoutItsOwnFieldOfViewTakesTheLastOneOfAnyScene)
{
    // The other scene's camera hands on 20 and is deleted, yet the value stays on the renderer for
    // this scene's camera until it calls setFOV itself.
    auto* other = new Scene();
    other->getDefaultCamera()->setFOV(20);
    renderer.loadIdentity();
    other->getDefaultCamera()->doCameraTransform();
    delete other;
    renderer.loadIdentity();
    camera->doCameraTransform();
    EXPECT_EQ(renderer.getFOV(), 20) << "set by a camera deleted since";
    camera->setFOV(45);
    renderer.loadIdentity();
    camera->doCameraTransform();
    EXPECT_EQ(renderer.getFOV(), 45);
}

// The planes are those of the unit cube, so each plane sits at 1 from the origin and the cases
// below test distances against radius along one axis.
TEST_F(CameraTest, SpheresAgainstTheUnitCubePlanes)
{
    buildUnitCubePlanes(*camera);
    struct Case {
        const char* name;
        Vector3 center;
        Number radius;
        bool inside;
    };
    // Centre (2, 0, 0) with radius 1 just touches the plane x = 1 and is rejected, while 1.999
    // passes; likewise radius 0 on a plane is out, and a NaN centre fails every comparison, so no
    // plane rejects it.
    const Case cases[] = {
        {"centre", Vector3(0, 0, 0), 0.5, true},
        {"exactly minus radius beyond the right plane", Vector3(2, 0, 0), 1, false},
        {"just inside that", Vector3(1.999, 0, 0), 1, true},
        {"beyond the left plane", Vector3(-2.5, 0, 0), 1, false},
        {"beyond the top plane", Vector3(0, 3, 0), 1, false},
        {"beyond the bottom plane", Vector3(0, -3, 0), 1, false},
        {"beyond the far plane", Vector3(0, 0, 3), 1, false},
        {"beyond the near plane", Vector3(0, 0, -3), 1, false},
        {"radius 0 on a plane", Vector3(1, 0, 0), 0, false},
        {"radius 0 just inside", Vector3(0.999, 0, 0), 0, true},
        {"NaN centre rejects nothing", Vector3(NAN, 0, 0), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(camera->isSphereInFrustrum(c.center, c.radius), c.inside);
    }
}

// Before buildFrustrumPlanes a far sphere of radius 1 still passes while radius 0 at the origin
// fails, so culling is only meaningful after the planes are built.
TEST_F(CameraTest, PlanesBeforeAnyBuildAcceptPositiveRadiiOnly)
{
    Camera fresh(scene);
    EXPECT_TRUE(fresh.isSphereInFrustrum(Vector3(1000, 0, 0), 1));
    EXPECT_FALSE(fresh.isSphereInFrustrum(Vector3(0, 0, 0), 0));
}

// Moved to (10, 0, 0) and looking down -z, the camera sees 20 ahead of it but not 20 behind, not
// 200 ahead and not 10 to the side at depth 5.
TEST_F(CameraTest, PerspectiveFrustumFollowsTheCamera)
{
    camera->setPosition(10, 0, 0);
    renderer.loadIdentity();
    camera->doCameraTransform();
    camera->buildFrustrumPlanes();
    EXPECT_TRUE(camera->isSphereInFrustrum(Vector3(10, 0, -20), 1));
    EXPECT_FALSE(camera->isSphereInFrustrum(Vector3(10, 0, 20), 1)) << "behind";
    EXPECT_FALSE(camera->isSphereInFrustrum(Vector3(10, 0, -200), 1)) << "past the far plane";
    EXPECT_FALSE(camera->isSphereInFrustrum(Vector3(0, 0, -5), 1)) << "off to the side";

    // canSee takes the entity's own radius, 1 here, about its place, and returns false for a null
    // entity.
    CountingEntity entity(1);
    entity.setPosition(10, 0, -20);
    EXPECT_TRUE(camera->canSee(&entity));
    EXPECT_FALSE(camera->canSee(nullptr));
}

// The scene's own test: the sphere about where the entity is in the world,
// which a physics body moves by the matrix alone, and none for radius 0.
TEST_F(CameraTest, CanSeeTestsTheEntityWhereItIsInTheWorld)
{
    camera->setPosition(10, 0, 0);
    renderer.loadIdentity();
    camera->doCameraTransform();
    camera->buildFrustrumPlanes();
    const Vector3 inView(10, 0, -20);
    const Vector3 aside(0, 0, -20);
    struct Case {
        const char* name;
        Number radius;
        Vector3 position;
        const Vector3* matrixPlace;  // a matrix set whole afterwards, or none
        Vector3 parentAt;
        bool seen;
    };
    // A radius of 0 is always seen, the whole matrix set after the position decides over the
    // position, and a parent at (10, 0, 0) moves a child at (0, 0, -20) to (10, 0, -20), in front
    // of the camera.
    const Case cases[] = {
        {"in view", 1, inView, nullptr, Vector3(), true},
        {"aside", 1, aside, nullptr, Vector3(), false},
        {"radius 0 aside: never left out", 0, aside, nullptr, Vector3(), true},
        {"position aside, matrix in view", 1, aside, &inView, Vector3(), true},
        {"position in view, matrix aside", 1, inView, &aside, Vector3(), false},
        {"a parent carries it into view", 1, aside, nullptr, Vector3(10, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent's matrix is rebuilt after setPosition so that it holds parentAt before the
        // child is attached and placed under it.
        CountingEntity parent;
        parent.setPosition(c.parentAt);
        parent.rebuildTransformMatrix();
        CountingEntity entity(c.radius);
        parent.addChild(&entity);
        entity.setPosition(c.position);
        // Rebuilding first and then replacing the matrix with a bare translation leaves the
        // position as set, so the case shows which of the two canSee reads.
        if (c.matrixPlace) {
            entity.rebuildTransformMatrix();
            entity.setTransformByMatrixPure(
                translation(c.matrixPlace->x, c.matrixPlace->y, c.matrixPlace->z));
        }
        EXPECT_EQ(camera->canSee(&entity), c.seen);
    }
}

// The sphere grows with the largest scale of the entity and of its parents,
// and an entity counts its children where they are at their own scale. The
// sphere of radius 1 about (0, 0, -20) lies 1.59 outside the left plane.
TEST_F(CameraTest, CanSeeCountsTheSizeAnEntityIsDrawnAt)
{
    // Radius 1 misses by 1.59, so any scale of 2 makes the radius 2 and brings it in; the mirrored
    // case counts the size of -2, and 0.5 under 2 gives back radius 1, still out.
    camera->setPosition(10, 0, 0);
    renderer.loadIdentity();
    camera->doCameraTransform();
    camera->buildFrustrumPlanes();
    struct Case {
        const char* name;
        Vector3 scale;
        Vector3 parentScale;
        bool seen;
    };
    const Vector3 one(1, 1, 1);
    const Case cases[] = {
        {"unscaled", one, one, false},
        {"scaled 2", Vector3(2, 2, 2), one, true},
        {"mirrored and scaled 2 along x alone", Vector3(-2, 1, 1), one, true},
        {"its parent scaled 2", one, Vector3(2, 2, 2), true},
        {"shrunk by half under a parent scaled 2", Vector3(0.5, 0.5, 0.5), Vector3(2, 2, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every entity sits at the parent's place, (0, 0, -20), so only the scales differ from
        // case to case.
        CountingEntity parent;
        parent.setPosition(0, 0, -20);
        parent.setScale(c.parentScale);
        CountingEntity entity(1);
        entity.setScale(c.scale);
        parent.addChild(&entity);
        EXPECT_EQ(camera->canSee(&entity), c.seen);
    }

    // Out of view by 5.28, with a child of radius 0.5 at 4 that the scale
    // of 2 carries to 8, into the view.
    CountingEntity carrier;
    // The carrier at x = -4 is out of view; its child at local x = 4 lands at world x = 0
    // unscaled, still out, but scale 2 carries it to world x = 4, inside the view.
    carrier.setPosition(-4, 0, -20);
    CountingEntity child(0.5);
    child.setPosition(4, 0, 0);
    carrier.addChild(&child);
    EXPECT_FALSE(camera->canSee(&carrier)) << "unscaled, the child is out of view too";
    carrier.setScale(2, 2, 2);
    EXPECT_TRUE(camera->canSee(&carrier));
}

// Two passes with no target: the first binding gets the scene's color and depth textures, the
// second none, and the textures come from a single 64 x 64 createRenderTextures call.
TEST_F(CameraTest, PostFilterMakesItsTexturesOnceAndBindsEveryPass)
{
    Material* material = filterMaterial(2, -1, nullptr);
    camera->createPostFilter(material);
    ASSERT_TRUE(camera->hasFilterShader());
    EXPECT_EQ(renderer.callsNamed("createRenderTextures"),
              std::vector<std::string>{"createRenderTextures(true, true, 64, 64, false)"});
    ASSERT_EQ(camera->getNumLocalShaderOptions(), 2);
    auto* first = static_cast<FixedShaderBinding*>(camera->getLocalShaderOptions(0));
    EXPECT_EQ(first->getTextures(), (std::vector<Texture*>{camera->getOriginalSceneTexture(),
                                                           camera->getZBufferSceneTexture()}));
    EXPECT_TRUE(
        static_cast<FixedShaderBinding*>(camera->getLocalShaderOptions(1))->getTextures().empty());

    // Removing the filter clears the material, but the render textures are kept, so building the
    // filter again makes no new ones and the count stays 1.
    camera->removePostFilter();
    EXPECT_FALSE(camera->hasFilterShader());
    EXPECT_EQ(camera->getScreenShaderMaterial(), nullptr);
    camera->createPostFilter(material);
    EXPECT_EQ(renderer.countOf("createRenderTextures"), 1u);
    EXPECT_EQ(camera->getNumLocalShaderOptions(), 2) << "a new filter replaces the bindings";
    delete material;
}

// The level is set after the filter is built, yet the pass's exposure param reads 2, so the
// param's data follows the camera's level.
TEST_F(CameraTest, ExposureReachesThePassesThroughTheField)
{
    Material* material = filterMaterial(1, -1, nullptr);
    camera->createPostFilter(material);
    camera->setExposureLevel(2);
    LocalShaderParam* exposure = camera->getLocalShaderOptions(0)->getLocalParamByName("exposure");
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(*static_cast<Number*>(exposure->data), 2);
    delete material;
}

// An empty material, a null one and an unregistered name each leave the camera with no filter and
// no textures, and drawFilter then records no renderer call at all.
TEST_F(CameraTest, FiltersThatCannotRunLeaveTheCameraUnchanged)
{
    Material empty("Empty");
    camera->createPostFilter(&empty);
    camera->createPostFilter(nullptr);
    camera->setPostFilter("NoSuchMaterial");
    EXPECT_FALSE(camera->hasFilterShader());
    EXPECT_EQ(renderer.countOf("createRenderTextures"), 0u);
    renderer.clearCalls();
    camera->drawFilter(nullptr, 0, 0, nullptr, nullptr);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(CameraTest, SetPostFilterFindsARegisteredMaterial)
{
    // The material must be registered with the resource manager under its resource name before
    // setPostFilter can find it by that name.
    Material* material = filterMaterial(1, -1, nullptr);
    material->setResourceName("Glow");
    services->getResourceManager()->addResource(material);
    camera->setPostFilter("Glow");
    EXPECT_EQ(camera->getScreenShaderMaterial(), material);
}

TEST_F(CameraTest, ThreePassesDrawIntoTheTargetThenNothingThenTheScreen)
{
    // Pass 0 draws into this 16 x 8 texture; pass 1 has no target and is not the last, and pass 2,
    // the last, draws to the screen.
    FakeTexture half(16, 8, nullptr, true, false, PIXEL_RGBA);
    Material* material = filterMaterial(3, 0, &half);
    camera->createPostFilter(material);
    renderer.clearCalls();
    camera->drawFilter(nullptr, 0, 0, nullptr, nullptr);

    const auto& calls = renderer.calls;
    // The scene is first drawn into the camera's own color texture, and the framebuffer is unbound
    // right before the first pass's material is applied.
    const int sceneBound = renderer.indexOf("bindFrameBufferTexture");
    ASSERT_GE(sceneBound, 0);
    EXPECT_EQ(calls[sceneBound],
              callWith("bindFrameBufferTexture", camera->getOriginalSceneTexture()));
    const int pass0 = renderer.indexOf("applyMaterial", sceneBound);
    const int pass1 = renderer.indexOf("applyMaterial", pass0 + 1);
    const int pass2 = renderer.indexOf("applyMaterial", pass1 + 1);
    ASSERT_GT(pass0, sceneBound);
    ASSERT_GT(pass1, pass0);
    ASSERT_GT(pass2, pass1);
    EXPECT_EQ(renderer.indexOf("unbindFramebuffers", sceneBound), pass0 - 1);

    // A pass with a target resets the viewport, binds it, and draws a quad at the target's 16 x 8
    // size before unbinding.
    const std::vector<std::string> pass0Calls(calls.begin() + pass0 + 1, calls.begin() + pass1);
    EXPECT_EQ(pass0Calls, (std::vector<std::string>{"resetViewport()",
                                                    callWith("bindFrameBufferTexture", &half),
                                                    "drawScreenQuad(16, 8)", "unbindFramebuffers()",
                                                    "clearShader()", "loadIdentity()"}));
    // A middle pass without a target draws nothing and only resets the shader and matrix.
    const std::vector<std::string> pass1Calls(calls.begin() + pass1 + 1, calls.begin() + pass2);
    EXPECT_EQ(pass1Calls, (std::vector<std::string>{"clearShader()", "loadIdentity()"}));
    // The last pass clears the screen and draws at the 64 x 64 size of the scene textures.
    const std::vector<std::string> pass2Calls(calls.begin() + pass2 + 1, calls.end());
    EXPECT_EQ(pass2Calls, (std::vector<std::string>{"resetViewport()", "clearScreen()",
                                                    "loadIdentity()", "drawScreenQuad(64, 64)",
                                                    "clearShader()", "loadIdentity()"}));
    delete material;
}

TEST_F(CameraTest, FilterIntoATargetDrawsTheSceneIntoTheGivenBuffers)
{
    // Given a target with its own color and depth buffers, the scene goes into the color buffer
    // and the single pass into the target at 32 x 16.
    Material* material = filterMaterial(1, -1, nullptr);
    camera->createPostFilter(material);
    FakeTexture target(32, 16, nullptr, true, false, PIXEL_RGBA);
    FakeTexture color(32, 16, nullptr, true, false, PIXEL_RGBA);
    FakeTexture depth(32, 16, nullptr, true, false, PIXEL_RGBA);
    renderer.clearCalls();
    camera->drawFilter(&target, 32, 16, &color, &depth);

    EXPECT_EQ(renderer.callsNamed("bindFrameBufferTexture"),
              (std::vector<std::string>{callWith("bindFrameBufferTexture", &color),
                                        callWith("bindFrameBufferTexture", &target)}));
    EXPECT_EQ(renderer.callsNamed("drawScreenQuad"),
              std::vector<std::string>{"drawScreenQuad(32, 16)"});
    EXPECT_EQ(renderer.getViewportWidth(), 32) << "the caller restores the viewport";
    auto* first = static_cast<FixedShaderBinding*>(camera->getLocalShaderOptions(0));
    // Drawing again with the same buffers leaves the binding's texture count unchanged, so
    // repeated frames do not grow the list.
    const size_t bound = first->getTextures().size();
    camera->drawFilter(&target, 32, 16, &color, &depth);
    EXPECT_EQ(first->getTextures().size(), bound) << "the same buffers are not added again";
    delete material;
}

TEST_F(CameraTest, FilterWithAMissingSceneOrBufferDrawsNothing)
{
    // A target without color or depth buffers, and a camera with no scene, both make drawFilter
    // return before any renderer call.
    Material* material = filterMaterial(1, -1, nullptr);
    FakeTexture target(8, 8, nullptr, true, false, PIXEL_RGBA);
    camera->createPostFilter(material);
    renderer.clearCalls();
    camera->drawFilter(&target, 8, 8, nullptr, nullptr);
    EXPECT_TRUE(renderer.calls.empty());

    Camera orphan(nullptr);
    orphan.createPostFilter(material);
    renderer.clearCalls();
    orphan.drawFilter(nullptr, 0, 0, nullptr, nullptr);
    EXPECT_TRUE(renderer.calls.empty());
    delete material;
}

TEST_F(CameraTest, LightDepthTextureReachesEveryPassOnce)
{
    // Setting the same light depth texture twice still binds it once on each pass.
    Material* material = filterMaterial(2, -1, nullptr);
    camera->createPostFilter(material);
    FakeTexture shadow(8, 8, nullptr, true, false, PIXEL_RGBA);
    camera->setLightDepthTexture(&shadow);
    camera->setLightDepthTexture(&shadow);
    // The second pass starts with no textures, so after the calls it holds exactly the shadow
    // texture.
    auto* second = static_cast<FixedShaderBinding*>(camera->getLocalShaderOptions(1));
    EXPECT_EQ(second->getTextures(), std::vector<Texture*>{&shadow});
    delete material;
}

TEST_F(CameraTest, DestroyingTheCameraReleasesItsFilterTextures)
{
    // Deleting a camera with a filter destroys two textures, starting with the scene color texture
    // the filter drew into.
    Material* material = filterMaterial(1, -1, nullptr);
    auto* own = new Camera(scene);
    own->createPostFilter(material);
    Texture* color = own->getOriginalSceneTexture();
    renderer.clearCalls();
    delete own;
    EXPECT_EQ(renderer.callsNamed("destroyTexture").front(), callWith("destroyTexture", color));
    EXPECT_EQ(renderer.countOf("destroyTexture"), 2u);
    delete material;
}
