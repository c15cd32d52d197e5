// What the XML loader's nesting scan costs beside TinyXML's own parse of the
// same bytes, on the texts that cost it most: one element of 30,000
// attributes (330 KB), one of 100,000, and a drawing of 4 MB as an editor
// writes them. Each text's parse is its floor, measured in the same run; the
// scan's row reports its time over that floor ("x_parse"), and so does a whole
// load of the text from a file (reading, scan and parse). Not a test: run it
// by hand in a Release build and compare a change against the run before it.
// Times are the calling thread's CPU time, so that a busy machine does not
// move the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "ZarnXmlFile.h"
#include "ZarnXmlNesting.h"

using namespace Zarnock;

namespace {

// A text as the loader hands it to the parser: followed by NULs.
struct Text {
    std::string name;
    std::vector<char> bytes;
    std::string path;
};

// Seconds per parse of each text, once measured in this run.
std::map<std::string, double> parseFloor;

std::string attributesText(int count)
{
    std::string text = "<r";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"v\"";
    return text + "/>";
}

// Layers of groups holding shapes, paths and labels with the styles and
// editor attributes that drawings carry, in UTF-8 with a few accented
// letters, to 4 MB.
std::string drawingText()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!-- Created with a vector drawing editor -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" "
        "width=\"800\" height=\"600\" version=\"1.1\">\n"
        "  <sodipodi:namedview pagecolor=\"#203040\" bordercolor=\"#666666\"/>\n";
    for (int layer = 0; text.size() < 4000000; ++layer) {
        const std::string n = std::to_string(layer);
        text += "  <g id=\"layer" + n + "\" transform=\"translate(" + n + ",2)\">\n";
        for (int item = 0; item < 20; ++item) {
            const std::string m = std::to_string(item);
            text += "    <g id=\"g" + n + "_" + m + "\" transform=\"scale(1.0" + m + ")\">\n";
            text += "      <rect id=\"rect" + n + "_" + m + "\" x=\"" + m + "\" y=\"" + n +
                    "\" width=\"20\" height=\"10\" "
                    "style=\"fill:#a0c4ff;fill-opacity:1;stroke:#000000;stroke-width:0.5\"/>\n";
            text += "      <path sodipodi:type=\"arc\" sodipodi:cx=\"40\" sodipodi:cy=\"" + m +
                    "\" sodipodi:rx=\"5\" sodipodi:ry=\"5\" "
                    "d=\"m 45,10 a 5,5 0 1 1 -10,0 5,5 0 1 1 10,0 z\" style=\"fill:#ffd6a5\"/>\n";
            text += "      <path d=\"M 0,0 L 10," + m + " L 20,0 L 10,-" + m +
                    " z\" style=\"fill:#caffbf;stroke:none\"/>\n";
            text += "      <text x=\"10\" y=\"" + m +
                    "\" style=\"font-size:12px;fill:#333333\"><tspan>Caf\xC3\xA9 n\xC2\xB0" + m +
                    " &amp; co</tspan></text>\n";
            text += "    </g>\n";
        }
        text += "  </g>\n";
    }
    return text + "</svg>\n";
}

Text makeText(const std::string& name, const std::string& text)
{
    Text made{
        name, std::vector<char>(text.begin(), text.end()),
        (std::filesystem::temp_directory_path() / ("zarn_xml_bench_" + name + ".xml")).string()};
    made.bytes.resize(text.size() + 4, '\0');
    std::ofstream(made.path, std::ios::binary) << text;
    return made;
}

void reportRatio(benchmark::State& state, const Text& text, double perIteration)
{
    const double floor = parseFloor[text.name];
    if (floor > 0)
        state.counters["x_parse"] = perIteration / floor;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.bytes.size()));
}

// Times body once per iteration and returns the seconds per one.
template <typename Body>
double timeIterations(benchmark::State& state, Body body)
{
    const double start = threadCpuSeconds();
    for (auto _ : state)
        body();
    const double spent = threadCpuSeconds() - start;
    return state.iterations() ? spent / double(state.iterations()) : 0;
}

// TinyXML's parse alone; building the document is part of it, freeing it
// is not.
void Parse(benchmark::State& state, const Text& text)
{
    double spent = 0;
    for (auto _ : state) {
        TiXmlDocument document;
        const double start = threadCpuSeconds();
        document.Parse(text.bytes.data(), nullptr, TIXML_DEFAULT_ENCODING);
        const double parse = threadCpuSeconds() - start;
        state.SetIterationTime(parse);
        spent += parse;
        if (document.Error())
            state.SkipWithError(document.ErrorDesc());
    }
    parseFloor[text.name] = state.iterations() ? spent / double(state.iterations()) : 0;
    reportRatio(state, text, 0);
}

void Scan(benchmark::State& state, const Text& text)
{
    const double perScan = timeIterations(state, [&] {
        benchmark::DoNotOptimize(scanXmlText(text.bytes.data(), MAX_XML_NESTING).tooDeep);
    });
    reportRatio(state, text, perScan);
}

// The loader prints a line for every file it reads; the table stays
// readable without them.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        kept = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(kept, STDOUT_FILENO);
        close(kept);
    }

private:
    int kept = -1;
};

void Load(benchmark::State& state, const Text& text)
{
    double perLoad = 0;
    {
        QuietStdout quiet;
        perLoad = timeIterations(state, [&] {
            TiXmlDocument document;
            if (!loadXmlDocument(document, text.path))
                state.SkipWithError("the text was not read");
        });
    }
    reportRatio(state, text, perLoad);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<Text> texts = {makeText("attributes30000", attributesText(30000)),
                                     makeText("attributes100000", attributesText(100000)),
                                     makeText("drawing4MB", drawingText())};
    for (const Text& text : texts) {
        benchmark::RegisterBenchmark(("Parse/" + text.name).c_str(), Parse, std::cref(text))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("Scan/" + text.name).c_str(), Scan, std::cref(text))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Load/" + text.name).c_str(), Load, std::cref(text))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Text& text : texts)
        std::filesystem::remove(text.path);
    return 0;
}
