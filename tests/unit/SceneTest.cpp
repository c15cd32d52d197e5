// Scenes over a recording renderer: construction and registration, entity
// and light lists, ownership, culling, the lights handed to the renderer with
// the shadow pass, fog, and entities or scenes deleted while being drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CapturedOutput.h"
#include "SceneTestRig.h"
#include "ZarnCamera.h"
#include "ZarnLifetime.h"
#include "ZarnSceneLight.h"
#include "ZarnSceneManager.h"

using namespace Zarnock;

class SceneTest : public SceneTestRig {
protected:
    // The scene manager of the rig's services, where a default-constructed scene registers itself.
    SceneManager* manager() { return services->getSceneManager(); }

    // A light owned by the test; its destructor prints a line, kept quiet.
    SceneLight* newLight(Scene* scene, int type)
    {
        return new SceneLight(type, scene, 1.0, 1.0, 0.0, 0.0);
    }
    void deleteQuietly(SceneLight* light)
    {
        // Captures stdout around the delete so the destructor's line does not print, and discards
        // it.
        CaptureStdout();
        delete light;
        GetCapturedStdout();
    }
};

TEST_F(SceneTest, DefaultConstructionRegistersAndStartsBlack)
{
    // Only the default constructor registers the scene with the manager. Deleting it unregisters
    // it and logs two lines to stderr.
    Scene* scene = new Scene();
    EXPECT_EQ(manager()->getScenes(), std::vector<Scene*>{scene});
    EXPECT_EQ(scene->ambientColor.r, 0);
    EXPECT_EQ(scene->clearColor.r, 0.12999999523162842);
    EXPECT_EQ(scene->clearColor.a, 1);
    // Until another camera is set, the active camera is the scene's own default camera, and that
    // camera knows its scene.
    EXPECT_EQ(scene->getActiveCamera(), scene->getDefaultCamera());
    EXPECT_EQ(scene->getDefaultCamera()->getParentScene(), scene);
    // With no lights the nearest-light query gives null rather than failing.
    EXPECT_EQ(scene->getNearestLight(Vector3()), nullptr);
    CaptureStderr();
    delete scene;
    const std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("Cleaning scene...\n"), std::string::npos);
    EXPECT_NE(log.find("Removing scene\n"), std::string::npos);
    EXPECT_TRUE(manager()->getScenes().empty());
}

TEST_F(SceneTest, FlagConstructionNeverRegistersAndStartsWhite)
{
    for (bool flag : {false, true}) {
        // Whichever flag is passed, the scene does not register. The flag only sets isVirtual, and
        // the ambient colour starts white instead of black.
        Scene scene(flag);
        EXPECT_TRUE(manager()->getScenes().empty());
        EXPECT_EQ(scene.isVirtual(), flag);
        EXPECT_EQ(scene.ambientColor.r, 1);
        EXPECT_EQ(scene.ambientColor.g, 1);
    }
}

TEST_F(SceneTest, RemoveEntityTakesOneOccurrence)
{
    Scene scene(true);
    CountingEntity entity;
    scene.addEntity(&entity);
    scene.addEntity(&entity);
    // The entity was added twice, so one removal leaves one copy. The entity keeps the renderer it
    // had.
    scene.removeEntity(&entity);
    ASSERT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(scene.getEntity(0), &entity);
    EXPECT_EQ(entity.getRenderer(), &renderer);
}

// Deleting a parent frees none of its children: each lives on without a
// parent, and one that the scene holds itself stays in the scene.
TEST_F(SceneTest, DeletingAParentFreesNoneOfItsChildren)
{
    Scene scene(true);
    auto* parent = new SceneEntity();
    auto* held = new SceneEntity();
    auto* unheld = new SceneEntity();
    scene.addEntity(parent);
    scene.addEntity(held);
    parent->addChild(held);
    parent->addChild(unheld);
    // The watches report whether each child is still alive after the parent's delete.
    const LifetimeWatch heldLife = held->watchLife();
    const LifetimeWatch unheldLife = unheld->watchLife();
    delete parent;
    EXPECT_TRUE(heldLife.alive());
    EXPECT_TRUE(unheldLife.alive());
    EXPECT_EQ(held->getParentEntity(), nullptr);
    EXPECT_EQ(unheld->getParentEntity(), nullptr);
    ASSERT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(scene.getEntity(0), held);
    // The test deletes both children itself because deleting the parent freed neither.
    delete held;
    delete unheld;
}

TEST_F(SceneTest, IndexGettersAnswerNullOutsideTheirRange)
{
    Scene scene(true);
    CountingEntity entity;
    scene.addEntity(&entity);
    // Both -1 and 1 lie outside the single entity's index 0. The light and static geometry lists
    // are empty, so index 0 gives null there too.
    EXPECT_EQ(scene.getEntity(-1), nullptr);
    EXPECT_EQ(scene.getEntity(1), nullptr);
    EXPECT_EQ(scene.getLight(0), nullptr);
    EXPECT_EQ(scene.getStaticGeometry(0), nullptr);
}

TEST_F(SceneTest, LightsJoinBothListsAndLeaveThemWhenRemoved)
{
    Scene scene(true);
    SceneLight* light = newLight(&scene, AREA_LIGHT);
    scene.addLight(light);
    EXPECT_EQ(scene.getNumLights(), 1);
    // addLight also puts the light in the entity list.
    EXPECT_EQ(scene.getEntity(0), light);
    // With one light, the nearest-light query returns it however far away the point is.
    EXPECT_EQ(scene.getNearestLight(Vector3(100, 0, 0)), light);
    // removeLight takes the light out of both lists.
    scene.removeLight(light);
    EXPECT_EQ(scene.getNumLights(), 0);
    EXPECT_EQ(scene.getNumEntities(), 0);
    deleteQuietly(light);
}

TEST_F(SceneTest, DyingEntitiesLeaveEveryListOfTheScene)
{
    Scene scene(true);
    auto* entity = new CountingEntity();
    SceneLight* light = newLight(&scene, SPOT_LIGHT);
    scene.addEntity(entity);
    scene.addEntity(entity);
    scene.addLight(light);
    // Deleting the entity removes both of its copies, and deleting the light removes it from both
    // lists.
    delete entity;
    deleteQuietly(light);
    EXPECT_EQ(scene.getNumEntities(), 0);
    EXPECT_EQ(scene.getNumLights(), 0);
    // The render afterwards must find no pointer to either freed object.
    scene.Render(nullptr);
}

// Counts the single-entity removals and the dying entities that still reach
// it; keeps something of its own for one entity.
class ProbeScene : public Scene {
public:
    ProbeScene() : Scene(true) {}
    // Counts only removals that go through the single-entity path.
    void removeEntity(SceneEntity* entity) override
    {
        ++removals;
        Scene::removeEntity(entity);
    }

    const SceneEntity* kept = nullptr;
    int removals = 0;
    int reached = 0;

protected:
    // Marks one entity as holding something of the scene's own, which dropKeptEntity then releases
    // and counts.
    bool keepsEntity(const SceneEntity* entity) const override { return entity == kept; }
    void dropKeptEntity(SceneEntity*) override { ++reached; }
};

TEST_F(SceneTest, EntitiesForgottenTogetherLeaveEveryListAndAreUnlinked)
{
    ProbeScene scene;
    auto* twice = new CountingEntity();
    auto* custom = new CountingEntity();
    auto* kept = new CountingEntity();
    CountingEntity bystander;
    SceneLight* light = newLight(&scene, SPOT_LIGHT);
    scene.addEntity(twice);
    scene.addEntity(&bystander);
    scene.addEntity(twice);
    scene.addLight(light);
    scene.addCustomEntity(custom);
    scene.addEntity(kept);
    scene.kept = kept;

    // After one call, twice has lost both copies, the light has left both lists and custom the
    // custom list. Only kept passes through removeEntity and dropKeptEntity, once each, so
    // removals and reached are both 1.
    scene.forgetEntities({twice, light, custom, kept});
    EXPECT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(scene.getEntity(0), &bystander);
    EXPECT_EQ(scene.getNumLights(), 0);
    EXPECT_TRUE(scene.getCustomEntitiesByType("").empty());
    EXPECT_EQ(scene.removals, 1) << "only the kept entity goes the single way";
    EXPECT_EQ(scene.reached, 1);
    delete twice;
    delete custom;
    delete kept;
    deleteQuietly(light);
    EXPECT_EQ(scene.reached, 1) << "forgotten entities no longer reach the scene as they die";
    // The bystander is taken out by hand, since it was never forgotten and the scene still lists
    // it.
    scene.removeEntity(&bystander);
}

TEST_F(SceneTest, EntitiesOutliveASceneThatDoesNotOwnThem)
{
    // Declared before the scene, so the entity outlives it; the scene's destruction must drop its
    // holding count from 1 to 0.
    CountingEntity entity;
    {
        Scene scene(true);
        scene.addEntity(&entity);
        ASSERT_EQ(entity.getHoldingSceneCount(), 1u);
    }
    // The entity's own destruction must not reach the dead scene.
    EXPECT_EQ(entity.getHoldingSceneCount(), 0u);
}

TEST_F(SceneTest, OwnedChildrenAreDeletedOnceEach)
{
    int deletions = 0;
    auto* scene = new Scene(true);
    // With ownsChildren set, the scene deletes its entities when it dies. Each object is deleted
    // once however often it was added.
    scene->ownsChildren = true;
    auto* twice = new CountingEntity();
    twice->deletions = &deletions;
    auto* once = new CountingEntity();
    once->deletions = &deletions;
    SceneLight* light = newLight(scene, AREA_LIGHT);
    scene->addEntity(twice);
    scene->addEntity(once);
    scene->addEntity(twice);
    scene->addLight(light);
    scene->addEntity(light);
    scene->addEntity(scene->getDefaultCamera());
    CaptureStdout();
    delete scene;
    // The light, added both by addLight and by addEntity, is destroyed once, giving one line. The
    // default camera added as an entity must not be deleted twice either.
    EXPECT_EQ(GetCapturedStdout(), "Destroying scene light...\n");
    // twice and once give the two counted deletions.
    EXPECT_EQ(deletions, 2);
}

TEST_F(SceneTest, CustomEntitiesAreFoundByTypeButNeverDrawn)
{
    Scene scene(true);
    CountingEntity door, key, otherDoor;
    door.custEntityType = "door";
    key.custEntityType = "key";
    otherDoor.custEntityType = "door";
    for (CountingEntity* entity : {&door, &key, &otherDoor})
        scene.addCustomEntity(entity);
    // The lookup by type returns the first match in order of adding, and the list keeps that
    // order.
    EXPECT_EQ(scene.getCustomEntityByType("door"), &door);
    EXPECT_EQ(scene.getCustomEntitiesByType("door"),
              (std::vector<SceneEntity*>{&door, &otherDoor}));
    // The type match is case-sensitive.
    EXPECT_EQ(scene.getCustomEntityByType("Door"), nullptr);
    // Custom entities take part in neither update nor render.
    scene.Render(nullptr);
    EXPECT_EQ(door.renders + door.updates, 0);
}

TEST_F(SceneTest, NullCameraWithoutActiveCameraDrawsNothing)
{
    Scene scene(true);
    CountingEntity entity;
    scene.addEntity(&entity);
    // With no active camera and none passed in, Render returns before making any renderer call.
    scene.setActiveCamera(nullptr);
    renderer.clearCalls();
    scene.Render(nullptr);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_EQ(entity.renders, 0);
}

TEST_F(SceneTest, RenderUpdatesThenDrawsThroughTheCamera)
{
    Scene scene(true);
    scene.useClearColor = true;
    scene.ambientColor = Color(0.25, 0.5, 0.75, 1.0);
    CountingEntity first, second;
    scene.addEntity(&first);
    scene.addEntity(&second);
    scene.getDefaultCamera()->setPosition(0, 0, 10);
    renderer.clearCalls();
    renderer.loadIdentity();
    scene.Render(nullptr);

    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.renders, 1);
    EXPECT_EQ(renderer.ambientColor.g, 0.5);
    const int clear = renderer.indexOf("setClearColor");
    const int view = renderer.indexOf("multModelviewMatrix");
    const int fog = renderer.indexOf("setFogProperties");
    const int firstDraw = renderer.indexOf("pushMatrix");
    // Order of one frame: clear colour, then the camera's view matrix, then fog, then the first
    // entity's push.
    EXPECT_LT(clear, view);
    EXPECT_LT(view, fog);
    EXPECT_LT(fog, firstDraw);
    // The renderer is given the camera's matrix, so the camera's z of 10 shows in it.
    EXPECT_EQ(renderer.getCameraMatrix().getPosition().z, 10);
}

TEST_F(SceneTest, FogIsHandedOverEveryFrameWithDensityZeroWhenOff)
{
    Scene scene(true);
    // The fog is set while disabled. Arguments are mode, colour, density, start and end, with a
    // density of 0.25.
    scene.setFogProperties(FOG_EXP, Color(0.5, 0.5, 0.5, 1.0), 0.25, 1, 50);
    scene.Render(nullptr);
    scene.enableFog(true);
    scene.Render(nullptr);
    EXPECT_EQ(renderer.callsNamed("enableFog"),
              (std::vector<std::string>{"enableFog(false)", "enableFog(true)"}));
    const auto fog = renderer.callsNamed("setFogProperties");
    ASSERT_EQ(fog.size(), 2u);
    // While fog is off, each frame still hands fog over but with a density of 0; once on, the set
    // density 0.25 goes through.
    EXPECT_NE(fog[0].find("0.5, 0.5, 0.5, 1), 0, 1, 50)"), std::string::npos) << fog[0];
    EXPECT_NE(fog[1].find("0.5, 0.5, 0.5, 1), 0.25, 1, 50)"), std::string::npos) << fog[1];
}

TEST_F(SceneTest, CullingTestsTopLevelEntitiesByTheirOwnRadius)
{
    Scene scene(true);
    struct Case {
        const char* name;
        Number radius;
        Vector3 position;
        int renders;
    };
    const Case cases[] = {
        {"in view", 1, Vector3(0, 0, -10), 1},
        {"radius 0 behind the camera", 0, Vector3(0, 0, 10), 1},
        {"radius 1 behind the near plane", 1, Vector3(0, 0, 5), 0},
        {"radius 1 far to the side", 1, Vector3(500, 0, -10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh entity on the stack, and it is removed at the end so the next
        // case starts with an empty scene.
        CountingEntity entity(c.radius);
        entity.setPosition(c.position);
        scene.addEntity(&entity);
        renderer.loadIdentity();
        scene.Render(nullptr);
        // A radius of 0 escapes culling, so that entity is drawn even behind the camera. Radius 1
        // is culled when it lies behind the near plane or far to the side.
        EXPECT_EQ(entity.renders, c.renders);
        scene.removeEntity(&entity);
    }
}

// A physics body moves its entity's matrix, not its position.
TEST_F(SceneTest, CullingTestsAnEntityWhereItsMatrixPlacesIt)
{
    Scene scene(true);
    struct Case {
        const char* name;
        Vector3 position;
        Number matrixZ;
        int renders;
    };
    const Case cases[] = {
        {"position behind, matrix ahead", Vector3(0, 0, 10), -10, 1},
        {"position ahead, matrix behind", Vector3(0, 0, -10), 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingEntity entity(1);
        entity.setPosition(c.position);
        entity.rebuildTransformMatrix();
        Matrix4 moved;
        moved.setPosition(0, 0, c.matrixZ);
        // Only the matrix moves here; the position set above stays. Culling follows the matrix, so
        // the matrix z decides each case.
        entity.setTransformByMatrixPure(moved);
        scene.addEntity(&entity);
        renderer.loadIdentity();
        scene.Render(nullptr);
        EXPECT_EQ(entity.renders, c.renders);
        scene.removeEntity(&entity);
    }
}

TEST_F(SceneTest, ChildrenAreDrawnWithTheirParentWhereverTheyAre)
{
    Scene scene(true);
    CountingEntity parent(1);
    parent.setPosition(0, 0, -10);
    CountingEntity child(1);
    // The child at x 1000 is drawn with its parent because only top-level entities are culled.
    child.setPosition(1000, 0, 0);
    parent.addChild(&child);
    scene.addEntity(&parent);
    renderer.loadIdentity();
    scene.Render(nullptr);
    EXPECT_EQ(child.renders, 1);
}

TEST_F(SceneTest, LightsHandedToTheRenderer)
{
    Scene scene(true);
    SceneLight* disabled = newLight(&scene, AREA_LIGHT);
    disabled->enabled = false;
    SceneLight* area = newLight(&scene, AREA_LIGHT);
    area->enableShadows(true, 64);
    area->setLightImportance(3);
    CountingEntity holder;
    holder.setPosition(5, 0, 0);
    holder.rebuildTransformMatrix();
    holder.addChild(area);
    // The holder's matrix was rebuilt before the light joined it. The light's own offset of 2 on y
    // is set afterwards.
    area->setPosition(0, 2, 0);
    scene.addLight(disabled);
    scene.addLight(area);
    renderer.loadIdentity();
    renderer.clearCalls();
    scene.Render(nullptr);

    // The disabled light is left out, so only the area light is handed to the renderer.
    ASSERT_EQ(renderer.getNumLights(), 1);
    const LightInfo& light = renderer.getLights()[0];
    EXPECT_EQ(light.lightImportance, 3);
    EXPECT_TRUE(light.shadowsEnabled);
    // The shadow flag is passed on, but an area light gets no shadow map and no framebuffer is
    // bound.
    EXPECT_EQ(light.shadowMapTexture, nullptr) << "only spot lights cast shadows";
    // The position is in world space: the holder's x of 5 plus the light's y of 2.
    EXPECT_EQ(light.position.x, 5);
    EXPECT_EQ(light.position.y, 2);
    // An unturned light points along -z.
    EXPECT_EQ(light.dir.z, -1);
    EXPECT_EQ(renderer.countOf("bindFrameBufferTexture"), 0u);
    scene.removeLight(disabled);
    scene.removeLight(area);
    deleteQuietly(disabled);
    deleteQuietly(area);
}

TEST_F(SceneTest, LightDirectionTurnsWithTheLight)
{
    Scene scene(true);
    SceneLight* light = newLight(&scene, SPOT_LIGHT);
    // A yaw of 90 turns the direction off -z onto the x axis; only its size is checked, not its
    // sign.
    light->setYaw(90);
    scene.addLight(light);
    renderer.loadIdentity();
    scene.Render(nullptr);
    ASSERT_EQ(renderer.getNumLights(), 1);
    const Vector3 dir = renderer.getLights()[0].dir;
    EXPECT_NEAR(std::abs(dir.x), 1, 1e-6);
    EXPECT_NEAR(dir.z, 0, 1e-6);
    deleteQuietly(light);
}

TEST_F(SceneTest, ShadowCastingSpotLightRendersItsDepthMapWithoutClearingTheFrame)
{
    Scene scene(true);
    SceneLight* light = newLight(&scene, SPOT_LIGHT);
    light->enableShadows(true, 128);
    scene.addLight(light);
    CountingEntity caster(1), nonCaster(1);
    caster.setPosition(0, 0, -10);
    nonCaster.setPosition(0, 0, -10);
    nonCaster.castShadows = false;
    scene.addEntity(&caster);
    scene.addEntity(&nonCaster);
    // The viewport and field of view are set beforehand so the test can check what the shadow pass
    // restores.
    renderer.setViewportSize(40, 30);
    renderer.setFOV(20);
    renderer.loadIdentity();
    renderer.clearCalls();
    scene.Render(nullptr);

    EXPECT_EQ(renderer.countOf("clearScreen"), 0u) << "the frame drawn so far stays";
    // The depth pass binds the light's z-buffer texture exactly once.
    EXPECT_EQ(
        renderer.callsNamed("bindFrameBufferTexture"),
        std::vector<std::string>{callWith("bindFrameBufferTexture", light->getZBufferTexture())});
    // Front-face culling is turned on for the depth pass and off again after it.
    EXPECT_EQ(renderer.callsNamed("cullFrontFaces"),
              (std::vector<std::string>{"cullFrontFaces(true)", "cullFrontFaces(false)"}));
    // nonCaster has castShadows off, so it skips the depth pass and is drawn only in the main
    // pass.
    EXPECT_EQ(caster.renders, 2) << "depth pass and main pass";
    EXPECT_EQ(nonCaster.renders, 1);
    EXPECT_EQ(renderer.getViewportWidth(), 40) << "the viewport found is restored";
    EXPECT_EQ(renderer.getViewportHeight(), 30);
    EXPECT_EQ(renderer.getFOV(), 45) << "what a camera without its own field of view takes";
    // Shaders are on again after the depth pass.
    EXPECT_TRUE(renderer.areShadersEnabled());

    ASSERT_EQ(renderer.getNumLights(), 1);
    const LightInfo& info = renderer.getLights()[0];
    EXPECT_EQ(info.shadowMapTexture, light->getZBufferTexture());
    Matrix4 bias;
    // The bias scales by 0.5 on the diagonal and adds 0.5 in row 3, mapping -1 to 1 onto 0 to 1
    // for shadow-map lookups.
    for (int i = 0; i < 3; ++i) {
        bias[i][i] = 0.5;
        bias[3][i] = 0.5;
    }
    const Matrix4 expected = light->getLightViewMatrix() * bias;
    // The texture matrix must equal the light's view matrix times the bias, compared exactly
    // element by element.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(info.textureMatrix.ml[i], expected.ml[i]) << i;
    scene.removeLight(light);
    deleteQuietly(light);
}

TEST_F(SceneTest, EntityDeletingItselfDuringTheUpdateIsNotTouchedAgain)
{
    Scene scene(true);
    auto* doomed = new CountingEntity();
    CountingEntity after;
    // The entity deletes itself inside its own update. The scene must drop it and go on with the
    // next entity without touching it again.
    doomed->onUpdate = [doomed] { delete doomed; };
    scene.addEntity(doomed);
    scene.addEntity(&after);
    scene.Render(nullptr);
    EXPECT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(after.updates, 1);
    EXPECT_EQ(after.renders, 1);
}

TEST_F(SceneTest, SceneDeletedByAnEntityUpdateStopsDrawing)
{
    auto* scene = new Scene(true);
    CountingEntity killer, after;
    // Deleting the scene during an update must end Render at once: the next entity is not updated,
    // no entity is drawn and no fog is set.
    killer.onUpdate = [scene] { delete scene; };
    scene->addEntity(&killer);
    scene->addEntity(&after);
    renderer.clearCalls();
    scene->Render(nullptr);
    EXPECT_EQ(after.updates, 0);
    EXPECT_EQ(killer.renders, 0);
    EXPECT_EQ(renderer.countOf("setFogProperties"), 0u);
}

TEST_F(SceneTest, OrthographicCameraSwitchesProjectionAroundTheEntities)
{
    Scene scene(true);
    scene.getDefaultCamera()->setOrthoMode(true);
    CountingEntity entity;
    scene.addEntity(&entity);
    renderer.clearCalls();
    scene.Render(nullptr);
    // An orthographic camera switches to ortho before the entities are drawn and back to
    // perspective after them, so the renderer ends out of ortho mode.
    const int ortho = renderer.indexOf("_setOrthoMode");
    const int draw = renderer.indexOf("pushMatrix");
    const int perspective = renderer.indexOf("setPerspectiveMode");
    EXPECT_LT(ortho, draw);
    EXPECT_LT(draw, perspective);
    EXPECT_FALSE(renderer.isOrthoMode());
}

TEST_F(SceneTest, NewSpotLightDefaultsAndSpotValues)
{
    Scene scene(true);
    SceneLight* light = newLight(&scene, SPOT_LIGHT);
    EXPECT_EQ(light->getSpotlightCutoff(), 40);
    EXPECT_EQ(light->getSpotlightExponent(), 0.7640444436317502);
    EXPECT_EQ(light->getLightImportance(), 0);
    EXPECT_EQ(light->getShadowMapFOV(), 60);
    EXPECT_FALSE(light->areShadowsEnabled());
    EXPECT_FALSE(light->depthWrite);
    EXPECT_GT(light->getBBoxRadius(), 0.08);
    // A cutoff of 90 with exponent 0 leaves an exponent that is positive but below 1e-8, not
    // exactly 0.
    light->setSpotlightProperties(90, 0);
    EXPECT_GT(light->getSpotlightExponent(), 0);
    EXPECT_LT(light->getSpotlightExponent(), 1e-8);
    // The fourth value sets only the specular alpha; the diffuse alpha stays 1.
    light->setLightColor(0.5, 0.25, 0.125, 0.5);
    EXPECT_EQ(light->lightColor.a, 1) << "the diffuse alpha stays";
    EXPECT_EQ(light->specularLightColor.a, 0.5);
    CaptureStdout();
    delete light;
    EXPECT_EQ(GetCapturedStdout(), "Destroying scene light...\n");
}

TEST_F(SceneTest, ShadowMapFollowsTheResolutionAndBadResolutionsAreRefused)
{
    Scene scene(true);
    SceneLight* light = newLight(&scene, SPOT_LIGHT);
    // The first enable creates the render textures once at 512 by 512.
    light->enableShadows(true, 512);
    Texture* map = light->getZBufferTexture();
    ASSERT_NE(map, nullptr);
    // Watches the map so the test can check it is never freed while sizes change.
    const LifetimeWatch mapLife = map->watch();
    light->enableShadows(true, 1024);
    // 1024.5 gives the same 1024 map as before, so no second resize happens, while the stored
    // resolution keeps the fraction.
    light->enableShadows(true, 1024.5);
    ASSERT_TRUE(mapLife.alive()) << "a script may hold the map: it must not be freed";
    EXPECT_EQ(renderer.callsNamed("createRenderTextures"),
              std::vector<std::string>{"createRenderTextures(false, true, 512, 512, false)"});
    EXPECT_EQ(
        renderer.callsNamed("resizeDepthTexture"),
        std::vector<std::string>{"resizeDepthTexture(" + FakeRenderer::text(map) + ", 1024, 1024)"})
        << "a new size resizes the map; the same size keeps it";
    EXPECT_EQ(renderer.countOf("destroyTexture"), 0u);
    EXPECT_EQ(light->getZBufferTexture(), map);
    EXPECT_EQ(map->getWidth(), 1024u);
    EXPECT_EQ(map->getHeight(), 1024u);
    EXPECT_EQ(light->getShadowMapResolution(), 1024.5);
    // Turning shadows off keeps the map.
    light->enableShadows(false);
    EXPECT_EQ(light->getZBufferTexture(), map);
    // Zero, negative, NaN and huge resolutions are each refused with a message on stderr, and they
    // leave shadows off.
    for (Number bad : {0.0, -5.0, std::nan(""), 1e12}) {
        CaptureStderr();
        light->enableShadows(true, bad);
        EXPECT_NE(GetCapturedStderr().find("Refusing a shadow map resolution"), std::string::npos);
        EXPECT_FALSE(light->areShadowsEnabled());
    }
    // Enabling with the default size resizes the same map to 256 rather than making a new one.
    light->enableShadows(true);
    EXPECT_EQ(map->getWidth(), 256u) << "on again at the default size";
    EXPECT_EQ(light->getZBufferTexture(), map);
    renderer.clearCalls();
    SceneLight* fresh = newLight(&scene, SPOT_LIGHT);
    // A light that never enabled shadows has no map, so a depth-map render makes no renderer call.
    fresh->renderDepthMap(&scene);
    EXPECT_TRUE(renderer.calls.empty()) << "no map before shadows were enabled";
    deleteQuietly(fresh);
    deleteQuietly(light);
}
