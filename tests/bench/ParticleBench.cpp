// What a particle emitter of 10,000 billboards costs per frame: the emitter's
// own update (motion, spin and rebirths on the CPU) against a floor of the
// bare motion arithmetic over as many positions, and whole engine frames
// (SDL's offscreen driver, Mesa llvmpipe) that update and draw the emitter's
// scene against the same frames with the scene switched off. Each measured
// row reports its ratio to its floor from the same run ("x_floor"), so runs
// on different machines compare. Frames are timed in wall-clock time, since
// rasterizing runs on the driver's threads. Not a test: run it by hand and
// compare a change against the run before it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "OffscreenEngine.h"
#include "ZarnGLRenderer.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnScene.h"
#include "ZarnTimer.h"

using namespace Zarnock;

namespace {

constexpr int PARTICLES = 10000;
constexpr int WINDOW_SIZE = 64;
constexpr unsigned int FRAME_MS = 16;

using Clock = std::chrono::steady_clock;

// Seconds per iteration of the floors, once measured in this run.
double motionFloor = 0;
double frameFloor = 0;

// Runs body once per iteration and returns the wall-clock seconds per one.
template <typename Body>
double timeIterations(benchmark::State& state, Body body)
{
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double> spent = Clock::now() - start;
    return state.iterations() ? spent.count() / double(state.iterations()) : 0;
}

void reportRatio(benchmark::State& state, double perIteration, double floor)
{
    if (floor > 0)
        state.counters["x_floor"] = perIteration / floor;
    state.SetItemsProcessed(state.iterations() * PARTICLES);
    state.SetLabel("items are particles");
}

// The least any emitter must do: gravity into the velocity, the velocity
// into the position, for every particle.
void MotionFloor(benchmark::State& state)
{
    std::vector<Vector3> positions(PARTICLES);
    std::vector<Vector3> velocities(PARTICLES, Vector3(0, 2, 0));
    const Vector3 gravity(0, 1, 0);
    const Number dt = FRAME_MS / 1000.0;
    motionFloor = timeIterations(state, [&] {
        for (int i = 0; i < PARTICLES; ++i) {
            velocities[i] = velocities[i] - gravity * dt;
            positions[i] = positions[i] + velocities[i] * dt;
        }
        benchmark::DoNotOptimize(positions.data());
    });
    reportRatio(state, motionFloor, 0);
}

void EmitterUpdate(benchmark::State& state, SceneParticleEmitter& emitter)
{
    Timer* timer = emitter.getEmitterTimer();
    timer->Reset();
    unsigned int ticks = 1000;
    timer->Update(ticks);
    const double perFrame = timeIterations(state, [&] {
        ticks += FRAME_MS;
        timer->Update(ticks);
        emitter.updateEmitter();
    });
    reportRatio(state, perFrame, motionFloor);
    // The frames below run on the core's own clock.
    timer->Reset();
}

void Frames(benchmark::State& state, Win32Core& core, Scene& scene, bool withParticles)
{
    scene.setEnabled(withParticles);
    const double perFrame = timeIterations(state, [&] {
        if (!core.Update())
            state.SkipWithError("the core stopped running");
    });
    if (!withParticles)
        frameFloor = perFrame;
    reportRatio(state, perFrame, withParticles ? frameFloor : 0);
}

}  // namespace

int main(int argc, char** argv)
{
    useHeadlessDrivers();
    benchmark::Initialize(&argc, argv);
    OffscreenEngine<OpenGLRenderer> engine;
    if (!engine.start(WINDOW_SIZE, WINDOW_SIZE))
        return 1;
    {
        // In front of the default camera, born in a 20 x 20 square, falling
        // and reborn every two seconds.
        auto scene = std::make_unique<Scene>();
        auto emitter = std::make_unique<SceneParticleEmitter>(
            "no material", scene.get(), PARTICLE_BILLBOARD, EMITTER_CONTINUOUS, 2, PARTICLES,
            Vector3(0, 3, 0), Vector3(0, 1, 0), Vector3(1, 1, 1), Vector3(20, 20, 0));
        emitter->setPosition(0, 0, -30);
        scene->addEntity(emitter.get());

        benchmark::RegisterBenchmark("Particles/motionFloor", MotionFloor)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Particles/emitterUpdate", EmitterUpdate, std::ref(*emitter))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Frame/sceneOff", Frames, std::ref(*engine.core),
                                     std::ref(*scene), false)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Frame/emitterScene", Frames, std::ref(*engine.core),
                                     std::ref(*scene), true)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        scene->removeEntity(emitter.get());
        emitter.reset();
        scene.reset();
    }
    benchmark::Shutdown();
    return 0;
}
