// Particle emitters over a recording renderer: the frame maths (gravity,
// rebirth, triggers, counts), the order of the random draws, the bodies they
// make and share, and who deletes what when emitters, bodies, scenes or
// screens die first, also from inside a draw or an event. No GL context.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "HeapProbe.h"
#include "SceneTestRig.h"
#include "ScreenDrawRig.h"
#include "ZarnEvent.h"
#include "ZarnEventHandler.h"
#include "ZarnMathTesting.h"
#include "ZarnMesh.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnPerlin.h"
#include "ZarnSceneMesh.h"
#include "ZarnScreen.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"
#include "ZarnTimer.h"

using namespace Zarnock;
using testing::HasSubstr;

namespace {

// Constructor arguments for one emitter, with defaults for a continuous billboard emitter of one
// particle living 100 and no mesh. Each test changes only the fields it checks, and the vectors it
// leaves alone stay default-constructed.
struct EmitterSpec {
    int particleType = PARTICLE_BILLBOARD;
    int emitterType = EMITTER_CONTINUOUS;
    Number lifespan = 100;
    unsigned int count = 1;
    Vector3 direction;
    Vector3 gravity;
    Vector3 deviation;
    Vector3 radius;
    Mesh* mesh = nullptr;
};

// Counts matches of part in text. The search resumes one past the start of each match, so
// overlapping matches count too: "aaa" holds "aa" twice. The tests use it to check that a refusal
// or warning line is written exactly once, not once per particle or per attempt.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The engine's draw in 0..1, replayed from the same seed.
std::vector<Number> drawsAfterSeed(unsigned int seed, int count)
{
    // Reseeding makes the following rand sequence the same one the engine sees after a test seeds
    // with the same value.
    std::srand(seed);
    std::vector<Number> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back((std::rand() & 0x7FFF) / 32767.0);
    return draws;
}

// The kernel must refuse a block far beyond the machine's memory; with
// overcommit mode 1 it grants any size and the emitter would start making
// two billion particles.
bool kernelGrantsAnySize()
{
    // If the file cannot be opened or read, the extraction fails and the function returns false,
    // so the memory test runs rather than skips.
    std::ifstream mode("/proc/sys/vm/overcommit_memory");
    int value = 0;
    return mode >> value && value == 1;
}

// A one-triangle mesh that bumps a counter held by the test when it is destroyed, so a test can
// tell whether anything deleted a mesh the test still owns.
class CountingMesh : public Mesh {
public:
    explicit CountingMesh(int* newDeletions) : Mesh(MESH_TRIANGLES), deletions(newDeletions)
    {
        auto* triangle = new Polygon();
        triangle->addVertex(0, 0, 0);
        triangle->addVertex(1, 0, 0);
        triangle->addVertex(0, 1, 0);
        addPolygon(triangle);
    }
    ~CountingMesh() override { ++*deletions; }

private:
    // Points at the test's own int, which must outlive the mesh.
    int* deletions;
};

// Records each event's code in arrival order, then runs an optional hook, which a test uses to
// delete the sender from inside its own dispatch.
class EventCounter : public EventHandler {
public:
    void handleEvent(Event* event) override
    {
        codes.push_back(event->getEventCode());
        // The code is stored before the hook runs, so it is kept even when the hook deletes the
        // sender.
        if (onEvent)
            onEvent();
    }
    std::vector<int> codes;
    std::function<void()> onEvent;
};

// Builds emitters into the fixture's scene, drives their timers from a fake millisecond clock, and
// keeps what construction wrote to stderr.
class ParticleEmitterTest : public SceneTestRig {
protected:
    std::unique_ptr<SceneParticleEmitter> makeEmitter(const EmitterSpec& spec,
                                                      Scene* into = nullptr)
    {
        // The material name is not registered, so construction may write to stderr; capturing
        // keeps that out of the test output and lets tests inspect it.
        testing::internal::CaptureStderr();
        auto emitter = std::make_unique<SceneParticleEmitter>(
            "no such material", into ? into : &scene, spec.particleType, spec.emitterType,
            spec.lifespan, spec.count, spec.direction, spec.gravity, spec.deviation, spec.radius,
            spec.mesh);
        // Holds only the latest construction's output; every makeEmitter call overwrites it.
        creationLog = testing::internal::GetCapturedStderr();
        return emitter;
    }

    // The emitter's own timer moved on by a frame of the given length, as the
    // timer manager moves it every frame, whatever moves the particles.
    void tickTimer(ParticleEmitter& emitter, unsigned int ms)
    {
        Timer* timer = emitter.getEmitterTimer();
        // A zero clock marks a fresh case, and starting from 1000 keeps the first update away from
        // time zero. For example, a first frame of 500 updates the timer at 1000 and then at 1500,
        // giving a 500 ms frame.
        if (clock == 0)
            clock = 1000;
        // A timer's first update only marks its start.
        if (timer->getTicks() == 0)
            timer->Update(clock);
        clock += ms;
        timer->Update(clock);
    }

    // One frame of the given length on the emitter's own timer.
    void runFrame(ParticleEmitter& emitter, unsigned int ms)
    {
        // The timer moves first, so updateEmitter reads this frame's length rather than the
        // previous one.
        tickTimer(emitter, ms);
        emitter.updateEmitter();
    }

    // One frame of the given length in which the scene updates and draws what
    // it holds, as the scene manager has it do.
    void runSceneFrame(ParticleEmitter& emitter, unsigned int ms)
    {
        tickTimer(emitter, ms);
        // With no camera the scene still updates and draws each entity it holds. The emitter's
        // particles move only through whatever paths the scene reaches it by.
        scene.Render(nullptr);
    }

    static Entity* bodyOf(const ParticleEmitter& emitter, size_t i)
    {
        // Null once the body was deleted elsewhere, as BodiesAndScenesThatDieFirstAreLeftAlone
        // shows.
        return emitter.getParticles()[i]->liveBody();
    }

    // The scene makeEmitter fills unless another one is passed.
    Scene scene{true};
    // Shared by every emitter a test drives; loops that make a fresh emitter per case reset it.
    unsigned int clock = 0;
    std::string creationLog;
};

TEST_F(ParticleEmitterTest, GravityIsSubtractedAndChangesTheVelocityBeforeTheParticleMoves)
{
    struct Case {
        const char* name;
        Number speedMod;
        Number velocityY;
        Number motionY;
    };
    // Gravity (0,10,0) over a 500 ms frame. At speed 1 the velocity drops by 10*0.5 to -5, and the
    // particle then moves -5*0.5 = -2.5. At speed 2 the frame counts as one second: the velocity
    // becomes -10 and the move is -10. At speed 0 nothing changes.
    const Case cases[] = {
        {"plain", 1, -5, -2.5},
        {"twice as fast", 2, -10, -10},
        {"stopped", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Restarts the fake clock for the new emitter made in this case.
        clock = 0;
        EmitterSpec spec;
        spec.gravity = Vector3(0, 10, 0);
        auto emitter = makeEmitter(spec);
        emitter->setPosition(2, 3, 4);
        // The trigger rebirths the particle at the emitter's current position, (2,3,4).
        emitter->Trigger();
        // Set after the trigger, so it only scales the coming frame.
        emitter->speedMod = c.speedMod;
        Particle* particle = emitter->getParticles()[0];
        EXPECT_TRUE(vectorsNear(particle->liveBody()->getPosition(), Vector3(2, 3, 4), 0))
            << c.name;

        runFrame(*emitter, 500);
        EXPECT_TRUE(vectorsNear(particle->velVector, Vector3(0, c.velocityY, 0), 1e-12)) << c.name;
        EXPECT_TRUE(
            vectorsNear(particle->liveBody()->getPosition(), Vector3(2, 3 + c.motionY, 4), 1e-12))
            << c.name;
    }
}

TEST_F(ParticleEmitterTest, AContinuousParticleIsRebornKeepingWhatItLivedPastItsLifespan)
{
    EmitterSpec spec;
    spec.lifespan = 2;
    spec.count = 2;
    spec.direction = Vector3(1, 0, 0);
    auto emitter = makeEmitter(spec);
    emitter->Trigger();
    Particle* dying = emitter->getParticles()[0];
    Particle* living = emitter->getParticles()[1];
    dying->life = 1.9;
    living->life = 1.0;

    // Life 1.9 plus 0.3 gives 2.2, which is 0.2 past the lifespan of 2. That particle is reborn
    // keeping the 0.2 and is not moved by this frame. The other reaches 1.3 and moves 0.3 along x.
    runFrame(*emitter, 300);
    EXPECT_NEAR(dying->life, 0.2, 1e-12);
    EXPECT_TRUE(vectorsNear(dying->liveBody()->getPosition(), Vector3(0, 0, 0), 0))
        << "reborn at the emitter";
    EXPECT_NEAR(living->life, 1.3, 1e-12);
    EXPECT_TRUE(vectorsNear(living->liveBody()->getPosition(), Vector3(0.3, 0, 0), 1e-12));
}

TEST_F(ParticleEmitterTest, TriggeredParticlesAgeOnUntilTheNextTrigger)
{
    EmitterSpec spec;
    spec.emitterType = EMITTER_TRIGGERED;
    spec.lifespan = 2;
    spec.direction = Vector3(1, 0, 0);
    auto emitter = makeEmitter(spec);
    emitter->Trigger();
    Particle* particle = emitter->getParticles()[0];
    particle->life = 2.2;

    // Life 2.2 plus 0.3 gives 2.5, past the lifespan, yet a triggered emitter's update still moves
    // the particle and ages it without rebirth.
    runFrame(*emitter, 300);
    EXPECT_NEAR(particle->life, 2.5, 1e-12) << "not reborn by the update";
    EXPECT_NEAR(particle->liveBody()->getPosition().x, 0.3, 1e-12);

    emitter->enableEmitter(false);
    emitter->Trigger();
    EXPECT_NEAR(particle->life, 2.5, 1e-12) << "an emitter that is off ignores triggers";

    emitter->enableEmitter(true);
    // Once on again, a trigger rebirths the particle with a life of exactly 0 at the emitter's
    // origin.
    emitter->Trigger();
    EXPECT_EQ(particle->life, 0);
    EXPECT_EQ(particle->liveBody()->getPosition().x, 0);
}

TEST_F(ParticleEmitterTest, AnEmitterThatIsOffMovesItsParticlesButNeverRebirthsThem)
{
    EmitterSpec spec;
    spec.lifespan = 1;
    spec.direction = Vector3(0, 1, 0);
    auto emitter = makeEmitter(spec);
    emitter->Trigger();
    emitter->enableEmitter(false);
    Particle* particle = emitter->getParticles()[0];
    particle->life = 0.9;
    // Life 0.9 plus 0.4 gives 1.3, past the lifespan of 1, yet the particle still moves 0.4 along
    // y.
    runFrame(*emitter, 400);
    EXPECT_NEAR(particle->life, 1.3, 1e-12);
    EXPECT_NEAR(particle->liveBody()->getPosition().y, 0.4, 1e-12);
}

TEST_F(ParticleEmitterTest, ASmallerCountHidesAndFreezesTheRestAndALargerOneAddsAndShows)
{
    EmitterSpec spec;
    spec.count = 5;
    auto emitter = makeEmitter(spec);
    ASSERT_EQ(scene.getNumEntities(), 5);

    // The particle list keeps all five; only the count and the bodies' visibility change.
    emitter->setParticleCount(3);
    EXPECT_EQ(emitter->getNumParticles(), 3);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bodyOf(*emitter, i)->visible, i < 3) << i;
    const Number frozenLife = emitter->getParticles()[4]->life;
    const Number agingLife = emitter->getParticles()[0]->life;
    // Over a 250 ms frame, hidden particle 4 keeps its life while visible particle 0 ages by 0.25.
    runFrame(*emitter, 250);
    EXPECT_EQ(emitter->getParticles()[4]->life, frozenLife);
    EXPECT_NEAR(emitter->getParticles()[0]->life, agingLife + 0.25, 1e-12);

    // Growing past the list's size reuses the five particles, shows them again and adds two new
    // ones whose bodies join the scene.
    emitter->setParticleCount(7);
    ASSERT_EQ(emitter->getParticles().size(), 7u);
    EXPECT_EQ(emitter->getNumParticles(), 7);
    EXPECT_EQ(scene.getNumEntities(), 7);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(bodyOf(*emitter, i)->visible) << i;
    for (size_t i = 5; i < 7; ++i) {
        const Particle* added = emitter->getParticles()[i];
        // New particles take the emitter's lifespan and start at a random point within it.
        EXPECT_EQ(added->lifespan, 100);
        EXPECT_GE(added->life, 0);
        EXPECT_LE(added->life, 100);
    }
}

TEST_F(ParticleEmitterTest, NegativeCountsAreRefusedAndLargeOnesMadeInFull)
{
    EmitterSpec spec;
    spec.count = 4;
    auto emitter = makeEmitter(spec);
    testing::internal::CaptureStderr();
    // A negative count is logged and leaves both the count and the list unchanged.
    emitter->setParticleCount(-1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Particle count -1 refused\n"));
    EXPECT_EQ(emitter->getNumParticles(), 4);
    EXPECT_EQ(emitter->getParticles().size(), 4u);

    // A script's -1 arrives at the constructor as the largest unsigned value.
    spec.count = 0xFFFFFFFFu;
    auto negative = makeEmitter(spec);
    EXPECT_THAT(creationLog, HasSubstr("Particle count -1 refused\n"));
    EXPECT_EQ(negative->getNumParticles(), 0);
    EXPECT_TRUE(negative->getParticles().empty());
    // A frame over an emitter with no particles must run without touching any.
    runFrame(*negative, 16);

    // Into no scene, so that the many bodies stay cheap to make and free.
    testing::internal::CaptureStderr();
    // One hundred thousand and one bodies, made without a log line.
    auto large = std::make_unique<SceneParticleEmitter>(
        "no such material", nullptr, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS, 1, 100001, Vector3(),
        Vector3(), Vector3(), Vector3());
    creationLog = testing::internal::GetCapturedStderr();
    EXPECT_THAT(creationLog, testing::Not(HasSubstr("Particle count")));
    EXPECT_EQ(large->getNumParticles(), 100001);
    EXPECT_EQ(large->getParticles().size(), 100001u);
}

TEST_F(ParticleEmitterTest, ACountWhoseMemoryCannotBeHadIsRefusedWithALine)
{
    if (kernelGrantsAnySize())
        GTEST_SKIP() << "vm.overcommit_memory is 1: no allocation is ever refused here";
    // 2147483647 is the largest int; the line names the count that was refused.
    const std::string refused = "Particle count 2147483647 refused: not enough memory\n";
    EmitterSpec spec;
    spec.count = 0x7FFFFFFFu;
    auto none = makeEmitter(spec);
    EXPECT_THAT(creationLog, HasSubstr(refused));
    // Exactly one "Particle count" line, so the refusal is reported once and no second message
    // follows it.
    EXPECT_EQ(occurrences(creationLog, "Particle count"), 1u);
    EXPECT_EQ(none->getNumParticles(), 0);
    EXPECT_TRUE(none->getParticles().empty());
    // An emitter left with no particles still runs a frame.
    runFrame(*none, 16);

    spec.count = 3;
    auto three = makeEmitter(spec);
    testing::internal::CaptureStderr();
    // A refused resize keeps the three particles that already exist.
    three->setParticleCount(0x7FFFFFFF);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr(refused));
    EXPECT_EQ(occurrences(log, "Particle count"), 1u);
    EXPECT_EQ(three->getNumParticles(), 3);
    EXPECT_EQ(three->getParticles().size(), 3u);
    runFrame(*three, 16);
}

TEST_F(ParticleEmitterTest, WithNoBoxAndNoDeviationParticlesStartAtTheWorldPositionTurnedAndScaled)
{
    SceneEntity parent;
    parent.setPosition(10, 0, 0);
    EmitterSpec spec;
    spec.count = 4;
    spec.direction = Vector3(1, 0, 0);
    auto emitter = makeEmitter(spec);
    parent.addChild(emitter.get());
    emitter->setPosition(1, 2, 3);
    emitter->setYaw(90);
    emitter->setScale(2, 2, 2);
    // The parent's matrix is rebuilt before the trigger, so the births read the current world
    // position.
    parent.rebuildTransformMatrix();
    emitter->Trigger();

    for (const Particle* particle : emitter->getParticles()) {
        // The parent's (10,0,0) plus the emitter's (1,2,3) gives (11,2,3). The emitter's yaw and
        // scale act on the velocity, not on where its own origin lies.
        EXPECT_TRUE(vectorsNear(particle->liveBody()->getPosition(), Vector3(11, 2, 3), 1e-12));
        // A quarter turn about y takes x onto z (the angles go through a
        // float quaternion); the emitter's scale doubles it.
        EXPECT_NEAR(particle->velVector.x, 0, 1e-6);
        EXPECT_NEAR(particle->velVector.y, 0, 1e-6);
        EXPECT_NEAR(std::fabs(particle->velVector.z), 2, 1e-6);
    }
    // The emitter is destroyed before the stack parent, so it is detached first; otherwise the
    // parent would still list it when the parent dies.
    parent.removeChild(emitter.get());
}

TEST_F(ParticleEmitterTest, RebirthDrawsTheBoxZYXThenSeedsThenDeviationXYZThenBrightness)
{
    EmitterSpec spec;
    spec.radius = Vector3(4, 6, 8);
    spec.deviation = Vector3(1, 2, 3);
    spec.direction = Vector3(0.5, 0, 0);
    auto emitter = makeEmitter(spec);
    emitter->setPosition(1, 1, 1);
    emitter->brightnessDeviationAmount = 0.2;
    Particle* particle = emitter->getParticles()[0];

    // The draws are replayed first, then the generator is reseeded, so the emitter consumes the
    // same ten values.
    const std::vector<Number> u = drawsAfterSeed(4242, 10);
    std::srand(4242);
    // Called directly, so no timer or update adds draws of its own.
    emitter->resetParticle(particle);

    const Vector3 offset = particle->liveBody()->getPosition() - Vector3(1, 1, 1);
    // Each box offset is radius*(u-0.5). With u[0] = 0.75, the z offset is 8*0.25 = 2.
    EXPECT_NEAR(offset.z, 8 * (u[0] - 0.5), 1e-12);
    EXPECT_NEAR(offset.y, 6 * (u[1] - 0.5), 1e-12);
    EXPECT_NEAR(offset.x, 4 * (u[2] - 0.5), 1e-12);
    EXPECT_EQ(particle->perlinPosX, u[3]);
    EXPECT_EQ(particle->perlinPosY, u[4]);
    EXPECT_EQ(particle->perlinPosZ, u[5]);
    // Deviation spreads each velocity component by deviation*(u-0.5) about the direction. Here x
    // is 0.5 plus up to ±0.5.
    EXPECT_NEAR(particle->velVector.x, 0.5 + 1 * (u[6] - 0.5), 1e-12);
    EXPECT_NEAR(particle->velVector.y, 2 * (u[7] - 0.5), 1e-12);
    EXPECT_NEAR(particle->velVector.z, 3 * (u[8] - 0.5), 1e-12);
    // Brightness is 1 - (2*amount*u - amount). With an amount of 0.2, u = 0 gives 1.2 and u = 1
    // gives 0.8.
    EXPECT_NEAR(particle->brightnessDeviation, 1 - (0.4 * u[9] - 0.2), 1e-12);
    // Every draw stays in the box, however large the C library's range.
    EXPECT_LE(std::fabs(offset.x), 2);
    EXPECT_LE(std::fabs(offset.z), 4);
    EXPECT_GE(particle->brightnessDeviation, 0.8);
    EXPECT_LE(particle->brightnessDeviation, 1.2);
}

// The noise is seeded with the C library's whole draw, which differs from the
// engine's 15-bit draw whenever the draw is above 32767.
TEST_F(ParticleEmitterTest, TheNoiseIsSeededWithTheWholeFirstDraw)
{
    // The first draw after this seed is what the emitter should pass to the noise.
    std::srand(777);
    const int seed = std::rand();
    ASSERT_GT(seed, 0x7FFF) << "the seed must give a draw past 15 bits";
    // Reseeded, so the emitter's constructor makes that same first draw.
    std::srand(777);
    auto emitter = makeEmitter(EmitterSpec());
    emitter->enablePerlin(true);
    emitter->setPerlinModSize(1);
    Particle* particle = emitter->getParticles()[0];
    // Life starts at 0, so after the 500 ms frame t is the life the frame added divided by the
    // lifespan.
    particle->life = 0;
    const Vector3 start = particle->liveBody()->getPosition();
    runFrame(*emitter, 500);

    const Vector3 moved = particle->liveBody()->getPosition() - start;
    const Number t = particle->life / particle->lifespan;
    // Both fields are built the way the emitter's noise is expected to be, differing only in the
    // seed, so the next assertion makes sure the test can tell which seed was used.
    Perlin noise(3, 5.0, 1.0, seed);
    Perlin narrowed(3, 5.0, 1.0, seed & 0x7FFF);
    ASSERT_NE(noise.Get(t, particle->perlinPosX), narrowed.Get(t, particle->perlinPosX))
        << "the two seeds must give different fields here";
    // With the spec's default direction and gravity, only the noise moves the particle. Each axis
    // moves by the noise at that axis's seed value, times 0.5.
    EXPECT_NEAR(moved.x, noise.Get(t, particle->perlinPosX) * 0.5, 1e-12);
    EXPECT_NEAR(moved.y, noise.Get(t, particle->perlinPosY) * 0.5, 1e-12);
    EXPECT_NEAR(moved.z, noise.Get(t, particle->perlinPosZ) * 0.5, 1e-12);
}

TEST_F(ParticleEmitterTest, ColourCurvesColourBirthsPlainlyAndScaleAlphaByTheBrightness)
{
    EmitterSpec spec;
    auto emitter = makeEmitter(spec);
    // Every curve is flat at 1, so any value below 1 after the frame comes from the brightness
    // factor.
    for (BezierCurve* curve : {&emitter->colorCurveR, &emitter->colorCurveG, &emitter->colorCurveB,
                               &emitter->colorCurveA, &emitter->scaleCurve}) {
        curve->addControlPoint2d(0, 1);
        curve->addControlPoint2d(1, 1);
    }
    emitter->useColorCurves = true;
    emitter->useScaleCurves = true;
    emitter->brightnessDeviationAmount = 0.5;
    emitter->Trigger();
    Particle* particle = emitter->getParticles()[0];
    Entity* body = particle->liveBody();
    // Even with a deviation amount of 0.5, a birth sets alpha from the curve alone.
    EXPECT_NEAR(body->color.a, 1, 1e-9) << "births take the curves without the factor";

    particle->brightnessDeviation = 0.5;
    runFrame(*emitter, 10);
    // A curve of 1 times a brightness of 0.5 gives 0.5 for red and alpha, while scale stays at its
    // curve value of 1.
    EXPECT_NEAR(body->color.r, 0.5, 1e-9);
    EXPECT_NEAR(body->color.a, 0.5, 1e-9);
    EXPECT_NEAR(body->getScale().x, 1, 1e-9);
}

TEST_F(ParticleEmitterTest, LifespansAtOrBelowZeroAreHeldToASmallPositiveValue)
{
    // Zero, a negative value and NaN each end up as MIN_LIFESPAN.
    const Number bad[] = {0, -3, std::numeric_limits<Number>::quiet_NaN()};
    for (Number lifespan : bad) {
        EmitterSpec spec;
        spec.lifespan = lifespan;
        spec.count = 3;
        spec.gravity = Vector3(0, 1, 0);
        auto emitter = makeEmitter(spec);
        emitter->useScaleCurves = true;
        emitter->useColorCurves = true;
        // Every per-frame path that divides by or scales with the lifespan is switched on.
        emitter->enablePerlin(true);
        EXPECT_EQ(emitter->lifespan, ParticleEmitter::MIN_LIFESPAN) << lifespan;
        runFrame(*emitter, 16);
        for (const Particle* particle : emitter->getParticles()) {
            EXPECT_TRUE(std::isfinite(particle->life)) << lifespan;
            const Vector3 position = particle->liveBody()->getPosition();
            // The sum is finite only if all three parts are.
            EXPECT_TRUE(std::isfinite(position.x + position.y + position.z)) << lifespan;
        }
    }
}

TEST_F(ParticleEmitterTest, AParticleMadeOnItsOwnLivesASecondAndIsNoBodysOwner)
{
    // The null arguments give no emitter, mesh or scene, so the defaults are used: a lifespan of 1
    // and a life of 0.
    Particle particle(PARTICLE_BILLBOARD, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(particle.lifespan, 1);
    EXPECT_EQ(particle.life, 0);
    particle.life = 1.5;
    // Reset(true) keeps what was lived past the lifespan: 1.5 - 1 = 0.5. Reset(false) clears it to
    // 0.
    particle.Reset(true);
    EXPECT_NEAR(particle.life, 0.5, 1e-12);
    particle.life = 1.5;
    particle.Reset(false);
    EXPECT_EQ(particle.life, 0);
    // The particle notices its body's deletion and reports none afterwards.
    delete particle.liveBody();
    EXPECT_EQ(particle.liveBody(), nullptr);
}

TEST_F(ParticleEmitterTest, BillboardsShareOneQuadThatOutlivesEveryEmitter)
{
    EmitterSpec spec;
    spec.count = 2;
    auto first = makeEmitter(spec);
    auto second = makeEmitter(spec);
    // A single quad shared by every billboard body.
    Mesh* quad = Particle::billboardMesh();
    for (const ParticleEmitter* emitter : {first.get(), second.get()}) {
        for (size_t i = 0; i < 2; ++i) {
            auto* body = static_cast<SceneMesh*>(bodyOf(*emitter, i));
            EXPECT_EQ(body->getMesh(), quad);
            // The bodies do not own the quad, so deleting them leaves it intact.
            EXPECT_FALSE(body->ownsMesh);
            EXPECT_TRUE(body->billboardMode);
            EXPECT_FALSE(body->depthWrite);
            EXPECT_EQ(body->getMaterial(), nullptr) << "an unregistered material draws without one";
        }
    }
    // The quad must outlive the first emitter's bodies.
    first.reset();
    ASSERT_EQ(quad->getPolygonCount(), 1u);
    const Polygon* polygon = quad->getPolygon(0);
    ASSERT_EQ(polygon->getVertexCount(), 4u);
    // The quad's first vertex has y 1, and its third lies at x 0.5, y 0, z -0.5.
    EXPECT_EQ(polygon->getVertex(0)->y, 1);
    EXPECT_EQ(polygon->getVertex(2)->y, 0);
    EXPECT_EQ(polygon->getVertex(2)->x, 0.5);
    EXPECT_EQ(polygon->getVertex(2)->z, -0.5);
    // The second emitter's bodies still draw the shared quad.
    scene.Render(nullptr);
}

TEST_F(ParticleEmitterTest, MeshParticlesShareTheGivenMeshAndNeverDeleteIt)
{
    int deletions = 0;
    auto mesh = std::make_unique<CountingMesh>(&deletions);
    EmitterSpec spec;
    spec.particleType = PARTICLE_MESH;
    spec.count = 3;
    spec.mesh = mesh.get();
    auto emitter = makeEmitter(spec);
    for (size_t i = 0; i < 3; ++i) {
        auto* body = static_cast<SceneMesh*>(bodyOf(*emitter, i));
        EXPECT_EQ(body->getMesh(), mesh.get());
        EXPECT_TRUE(body->useVertexBuffer);
        EXPECT_FALSE(body->billboardMode);
    }
    // One vertex buffer for the mesh, not one per body.
    EXPECT_EQ(std::count(renderer.calls.begin(), renderer.calls.end(),
                         callWith("createVertexBufferForMesh", mesh.get())),
              1);
    // The test's unique_ptr frees the mesh later; the emitter's destruction must not.
    emitter.reset();
    EXPECT_EQ(deletions, 0);
}

TEST_F(ParticleEmitterTest, AMeshTypeWithoutMeshAndAnUnknownTypeMakeBillboards)
{
    EmitterSpec spec;
    spec.particleType = PARTICLE_MESH;
    spec.count = 2;
    auto meshless = makeEmitter(spec);
    // A mesh type with no mesh falls back to the billboard without a warning.
    EXPECT_EQ(static_cast<SceneMesh*>(bodyOf(*meshless, 0))->getMesh(), Particle::billboardMesh());
    EXPECT_EQ(creationLog.find("Unknown particle type"), std::string::npos);

    spec.particleType = 7;
    spec.count = 3;
    auto unknown = makeEmitter(spec);
    // An unknown type is reported once for the emitter, not once for each of its three particles.
    EXPECT_EQ(occurrences(creationLog, "Unknown particle type 7, drawn as a billboard\n"), 1u);
    for (size_t i = 0; i < 3; ++i) {
        auto* body = static_cast<SceneMesh*>(bodyOf(*unknown, i));
        EXPECT_EQ(body->getMesh(), Particle::billboardMesh());
        EXPECT_TRUE(body->billboardMode);
    }
}

// A new emitter gives birth to every particle as it is made, where it then
// stands, each with a random part of its lifespan left: placed afterwards, it
// leaves them at the origin until their lives end.
TEST_F(ParticleEmitterTest, ANewEmitterGivesBirthToEveryParticleWhereItIsMade)
{
    EmitterSpec spec;
    spec.count = 8;
    spec.lifespan = 2;
    auto emitter = makeEmitter(spec);
    emitter->setPosition(5, 0, 0);
    runFrame(*emitter, 100);
    for (const Particle* particle : emitter->getParticles()) {
        // A birth life in 0..2 plus the 0.1 frame gives 0.1..2.1.
        EXPECT_GE(particle->life, 0.1);
        EXPECT_LE(particle->life, 2.1);
        EXPECT_EQ(particle->liveBody()->getPosition().x, 0) << "born at the origin";
    }
}

// The scene's update reaches an emitter as one of its entities and as a
// child of one, at any depth, and moves the particles once for each way it
// reaches it. Each case runs a frame of half a second at a speed of 1.
TEST_F(ParticleEmitterTest, TheScenesUpdateMovesTheParticlesOnceForEachWayItReachesTheEmitter)
{
    struct Case {
        const char* name;
        bool ownEntity;
        int depthBelowOne;  // 0: no parent; -1: below an entity the scene does not hold
        Number height;
    };
    const Case cases[] = {
        {"one of the scene's entities", true, 0, 0.5},
        {"a child of one", false, 1, 0.5},
        {"a grandchild of one", false, 2, 0.5},
        {"one of them and a child of one", true, 1, 1},
        {"a child of an entity the scene does not hold", false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmitterSpec spec;
        spec.direction = Vector3(0, 1, 0);
        auto emitter = makeEmitter(spec);
        SceneEntity grandparent, parent;
        // The grandparent holds the parent in every case, so adding the grandparent reaches the
        // emitter at depth two.
        grandparent.addChild(&parent);
        if (c.depthBelowOne == 1 || c.depthBelowOne == -1)
            parent.addChild(emitter.get());
        if (c.depthBelowOne == 2)
            grandparent.addChild(emitter.get());
        if (c.depthBelowOne == 1)
            scene.addEntity(&parent);
        if (c.depthBelowOne == 2)
            scene.addEntity(&grandparent);
        if (c.ownEntity)
            scene.addEntity(emitter.get());
        runSceneFrame(*emitter, 500);
        // Each way the scene reaches the emitter adds 0.5, the direction (0,1,0) times half a
        // second. Two ways give 1; an entity the scene does not hold gives 0.
        EXPECT_NEAR(bodyOf(*emitter, 0)->getPosition().y, c.height, 1e-12);
        scene.removeEntity(emitter.get());
        scene.removeEntity(&parent);
        scene.removeEntity(&grandparent);
    }
}

// No emitter row pauses it, and turning it off does not: taken out of its
// scene, it leaves its particles where they are; added again, it moves them
// on from there by each frame's time.
TEST_F(ParticleEmitterTest, AnEmitterOutOfItsSceneLeavesItsParticlesWhereTheyAreUntilAddedAgain)
{
    EmitterSpec spec;
    spec.direction = Vector3(0, 1, 0);
    auto emitter = makeEmitter(spec);
    scene.addEntity(emitter.get());
    // This is the entity flag, not enableEmitter, and the scene update moves the particles
    // regardless.
    emitter->enabled = false;
    const Entity* body = bodyOf(*emitter, 0);
    runSceneFrame(*emitter, 500);
    EXPECT_NEAR(body->getPosition().y, 0.5, 1e-12) << "turned off, it moves them";
    scene.removeEntity(emitter.get());
    // The emitter's timer keeps ticking out of the scene, but nothing moves the particles.
    runSceneFrame(*emitter, 500);
    runSceneFrame(*emitter, 500);
    EXPECT_NEAR(body->getPosition().y, 0.5, 1e-12) << "out of the scene";
    scene.addEntity(emitter.get());
    // The particles move on by this 250 ms frame only, not by the second they spent out of the
    // scene: 0.5 + 0.25.
    runSceneFrame(*emitter, 250);
    EXPECT_NEAR(body->getPosition().y, 0.75, 1e-12) << "one frame's time on";
}

TEST_F(ParticleEmitterTest, AllAtOnceZeroesEveryAgeAndRespawningKeepsEachBodyListedOnce)
{
    EmitterSpec spec;
    spec.count = 4;
    spec.direction = Vector3(0, 0, 1);
    auto emitter = makeEmitter(spec);
    // Every life is set to 0, so all particles are reborn together.
    emitter->setAllAtOnce(true);
    for (const Particle* particle : emitter->getParticles())
        EXPECT_EQ(particle->life, 0);

    emitter->setPosition(5, 0, 0);
    emitter->respawnSceneParticles();
    // A respawn moves the four existing bodies and adds none, so the scene still lists four.
    EXPECT_EQ(scene.getNumEntities(), 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bodyOf(*emitter, i)->getPosition().x, 5) << "reborn where the emitter is now";
}

TEST_F(ParticleEmitterTest, DeletingTheEmitterTakesItsBodiesOutOfTheSceneAndFreesThem)
{
    EmitterSpec spec;
    spec.count = 3;
    auto emitter = makeEmitter(spec);
    scene.addEntity(emitter.get());
    // Three bodies plus the emitter itself.
    ASSERT_EQ(scene.getNumEntities(), 4);
    emitter.reset();
    // The emitter also leaves the scene it was added to.
    EXPECT_EQ(scene.getNumEntities(), 0);
}

TEST_F(ParticleEmitterTest, AnEmitterDeletedWhileItsSceneUpdatesLeavesNothingBehind)
{
    EmitterSpec spec;
    spec.count = 3;
    spec.direction = Vector3(0, 1, 0);
    // Released so the hook can delete it from inside the scene's update.
    SceneParticleEmitter* emitter = makeEmitter(spec).release();
    scene.addEntity(emitter);
    CountingEntity killer;
    killer.onUpdate = [&emitter] {
        delete emitter;
        emitter = nullptr;
    };
    scene.addEntity(&killer);
    scene.Render(nullptr);
    EXPECT_EQ(emitter, nullptr);
    // Only the killer is left; the emitter and its three bodies are gone.
    EXPECT_EQ(scene.getNumEntities(), 1);
    killer.onUpdate = nullptr;
    // A second frame shows the scene keeps updating its remaining entity with no stale entries.
    scene.Render(nullptr);
    EXPECT_EQ(killer.updates, 2);
    // The killer lives on the stack while the fixture's scene outlives the test body.
    scene.removeEntity(&killer);
}

TEST_F(ParticleEmitterTest, AListenerMayDeleteTheEmitterFromItsTriggerCompleteEvent)
{
    EmitterSpec spec;
    spec.count = 2;
    SceneParticleEmitter* emitter = makeEmitter(spec).release();
    EventCounter counter;
    counter.onEvent = [&emitter] {
        delete emitter;
        emitter = nullptr;
    };
    emitter->addEventListener(&counter, 0);
    // The hook deletes the emitter while the emitter is still dispatching.
    emitter->dispatchTriggerCompleteEvent();
    EXPECT_EQ(counter.codes, std::vector<int>{0});
    EXPECT_EQ(emitter, nullptr);
    // The emitter's bodies also left the fixture scene on deletion.
    EXPECT_EQ(scene.getNumEntities(), 0);
}

TEST_F(ParticleEmitterTest, BodiesAndScenesThatDieFirstAreLeftAlone)
{
    EmitterSpec spec;
    spec.count = 3;
    auto* owning = new Scene(true);
    owning->ownsChildren = true;
    // The emitter's bodies go into the owning scene, but the emitter itself is held by the test.
    auto emitter = makeEmitter(spec, owning);
    auto* listed = makeEmitter(spec, owning).release();
    owning->addEntity(listed);
    // The scene frees every body, and the listed emitter with them.
    delete owning;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bodyOf(*emitter, i), nullptr) << i;

    // Every call here runs over particles whose bodies are already gone.
    runFrame(*emitter, 16);
    emitter->Trigger();
    emitter->setParticleCount(5);
    EXPECT_EQ(bodyOf(*emitter, 0), nullptr);
    ASSERT_NE(bodyOf(*emitter, 4), nullptr) << "new bodies are made, but go nowhere";
    emitter->respawnSceneParticles();

    // A script deleting one body from its scene.
    auto kept = makeEmitter(spec);
    // In the fixture scene only kept's three bodies are listed, so index 1 is its second body.
    delete scene.getEntity(1);
    EXPECT_EQ(bodyOf(*kept, 1), nullptr);
    runFrame(*kept, 16);
    // The surviving bodies are still updated, while the deleted one is skipped.
    kept->setParticleVisibility(false);
    EXPECT_FALSE(bodyOf(*kept, 0)->visible);
    kept.reset();
    // The deleted body is not removed a second time, and the other two leave the scene.
    EXPECT_EQ(scene.getNumEntities(), 0);
}

class ScreenParticleEmitterTest : public SceneTestRig {};

TEST_F(ScreenParticleEmitterTest, ScreenParticlesStayInTheirPlaneAndOnlyRoll)
{
    Screen screen;
    const size_t before = screen.getChildren().size();
    testing::internal::CaptureStderr();
    auto emitter = std::make_unique<ScreenParticleEmitter>(
        "no such texture.png", &screen, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS, 100, 3,
        Vector3(2, 0, 5), Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 0, 0));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Error loading image, using default texture.\n"));
    // Each particle's body is added as a child of the screen.
    ASSERT_EQ(screen.getChildren().size(), before + 3);
    emitter->Trigger();

    Timer* timer = emitter->getEmitterTimer();
    // The first update marks the start and the second makes a 500 ms frame.
    timer->Update(1000);
    timer->Update(1500);
    emitter->Update();
    for (const Particle* particle : emitter->getParticles()) {
        auto* body = dynamic_cast<ScreenShape*>(particle->liveBody());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getWidth(), 10);
        // The z parts of direction and gravity never take a screen body out of the z = 0 plane.
        EXPECT_EQ(body->getPosition().z, 0);
        // Direction x of 2 over half a second moves the body by 1.
        EXPECT_NEAR(body->getPosition().x, 1, 1e-12);
        EXPECT_EQ(body->getPitch(), 0);
        EXPECT_EQ(body->getYaw(), 0);
        EXPECT_NEAR(body->getRoll(), 50, 1e-9);
    }
    emitter.reset();
    // Destroying the emitter removes its three children.
    EXPECT_EQ(screen.getChildren().size(), before);
}

TEST_F(ScreenParticleEmitterTest, DeletedEmitterTakesItsBodiesOffEveryScreen)
{
    Screen screen;
    Screen other;
    ScreenEntity before;
    ScreenEntity after;
    screen.addChild(&before);
    testing::internal::CaptureStderr();
    auto emitter = std::make_unique<ScreenParticleEmitter>(
        "no such texture.png", &screen, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS, 100, 3,
        Vector3(2, 0, 5), Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(0, 0, 0));
    testing::internal::GetCapturedStderr();
    screen.addChild(&after);
    // A reference into the emitter's list, valid only until the reset below.
    const std::vector<Particle*>& particles = emitter->getParticles();
    ASSERT_EQ(particles.size(), 3u);
    auto* shared = dynamic_cast<ScreenEntity*>(particles[0]->liveBody());
    ASSERT_NE(shared, nullptr);
    // One body is listed on a second screen as well.
    other.addChild(shared);
    // Another body is deleted behind the emitter's back.
    delete particles[1]->liveBody();

    emitter.reset();
    EXPECT_EQ(screen.getChildren(),
              (std::vector<ScreenEntity*>{screen.getRootEntity(), &before, &after}));
    EXPECT_EQ(other.getChildren(), (std::vector<ScreenEntity*>{other.getRootEntity()}));
    // The screen outlives these stack entities, so they are removed before they are destroyed.
    screen.removeChild(&before);
    screen.removeChild(&after);
}

// Screen emitters of a texture file, with the services' real material manager.
class ScreenEmitterTextureTest : public ScreenTextureRig {
protected:
    static std::unique_ptr<ScreenParticleEmitter> makeEmitter(Screen& screen, const String& file,
                                                              unsigned int count)
    {
        // Every vector is zero, so the particles stay where they are born.
        return std::make_unique<ScreenParticleEmitter>(
            file, &screen, PARTICLE_BILLBOARD, EMITTER_CONTINUOUS, 100, count, Vector3(0, 0, 0),
            Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0));
    }

    static Texture* textureOf(const ParticleEmitter& emitter, size_t i)
    {
        auto* body = dynamic_cast<ScreenMesh*>(emitter.getParticles()[i]->liveBody());
        // Null both when the body is not a ScreenMesh and when the body is gone.
        return body ? body->getTexture() : nullptr;
    }
};

// A room that makes an emitter on every visit: every emitter of the file
// shows the one texture made of it, and making and deleting them leaves
// nothing behind.
TEST_F(ScreenEmitterTextureTest, EmittersOfOneFileShareItsTextureAndLeaveNothingBehind)
{
    Screen screen;
    const String file(writePng("spark.png", 4, 4));
    auto kept = makeEmitter(screen, file, 2);
    ASSERT_NE(textureOf(*kept, 0), nullptr);
    // The texture list after one emitter of the file, to compare against later.
    const std::vector<Texture*> listed = materials()->getTextures();

    HeapProbe probe;
    // Each temporary emitter is destroyed at the end of its statement.
    for (int visit = 0; visit < 20; ++visit)
        makeEmitter(screen, file, 2);
    EXPECT_EQ(probe.blocksLeft(), 0);
    // Twenty more emitters of the file add no texture to the list.
    EXPECT_EQ(materials()->getTextures(), listed);
    // The temporary lives until the end of the full expression, so its texture can still be
    // compared.
    EXPECT_EQ(textureOf(*makeEmitter(screen, file, 1), 0), textureOf(*kept, 0));
}

// The emitter keeps the texture for the particles it makes later, which
// must not take it from freed memory once a script destroyed it.
TEST_F(ScreenEmitterTextureTest, ParticlesMadeAfterTheTextureWasDestroyedDrawUntextured)
{
    Screen screen;
    auto emitter = makeEmitter(screen, String(writePng("spark.png", 4, 4)), 1);
    ASSERT_NE(textureOf(*emitter, 0), nullptr);
    // Destroyed through the renderer while the emitter still refers to it.
    renderer().destroyTexture(textureOf(*emitter, 0));

    emitter->setParticleCount(2);
    // The existing particle's body also reports no texture after the destruction.
    EXPECT_EQ(textureOf(*emitter, 0), nullptr);
    EXPECT_EQ(textureOf(*emitter, 1), nullptr);
}

}  // namespace
