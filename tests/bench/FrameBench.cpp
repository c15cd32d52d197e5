// What one engine frame costs with N meshes drawn through the OpenGL renderer,
// on SDL's offscreen driver (Mesa llvmpipe): the core's whole Update (input
// drain, joystick poll, begin, the services' update, end, swap) with the frame
// budget switched off, so that only the engine's own work is timed. CPU time
// is the main thread's; rasterizing runs on the driver's threads. Not a test:
// run it by hand and compare a change against the run before it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "GLTestContext.h"
#include "OffscreenEngine.h"
#include "ZarnGLRenderer.h"
#include "ZarnMesh.h"

using namespace Zarnock;

namespace {

constexpr int WINDOW_SIZE = 64;

// Stands in for the content of later frames: the meshes are drawn as each
// frame's drawing ends, over whatever the services drew.
class MeshFrameRenderer : public OpenGLRenderer {
public:
    void setMeshes(int count, bool vertexBuffers)
    {
        meshes.clear();
        useVertexBuffers = vertexBuffers;
        for (int i = 0; i < count; ++i) {
            // Small quads spread over the view, a little in front of the camera.
            const Number x = (i % 32) * 0.25 - 4;
            const Number y = (i / 32 % 32) * 0.25 - 4;
            meshes.push_back(meshOf(MESH_QUADS, {{x, y, -10, 0, 0},
                                                 {x + 0.2, y, -10, 1, 0},
                                                 {x + 0.2, y + 0.2, -10, 1, 1},
                                                 {x, y + 0.2, -10, 0, 1}}));
            if (vertexBuffers) {
                createVertexBufferForMesh(meshes.back().get());
            }
        }
    }

    void EndRender() override
    {
        for (const std::unique_ptr<Mesh>& mesh : meshes) {
            if (useVertexBuffers) {
                drawVertexBuffer(mesh->getVertexBuffer(), false);
            } else {
                pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
                drawArrays(mesh->getMeshType());
            }
        }
        OpenGLRenderer::EndRender();
    }

    std::vector<std::unique_ptr<Mesh>> meshes;
    bool useVertexBuffers = false;
};

using OffscreenFrames = OffscreenEngine<MeshFrameRenderer>;

void runFrames(benchmark::State& state, OffscreenFrames& engine, bool vertexBuffers)
{
    engine.renderer.setMeshes(int(state.range(0)), vertexBuffers);
    for (auto _ : state) {
        if (!engine.core->Update()) {
            state.SkipWithError("the core stopped running");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items are meshes");
    engine.renderer.setMeshes(0, false);
}

void registerFrames(const char* name, OffscreenFrames& engine, bool vertexBuffers)
{
    benchmark::RegisterBenchmark(name,
                                 [&engine, vertexBuffers](benchmark::State& state) {
                                     runFrames(state, engine, vertexBuffers);
                                 })
        ->Arg(1)
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    useHeadlessDrivers();
    benchmark::Initialize(&argc, argv);
    OffscreenFrames engine;
    if (!engine.start(WINDOW_SIZE, WINDOW_SIZE)) {
        return 1;
    }
    registerFrames("Frame/clientArrays", engine, false);
    registerFrames("Frame/vertexBuffers", engine, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
