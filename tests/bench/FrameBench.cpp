// What one engine frame costs with N meshes drawn through the OpenGL renderer,
// on SDL's offscreen driver (Mesa llvmpipe): the core's whole Update (input
// drain, joystick poll, begin, the services' update, end, swap) with the frame
// budget switched off, so that only the engine's own work is timed. CPU time
// is the main thread's; rasterizing runs on the driver's threads. The floor,
// Frame/direct, draws the same quads as one call from a prepared array: the
// driver's own share, which the engine cannot go below. Not a test: run it by
// hand and compare a change against the run before it.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "GLTestContext.h"
#include "OffscreenEngine.h"
#include "ZarnGLRenderer.h"
#include "ZarnMesh.h"

using namespace Zarnock;

namespace {

constexpr int WINDOW_SIZE = 64;

enum class DrawPath { ClientArrays, VertexBuffers, Direct };

// Stands in for the content of later frames: the meshes are drawn as each
// frame's drawing ends, over whatever the services drew.
class MeshFrameRenderer : public OpenGLRenderer {
public:
    void setMeshes(int count, DrawPath newPath)
    {
        meshes.clear();
        directPositions.clear();
        path = newPath;
        for (int i = 0; i < count; ++i) {
            // Small quads spread over the view, a little in front of the camera.
            const Number x = (i % 32) * 0.25 - 4;
            const Number y = (i / 32 % 32) * 0.25 - 4;
            const Corner corners[4] = {{x, y, -10, 0, 0},
                                       {x + 0.2, y, -10, 1, 0},
                                       {x + 0.2, y + 0.2, -10, 1, 1},
                                       {x, y + 0.2, -10, 0, 1}};
            meshes.push_back(meshOf(MESH_QUADS, {corners[0], corners[1], corners[2], corners[3]}));
            if (path == DrawPath::VertexBuffers)
                createVertexBufferForMesh(meshes.back().get());
            if (path != DrawPath::Direct)
                continue;
            for (const Corner& corner : corners)
                directPositions.insert(directPositions.end(),
                                       {float(corner.x), float(corner.y), float(corner.z)});
        }
    }

    void EndRender() override
    {
        if (path == DrawPath::Direct) {
            const Matrix4 frameModelview = getModelviewMatrix();
            OpenGLRenderer::EndRender();
            drawDirect(frameModelview);
            return;
        }
        for (const std::unique_ptr<Mesh>& mesh : meshes) {
            if (path == DrawPath::VertexBuffers) {
                drawVertexBuffer(mesh->getVertexBuffer(), false);
            } else {
                pushDataArrayForMesh(mesh.get(), POSITION_ARRAY);
                drawArrays(mesh->getMeshType());
            }
        }
        OpenGLRenderer::EndRender();
    }

    // Under the modelview the meshes would have been drawn with.
    void drawDirect(const Matrix4& modelview)
    {
        if (directPositions.empty())
            return;
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(modelview.ml);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, directPositions.data());
        glDrawArrays(GL_QUADS, 0, GLsizei(directPositions.size() / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<float> directPositions;
    DrawPath path = DrawPath::ClientArrays;
};

using OffscreenFrames = OffscreenEngine<MeshFrameRenderer>;

void runFrames(benchmark::State& state, OffscreenFrames& engine, DrawPath path)
{
    engine.renderer.setMeshes(int(state.range(0)), path);
    for (auto _ : state) {
        if (!engine.core->Update()) {
            state.SkipWithError("the core stopped running");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items are meshes");
    engine.renderer.setMeshes(0, DrawPath::ClientArrays);
}

void registerFrames(const char* name, OffscreenFrames& engine, DrawPath path)
{
    benchmark::RegisterBenchmark(
        name, [&engine, path](benchmark::State& state) { runFrames(state, engine, path); })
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
    registerFrames("Frame/clientArrays", engine, DrawPath::ClientArrays);
    registerFrames("Frame/vertexBuffers", engine, DrawPath::VertexBuffers);
    registerFrames("Frame/direct", engine, DrawPath::Direct);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
