// What one frame of a skinned mesh of 10,000 vertices costs the engine: the
// timers moving the animation's tweens 16 ms on, the scene update posing the
// ten bones, and the mesh skinned on the CPU and its arrays rebuilt for the
// renderer (a recording renderer, so that only the engine's own work is
// timed). The floor is the same mesh without a skeleton, its arrays rebuilt
// each frame; the skinned run reports its time as a multiple of the floor
// measured in the same run ("x_floor"). Not a test: run it by hand and
// compare a change against the run before it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeRenderer.h"
#include "LittleEndianBytes.h"
#include "ScopedCoreServices.h"
#include "ZarnBoneTrack.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnScene.h"
#include "ZarnSceneMesh.h"
#include "ZarnSkeleton.h"
#include "ZarnTimerManager.h"
#include "ZarnVertex.h"

using namespace Zarnock;

namespace {

constexpr int BONES = 10;
constexpr int QUADS = 2500;  // 10,000 vertices
constexpr unsigned int FRAME_MS = 16;

std::string chainSkeleton()
{
    SkeletonBytes file;
    file.u32(BONES);
    for (int i = 0; i < BONES; ++i)
        file.bone("b" + std::to_string(i), i - 1, Vector3(0, i == 0 ? 0 : 1, 0), Vector3(0, -i, 0));
    return file.save("bench.skel");
}

// Every bone swings a little about z and bobs along y, over two seconds.
std::string swingAnimation()
{
    const Quaternion swing(0.9961946980917455, 0, 0, 0.08715574274765817);
    AnimationBytes file;
    file.f32(2).u32(BONES);
    for (int i = 0; i < BONES; ++i) {
        file.track(i, 5).rotation({{0, Quaternion()}, {1, swing}, {2, Quaternion()}});
        file.curve(BoneTrack::LOC_Y,
                   {{0, i == 0 ? 0.0f : 1.0f}, {1, 1.1f}, {2, i == 0 ? 0.0f : 1.0f}});
    }
    return file.save("bench.anim");
}

// A strip of quads up the chain; each vertex shares two neighbouring bones.
Mesh* stripMesh()
{
    auto* mesh = new Mesh(MESH_QUADS);
    for (int q = 0; q < QUADS; ++q) {
        const Number y = Number(q) * BONES / QUADS;
        const auto bone = static_cast<unsigned int>(y);
        auto* polygon = new Polygon();
        for (auto [x, dy] : {std::pair{-0.2, 0.0}, {0.2, 0.0}, {0.2, 0.004}, {-0.2, 0.004}}) {
            Vertex* vertex = polygon->addVertex(x, y + dy, 0);
            vertex->addBoneAssignment(bone, 0.5);
            vertex->addBoneAssignment(bone + 1 < BONES ? bone + 1 : bone, 0.5);
        }
        mesh->addPolygon(polygon);
    }
    return mesh;
}

struct Rig {
    FakeRenderer renderer;
    ScopedCoreServices services{&renderer};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(true);
    SceneMesh* mesh = nullptr;
    unsigned int now = 1000;

    explicit Rig(bool skinned)
    {
        scene->ownsChildren = true;
        mesh = new SceneMesh(stripMesh());
        scene->addEntity(mesh);
        if (!skinned)
            return;
        mesh->loadSkeleton(chainSkeleton());
        mesh->getSkeleton()->addAnimation("swing", swingAnimation());
        mesh->getSkeleton()->playAnimation("swing", false);
    }

    void frame()
    {
        now += FRAME_MS;
        services->getTimerManager()->updateTimers(now);
        scene->Update();
        // The floor rebuilds what skinning marks dirty, so both draw alike.
        for (int arrayType : {POSITION_ARRAY, NORMAL_ARRAY, TANGENT_ARRAY})
            mesh->getMesh()->arrayDirty[arrayType] = true;
        mesh->Render();
        renderer.clearCalls();
    }
};

double floorNanoseconds = 0;

double timeFrames(benchmark::State& state, Rig& rig)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        rig.frame();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * QUADS * 4);
    state.SetLabel("items are vertices");
    return state.iterations() ? spent.count() / double(state.iterations()) : 0;
}

void BM_UnskinnedFloor(benchmark::State& state)
{
    Rig rig(false);
    floorNanoseconds = timeFrames(state, rig);
}

void BM_SkinnedFrame(benchmark::State& state)
{
    Rig rig(true);
    const double frame = timeFrames(state, rig);
    if (floorNanoseconds > 0)
        state.counters["x_floor"] = frame / floorNanoseconds;
}

}  // namespace

BENCHMARK(BM_UnskinnedFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
