// What a large voxel level costs a room. Loading: the PNG decode, the greedy
// merge and one textured, collidable box per merged box, then the merge on
// its own, and loading against decoding the PNG alone, timed in turns. Per frame, with the level
// loaded: the collision pass alone, and whole engine frames (SDL's offscreen driver, Mesa llvmpipe)
// that draw the level with and without the collision pass, beside a frame without it. Frames are
// timed in wall-clock time, since rasterizing runs on the driver's threads. Not a test: run it by
// hand and compare a change against the run before it.
#include <benchmark/benchmark.h>
#include <lodepng.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchClock.h"
#include "OffscreenEngine.h"
#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnGLRenderer.h"
#include "ZarnImage.h"
#include "ZarnMaterial.h"
#include "ZarnRenderer.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneEntity.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"
#include "ZarnWin32Core.h"
#include "physics.h"
#include "room.h"
#include "voxel_loader.h"

using namespace Zarnock;

namespace {

constexpr int LEVEL_X = 128;
constexpr int LEVEL_Y = 64;
constexpr int LEVEL_Z = 128;
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 360;
constexpr int TEXTURE_SIZE = 64;

constexpr uint32_t bedrock = 0xFF303038;
constexpr uint32_t stone = 0xFF6A5ACD;
constexpr uint32_t grass = 0xFF3C8040;
constexpr uint32_t dirt = 0xFF2A4A6B;
constexpr uint32_t pillarColours[] = {0xFF8899AA, 0xFF7A7A7A, 0xFF5C6E91};
constexpr uint32_t pillarCap = 0xFF20C0E0;

// The words of a level image, laid out as the loader reads them: slice z at
// columns z * X .. z * X + X - 1, the top row the highest layer.
struct level_image {
    size_t width = size_t{LEVEL_X} * LEVEL_Z;
    std::vector<uint32_t> words = std::vector<uint32_t>(width * LEVEL_Y, 0);

    void set(int x, int y, int z, uint32_t word)
    {
        words[size_t(LEVEL_Y - 1 - y) * width + size_t(z) * LEVEL_X + x] = word;
    }

    // Clipped to the grid, so generated blocks may reach past its edges.
    void fill(int x0, int y0, int z0, int w, int h, int d, uint32_t word)
    {
        for (int x = std::max(x0, 0); x < std::min(x0 + w, LEVEL_X); ++x)
            for (int y = std::max(y0, 0); y < std::min(y0 + h, LEVEL_Y); ++y)
                for (int z = std::max(z0, 0); z < std::min(z0 + d, LEVEL_Z); ++z)
                    set(x, y, z, word);
    }
};

// A fixed seed and the raw engine output (no distribution, whose results
// differ between standard libraries), so every run measures the same level.
class level_maker {
public:
    level_image make()
    {
        layGround();
        raisePillars();
        scatterMarkers();
        image.set(LEVEL_X / 2, groundTop, LEVEL_Z / 2, voxel_player_start);
        image.set(0, groundTop, LEVEL_Z / 2, voxel_exit);
        image.set(LEVEL_X - 1, groundTop, LEVEL_Z / 2, voxel_exit);
        return image;
    }

private:
    // Solid layers, the top one grass broken by rectangular dirt patches.
    void layGround()
    {
        image.fill(0, 0, 0, LEVEL_X, 1, LEVEL_Z, bedrock);
        image.fill(0, 1, 0, LEVEL_X, 2, LEVEL_Z, stone);
        image.fill(0, 3, 0, LEVEL_X, 1, LEVEL_Z, grass);
        for (int i = 0; i < 120; ++i)
            image.fill(between(0, LEVEL_X), 3, between(0, LEVEL_Z), between(2, 12), 1,
                       between(2, 12), dirt);
    }

    // Columns of one to three voxels a side, some capped in another colour.
    void raisePillars()
    {
        for (int i = 0; i < 400; ++i) {
            const int x = between(0, LEVEL_X);
            const int z = between(0, LEVEL_Z);
            const int side = between(1, 4);
            const int height = between(3, LEVEL_Y - groundTop - 8);
            const uint32_t colour = pillarColours[between(0, 3)];
            image.fill(x, groundTop, z, side, height, side, colour);
            if (between(0, 3) == 0)
                image.fill(x, groundTop + height, z, side, 1, side, pillarCap);
        }
    }

    // Single translucent voxels resting on the ground: the room's markers.
    void scatterMarkers()
    {
        for (int i = 0; i < 64; ++i) {
            const uint32_t alpha = uint32_t(between(0x10, 0xFF));
            image.set(between(0, LEVEL_X), groundTop, between(0, LEVEL_Z),
                      alpha << 24 | 0x00FFD040);
        }
    }

    // In [lo, hi).
    int between(int lo, int hi) { return lo + int(numbers() % unsigned(hi - lo)); }

    static constexpr int groundTop = 4;
    std::mt19937 numbers{0x5A12u};
    level_image image;
};

std::vector<unsigned char> encodeLevel(const level_image& image)
{
    std::vector<unsigned char> rgba;
    rgba.reserve(image.words.size() * 4);
    for (uint32_t word : image.words)
        for (int shift = 0; shift < 32; shift += 8)
            rgba.push_back(static_cast<unsigned char>(word >> shift));
    lodepng::State state;
    state.encoder.auto_convert = 0;
    state.info_png.color.colortype = LCT_RGBA;
    lodepng_add_text(&state.info_png, "VoxelGridDimX", std::to_string(LEVEL_X).c_str());
    lodepng_add_text(&state.info_png, "VoxelGridDimY", std::to_string(LEVEL_Y).c_str());
    lodepng_add_text(&state.info_png, "VoxelGridDimZ", std::to_string(LEVEL_Z).c_str());
    std::vector<unsigned char> png;
    lodepng::encode(png, rgba, unsigned(image.width), unsigned(LEVEL_Y), state);
    return png;
}

// The scene a loaded room draws; the collision pass can be switched off, so
// that a frame may draw the level without it.
class LevelScene : public ExtCollisionScene {
public:
    void Update() override
    {
        if (collides)
            ExtCollisionScene::Update();
    }

    bool collides = true;
};

// A room as its insertion leaves it before the level loads (scene and echo
// block first in `owned`, so the scene dies before the level entities),
// never inserted, so it is never ticked.
struct level_room {
    level_room()
    {
        room.owned.push_back(scene);
        room.echo_block = new SceneEntity();
        room.owned.push_back(room.echo_block);
    }
    ~level_room() { room.die(); }

    bool load(const std::vector<unsigned char>& png)
    {
        return physics_voxel_loader(scene, &room).loadFromMemory(png, "bench level");
    }

    room_auto room{"", "", false};
    LevelScene* scene = new LevelScene();
};

// The level boxes' material as the game's material folder defines it: one
// fixed pass with a tiled texture, here a generated checker.
void registerCubeMaterial(Renderer& renderer)
{
    std::vector<char> pixels(TEXTURE_SIZE * TEXTURE_SIZE * 4);
    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; ++i) {
        const bool light = ((i % TEXTURE_SIZE) / 8 + (i / TEXTURE_SIZE) / 8) % 2 == 0;
        for (int c = 0; c < 4; ++c)
            pixels[4 * i + c] = char(c == 3 || light ? 0xFF : 0xA0);
    }
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    Texture* texture =
        renderer.createTexture(TEXTURE_SIZE, TEXTURE_SIZE, pixels.data(), false, true, PIXEL_RGBA);
    resources->addResource(texture);
    auto* material = new Material("CubeMaterial");
    auto* shader = new FixedShader();
    ShaderBinding* binding = shader->createBinding();
    binding->addTexture("diffuse", texture);
    material->addShader(shader, binding, true);
    material->setResourceName("CubeMaterial");
    resources->addResource(material);
}

void LoadLevel(benchmark::State& state, const std::vector<unsigned char>& png)
{
    int boxes = 0;
    for (auto _ : state) {
        auto room = std::make_unique<level_room>();
        if (!room->load(png)) {
            state.SkipWithError("the level did not load");
            break;
        }
        state.PauseTiming();
        boxes = room->scene->getNumEntities();
        room.reset();
        state.ResumeTiming();
    }
    state.counters["boxes"] = boxes;
    state.counters["png_kB"] = double(png.size()) / 1024;
}

// Each iteration decodes the PNG alone, then loads the level from it; the
// ratio of the two is the loader's cost over its floor.
void LoadOverDecode(benchmark::State& state, const std::vector<unsigned char>& png)
{
    double decodeSeconds = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<unsigned char> rgba;
        unsigned width = 0;
        unsigned height = 0;
        lodepng::decode(rgba, width, height, png);
        benchmark::DoNotOptimize(rgba.data());
        decodeSeconds += secondsSince(start);
        auto room = std::make_unique<level_room>();
        start = std::chrono::steady_clock::now();
        if (!room->load(png)) {
            state.SkipWithError("the level did not load");
            break;
        }
        loadSeconds += secondsSince(start);
        state.PauseTiming();
        room.reset();
        state.ResumeTiming();
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["decode_ms"] = decodeSeconds / iterations * 1e3;
    state.counters["load_ms"] = loadSeconds / iterations * 1e3;
    state.counters["load_over_decode"] = decodeSeconds > 0 ? loadSeconds / decodeSeconds : 0;
}

// Reports nothing: only the merge's own work is timed.
void MergeLevel(benchmark::State& state, const level_image& image)
{
    voxel_loader merger;
    std::vector<uint32_t> words;
    for (auto _ : state) {
        state.PauseTiming();
        words = image.words;  // the merge clears what it reports
        state.ResumeTiming();
        merger.merge(words, image.width, LEVEL_X, LEVEL_Y, LEVEL_Z);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{LEVEL_X} * LEVEL_Y * LEVEL_Z);
    state.SetLabel("items are voxels");
}

void CollisionPass(benchmark::State& state, LevelScene& scene)
{
    scene.collides = true;
    for (auto _ : state)
        scene.Update();
    state.counters["boxes"] = scene.getNumEntities();
}

enum class frame_content { nothing, level, levelWithCollisions };

void RoomFrames(benchmark::State& state, Win32Core& core, LevelScene& scene, frame_content content)
{
    scene.setEnabled(content != frame_content::nothing);
    scene.collides = content == frame_content::levelWithCollisions;
    for (auto _ : state) {
        if (!core.Update()) {
            state.SkipWithError("the core stopped running");
            break;
        }
    }
    scene.setEnabled(false);
}

// Above the level's near edge, looking down over all of it.
void aimCamera(Scene& scene)
{
    Camera* camera = scene.getDefaultCamera();
    camera->setPosition(LEVEL_X / 2.0, LEVEL_Y * 0.9, LEVEL_Z * 1.3);
    camera->lookAt(Vector3(LEVEL_X / 2.0, 0, LEVEL_Z / 2.0), Vector3(0, 1, 0));
}

void registerBenchmarks(const std::vector<unsigned char>& png, const level_image& image,
                        Win32Core& core, LevelScene& scene)
{
    benchmark::RegisterBenchmark("VoxelLevel/load", LoadLevel, png)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VoxelLevel/merge", MergeLevel, image)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VoxelLevel/loadOverDecode", LoadOverDecode, png)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Room/collisionPass", CollisionPass, std::ref(scene))
        ->Unit(benchmark::kMicrosecond);
    const std::pair<const char*, frame_content> frames[] = {
        {"Room/frame/empty", frame_content::nothing},
        {"Room/frame/drawLevel", frame_content::level},
        {"Room/frame/drawLevelAndCollide", frame_content::levelWithCollisions},
    };
    for (const auto& [name, content] : frames)
        benchmark::RegisterBenchmark(name, RoomFrames, std::ref(core), std::ref(scene), content)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv)
{
    useHeadlessDrivers();
    benchmark::Initialize(&argc, argv);
    OffscreenEngine<OpenGLRenderer> engine;
    if (!engine.start(WINDOW_WIDTH, WINDOW_HEIGHT))
        return 1;
    registerCubeMaterial(engine.renderer);
    const level_image image = level_maker().make();
    const std::vector<unsigned char> png = encodeLevel(image);
    level_room drawn;
    if (!drawn.load(png)) {
        std::fputs("The level did not load: nothing to measure.\n", stderr);
        return 1;
    }
    aimCamera(*drawn.scene);
    drawn.scene->setEnabled(false);
    registerBenchmarks(png, image, *engine.core, *drawn.scene);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
