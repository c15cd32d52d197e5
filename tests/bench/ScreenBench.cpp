// What a screen of many small shapes costs, against the floor of drawing the
// same rectangles as one batched GL draw in the same process: each iteration
// runs one whole engine frame with the screen (Win32Core::Update, on SDL's
// offscreen driver, Mesa llvmpipe) and one frame that draws the rectangles
// directly from a prepared vertex array instead, each until the driver has
// finished it, and reports both and their ratio. Wall-clock time, since rasterizing runs on the
// driver's threads. Also what clipping costs: a screen of labels each masked by one box, as the
// README's clipping does, against the same labels unmasked, and against them masked but hidden.
// And the time to make a screen of 10,000 shapes and to tear down one of 10,000 and of 20,000.
// Not a test: run it by hand.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "OffscreenEngine.h"
#include "TestFonts.h"
#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnGLRenderer.h"
#include "ZarnScreen.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenShape.h"
#include "ZarnWin32Core.h"

using namespace Zarnock;

namespace {

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int SHAPE_WIDTH = 20;
constexpr int SHAPE_HEIGHT = 10;

struct Rectangle {
    float x, y;  // centre
    float r, g, b;
};

// Spread over the window in a fixed pattern, each of its own colour.
std::vector<Rectangle> rectanglesOf(int count)
{
    std::vector<Rectangle> rectangles;
    for (int i = 0; i < count; ++i) {
        const float x = float((i * 37) % (WINDOW_WIDTH - SHAPE_WIDTH) + SHAPE_WIDTH / 2);
        const float y = float((i * 53) % (WINDOW_HEIGHT - SHAPE_HEIGHT) + SHAPE_HEIGHT / 2);
        rectangles.push_back({x, y, float(i % 7) / 6, float(i % 11) / 10, float(i % 13) / 12});
    }
    return rectangles;
}

// Draws, as each frame ends, the prepared rectangles in one call: what a
// program that batches by hand would send.
class DirectRenderer : public OpenGLRenderer {
public:
    void EndRender() override
    {
        OpenGLRenderer::EndRender();
        if (vertices.empty())
            return;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, WINDOW_WIDTH, WINDOW_HEIGHT, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 6 * sizeof(float), vertices.data());
        glColorPointer(4, GL_FLOAT, 6 * sizeof(float), vertices.data() + 2);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 6));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

    void setRectangles(const std::vector<Rectangle>& rectangles)
    {
        vertices.clear();
        for (const Rectangle& r : rectangles) {
            const float left = r.x - SHAPE_WIDTH / 2.0f;
            const float top = r.y - SHAPE_HEIGHT / 2.0f;
            const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners)
                vertices.insert(vertices.end(), {left + c[0] * SHAPE_WIDTH,
                                                 top + c[1] * SHAPE_HEIGHT, r.r, r.g, r.b, 1.0f});
        }
    }

    std::vector<float> vertices;  // x, y, r, g, b, a
};

using ShapesEngine = OffscreenEngine<DirectRenderer>;

// A screen of the rectangles as filled shapes; it owns them.
std::unique_ptr<Screen> screenOf(const std::vector<Rectangle>& rectangles)
{
    auto screen = std::make_unique<Screen>();
    screen->ownsChildren = true;
    for (const Rectangle& r : rectangles) {
        auto* shape = new ScreenShape(SHAPE_BOX, SHAPE_WIDTH, SHAPE_HEIGHT);
        shape->setPosition(r.x, r.y);
        shape->setColor(r.r, r.g, r.b, 1.0);
        screen->addChild(shape);
    }
    return screen;
}

// Until the driver has drawn the whole frame: otherwise its rasterizing
// threads would still be busy with one frame while the next is timed.
struct FrameTimes {
    double wall = 0;
    double mainThread = 0;  // CPU time of the thread that drives the frame
    double process = 0;     // CPU time of every thread, the driver's too
    void operator+=(const FrameTimes& other)
    {
        wall += other.wall;
        mainThread += other.mainThread;
        process += other.process;
    }
};

FrameTimes timesOf(Win32Core& core)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    const double processStart = processCpuSeconds();
    core.Update();
    glFinish();
    FrameTimes times;
    times.mainThread = threadCpuSeconds() - cpuStart;
    times.process = processCpuSeconds() - processStart;
    times.wall = secondsSince(start);
    return times;
}

// Engine and direct frames alternate, so load from elsewhere on the machine
// falls on both alike.
void ShapesFrame(benchmark::State& state, ShapesEngine& engine)
{
    const std::vector<Rectangle> rectangles = rectanglesOf(int(state.range(0)));
    std::unique_ptr<Screen> screen = screenOf(rectangles);
    engine.renderer.setRectangles(rectangles);
    std::vector<float> direct = std::move(engine.renderer.vertices);
    FrameTimes engineTimes;
    FrameTimes directTimes;
    for (auto _ : state) {
        screen->enabled = true;
        engine.renderer.vertices.clear();
        engineTimes += timesOf(*engine.core);
        screen->enabled = false;
        engine.renderer.vertices.swap(direct);
        directTimes += timesOf(*engine.core);
        engine.renderer.vertices.swap(direct);
    }
    const double frames = double(state.iterations());
    state.counters["engine_ms"] = engineTimes.wall / frames * 1e3;
    state.counters["direct_ms"] = directTimes.wall / frames * 1e3;
    state.counters["engine_cpu_ms"] = engineTimes.mainThread / frames * 1e3;
    state.counters["direct_cpu_ms"] = directTimes.mainThread / frames * 1e3;
    state.counters["engine_over_direct"] =
        directTimes.wall > 0 ? engineTimes.wall / directTimes.wall : 0;
    engine.renderer.vertices.clear();
}

// How the labels of a clipping case are drawn.
enum class Rows { Plain, Masked, MaskedHidden };

constexpr int LABEL_SIZE = 12;
constexpr int LABEL_COLUMNS = 6;
constexpr int MASK_WIDTH = 400;
constexpr int MASK_HEIGHT = 600;

// Labels in columns down the window, each masked, when asked, by one box
// over the window's middle as the README's clipping does; the screen owns them.
std::unique_ptr<Screen> labelScreenOf(int count, Rows rows)
{
    auto screen = std::make_unique<Screen>();
    screen->ownsChildren = true;
    auto* mask = new ScreenShape(SHAPE_BOX, MASK_WIDTH, MASK_HEIGHT);
    mask->setPosition(WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2);
    for (int i = 0; i < count; ++i) {
        auto* label = new ScreenLabel("Row " + String::IntToString(i).getSTLString(), LABEL_SIZE);
        const int column = i % LABEL_COLUMNS;
        label->setPosition(column * (WINDOW_WIDTH / LABEL_COLUMNS),
                           (i / LABEL_COLUMNS) * LABEL_SIZE % WINDOW_HEIGHT);
        if (rows != Rows::Plain)
            label->setMask(mask);
        label->visible = rows != Rows::MaskedHidden;
        screen->addChild(label);
    }
    if (rows == Rows::Plain) {
        delete mask;
        return screen;
    }
    mask->setPositionZ(0.5);
    mask->depthTest = true;
    screen->addChild(mask);
    return screen;
}

// The three cases' frames alternate, so load from elsewhere falls on all
// alike. Process time counts the driver's rasterizing threads.
void MaskedLabelsFrame(benchmark::State& state, ShapesEngine& engine)
{
    const int count = int(state.range(0));
    std::unique_ptr<Screen> screens[] = {labelScreenOf(count, Rows::Plain),
                                         labelScreenOf(count, Rows::Masked),
                                         labelScreenOf(count, Rows::MaskedHidden)};
    FrameTimes times[3];
    for (auto _ : state) {
        for (int drawn = 0; drawn < 3; ++drawn) {
            for (int i = 0; i < 3; ++i)
                screens[i]->enabled = i == drawn;
            times[drawn] += timesOf(*engine.core);
        }
    }
    const double frames = double(state.iterations());
    const FrameTimes& plain = times[int(Rows::Plain)];
    const FrameTimes& masked = times[int(Rows::Masked)];
    const FrameTimes& hidden = times[int(Rows::MaskedHidden)];
    state.counters["plain_cpu_ms"] = plain.process / frames * 1e3;
    state.counters["masked_cpu_ms"] = masked.process / frames * 1e3;
    state.counters["hidden_cpu_ms"] = hidden.process / frames * 1e3;
    state.counters["masked_over_plain"] = plain.process > 0 ? masked.process / plain.process : 0;
    state.counters["masked_over_plain_wall"] = plain.wall > 0 ? masked.wall / plain.wall : 0;
    state.counters["hidden_over_plain"] = plain.process > 0 ? hidden.process / plain.process : 0;
}

void CreateShapes(benchmark::State& state)
{
    const std::vector<Rectangle> rectangles = rectanglesOf(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Screen> screen = screenOf(rectangles);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}

// Tearing the screen down, which unlinks and deletes every shape: twice the
// shapes should take twice the time.
void DestroyShapes(benchmark::State& state)
{
    const std::vector<Rectangle> rectangles = rectanglesOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Screen> screen = screenOf(rectangles);
        state.ResumeTiming();
        screen.reset();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    useHeadlessDrivers();
    benchmark::Initialize(&argc, argv);
    ShapesEngine engine;
    if (!engine.start(WINDOW_WIDTH, WINDOW_HEIGHT))
        return 1;
    const std::string missing = TestFonts::missingFont({TestFonts::kSans});
    if (missing.empty())
        engine.core->getServices()->getFontManager()->registerFont("sans", TestFonts::kSans);
    else
        std::fprintf(stderr, "The labels show no text: %s\n", missing.c_str());
    benchmark::RegisterBenchmark("Screen/shapesFrame", ShapesFrame, std::ref(engine))
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Screen/maskedLabelsFrame", MaskedLabelsFrame, std::ref(engine))
        ->Arg(300)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Screen/createShapes", CreateShapes)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Screen/destroyShapes", DestroyShapes)
        ->Arg(10000)
        ->Arg(20000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
