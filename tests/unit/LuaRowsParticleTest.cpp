// The rows of particles and of the scene and screen particle emitters, called
// from real Lua on real objects drawing through a recording renderer: the
// optional meshes, value arguments copied, the emitter part handed out apart
// from the entity handle, counts a script gets wrong, and what the delete
// rows leave alive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LuaTestState.h"
#include "ReadmeBlocks.h"
#include "SceneTestRig.h"
#include "ZarnEvent.h"
#include "ZarnEventHandler.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnMathTesting.h"
#include "ZarnMesh.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnSceneMesh.h"
#include "ZarnScreen.h"
#include "ZarnScreenShape.h"
#include "ZarnShader.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Keeps every event code in arrival order, so one comparison checks both how many events came and
// which.
class CodeRecorder : public EventHandler {
public:
    void handleEvent(Event* event) override { codes.push_back(event->getEventCode()); }
    std::vector<int> codes;
};

// Each test starts with Zarncore opened and four global vectors d, g, v and r made in Lua;
// TearDown deletes them, so a test must leave those four names alone.
class LuaRowsParticleTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        lua.openZarncore();
        // Only d is non-zero; the emitter tests pass the four vectors positionally, and the
        // direction (0, 1, 0) is what they later check was copied.
        run("d = Z.Vector3(0, 1, 0); g = Z.Vector3(0, 0, 0); v = Z.Vector3(0, 0, 0); "
            "r = Z.Vector3(0, 0, 0)");
    }
    void TearDown() override
    {
        run("Z.delete_Vector3(d); Z.delete_Vector3(g); Z.delete_Vector3(v); Z.delete_Vector3(r)");
    }

    // The ASSERT_EQ sits in a void helper, so a failed chunk ends only this helper, not the
    // calling test; the test goes on to its next line, and the chunk text is printed with the
    // failure.
    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    LuaTestState lua;
};

TEST_F(LuaRowsParticleTest, ASceneEmitterFromTenArgumentsHasNoMeshesAndCopiesItsVectors)
{
    // Whatever construction prints is captured and then thrown away at the next call, so this test
    // does not depend on it.
    testing::internal::CaptureStderr();
    // Setting d's y to 9 after construction must not reach the emitter; moving e through the
    // Entity rows must show up as x = 4 in the base matrix.
    run("s = Z.Scene(); e = Z.SceneParticleEmitter('none', s, 0, 0, 2, 3, d, g, v, r); "
        "em = Z.SceneParticleEmitter_getEmitter(e); n = Z.Scene_getNumEntities(s); "
        "Z.Vector3_set_y(d, 9); Z.Entity_setPosition(e, 4, 5, 6); "
        "m = Z.SceneParticleEmitter_getBaseMatrix(e); p = Z.Matrix4_getPosition(m); "
        "px = Z.Vector3_get_x(p); Z.delete_Vector3(p); Z.delete_Matrix4(m)");
    testing::internal::GetCapturedStderr();
    auto* emitter = static_cast<SceneParticleEmitter*>(lua.handle("e"));
    lua.expect({
        {"n", 3},
        {"px", 4, "the entity rows take the emitter handle"},
    });
    ASSERT_NE(emitter, nullptr);
    // getEmitter returns the ParticleEmitter base of the object, whose address differs from the
    // entity handle; the static_cast below makes the same base adjustment, so the two pointers
    // must match.
    EXPECT_NE(lua.handle("em"), lua.handle("e"));
    EXPECT_EQ(lua.handle("em"), static_cast<ParticleEmitter*>(emitter));
    EXPECT_EQ(emitter->emitterMesh, nullptr);
    EXPECT_TRUE(vectorsNear(emitter->dirVector, Vector3(0, 1, 0), 0)) << "the direction was copied";
    EXPECT_EQ(emitter->lifespan, 2);
    // With no particle mesh given, every particle's body is a SceneMesh on the shared billboard
    // mesh.
    for (const Particle* particle : emitter->getParticles())
        EXPECT_EQ(static_cast<SceneMesh*>(particle->liveBody())->getMesh(),
                  Particle::billboardMesh());

    // Update and respawn keep the three entities; deleting the emitter leaves the scene empty, so
    // the emitter owns the bodies it put there.
    run("Z.SceneParticleEmitter_Update(e); Z.SceneParticleEmitter_respawnSceneParticles(e); "
        "n2 = Z.Scene_getNumEntities(s); Z.delete_SceneParticleEmitter(e); "
        "n3 = Z.Scene_getNumEntities(s); Z.delete_Scene(s)");
    lua.expect({
        {"n2", 3},
        {"n3", 0, "the delete row takes the bodies along"},
    });
}

TEST_F(LuaRowsParticleTest, TheOptionalMeshesReachTheEmitter)
{
    // The unique_ptr frees the mesh at the end of the test, after the emitter and scene are gone;
    // Lua only gets its address.
    auto* mesh = new Mesh(MESH_QUADS);
    mesh->createBox(1, 1, 1);
    std::unique_ptr<Mesh> owned(mesh);
    lua.setHandle("pm", mesh);
    // Here em names a SceneMesh built from a missing file, used as the emitter mesh; pm becomes
    // the particles' mesh.
    run("s = Z.Scene(); em = Z.SceneMesh('no such mesh'); "
        "e = Z.SceneParticleEmitter('none', s, 1, 1, 2, 2, d, g, v, r, pm, em)");
    auto* emitter = static_cast<SceneParticleEmitter*>(lua.handle("e"));
    EXPECT_EQ(emitter->emitterMesh, lua.handle("em"));
    for (const Particle* particle : emitter->getParticles())
        EXPECT_EQ(static_cast<SceneMesh*>(particle->liveBody())->getMesh(), mesh);
    run("Z.delete_SceneParticleEmitter(e); Z.delete_SceneMesh(em); Z.delete_Scene(s)");
    // The box's six quads survive the delete rows, so the emitter neither freed nor rebuilt the
    // caller's mesh.
    EXPECT_EQ(mesh->getPolygonCount(), 6u) << "the particle mesh stays the caller's";
}

TEST_F(LuaRowsParticleTest, ANegativeCountFromAScriptMakesNoParticles)
{
    testing::internal::CaptureStderr();
    // A count of -1 is refused with a message on stderr; the scene gets no entities, and Update on
    // the empty emitter must still succeed.
    run("s = Z.Scene(); e = Z.SceneParticleEmitter('none', s, 0, 0, 2, -1, d, g, v, r); "
        "n = Z.Scene_getNumEntities(s); Z.SceneParticleEmitter_Update(e)");
    lua.expect({{"n", 0}});
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Particle count -1 refused\n"));
    run("Z.delete_SceneParticleEmitter(e); Z.delete_Scene(s)");
}

TEST_F(LuaRowsParticleTest, ParticleRowsReachItsFieldsAndDeletingItLeavesTheBody)
{
    // Material, texture and mesh live on the test's stack and outlive both particles; Lua holds
    // only their addresses.
    Material material("glow");
    auto* shader = new FixedShader();
    material.addShader(shader, shader->createBinding(), true);
    FakeTexture texture{2, 2, nullptr, false, false, PIXEL_RGBA};
    Mesh mesh(MESH_QUADS);
    lua.setHandle("mat", &material);
    lua.setHandle("tex", &texture);
    lua.setHandle("mesh", &mesh);
    // The false argument selects a scene body; setting life to 2.5 and then calling Reset(true)
    // must leave life at 1.5, so Reset does not keep the value just set.
    run("p = Z.Particle(0, false, mat, tex, mesh); span = Z.Particle_get_lifespan(p); "
        "vv = Z.Particle_get_velVector(p); Z.Particle_set_life(p, 2.5); "
        "Z.Particle_Reset(p, true); life = Z.Particle_get_life(p); "
        "Z.Particle_set_perlinPosY(p, 0.25); py = Z.Particle_get_perlinPosY(p)");
    auto* particle = static_cast<Particle*>(lua.handle("p"));
    lua.expect({
        {"span", 1},
        {"life", 1.5},
        {"py", 0.25},
    });
    // velVector comes back as the field's own address, not as a copy.
    EXPECT_EQ(lua.handle("vv"), &particle->velVector);
    auto* body = static_cast<SceneMesh*>(particle->liveBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getMaterial(), &material);
    EXPECT_TRUE(body->billboardMode);

    // The body is put in a scene before the particle is deleted; it stays listed there, so the
    // test deletes it itself.
    Scene scene(true);
    scene.addEntity(body);
    run("Z.delete_Particle(p)");
    EXPECT_EQ(scene.getNumEntities(), 1) << "the body lives on in its scene";
    delete body;

    // With true the particle gets a ScreenShape that carries the texture; it is freed by hand
    // before the particle, as the scene body was.
    run("q = Z.Particle(0, true, mat, tex, mesh)");
    auto* screenParticle = static_cast<Particle*>(lua.handle("q"));
    auto* box = dynamic_cast<ScreenShape*>(screenParticle->liveBody());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTexture(), &texture);
    EXPECT_EQ(box->getWidth(), 10);
    delete box;
    run("Z.delete_Particle(q)");
}

TEST_F(LuaRowsParticleTest, AScreenEmitterTakesScreenBodiesOnlyAndSendsTriggerComplete)
{
    testing::internal::CaptureStderr();
    // The missing file makes the emitter fall back to the default texture and say so on stderr.
    run("scr = Z.Screen(); "
        "e = Z.ScreenParticleEmitter('no such texture.png', scr, 0, 0, 2, 2, d, g, v, r); "
        "em = Z.ScreenParticleEmitter_getEmitter(e); w = Z.ScreenEntity_getWidth(e)");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Error loading image, using default texture.\n"));
    auto* screen = static_cast<Screen*>(lua.handle("scr"));
    auto* emitter = static_cast<ScreenParticleEmitter*>(lua.handle("e"));
    EXPECT_NE(lua.handle("em"), lua.handle("e"));
    EXPECT_EQ(lua.handle("em"), static_cast<ParticleEmitter*>(emitter));
    EXPECT_EQ(emitter->emitterMesh, nullptr);
    // Counts the screen's children once the emitter's particle bodies are there; the later checks
    // are relative to it.
    const size_t withBodies = screen->getChildren().size();

    CodeRecorder recorder;
    // The listener is registered for code 0, the only code expected below.
    emitter->addEventListener(&recorder, 0);
    // The ScreenShape is taken as a body and the SceneEntity is not; the trigger-complete row
    // sends exactly one event, and the Update after it sends none.
    run("sh = Z.ScreenShape(1, 4, 4); Z.ScreenParticleEmitter_addParticleBody(e, sh); "
        "se = Z.SceneEntity(); Z.ScreenParticleEmitter_addParticleBody(e, se); "
        "Z.ScreenParticleEmitter_dispatchTriggerCompleteEvent(e); "
        "Z.ScreenParticleEmitter_Update(e)");
    EXPECT_EQ(screen->getChildren().size(), withBodies + 1) << "the scene entity is refused";
    EXPECT_EQ(recorder.codes, std::vector<int>{0});

    // The delete row takes two children off the screen, matching the count of 2; sh is taken off
    // by hand before it is deleted.
    run("Z.delete_ScreenParticleEmitter(e); Z.Screen_removeChild(scr, sh); "
        "Z.delete_ScreenShape(sh); Z.delete_SceneEntity(se)");
    EXPECT_EQ(screen->getChildren().size(), withBodies - 2);
    run("Z.delete_Screen(scr)");
}

// The first level's fountain as the content ships it: started in a scene, it
// has every particle born where it then stands, within its nozzle, rather
// than where its emitter was made.
TEST_F(LuaRowsParticleTest, TheFountainsParticlesAreBornWhereItStands)
{
    std::string source;
    ASSERT_TRUE(readSourceText("content/media/media/overlay/level1/fountain.lua", source));
    // The file's text is handed to Lua as a string global so loadstring compiles it there; the
    // chunk returns a table with start and stop.
    lua_pushlstring(lua.state(), source.data(), source.size());
    lua_setglobal(lua.state(), "source");
    testing::internal::CaptureStderr();
    run("fountain = assert(loadstring(source))(); s = Z.Scene(); fountain.start(s)");
    testing::internal::GetCapturedStderr();

    auto* scene = static_cast<Scene*>(lua.handle("s"));
    ASSERT_NE(scene, nullptr);
    const SceneParticleEmitter* emitter = nullptr;
    // Takes the first SceneParticleEmitter among the scene's entities that start added.
    for (int i = 0; i < scene->getNumEntities() && !emitter; ++i)
        emitter = dynamic_cast<const SceneParticleEmitter*>(scene->getEntity(i));
    ASSERT_NE(emitter, nullptr);
    const Vector3 stands = emitter->getPosition();
    // Standing more than one unit from the origin makes the check below fail if particles were
    // born at the origin.
    ASSERT_GT(stands.length(), 1) << "the fountain stands away from the origin";
    ASSERT_FALSE(emitter->getParticles().empty());
    for (const Particle* particle : emitter->getParticles()) {
        // The nozzle is 0.2 wide in x and z and flat in y.
        EXPECT_TRUE(vectorsNear(particle->liveBody()->getPosition(), stands, 0.1));
    }
    // The fountain is stopped before its scene is deleted.
    run("fountain.stop(); Z.delete_Scene(s)");
}

}  // namespace
