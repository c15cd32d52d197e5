// Writes the seed corpora that the engine's own writers can make, one folder
// per fuzz target under the folder given: fuzz_seeds <corpus root>. Seeds that
// are files of the content or the system (fonts, drawings, materials, module
// scripts, level images) are copied by scripts/fuzz.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "SoundFiles.h"
#include "ZarnAssetWriter.h"
#include "ZarnConfig.h"
#include "ZarnImage.h"
#include "ZarnMesh.h"
#include "ZarnObject.h"
#include "ZarnPolygon.h"
#include "ZarnScene.h"
#include "ZarnSceneFile.h"
#include "ZarnSceneMesh.h"
#include "save_file.h"

using namespace Zarnock;
namespace fs = std::filesystem;

namespace {

Mesh* quadMesh()
{
    auto* mesh = new Mesh(MESH_QUADS);
    auto* polygon = new Polygon();
    polygon->addVertex(0, 0, 0, 0, 0);
    polygon->addVertex(1, 0, 0, 1, 0);
    polygon->addVertex(1, 1, 0, 1, 1);
    polygon->addVertex(0, 1, 0, 0, 1);
    mesh->addPolygon(polygon);
    return mesh;
}

void writeMeshAndScene(const fs::path& root)
{
    fuzz::FakeServices services;
    std::unique_ptr<Mesh> mesh(quadMesh());
    mesh->saveToFile((root / "Mesh" / "quad.mesh").string());
    Scene scene(true);
    scene.ownsChildren = true;
    auto* geometry = new SceneMesh(quadMesh());
    scene.addStaticGeometry(geometry);
    scene.addEntity(geometry);
    SceneFile::saveScene(&scene, (root / "Scene" / "quad.scene").string());
}

// A root and a child, every pose at rest.
void writeSkeleton(const fs::path& root)
{
    SkeletonFileWriter().restingBones({-1, 0}).saveTo(
        (root / "Skeleton" / "two.skeleton").string());
}

void writeImage(const fs::path& root)
{
    Image image(4, 3, PIXEL_RGBA);
    image.setPixel(1, 1, 1, 0.5, 0, 1);
    image.savePNG((root / "Png" / "small.png").string());
}

void writeTreesAndConfig(const fs::path& root)
{
    Object tree;
    tree.root.name = "room";
    tree.root.addChild("name", String("title"));
    tree.root.addChild("level", 2);
    tree.root.addChild("exits")->addChild("exit", String("media/overlay/level1"));
    tree.saveToXML((root / "ObjectXml" / "tree.xml").string());
    tree.root.Clear();

    Config config;
    config.setStringValue("fuzz", "title", "Harrowmede");
    config.setNumericValue("fuzz", "scale", 1.5);
    config.saveConfig("fuzz", (root / "Config" / "settings.xml").string());
}

void writeSaveRecord(const fs::path& root)
{
    const fs::path here = fs::current_path();
    fs::current_path(root / "SaveRecord");
    save_file record;
    record.priority = 2;
    record.file = "media/title.svg";
    record.save();
    fs::current_path(here);
}

// The seeds are short, a few hundred frames, so the fuzzer spends its
// mutations on headers rather than on samples.
constexpr int SEED_FRAMES = 200;

// Microsoft ADPCM's 50-byte fmt chunk: block layout and the seven standard
// predictor pairs. The reader refuses the coding and skips the chunk.
WavShape adpcmShape()
{
    constexpr std::int16_t PREDICTORS[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                               {240, 0}, {460, -208}, {392, -232}};
    WavBytes extension;
    // Extension size, samples per block (a 256-byte mono block), pair count.
    extension.u16(32).u16(500).u16(7);
    for (const auto& pair : PREDICTORS)
        extension.u16(std::uint16_t(pair[0])).u16(std::uint16_t(pair[1]));
    return wavShape([&extension](WavShape& s) {
        s.audioFormat = 2, s.bitsPerSample = 4, s.fmtSize = 50, s.fmtExtension = extension.bytes;
    });
}

struct WavSeed {
    const char* name;
    WavShape shape;
};

// Every coding and layout the reader plays, and neighbours it refuses.
std::vector<WavSeed> wavSeeds()
{
    using S = WavShape&;
    const auto sixteenBit = [](std::uint16_t channels) {
        return wavShape([channels](S s) { s.channels = channels, s.bitsPerSample = 16; });
    };
    return {
        {"mu-law.wav", wavShape([](S s) { s.audioFormat = 7, s.sampleRate = 8000; })},
        {"a-law.wav", wavShape([](S s) { s.audioFormat = 6, s.sampleRate = 8000; })},
        {"extensible-stereo16.wav", extensibleShape(sixteenBit(2), 1)},
        {"extensible-mu-law.wav", extensibleShape({}, 7)},
        {"quad16.wav", sixteenBit(4)},
        {"surround51-16.wav", extensibleShape(sixteenBit(6), 1)},
        {"pcm24.wav", wavShape([](S s) { s.channels = 2, s.bitsPerSample = 24; })},
        {"pcm32.wav", wavShape([](S s) { s.bitsPerSample = 32; })},
        {"float32.wav", wavShape([](S s) { s.audioFormat = 3, s.bitsPerSample = 32; })},
        {"adpcm.wav", adpcmShape()},
    };
}

// A mono 16-bit tone cut to the shape's sample bytes: the reader interprets
// samples only by their length and coding, so any depth can carry it.
std::string seedSamples(const WavShape& shape)
{
    const int bytes = SEED_FRAMES * shape.channels * shape.bitsPerSample / 8;
    return toneSamples16(bytes / 2, 1, int(shape.sampleRate), 440, 0.5);
}

void writeWavs(const fs::path& root)
{
    for (const WavSeed& seed : wavSeeds())
        wavFile(seed.shape, seedSamples(seed.shape)).saveTo((root / "Wav" / seed.name).string());
}

struct OggSeed {
    const char* name;
    std::vector<OggTone> streams;
};

// Each channel count the Vorbis reader reorders or passes on, and a chained
// file whose second stream changes the channels.
const OggSeed OGG_SEEDS[] = {
    {"mono.ogg", {{SEED_FRAMES, 1, 22050}}},
    {"stereo.ogg", {{SEED_FRAMES, 2, 22050}}},
    {"quad.ogg", {{SEED_FRAMES, 4, 22050}}},
    {"surround51.ogg", {{SEED_FRAMES, 6, 22050}}},
    {"mono-then-stereo.ogg", {{SEED_FRAMES, 1, 22050}, {SEED_FRAMES, 2, 22050}}},
};

// The encoder writes where the tests keep their files, so each seed is moved
// into place.
void writeOggs(const fs::path& root)
{
    for (const OggSeed& seed : OGG_SEEDS) {
        const std::string made = saveOgg(seed.name, seed.streams);
        fs::copy_file(made, root / "Ogg" / seed.name, fs::copy_options::overwrite_existing);
        fs::remove(made);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus root>\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* target :
         {"Mesh", "Scene", "Skeleton", "Png", "ObjectXml", "Config", "SaveRecord", "Wav", "Ogg"})
        fs::create_directories(root / target);
    writeMeshAndScene(root);
    writeSkeleton(root);
    writeImage(root);
    writeTreesAndConfig(root);
    writeSaveRecord(root);
    writeWavs(root);
    writeOggs(root);
    return 0;
}
