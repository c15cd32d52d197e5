// Writes the sample content's binary assets at build time, so the repository
// keeps only readable sources:
//   zarn_assets level <source.txt> <out.png>
//       a voxel level image from a text drawing (format below);
//   zarn_assets checker <out.png> <size> <cell> <RRGGBBAA> <RRGGBBAA>
//       a square texture of two-coloured checks;
//   zarn_assets arm mesh|skeleton|animation <out>
//       one file of a jointed arm: its skinned mesh, its skeleton or its
//       waving animation (the engine's mesh, skeleton and animation files);
//   zarn_assets chime <out.wav> <hertz> <hertz>
//       a short chime of two notes, one after the other, each fading out.
// Every PNG is 8-bit RGBA; the WAV is mono 16-bit PCM at 22050 Hz. Exit
// status 0 on success, 1 with a message on standard error otherwise; a
// mistake in a level source is told as "<source>:<line>: <what>", as
// compilers tell theirs, so that the build names where to look.
//
// Level source: lines of words; "#" starts a comment line.
//   size X Y Z          the voxel grid, each from 1 to 4096
//   colour C RRGGBBAA   what the character C stands for
//   row ...             one image row of X * Z characters, spaces ignored;
//                       Y rows, the first is the highest layer, the z slices
//                       of X columns stand side by side
#include <lodepng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZarnAssetWriter.h"

using namespace Zarnock;

namespace {

struct Pixel {
    unsigned char r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;
    std::vector<std::pair<std::string, std::string>> texts;

    void put(unsigned x, unsigned y, Pixel pixel)
    {
        unsigned char* at = &rgba[(size_t(y) * width + x) * 4];
        at[0] = pixel.r;
        at[1] = pixel.g;
        at[2] = pixel.b;
        at[3] = pixel.a;
    }
};

bool fail(const std::string& message)
{
    std::fprintf(stderr, "zarn_assets: %s\n", message.c_str());
    return false;
}

bool parseColour(const std::string& text, Pixel& pixel)
{
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    pixel = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
             static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return true;
}

bool parseCount(const std::string& text, unsigned& count)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 4096)
        return false;
    count = static_cast<unsigned>(value);
    return true;
}

bool writePng(const Picture& picture, const std::string& path)
{
    lodepng::State state;
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = LCT_RGBA;
    state.info_png.color.bitdepth = 8;
    state.encoder.auto_convert = 0;
    state.encoder.text_compression = 0;  // plain tEXt chunks
    for (const auto& [key, text] : picture.texts)
        lodepng_add_text(&state.info_png, key.c_str(), text.c_str());
    std::vector<unsigned char> png;
    unsigned error = lodepng::encode(png, picture.rgba, picture.width, picture.height, state);
    if (error)
        return fail(std::string("cannot encode ") + path + ": " + lodepng_error_text(error));
    if (lodepng::save_file(png, path) != 0)
        return fail("cannot write " + path);
    return true;
}

// One "row" line: its voxels without the spaces, and where it stands.
struct LevelRow {
    std::string cells;
    int line = 0;
};

// The level's size, legend and rows as read; checked against each other
// afterwards.
struct LevelSource {
    std::string path;
    unsigned x = 0, y = 0, z = 0;
    std::map<char, Pixel> legend;
    std::vector<LevelRow> rows;
    int lastLine = 0;

    bool failAt(int line, const std::string& what) const
    {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, what.c_str());
        return false;
    }

    std::string sizeText() const
    {
        return "size " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
    }
};

// What is wrong with the line, or "" when it reads.
std::string readLevelLine(const std::string& line, int number, LevelSource& level)
{
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#')
        return "";
    if (keyword == "size") {
        std::string x, y, z, more;
        words >> x >> y >> z;
        const bool read = parseCount(x, level.x) && parseCount(y, level.y) &&
                          parseCount(z, level.z) && !(words >> more);
        return read ? "" : "\"size\" takes three whole numbers from 1 to 4096: size X Y Z";
    }
    if (keyword == "colour") {
        std::string symbol, colour, more;
        words >> symbol >> colour;
        const bool read =
            symbol.size() == 1 && parseColour(colour, level.legend[symbol[0]]) && !(words >> more);
        return read ? "" : "\"colour\" takes one character and a colour: colour C RRGGBBAA";
    }
    if (keyword == "row") {
        LevelRow row{"", number};
        std::string part;
        while (words >> part)
            row.cells += part;
        level.rows.push_back(row);
        return "";
    }
    return "a line starts with size, colour, row or #, not \"" + keyword + "\"";
}

// The rows in image order, each X * Z voxels of known colours.
bool checkRows(const LevelSource& level)
{
    if (level.x == 0)
        return level.failAt(level.rows.empty() ? 1 : level.rows.front().line,
                            "no \"size X Y Z\" line");
    if (level.rows.size() != level.y) {
        const int line = level.rows.size() > level.y ? level.rows[level.y].line : level.lastLine;
        return level.failAt(line, std::to_string(level.rows.size()) + " rows, but " +
                                      level.sizeText() + " needs " + std::to_string(level.y));
    }
    for (const LevelRow& row : level.rows) {
        if (row.cells.size() != size_t(level.x) * level.z)
            return level.failAt(row.line, "a row of " + std::to_string(row.cells.size()) +
                                              " voxels, but " + level.sizeText() + " needs " +
                                              std::to_string(level.x * level.z) + " (X * Z)");
        for (char cell : row.cells) {
            if (!level.legend.count(cell))
                return level.failAt(row.line, std::string("no colour for '") + cell + "'");
        }
    }
    return true;
}

void drawLevel(const LevelSource& level, Picture& picture)
{
    picture.width = level.x * level.z;
    picture.height = level.y;
    picture.rgba.assign(size_t(picture.width) * picture.height * 4, 0);
    for (unsigned row = 0; row < level.y; ++row) {
        for (unsigned column = 0; column < picture.width; ++column)
            picture.put(column, row, level.legend.at(level.rows[row].cells[column]));
    }
    picture.texts = {{"VoxelGridDimX", std::to_string(level.x)},
                     {"VoxelGridDimY", std::to_string(level.y)},
                     {"VoxelGridDimZ", std::to_string(level.z)}};
}

bool makeLevel(const std::string& sourcePath, const std::string& outPath)
{
    std::ifstream source(sourcePath);
    if (!source)
        return fail("cannot read " + sourcePath);
    LevelSource level;
    level.path = sourcePath;
    std::string line;
    while (std::getline(source, line)) {
        ++level.lastLine;
        const std::string wrong = readLevelLine(line, level.lastLine, level);
        if (!wrong.empty())
            return level.failAt(level.lastLine, wrong);
    }
    if (!checkRows(level))
        return false;
    Picture picture;
    drawLevel(level, picture);
    return writePng(picture, outPath);
}

bool makeChecker(const std::string& outPath, const std::string& sizeText,
                 const std::string& cellText, const std::string& first, const std::string& second)
{
    unsigned size = 0, cell = 0;
    Pixel colours[2];
    if (!parseCount(sizeText, size) || !parseCount(cellText, cell) ||
        !parseColour(first, colours[0]) || !parseColour(second, colours[1]))
        return fail("checker needs a size, a cell size and two RRGGBBAA colours");
    Picture picture;
    picture.width = picture.height = size;
    picture.rgba.assign(size_t(size) * size * 4, 0);
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x)
            picture.put(x, y, colours[(x / cell + y / cell) % 2]);
    }
    return writePng(picture, outPath);
}

// Writes a file the writers made; false with a message when it cannot.
template <typename T>
bool save(const LittleEndianWriter<T>& file, const std::string& path)
{
    return file.saveTo(path) || fail("cannot write " + path);
}

// The arm: ARM_BONES segments of ARM_SEGMENT units up from its root, each
// a square column of ARM_WIDTH on its own bone.
constexpr int ARM_BONES = 3;
constexpr float ARM_SEGMENT = 0.5f;
constexpr float ARM_WIDTH = 0.16f;
constexpr int32_t MESH_QUADS = 0;

// One face of a segment: four corners going round, all on the bone.
void addArmQuad(MeshFileWriter& mesh, int bone, const FileVector (&corners)[4],
                const FileVector& normal)
{
    const std::array<float, 2> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        MeshFileVertex vertex;
        vertex.position = corners[i];
        vertex.normal = normal;
        vertex.uv = uvs[i];
        vertex.bones = {{static_cast<uint32_t>(bone), 1.0f}};
        mesh.vertex(vertex);
    }
}

// Four sides and a top for every segment, in the rest pose.
MeshFileWriter armMesh()
{
    MeshFileWriter mesh;
    mesh.header(MESH_QUADS, ARM_BONES * 5);
    const float h = ARM_WIDTH / 2;
    // The sides' corners going round, with their outward normals.
    const float ring[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
    const FileVector normals[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    for (int bone = 0; bone < ARM_BONES; ++bone) {
        const float bottom = bone * ARM_SEGMENT;
        const float top = bottom + ARM_SEGMENT;
        for (int side = 0; side < 4; ++side) {
            const float* a = ring[side];
            const float* b = ring[(side + 1) % 4];
            const FileVector corners[4] = {
                {a[0], bottom, a[1]}, {b[0], bottom, b[1]}, {b[0], top, b[1]}, {a[0], top, a[1]}};
            addArmQuad(mesh, bone, corners, normals[side]);
        }
        const FileVector cap[4] = {{-h, top, h}, {h, top, h}, {h, top, -h}, {-h, top, -h}};
        addArmQuad(mesh, bone, cap, {0, 1, 0});
    }
    return mesh;
}

// A chain of bones, each one segment above its parent; every rest matrix
// takes the mesh from its bind place to the bone's own space.
SkeletonFileWriter armSkeleton()
{
    SkeletonFileWriter skeleton;
    skeleton.header(ARM_BONES);
    for (int bone = 0; bone < ARM_BONES; ++bone) {
        const float up = bone == 0 ? 0 : ARM_SEGMENT;
        skeleton.bone("joint" + std::to_string(bone), bone - 1, {0, up, 0},
                      {0, -bone * ARM_SEGMENT, 0});
    }
    return skeleton;
}

// Two seconds: every joint above the root bends about z and back, the root
// turns about y; keys at 0, 1 and 2 seconds.
AnimationFileWriter waveAnimation()
{
    AnimationFileWriter animation;
    animation.header(2, ARM_BONES);
    for (int bone = 0; bone < ARM_BONES; ++bone) {
        const float degrees = bone == 0 ? 60.0f : 35.0f;
        const float half = degrees * 3.14159265f / 360;
        const FileQuaternion bent(std::cos(half), 0, bone == 0 ? std::sin(half) : 0,
                                  bone == 0 ? 0 : std::sin(half));
        animation.track(bone, 4).rotation(
            {{0, FileQuaternion()}, {1, bent}, {2, FileQuaternion()}});
    }
    return animation;
}

bool makeArm(const std::string& part, const std::string& outPath)
{
    if (part == "mesh")
        return save(armMesh(), outPath);
    if (part == "skeleton")
        return save(armSkeleton(), outPath);
    if (part == "animation")
        return save(waveAnimation(), outPath);
    return fail("arm makes a mesh, a skeleton or an animation, not " + part);
}

// The canonical 44-byte WAV header, then the samples.
bool writeWav(const std::vector<int16_t>& samples, unsigned rate, const std::string& path)
{
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    FileBytes wav;
    wav.raw("RIFF").u32(36 + dataSize).raw("WAVEfmt ").u32(16);
    wav.u16(1).u16(1);  // PCM, mono
    wav.u32(rate).u32(rate * 2).u16(2).u16(16);
    wav.raw("data").u32(dataSize);
    for (int16_t sample : samples)
        wav.u16(static_cast<uint16_t>(sample));
    return save(wav, path);
}

// Each note sounds for 0.15 s with a quick rise and an exponential fade, and
// a quieter octave above it for some brightness.
bool makeChime(const std::string& outPath, const std::string& firstText,
               const std::string& secondText)
{
    unsigned first = 0, second = 0;
    if (!parseCount(firstText, first) || !parseCount(secondText, second))
        return fail("chime needs two pitches in hertz, from 1 to 4096");
    constexpr unsigned rate = 22050;
    constexpr unsigned noteLength = rate * 15 / 100;
    const double pi = std::acos(-1.0);
    std::vector<int16_t> samples;
    for (unsigned hertz : {first, second}) {
        for (unsigned i = 0; i < noteLength; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 18);
            const double tone = std::sin(2 * pi * hertz * t) + 0.3 * std::sin(4 * pi * hertz * t);
            samples.push_back(static_cast<int16_t>(std::lround(9000 * envelope * tone)));
        }
    }
    return writeWav(samples, rate, outPath);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool made = false;
    if (args.size() == 3 && args[0] == "level")
        made = makeLevel(args[1], args[2]);
    else if (args.size() == 6 && args[0] == "checker")
        made = makeChecker(args[1], args[2], args[3], args[4], args[5]);
    else if (args.size() == 3 && args[0] == "arm")
        made = makeArm(args[1], args[2]);
    else if (args.size() == 4 && args[0] == "chime")
        made = makeChime(args[1], args[2], args[3]);
    else
        fail(
            "usage: zarn_assets level <source.txt> <out.png> | "
            "checker <out.png> <size> <cell> <RRGGBBAA> <RRGGBBAA> | "
            "arm mesh|skeleton|animation <out> | chime <out.wav> <hertz> <hertz>");
    return made ? 0 : 1;
}
