// The scene manager's two passes over a recording renderer: which scenes are
// updated and drawn, render textures with their viewport and filters, the
// manager's destruction, and scenes, cameras and render textures deleted by
// code the passes run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CapturedOutput.h"
#include "SceneTestRig.h"
#include "ZarnCamera.h"
#include "ZarnMaterial.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneRenderTexture.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

using namespace Zarnock;

namespace {

// One fixed pass, owned by the test.
std::unique_ptr<Material> oneFixedPass()
{
    // A material with one FixedShader pass and that shader's binding, used as a camera's post
    // filter.
    auto material = std::make_unique<Material>("Filter");
    auto* shader = new FixedShader();
    material->addShader(shader, shader->createBinding(), true);
    return material;
}

}  // namespace

class SceneManagerTest : public SceneTestRig {
protected:
    SceneManager* manager() { return services->getSceneManager(); }
};

TEST_F(SceneManagerTest, EmptyPassesDrawNothingAndRestoreTheViewport)
{
    // A size other than the rig's 64 × 64, so that restoring the viewport can be seen.
    renderer.setViewportSize(10, 20);
    renderer.clearCalls();
    manager()->UpdateVirtual();
    manager()->Update();
    // With nothing listed, resetting the viewport is the only call either pass makes.
    EXPECT_EQ(renderer.calls, std::vector<std::string>{"resetViewport()"});
    EXPECT_EQ(renderer.getViewportWidth(), 64);
    EXPECT_EQ(renderer.getViewportHeight(), 64);
}

TEST_F(SceneManagerTest, OnlyEnabledScenesThatAreNotVirtualAreUpdatedAndDrawn)
{
    struct Case {
        const char* name;
        bool enabled;
        bool isVirtual;
        int passes;
    };
    // A scene is drawn on the window only when it is enabled and not virtual. passes counts both
    // its updates and its entity's renders.
    for (const Case& c : {Case{"plain", true, false, 1}, Case{"disabled", false, false, 0},
                          Case{"virtual", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        // The scene is never added with addScene, yet the plain case counts one pass, so a scene
        // made this way is listed with the manager.
        auto* scene = new CountingScene();
        CountingEntity entity;
        scene->addEntity(&entity);
        scene->setEnabled(c.enabled);
        scene->setVirtual(c.isVirtual);
        manager()->Update();
        EXPECT_EQ(scene->updates, c.passes);
        EXPECT_EQ(entity.renders, c.passes);
        // Deleting the scene takes it off the manager's list before the next case runs.
        delete scene;
    }
}

TEST_F(SceneManagerTest, SceneListedTwiceIsDrawnTwiceAndRemovedAtOnce)
{
    auto* scene = new CountingScene();
    // The scene is already listed, so adding it again lists it twice, and Update passes over it
    // twice.
    manager()->addScene(scene);
    manager()->Update();
    EXPECT_EQ(scene->updates, 2);
    CaptureStderr();
    // Each call logs a line, but the first call already takes out both listings, leaving the list
    // empty.
    manager()->removeScene(scene);
    manager()->removeScene(scene);
    EXPECT_EQ(GetCapturedStderr(), "Removing scene\nRemoving scene\n");
    EXPECT_TRUE(manager()->getScenes().empty());
    delete scene;
}

TEST_F(SceneManagerTest, DestroyingAManagerDeletesEachListedSceneOnce)
{
    int deletions = 0;
    auto own = std::make_unique<SceneManager>();
    for (int i = 0; i < 3; ++i) {
        auto* scene = new CountingScene();
        scene->deletions = &deletions;
        own->addScene(scene);
        // The middle scene is listed twice with own, yet it must be deleted only once, so the
        // count is 3.
        if (i == 1)
            own->addScene(scene);
    }
    CaptureStderr();
    own.reset();
    GetCapturedStderr();
    EXPECT_EQ(deletions, 3);
    // Deleting the scenes also takes them off the services' manager, which listed them when they
    // were constructed.
    EXPECT_TRUE(manager()->getScenes().empty());
}

TEST_F(SceneManagerTest, SceneDeletingItselfInItsUpdateIsNotDrawn)
{
    auto* doomed = new CountingScene();
    CountingEntity doomedEntity;
    doomed->addEntity(&doomedEntity);
    auto* after = new CountingScene();
    // The scene deletes itself from inside Update. The pass must not draw it, and it must still go
    // on to after.
    doomed->onUpdate = [doomed] { delete doomed; };
    CaptureStderr();
    manager()->Update();
    GetCapturedStderr();
    EXPECT_EQ(doomedEntity.renders, 0);
    EXPECT_EQ(after->updates, 1);
    EXPECT_EQ(manager()->getScenes(), std::vector<Scene*>{after});
}

TEST_F(SceneManagerTest, SceneDeletingAnEarlierSceneKeepsThePassInOrder)
{
    auto* first = new CountingScene();
    auto* second = new CountingScene();
    auto* third = new CountingScene();
    // first has already been passed when it dies, and third must not be skipped. The lambda
    // captures first by reference so it can null the test's pointer.
    second->onUpdate = [&first] {
        delete first;
        first = nullptr;
    };
    CaptureStderr();
    manager()->Update();
    GetCapturedStderr();
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(third->updates, 1);
}

TEST_F(SceneManagerTest, SceneWithoutActiveCameraIsUpdatedButNotDrawn)
{
    auto* scene = new CountingScene();
    CountingEntity entity;
    scene->addEntity(&entity);
    // With no camera to draw through, only the update runs.
    scene->setActiveCamera(nullptr);
    manager()->Update();
    EXPECT_EQ(scene->updates, 1);
    EXPECT_EQ(entity.renders, 0);
}

TEST_F(SceneManagerTest, ActiveCameraWithAFilterDrawsThroughIt)
{
    auto material = oneFixedPass();
    auto* scene = new CountingScene();
    Camera* camera = scene->getDefaultCamera();
    camera->createPostFilter(material.get());
    renderer.clearCalls();
    manager()->Update();
    // The first framebuffer bound is the camera's original-scene texture. The filter then draws
    // one screen quad.
    EXPECT_EQ(renderer.indexOf("bindFrameBufferTexture"),
              indexOfCall(renderer,
                          callWith("bindFrameBufferTexture", camera->getOriginalSceneTexture())));
    EXPECT_EQ(renderer.countOf("drawScreenQuad"), 1u);
    delete scene;
}

TEST_F(SceneManagerTest, RenderTextureDrawsItsSceneAtItsOwnSize)
{
    // This scene is not listed with the manager, so only the render-texture pass reaches it.
    CountingScene target(true);
    CountingEntity entity;
    Number widthWhileDrawn = 0;
    // Records the viewport width while the entity is handled; the texture's size should have set
    // it.
    entity.onUpdate = [&] { widthWhileDrawn = renderer.getViewportWidth(); };
    target.addEntity(&entity);
    SceneRenderTexture texture(&target, target.getDefaultCamera(), 256, 128);
    // Two render-texture pairs of the requested size are made, differing only in the last flag.
    EXPECT_EQ(renderer.callsNamed("createRenderTextures"),
              (std::vector<std::string>{"createRenderTextures(true, true, 256, 128, false)",
                                        "createRenderTextures(true, true, 256, 128, true)"}));
    renderer.clearCalls();
    manager()->UpdateVirtual();

    EXPECT_EQ(target.updates, 1) << "a virtual target is updated";
    EXPECT_EQ(entity.renders, 1);
    EXPECT_EQ(widthWhileDrawn, 256);
    EXPECT_EQ(renderer.getViewportWidth(), 64);
    const int bound =
        indexOfCall(renderer, callWith("bindFrameBufferTexture", texture.getTargetTexture()));
    // The calls come in this order: the texture is bound, framebuffers are unbound, then the
    // screen is cleared.
    const int unbound = renderer.indexOf("unbindFramebuffers", bound);
    const int cleared = renderer.indexOf("clearScreen", unbound);
    EXPECT_GE(bound, 0);
    EXPECT_GT(unbound, bound);
    EXPECT_GT(cleared, unbound);
}

// Disabling a scene keeps it off the window only: a render texture that shows
// it draws it all the same, and updates it when it is virtual.
TEST_F(SceneManagerTest, ADisabledSceneIsStillDrawnIntoItsRenderTexture)
{
    auto* scene = new CountingScene();
    CountingEntity entity;
    scene->addEntity(&entity);
    scene->setEnabled(false);
    // The texture draws its scene whether or not the scene is enabled.
    SceneRenderTexture texture(scene, scene->getDefaultCamera(), 8, 8);
    manager()->Update();
    EXPECT_EQ(entity.renders, 0) << "not drawn on the window";
    manager()->UpdateVirtual();
    EXPECT_EQ(entity.renders, 1) << "drawn into the texture";
    // The scene is drawn into the texture but not updated while it is not virtual.
    EXPECT_EQ(scene->updates, 0);
    scene->setVirtual(true);
    manager()->UpdateVirtual();
    EXPECT_EQ(entity.renders, 2);
    EXPECT_EQ(scene->updates, 1) << "a virtual one is updated there";
    delete scene;
}

TEST_F(SceneManagerTest, RegisteredTargetIsNotUpdatedByTheRenderTexturePass)
{
    auto* target = new CountingScene();
    // target is listed with the manager, whose own pass updates it, so the texture pass leaves it
    // alone.
    SceneRenderTexture texture(target, target->getDefaultCamera(), 8, 8);
    manager()->UpdateVirtual();
    EXPECT_EQ(target->updates, 0);
    delete target;
    // Deleting the scene clears the texture's target, and the next pass must skip that texture.
    EXPECT_EQ(texture.getTargetScene(), nullptr) << "a dead scene is forgotten";
    manager()->UpdateVirtual();
}

TEST_F(SceneManagerTest, FilterCameraDrawsItsOwnSceneIntoTheTexture)
{
    auto material = oneFixedPass();
    CountingScene cameraScene(true);
    CountingEntity seen;
    cameraScene.addEntity(&seen);
    CountingScene target(true);
    CountingEntity unseen;
    target.addEntity(&unseen);
    Camera* camera = cameraScene.getDefaultCamera();
    camera->createPostFilter(material.get());
    // The texture targets target but uses cameraScene's camera. The filter draws the camera's own
    // scene, so seen renders and unseen does not, while target is still updated.
    SceneRenderTexture texture(&target, camera, 32, 16);
    renderer.clearCalls();
    manager()->UpdateVirtual();

    EXPECT_EQ(target.updates, 1);
    EXPECT_EQ(seen.renders, 1);
    EXPECT_EQ(unseen.renders, 0);
    EXPECT_EQ(renderer.indexOf("bindFrameBufferTexture"),
              indexOfCall(renderer, callWith("bindFrameBufferTexture",
                                             texture.getFilterColorBufferTexture())));
    EXPECT_EQ(renderer.callsNamed("drawScreenQuad"),
              std::vector<std::string>{"drawScreenQuad(32, 16)"});
}

// The filter's picture is cleared when its buffer is bound, before the scene
// draws: what the scene's entities see as they update is what cleared it.
TEST_F(SceneManagerTest, FilteredSceneInATextureClearsItWithItsColourAndKeepsTheWindows)
{
    auto material = oneFixedPass();
    CountingScene cameraScene(true);
    cameraScene.useClearColor = true;
    cameraScene.clearColor = Color(1.0, 0.0, 0.0, 1.0);
    CountingEntity seen;
    std::string clearedWith;
    // Reads the renderer's clear colour while the filtered scene draws.
    seen.onUpdate = [&] { clearedWith = FakeRenderer::text(renderer.clearColor); };
    cameraScene.addEntity(&seen);
    Camera* camera = cameraScene.getDefaultCamera();
    camera->createPostFilter(material.get());
    CountingScene target(true);
    SceneRenderTexture texture(&target, camera, 32, 16);
    // Sets the window's clear colour, which must come back after the pass.
    renderer.setClearColor(0, 0, 1);
    manager()->UpdateVirtual();

    EXPECT_EQ(clearedWith, FakeRenderer::text(Color(1.0, 0.0, 0.0, 1.0)));
    EXPECT_EQ(FakeRenderer::text(renderer.clearColor),
              FakeRenderer::text(Color(0.0, 0.0, 1.0, 1.0)))
        << "the window's";
}

TEST_F(SceneManagerTest, RefusedSizesMakeNoTexturesAndDrawNothing)
{
    CountingScene target(true);
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // Zero or negative sides are refused: a line is logged, no textures are created, the texture
    // is never registered and its scene is never updated.
    for (const Case& c :
         {Case{"negative width", -4, 8}, Case{"negative height", 8, -1}, Case{"zero", 0, 8}}) {
        SCOPED_TRACE(c.name);
        renderer.clearCalls();
        CaptureStderr();
        {
            SceneRenderTexture texture(&target, target.getDefaultCamera(), c.width, c.height);
            EXPECT_EQ(texture.getTargetTexture(), nullptr);
            manager()->UpdateVirtual();
        }
        const std::string log = GetCapturedStderr();
        EXPECT_NE(log.find("Refusing a scene render texture of"), std::string::npos) << log;
        EXPECT_EQ(renderer.countOf("createRenderTextures"), 0u);
        EXPECT_EQ(target.updates, 0);
        EXPECT_TRUE(manager()->getRenderTextures().empty());
    }
}

TEST_F(SceneManagerTest, RenderTextureDeletedByItsScenesUpdateIsNotTouched)
{
    CountingScene target(true);
    auto* texture = new SceneRenderTexture(&target, target.getDefaultCamera(), 8, 8);
    // The scene deletes the texture during its own update, so the pass must not bind it
    // afterwards. texture is captured by reference so the lambda can null it.
    target.onUpdate = [&texture] {
        delete texture;
        texture = nullptr;
    };
    renderer.clearCalls();
    manager()->UpdateVirtual();
    EXPECT_EQ(target.updates, 1);
    EXPECT_EQ(renderer.countOf("bindFrameBufferTexture"), 0u);
    EXPECT_TRUE(manager()->getRenderTextures().empty());
}

TEST_F(SceneManagerTest, DeadCameraIsForgottenByRenderTexturesAndScenes)
{
    CountingScene target(true);
    auto* camera = new Camera(&target);
    auto* listed = new CountingScene();
    listed->setActiveCamera(camera);
    target.setActiveCamera(camera);
    // One camera is referenced by a render texture, a listed scene and an unlisted one. Deleting
    // it must clear all three.
    SceneRenderTexture texture(&target, camera, 8, 8);
    delete camera;
    EXPECT_EQ(texture.getTargetCamera(), nullptr);
    EXPECT_EQ(listed->getActiveCamera(), nullptr);
    EXPECT_EQ(target.getActiveCamera(), nullptr) << "a scene the manager does not list";
    // Both passes then run with the camera gone.
    manager()->UpdateVirtual();
    manager()->Update();
}

TEST_F(SceneManagerTest, RenderTextureReleasesItsTexturesInOrder)
{
    CountingScene target(true);
    auto* texture = new SceneRenderTexture(&target, target.getDefaultCamera(), 4, 4);
    // The expected call texts are built from the textures' addresses before the deletion that
    // destroys them.
    const std::string first = callWith("destroyTexture", texture->getTargetTexture());
    const std::string third = callWith("destroyTexture", texture->getFilterColorBufferTexture());
    const std::string fourth = callWith("destroyTexture", texture->getFilterZBufferTexture());
    renderer.clearCalls();
    delete texture;
    const auto destroyed = renderer.callsNamed("destroyTexture");
    // Four textures are destroyed. The second is not exposed here, so only the others are matched
    // by position.
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(destroyed[0], first);
    EXPECT_EQ(destroyed[2], third);
    EXPECT_EQ(destroyed[3], fourth);
    EXPECT_TRUE(manager()->getRenderTextures().empty());
}
