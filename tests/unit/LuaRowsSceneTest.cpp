// The rows of scenes, cameras, lights, the scene manager, render textures,
// scene meshes, primitives, labels, lines and bones, called from real Lua on
// real objects drawing through a recording renderer: optional arguments and
// their defaults, field addresses against new copies, inline bodies and what
// the constructors register.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>
#include <unistd.h>

#include "LuaTestState.h"
#include "SceneTestRig.h"
#include "TestFonts.h"
#include "ZarnBone.h"
#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnImage.h"
#include "ZarnLuaBinding.h"
#include "ZarnMaterial.h"
#include "ZarnMesh.h"
#include "ZarnScene.h"
#include "ZarnSceneFile.h"
#include "ZarnSceneLabel.h"
#include "ZarnSceneLight.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneMesh.h"
#include "ZarnScenePrimitive.h"
#include "ZarnSceneRenderTexture.h"
#include "ZarnShader.h"
#include "ZarnockLUA.h"

using namespace Zarnock;

namespace {

// Each test runs scripts through its own Lua state with the Z table opened, while the services,
// the scene manager and the recording renderer it checks against come from SceneTestRig.
class LuaRowsSceneTest : public SceneTestRig {
protected:
    void SetUp() override { lua.openZarncore(); }

    // ASSERT_EQ in a helper only returns from the helper, so a failing script stops the rest of
    // that run call but not the test. The test body goes on, and later checks may report follow-on
    // failures.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // This is the manager a plain Z.Scene() joins, as the first test shows. Tests that build their
    // own SceneManager compare against it to show the two stay apart.
    SceneManager* manager() { return services->getSceneManager(); }

    LuaTestState lua;
};

// The scene is passed as a raw address and only compared, never dereferenced. The check therefore
// stays valid after a script has deleted the scene it names.
bool lists(const std::vector<Scene*>& scenes, const void* scene)
{
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

TEST_F(LuaRowsSceneTest, NewSceneJoinsTheManagerAndListsAddedEntities)
{
    // Z.Scene_getEntity at index 7 on a one-entity scene reads past the end and must give nil
    // rather than fail.
    run("s = Z.Scene(); n0 = Z.Scene_getNumEntities(s); e = Z.SceneEntity(); "
        "Z.Scene_addEntity(s, e); n1 = Z.Scene_getNumEntities(s); "
        "got = Z.Scene_getEntity(s, 0); same = got == e; far = Z.Scene_getEntity(s, 7)");
    auto* scene = static_cast<Scene*>(lua.handle("s"));
    lua.expect({
        {"n0", 0},
        {"n1", 1},
        {"same", true},
        {"far", kNil},
    });
    // The manager check below only compares addresses, but the isVirtual call dereferences the
    // scene, so a null handle stops the test first.
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(lists(manager()->getScenes(), scene));
    EXPECT_FALSE(scene->isVirtual());
    // The entity leaves the scene before it is deleted, so the scene's list holds no deleted
    // entity when the scene itself goes.
    run("Z.Scene_removeEntity(s, e); Z.delete_SceneEntity(e); Z.delete_Scene(s)");
    // By now the scene is deleted, and its old address is only compared against the list.
    EXPECT_FALSE(lists(manager()->getScenes(), scene));
}

TEST_F(LuaRowsSceneTest, EnabledFieldAndMethodsReachOneFlagAndColoursGoOutByAddress)
{
    // Each pair writes through one form and reads through the other: the field setter with the
    // method getter, then the method setter with the field getter. This shows both reach the same
    // flag. useClearColor is set with the number 1 and reads back as true.
    run("s = Z.Scene(); Z.Scene_set_enabled(s, false); a = Z.Scene_isEnabled(s); "
        "Z.Scene_setEnabled(s, true); b = Z.Scene_get_enabled(s); "
        "Z.Scene_set_useClearColor(s, 1); u = Z.Scene_get_useClearColor(s); "
        "c = Z.Scene_get_clearColor(s); amb = Z.Scene_get_ambientColor(s); "
        "Z.Color_set_r(c, 0.5); oc = Z.Scene_get_ownsCamera(s)");
    auto* scene = static_cast<Scene*>(lua.handle("s"));
    lua.expect({
        {"a", false},
        {"b", true},
        {"u", true},
        {"oc", true},
    });
    EXPECT_TRUE(scene->useClearColor);
    // The colour getters hand out the address of the scene's own field rather than a copy, so
    // Color_set_r in the script changes scene->clearColor directly.
    EXPECT_EQ(lua.handle("c"), &scene->clearColor);
    EXPECT_EQ(lua.handle("amb"), &scene->ambientColor);
    EXPECT_FLOAT_EQ(scene->clearColor.r, 0.5f);
    run("Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, RenderWithNoCameraOrNilDrawsThroughTheActiveCamera)
{
    run("s = Z.Scene()");
    auto* scene = static_cast<Scene*>(lua.handle("s"));
    // Clearing first makes enableFog a counter that starts at 0. Each drawn pass adds one call, so
    // the count tells how many passes drew.
    renderer.clearCalls();
    run("Z.Scene_Render(s)");
    const size_t plain = renderer.countOf("enableFog");
    EXPECT_EQ(plain, 1u);
    run("Z.Scene_Render(s, nil)");
    EXPECT_EQ(renderer.countOf("enableFog"), 2u);
    // cam and dflt are read while the default camera is still active, so both name the same
    // object.
    run("cam = Z.Scene_getActiveCamera(s); dflt = Z.Scene_getDefaultCamera(s)");
    // The active camera is cleared from C++, which leaves Render with no camera argument nothing
    // to draw through.
    scene->setActiveCamera(nullptr);
    EXPECT_EQ(lua.handle("cam"), scene->getDefaultCamera());
    EXPECT_EQ(lua.handle("dflt"), scene->getDefaultCamera());
    run("Z.Scene_Render(s)");
    EXPECT_EQ(renderer.countOf("enableFog"), 2u) << "no active camera, nothing drawn";
    run("Z.Scene_Render(s, cam)");
    EXPECT_EQ(renderer.countOf("enableFog"), 3u) << "the given camera draws";
    // The default camera goes back to being active before the scene is deleted.
    run("Z.Scene_setActiveCamera(s, cam); Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, LoadCollisionChildTakesOptionalArgumentsAndChangesNothing)
{
    // The call is made once with only the entity and once with both optional arguments. Neither
    // adds or removes an entity, so the count stays at 1.
    run("s = Z.Scene(); e = Z.SceneEntity(); Z.Scene_addEntity(s, e); "
        "Z.Scene_loadCollisionChild(s, e); Z.Scene_loadCollisionChild(s, e, true, 3); "
        "n = Z.Scene_getNumEntities(s)");
    lua.expect({{"n", 1}});
    // lua.run is used instead of run because this script is expected to return an error.
    EXPECT_NE(lua.run("Z.Scene_loadCollisionChild(s)"), "") << "the entity is required";
    run("Z.Scene_removeEntity(s, e); Z.delete_SceneEntity(e); Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, StringsWrittenThroughTheStaticRowsReadBack)
{
    // The process id keeps the temporary file distinct between test processes running at once.
    const std::string path =
        testing::TempDir() + "lua_rows_scene_" + std::to_string(getpid()) + ".bin";
    lua_pushstring(lua.state(), path.c_str());
    lua_setglobal(lua.state(), "path");
    // The static rows take nil in their first slot. The string is written to the file, the file is
    // closed, and it is read back through a second open.
    run("f = Z.OSBasics_open(nil, path, 'wb'); Z.Scene_writeString(nil, 'harrow', f); "
        "Z.OSBasics_close(nil, f); f = Z.OSBasics_open(nil, path, 'rb'); "
        "t = Z.Scene_readString(nil, f); Z.OSBasics_close(nil, f)");
    lua.expect({{"t", "harrow"}});
    std::remove(path.c_str());
}

TEST_F(LuaRowsSceneTest, AScriptDeletesOneEntityOfALoadedFileAndTheSceneTheRest)
{
    const std::string path =
        testing::TempDir() + "lua_rows_scene_" + std::to_string(getpid()) + ".scene";
    {
        // The block ends the written scene before Lua loads the file, so the loaded entities can
        // only come from the file.
        Scene written(true);
        SceneEntity spawn, exit;
        spawn.custEntityType = "spawn";
        exit.custEntityType = "exit";
        written.addCustomEntity(&spawn);
        written.addCustomEntity(&exit);
        SceneFile::saveScene(&written, path);
    }
    lua_pushstring(lua.state(), path.c_str());
    lua_setglobal(lua.state(), "path");
    // Loading builds new entities from the saved types. The script keeps only the spawn one, and
    // the exit one stays reachable only through the scene.
    run("s = Z.Scene(); Z.Scene_loadScene(s, path); spawn = Z.Scene_getCustomEntityByType(s, "
        "'spawn')");
    auto* scene = static_cast<Scene*>(lua.handle("s"));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getCustomEntityByType("exit"), nullptr);
    // The watches are taken while both entities live. Afterwards they report deletion without
    // touching the freed objects.
    const LifetimeWatch spawnLife = scene->getCustomEntityByType("spawn")->watchLife();
    const LifetimeWatch exitLife = scene->getCustomEntityByType("exit")->watchLife();
    // Deleting the entity from the script also takes it out of the scene's lookup by type, so the
    // second query gives nil.
    run("Z.delete_SceneEntity(spawn); gone = Z.Scene_getCustomEntityByType(s, 'spawn'); "
        "Z.delete_Scene(s)");
    lua.expect({{"gone", kNil}});
    EXPECT_FALSE(spawnLife.alive());
    EXPECT_FALSE(exitLife.alive()) << "the scene deletes what its file made";
    std::remove(path.c_str());
}

TEST_F(LuaRowsSceneTest, CameraRowsReachTheCameraAndTheFilterMaterialIsNilWithoutAFilter)
{
    // Without a createPostFilter call the camera has no filter. The screen shader material is nil,
    // hasFilterShader is false, and drawFilter with no further arguments still runs without an
    // error.
    run("s = Z.Scene(); c = Z.Camera(s); Z.Camera_setFOV(c, 60); fov = Z.Camera_getFOV(c); "
        "Z.Camera_setOrthoMode(c, true); o = Z.Camera_getOrthoMode(c); "
        "Z.Camera_setExposureLevel(c, 2.5); x = Z.Camera_getExposureLevel(c); "
        "m = Z.Camera_getScreenShaderMaterial(c); f = Z.Camera_hasFilterShader(c); "
        "Z.Camera_drawFilter(c)");
    auto* camera = static_cast<Camera*>(lua.handle("c"));
    lua.expect({
        {"fov", 60},
        {"o", true},
        {"x", 2.5},
        {"m", kNil},
        {"f", false},
    });
    EXPECT_EQ(camera->getParentScene(), lua.handle("s"));
    run("Z.delete_Camera(c); Z.delete_Scene(s)");
}

// A script's target size reaches the viewport truncated; one no int can hold
// is held to the nearest int (GL then holds it to its largest viewport) and
// NaN gives 0, on both the scene pass and the last filter pass.
TEST_F(LuaRowsSceneTest, FilterTargetSizesPastTheIntRangeHoldTheViewportToTheNearestInt)
{
    Material filter("Filter");
    auto* shader = new FixedShader();
    // The material gets one shader with its binding, so Camera_createPostFilter has a filter to
    // build from.
    filter.addShader(shader, shader->createBinding(), true);
    FakeTexture target(8, 8, nullptr, true, false, PIXEL_RGBA);
    FakeTexture color(8, 8, nullptr, true, false, PIXEL_RGBA);
    FakeTexture depth(8, 8, nullptr, true, false, PIXEL_RGBA);
    lua.setHandle("filter", &filter);
    lua.setHandle("target", &target);
    lua.setHandle("color", &color);
    lua.setHandle("depth", &depth);
    run("s = Z.Scene(); c = Z.Camera(s); Z.Camera_createPostFilter(c, filter)");
    // 32.9 truncates to 32. 4294967296 is 2^32, past INT_MAX (2147483647), so it lands on INT_MAX,
    // as do 1e300 and infinity. The negative ones land on INT_MIN.
    const struct Case {
        const char* size;
        Number viewport;
    } cases[] = {
        {"32.9", 32},        {"4294967296", INT_MAX}, {"1e300", INT_MAX}, {"1/0", INT_MAX},
        {"-1e300", INT_MIN}, {"-1/0", INT_MIN},       {"0/0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The same number is given for width and height, so both viewport sides are checked
        // against one expected value.
        run(std::string("Z.Camera_drawFilter(c, target, ") + c.size + ", " + c.size +
            ", color, depth)");
        EXPECT_EQ(renderer.getViewportWidth(), c.viewport);
        EXPECT_EQ(renderer.getViewportHeight(), c.viewport);
    }
    run("Z.delete_Camera(c); Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, LightAttenuationsDefaultToOneAndShadowsToA256Map)
{
    // SceneLight takes type, scene and intensity first. With only those three, all attenuations
    // read 1. l2 passes all three attenuations, and the last, 0.125, is the quadratic one.
    run("s = Z.Scene(); l = Z.SceneLight(0, s, 3); "
        "ca = Z.SceneLight_getConstantAttenuation(l); la = Z.SceneLight_getLinearAttenuation(l); "
        "qa = Z.SceneLight_getQuadraticAttenuation(l); i = Z.SceneLight_getIntensity(l); "
        "l2 = Z.SceneLight(1, s, 1, 0.5, 0.25, 0.125); "
        "q2 = Z.SceneLight_getQuadraticAttenuation(l2); t2 = Z.SceneLight_getLightType(l2); "
        "ty2 = Z.SceneLight_getType(l2); Z.SceneLight_enableShadows(l, true); "
        "on = Z.SceneLight_areShadowsEnabled(l)");
    lua.expect({
        {"ca", 1},
        {"la", 1},
        {"qa", 1},
        {"i", 3},
        {"q2", 0.125},
        {"t2", 1},
        {"ty2", 1},
        {"on", true},
    });
    // enableShadows with no resolution gives a 256 map, and the second call's 128 shows the
    // argument is used when present.
    EXPECT_EQ(static_cast<SceneLight*>(lua.handle("l"))->getShadowMapResolution(), 256);
    run("Z.SceneLight_enableShadows(l2, true, 128)");
    EXPECT_EQ(static_cast<SceneLight*>(lua.handle("l2"))->getShadowMapResolution(), 128);
    run("Z.delete_SceneLight(l); Z.delete_SceneLight(l2); Z.delete_Scene(s)");
}

// A light is one of the scene's entities and one of its lights: removeEntity
// takes it out of the first list only, so the scene still hands it to the
// renderer as it draws; removeLight takes it out of both.
TEST_F(LuaRowsSceneTest, ALightTakenOutAsAnEntityStillLightsTheScene)
{
    // row is spliced into the script as the Z function name, and lights is the count the scene and
    // the renderer should report after that call.
    struct Case {
        const char* name;
        const char* row;
        int lights;
    };
    const Case cases[] = {
        {"removeEntity leaves it a light", "Scene_removeEntity", 1},
        {"removeLight takes it out", "Scene_removeLight", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(std::string("s = Z.Scene(); l = Z.SceneLight(0, s, 1); Z.Scene_addLight(s, l); Z.") +
            c.row +
            "(s, l); entities = Z.Scene_getNumEntities(s); lights = Z.Scene_getNumLights(s); "
            "Z.Scene_Render(s)");
        lua.expect({
            {"entities", 0},
            {"lights", c.lights},
        });
        // This count comes from Render, so it shows what the scene handed to the renderer, not
        // just what its list holds.
        EXPECT_EQ(renderer.getNumLights(), c.lights) << "lights handed over as the scene draws";
        run("Z.delete_Scene(s); Z.delete_SceneLight(l)");
    }
}

TEST_F(LuaRowsSceneTest, SpotlightExponentIsStoredAsComputed)
{
    // Type 2 with cutoff 90 and exponent 0 gives an exponent that reads back as 0. Passing cutoff
    // 40 with exponent 10 reads back about 0.566, not 10, because the getter returns the value
    // derived from both arguments. Both values are compared within a tolerance.
    run("s = Z.Scene(); l = Z.SceneLight(2, s, 1); "
        "Z.SceneLight_setSpotlightProperties(l, 90, 0); "
        "c1 = Z.SceneLight_getSpotlightCutoff(l); e1 = Z.SceneLight_getSpotlightExponent(l); "
        "Z.SceneLight_setSpotlightProperties(l, 40, 10); "
        "e2 = Z.SceneLight_getSpotlightExponent(l)");
    lua.expect({
        {"c1", 90},
        {"math.abs(e1) < 1e-6", true},
        {"math.abs(e2 - 0.5660444) < 1e-5", true},
    });
    run("Z.delete_SceneLight(l); Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, LightColourRowsKeepDiffuseAlphaAndHandOutFieldAddresses)
{
    // lightColor is the diffuse colour field. setLightColor also sets the specular colour's red
    // and alpha but leaves the diffuse alpha, and the four-argument specular setter writes alpha
    // 0.5.
    run("s = Z.Scene(); l = Z.SceneLight(0, s, 1); lc = Z.SceneLight_get_lightColor(l); "
        "Z.Color_set_a(lc, 0.25); Z.SceneLight_setLightColor(l, 1, 0, 0); "
        "r = Z.Color_get_r(lc); a = Z.Color_get_a(lc); sc = "
        "Z.SceneLight_get_specularLightColor(l); "
        "sa = Z.Color_get_a(sc); sr = Z.Color_get_r(sc); "
        "Z.SceneLight_setDiffuseLightColor(l, 0, 1, 0); g = Z.Color_get_g(lc); "
        "a2 = Z.Color_get_a(lc); Z.SceneLight_setSpecularLightColor(l, 0, 0, 1, 0.5); "
        "sa2 = Z.Color_get_a(sc)");
    auto* light = static_cast<SceneLight*>(lua.handle("l"));
    lua.expect({
        {"r", 1},
        {"a", 0.25, "the diffuse alpha is left as it was"},
        {"sr", 1},
        {"sa", 1, "the specular alpha takes the default 1"},
        {"g", 1},
        {"a2", 0.25},
        {"sa2", 0.5},
    });
    // The colour getters give field addresses, so the script's lc and sc follow each later setter
    // without being read again.
    EXPECT_EQ(lua.handle("lc"), &light->lightColor);
    EXPECT_EQ(lua.handle("sc"), &light->specularLightColor);
    run("Z.delete_SceneLight(l); Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, LightViewMatrixComesBackAsANewCopy)
{
    // Each call returns a fresh Matrix4 userdata, so m1 and m2 differ and the script must delete
    // both.
    run("s = Z.Scene(); l = Z.SceneLight(0, s, 1); m1 = Z.SceneLight_getLightViewMatrix(l); "
        "m2 = Z.SceneLight_getLightViewMatrix(l); same = m1 == m2");
    auto* light = static_cast<SceneLight*>(lua.handle("l"));
    lua.expect({{"same", false}});
    EXPECT_NE(lua.handle("m1"), static_cast<const void*>(&light->getLightViewMatrix()));
    run("Z.delete_Matrix4(m1); Z.delete_Matrix4(m2); Z.delete_SceneLight(l); Z.delete_Scene(s)");
}

TEST_F(LuaRowsSceneTest, SeparateManagerListsItsScenesAndDeletesThemWithItself)
{
    int deletions = 0;
    // The new scene is taken out of the services manager at once, so the only manager listing it
    // is the one the script makes.
    auto* scene = new CountingScene();
    manager()->removeScene(scene);
    // deletions counts destructor calls, which shows whether deleting the manager also deleted the
    // scene.
    scene->deletions = &deletions;
    lua.setHandle("scene", scene);
    run("m = Z.SceneManager(); Z.SceneManager_addScene(m, scene); Z.SceneManager_Update(m); "
        "Z.SceneManager_UpdateVirtual(m)");
    auto* separate = static_cast<SceneManager*>(lua.handle("m"));
    ASSERT_NE(separate, manager());
    EXPECT_TRUE(lists(separate->getScenes(), scene));
    EXPECT_FALSE(lists(manager()->getScenes(), scene));
    // After both Update and UpdateVirtual the count is 1, so only one of the two passes updated
    // this scene.
    EXPECT_EQ(scene->updates, 1) << "the separate manager's pass updates its scene";
    run("Z.SceneManager_removeScene(m, scene)");
    EXPECT_FALSE(lists(separate->getScenes(), scene));
    // The scene is added back so that deleting the manager deletes it, exactly once.
    run("Z.SceneManager_addScene(m, scene); Z.delete_SceneManager(m)");
    EXPECT_EQ(deletions, 1);
}

TEST_F(LuaRowsSceneTest, RenderTextureRegistersWithTheServicesManager)
{
    // The render texture targets the scene and its default camera at 32 by 16. Its constructor
    // alone puts it in the services manager's list.
    run("s = Z.Scene(); c = Z.Scene_getDefaultCamera(s); rt = Z.SceneRenderTexture(s, c, 32, 16); "
        "ts = Z.SceneRenderTexture_getTargetScene(rt); tc = "
        "Z.SceneRenderTexture_getTargetCamera(rt); "
        "tt = Z.SceneRenderTexture_getTargetTexture(rt)");
    auto* target = static_cast<SceneRenderTexture*>(lua.handle("rt"));
    // listed is a reference to the manager's own vector, so its size read later reflects the
    // deletion.
    const auto& listed = manager()->getRenderTextures();
    EXPECT_NE(std::find(listed.begin(), listed.end(), target), listed.end());
    EXPECT_EQ(lua.handle("ts"), lua.handle("s"));
    EXPECT_EQ(lua.handle("tc"), lua.handle("c"));
    EXPECT_EQ(lua.handle("tt"), target->getTargetTexture());
    // A separate manager registers and then unregisters the texture, so deleting that manager
    // leaves rt alive for the rest of the test.
    run("m = Z.SceneManager(); Z.SceneManager_registerRenderTexture(m, rt); "
        "Z.SceneManager_unregisterRenderTexture(m, rt); Z.delete_SceneManager(m)");
    const size_t listedBefore = listed.size();
    run("Z.delete_SceneRenderTexture(rt)");
    EXPECT_EQ(listed.size(), listedBefore - 1) << "the deleted render texture left the list";
    run("Z.delete_Scene(s)");
}

struct PickCase {
    const char* name;
    const char* entity;
};

// No scene entity class answers the picking hook, so the pick by pixel finds
// nothing even where an entity is drawn.
TEST_F(LuaRowsSceneTest, ThePickByScreenPositionFindsNoEntity)
{
    const PickCase cases[] = {
        {"a box primitive", "Z.ScenePrimitive(0, 4, 4, 4)"},
        {"a plane primitive", "Z.ScenePrimitive(1, 4, 4)"},
        {"a plain scene entity", "Z.SceneEntity()"},
    };
    for (const PickCase& c : cases) {
        // Each entity is drawn once before picking. Both positions are then queried, and the
        // entity and scene are deleted inside the same script.
        run(std::string("s = Z.Scene(); e = ") + c.entity +
            "; Z.Scene_addEntity(s, e); Z.Scene_Render(s); "
            "centre = Z.Scene_getEntityAtScreenPosition(s, 32, 32); "
            "corner = Z.Scene_getEntityAtScreenPosition(s, 0, 0); "
            "Z.Scene_removeEntity(s, e); Z.delete_SceneEntity(e); Z.delete_Scene(s)");
        // Checking the Lua type rather than a handle confirms the value is nil itself.
        EXPECT_EQ(lua.type("centre"), LUA_TNIL) << c.name;
        EXPECT_EQ(lua.type("corner"), LUA_TNIL) << c.name;
    }
}

TEST_F(LuaRowsSceneTest, PrimitiveParametersDefaultAndServeSceneMeshRows)
{
    // ScenePrimitive(0) with no size gives a 1 by 1 by 1 box. With one size of 2, only the x
    // extent changes and the others keep their default of 1.
    run("p = Z.ScenePrimitive(0); b = Z.Entity_get_bBox(p); "
        "bx = Z.Vector3_get_x(b); by = Z.Vector3_get_y(b); bz = Z.Vector3_get_z(b); "
        "q = Z.ScenePrimitive(0, 2); qb = Z.Entity_get_bBox(q); qx = Z.Vector3_get_x(qb); "
        "qy = Z.Vector3_get_y(qb); mesh = Z.SceneMesh_getMesh(q); "
        "polys = Z.Mesh_getPolygonCount(mesh)");
    lua.expect({
        {"bx", 1},
        {"by", 1},
        {"bz", 1},
        {"qx", 2},
        {"qy", 1},
        {"polys > 0", true},
    });
    // The primitive is used as a SceneMesh here, and its getMesh row returns the same mesh object
    // C++ sees.
    EXPECT_EQ(lua.handle("mesh"), static_cast<SceneMesh*>(lua.handle("q"))->getMesh());
    // q is deleted through the SceneMesh row, and that row accepts the primitive too.
    run("Z.delete_ScenePrimitive(p); Z.delete_SceneMesh(q)");
}

// What README.md tells authors about a mesh built by hand: the scene mesh
// comes first, empty, from either maker, and the mesh is built into its own;
// only the empty path logs a line. A mesh built apart replaces it by
// setMesh, and the one it had is the script's to delete.
TEST_F(LuaRowsSceneTest, AMeshBuiltByHandGoesIntoAnEmptySceneMeshsOwnMesh)
{
    struct Case {
        const char* maker;
        const char* logged;
    };
    // Each maker is paired with the exact stderr text it should leave. The empty file name logs
    // the open failure, and type -1 logs nothing.
    const Case cases[] = {
        {"Z.SceneMesh('')", "Error opening mesh file \n"},
        {"Z.ScenePrimitive(-1)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker);
        // Capture has to start before the maker runs and end right after, so only the maker's
        // output is compared.
        testing::internal::CaptureStderr();
        run(std::string("entity = ") + c.maker);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
        // Mesh type 1 is the one C++ reads back as MESH_TRIANGLES. The polygon count is read again
        // through SceneMesh_getMesh to show the scene mesh still holds the mesh that was built.
        run("mesh = Z.SceneMesh_getMesh(entity); empty = Z.Mesh_getPolygonCount(mesh)\n"
            "Z.Mesh_setMeshType(mesh, 1)\n"
            "local triangle = Z.Polygon()\n"
            "Z.Polygon_addVertex(triangle, 0, 0, 0)\n"
            "Z.Polygon_addVertex(triangle, 1, 0, 0)\n"
            "Z.Polygon_addVertex(triangle, 0, 1, 0)\n"
            "Z.Mesh_addPolygon(mesh, triangle)\n"
            "Z.Mesh_calculateNormals(mesh)\n"
            "polygons = Z.Mesh_getPolygonCount(Z.SceneMesh_getMesh(entity))\n"
            "vertices = Z.Mesh_getVertexCount(mesh)");
        lua.expect({{"empty", 0}, {"polygons", 1}, {"vertices", 3}});
        EXPECT_EQ(static_cast<SceneMesh*>(lua.handle("entity"))->getMesh()->getMeshType(),
                  MESH_TRIANGLES);

        // setMesh swaps in the separate mesh. The scene mesh's earlier mesh is then deleted by the
        // script, and the separate one is deleted with the entity.
        run("apart = Z.Mesh(1); Z.SceneMesh_setMesh(entity, apart); Z.delete_Mesh(mesh)");
        EXPECT_EQ(static_cast<SceneMesh*>(lua.handle("entity"))->getMesh(), lua.handle("apart"));
        run("Z.delete_SceneMesh(entity)");
    }
}

TEST_F(LuaRowsSceneTest, SceneMeshLightmapIndexIsAnAddressAndFlagsReachTheFields)
{
    // The mesh file does not exist, yet a scene mesh with a mesh is still made. lightmapIndex read
    // twice compares equal because both reads give the same field address.
    run("m = Z.SceneMesh('no_such_mesh.mesh'); i1 = Z.SceneMesh_get_lightmapIndex(m); "
        "i2 = Z.SceneMesh_get_lightmapIndex(m); same = i1 == i2; "
        "Z.SceneMesh_set_showVertexNormals(m, true); v = Z.SceneMesh_get_showVertexNormals(m); "
        "os = Z.SceneMesh_get_ownsSkeleton(m); sk = Z.SceneMesh_getSkeleton(m); "
        "mm = Z.SceneMesh_getMesh(m)");
    auto* mesh = static_cast<SceneMesh*>(lua.handle("m"));
    // ownsSkeleton is false and getSkeleton is nil because no skeleton was loaded.
    lua.expect({
        {"same", true},
        {"v", true},
        {"os", false},
        {"sk", kNil},
    });
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(lua.handle("i1"), &mesh->lightmapIndex);
    EXPECT_TRUE(mesh->showVertexNormals);
    EXPECT_EQ(lua.handle("mm"), mesh->getMesh());
    EXPECT_NE(lua.run("Z.SceneMesh_loadTexture(m)"), "") << "the file name is required";
    run("Z.delete_SceneMesh(m)");
}

TEST_F(LuaRowsSceneTest, LabelTakesItsFontByNameAndHandsOutItsLabel)
{
    if (const std::string missing = TestFonts::missingFont({TestFonts::kSans}); !missing.empty())
        GTEST_SKIP() << missing;
    services->getFontManager()->registerFont("sans", TestFonts::kSans);
    // SceneLabel takes the registered font name, then the text, then three numbers. The label
    // handle is read once, and a second getText on it shows setText went through to that same
    // label.
    run("l = Z.SceneLabel('sans', 'Harrow', 12, 1, 0); lab = Z.SceneLabel_getLabel(l); "
        "t = Z.Label_getText(lab); Z.SceneLabel_setText(l, 'mede'); t2 = Z.Label_getText(lab)");
    auto* label = static_cast<SceneLabel*>(lua.handle("l"));
    EXPECT_EQ(lua.handle("lab"), label->getLabel());
    // Each getText returns a new String that the script owns and deletes at the end.
    EXPECT_EQ(std::string(static_cast<String*>(lua.handle("t"))->c_str()), "Harrow");
    EXPECT_EQ(std::string(static_cast<String*>(lua.handle("t2"))->c_str()), "mede");
    EXPECT_NE(lua.run("Z.SceneLabel('sans', 'x', 12, 1)"), "") << "all five are required";
    run("Z.delete_String(t); Z.delete_String(t2); Z.delete_SceneLabel(l)");
}

TEST_F(LuaRowsSceneTest, LineFollowsTwoEntitiesWhenRendered)
{
    // b sits 4 units along x, so the line has a nonzero length between the two entities.
    run("a = Z.SceneEntity(); b = Z.SceneEntity(); Z.Entity_setPosition(b, 4, 0, 0); "
        "line = Z.SceneLine(a, b)");
    ASSERT_NE(lua.handle("line"), nullptr);
    // Clearing the calls first means any recorded call must come from the line's Render.
    renderer.clearCalls();
    run("Z.SceneLine_Render(line)");
    EXPECT_FALSE(renderer.calls.empty()) << "the line draws through the renderer";
    EXPECT_NE(lua.run("Z.SceneLine(a)"), "") << "two entities are required";
    run("Z.delete_SceneLine(line); Z.delete_SceneEntity(a); Z.delete_SceneEntity(b)");
}

// A line whose entity a script deletes draws its fixed points, both at the
// origin, as a line made without entities does, instead of reading the
// deleted entity's matrix.
TEST_F(LuaRowsSceneTest, ALineWhoseEntityWasDeletedDrawsAtTheOrigin)
{
    struct Case {
        const char* name;
        const char* deleted;  // the entity the script deletes first, or none
        std::vector<float> ends;
    };
    const Case cases[] = {
        {"both entities live", nullptr, {0, 0, 0, 4, 0, 0}},
        {"its second entity deleted", "b", {0, 0, 0, 0, 0, 0}},
        {"its first entity deleted", "a", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The transform matrices are rebuilt so both entities' positions are in them before the
        // line is made and drawn.
        run("a = Z.SceneEntity(); b = Z.SceneEntity(); Z.Entity_setPosition(a, 0, 0, 0); "
            "Z.Entity_setPosition(b, 4, 0, 0); Z.Entity_rebuildTransformMatrix(a); "
            "Z.Entity_rebuildTransformMatrix(b); line = Z.SceneLine(a, b)");
        if (c.deleted)
            run(std::string("Z.delete_SceneEntity(") + c.deleted + "); " + c.deleted + " = nil");
        // Only arrays pushed by this Render remain for the search below.
        renderer.pushedArrays.clear();
        run("Z.SceneLine_Render(line)");
        const auto pushed = std::find_if(
            renderer.pushedArrays.begin(), renderer.pushedArrays.end(),
            [](const RenderDataArray* array) { return array->arrayType == POSITION_ARRAY; });
        ASSERT_NE(pushed, renderer.pushedArrays.end());
        const RenderDataArray& positions = **pushed;
        // The first six floats are the two ends as x, y, z. With both entities alive they read
        // 0,0,0 and 4,0,0.
        EXPECT_EQ(std::vector<float>(positions.arrayPtr, positions.arrayPtr + 6), c.ends);
        run("Z.delete_SceneLine(line); if a then Z.delete_SceneEntity(a) end; "
            "if b then Z.delete_SceneEntity(b) end");
    }
}

TEST_F(LuaRowsSceneTest, BoneNameIsANewStringAndBaseMatrixACopy)
{
    // getName returns a new String and getBaseMatrix a new copy, while get_baseMatrix,
    // get_restMatrix and get_boneMatrix give field addresses. A new bone's parent id reads -1.
    run("b = Z.Bone('spine'); n = Z.Bone_getName(b); f = Z.Bone_get_baseMatrix(b); "
        "c = Z.Bone_getBaseMatrix(b); pid = Z.Bone_get_parentBoneId(b); "
        "Z.Bone_set_parentBoneId(b, 4); pid2 = Z.Bone_get_parentBoneId(b); "
        "rm = Z.Bone_get_restMatrix(b); bm = Z.Bone_get_boneMatrix(b)");
    auto* bone = static_cast<Bone*>(lua.handle("b"));
    lua.expect({
        {"pid", -1},
        {"pid2", 4},
    });
    EXPECT_EQ(std::string(static_cast<String*>(lua.handle("n"))->c_str()), "spine");
    EXPECT_EQ(lua.handle("f"), &bone->baseMatrix);
    EXPECT_EQ(lua.handle("rm"), &bone->restMatrix);
    EXPECT_EQ(lua.handle("bm"), &bone->boneMatrix);
    EXPECT_NE(lua.handle("c"), &bone->baseMatrix);
    EXPECT_EQ(bone->parentBoneId, 4);
    auto* copy = static_cast<Matrix4*>(lua.handle("c"));
    // The write goes into the copy only, so the bone's own baseMatrix must still differ from 7.
    copy->ml[12] = 7;
    EXPECT_NE(bone->baseMatrix.ml[12], 7) << "changing the copy leaves the field";
    // Only the String and the copied matrix are the script's to delete. The field addresses belong
    // to the bone and go with it.
    run("Z.delete_String(n); Z.delete_Matrix4(c); Z.delete_Bone(b)");
}

TEST_F(LuaRowsSceneTest, BonesLinkAsParentAndChildren)
{
    // Both directions are linked by separate calls. The root was never given a parent, so its
    // getParentBone gives nil.
    run("p = Z.Bone('root'); k = Z.Bone('arm'); Z.Bone_addChildBone(p, k); "
        "Z.Bone_setParentBone(k, p); n = Z.Bone_getNumChildBones(p); "
        "c = Z.Bone_getChildBone(p, 0); par = Z.Bone_getParentBone(k); "
        "none = Z.Bone_getParentBone(p)");
    lua.expect({
        {"n", 1},
        {"none", kNil},
    });
    EXPECT_EQ(lua.handle("c"), lua.handle("k"));
    EXPECT_EQ(lua.handle("par"), lua.handle("p"));
    // The child is deleted before the parent.
    run("Z.delete_Bone(k); Z.delete_Bone(p)");
}

}  // namespace
