// Writes the sample content's binary assets at build time, so the repository
// keeps only readable sources:
//   zarn_assets level <source.txt> <out.png>
//       a voxel level image from a text drawing (format below);
//   zarn_assets checker <out.png> <size> <cell> <RRGGBBAA> <RRGGBBAA>
//       a square texture of two-coloured checks;
//   zarn_assets chime <out.wav> <hertz> <hertz>
//       a short chime of two notes, one after the other, each fading out.
// Every PNG is 8-bit RGBA; the WAV is mono 16-bit PCM at 22050 Hz. Exit status 0 on success, 1 with a message on
// standard error otherwise.
//
// Level source: lines of words; "#" starts a comment line.
//   size X Y Z          the voxel grid, each at least 1
//   colour C RRGGBBAA   what the character C stands for
//   row ...             one image row of X * Z characters, spaces ignored;
//                       Y rows, the first is the highest layer, the z slices
//                       of X columns stand side by side
#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The level's rows and legend as read; checked against each other afterwards.
struct LevelSource {
    unsigned x = 0, y = 0, z = 0;
    std::map<char, Pixel> legend;
    std::vector<std::string> rows;
};

bool readLevelLine(const std::string& line, LevelSource& level)
{
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#')
        return true;
    if (keyword == "size") {
        std::string x, y, z;
        words >> x >> y >> z;
        return parseCount(x, level.x) && parseCount(y, level.y) && parseCount(z, level.z);
    }
    if (keyword == "colour") {
        std::string symbol, colour;
        words >> symbol >> colour;
        return symbol.size() == 1 && parseColour(colour, level.legend[symbol[0]]);
    }
    if (keyword == "row") {
        std::string row, part;
        while (words >> part)
            row += part;
        level.rows.push_back(row);
        return true;
    }
    return false;
}

bool drawLevel(const LevelSource& level, Picture& picture)
{
    if (level.x == 0 || level.rows.size() != level.y)
        return fail("a level needs a size and one row per layer");
    picture.width = level.x * level.z;
    picture.height = level.y;
    picture.rgba.assign(size_t(picture.width) * picture.height * 4, 0);
    for (unsigned row = 0; row < level.y; ++row) {
        const std::string& cells = level.rows[row];
        if (cells.size() != picture.width)
            return fail("row " + std::to_string(row + 1) + " is not X * Z characters long");
        for (unsigned column = 0; column < picture.width; ++column) {
            auto entry = level.legend.find(cells[column]);
            if (entry == level.legend.end())
                return fail(std::string("no colour for '") + cells[column] + "'");
            picture.put(column, row, entry->second);
        }
    }
    picture.texts = {{"VoxelGridDimX", std::to_string(level.x)},
                     {"VoxelGridDimY", std::to_string(level.y)},
                     {"VoxelGridDimZ", std::to_string(level.z)}};
    return true;
}

bool makeLevel(const std::string& sourcePath, const std::string& outPath)
{
    std::ifstream source(sourcePath);
    if (!source)
        return fail("cannot read " + sourcePath);
    LevelSource level;
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (!readLevelLine(line, level))
            return fail(sourcePath + ":" + std::to_string(number) + ": cannot read this line");
    }
    Picture picture;
    return drawLevel(level, picture) && writePng(picture, outPath);
}

bool makeChecker(const std::string& outPath, const std::string& sizeText, const std::string& cellText,
                 const std::string& first, const std::string& second)
{
    unsigned size = 0, cell = 0;
    Pixel colours[2];
    if (!parseCount(sizeText, size) || !parseCount(cellText, cell) || !parseColour(first, colours[0]) ||
        !parseColour(second, colours[1]))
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

// Little-endian fields of the canonical 44-byte WAV header.
void appendLittle(std::string& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

bool writeWav(const std::vector<int16_t>& samples, unsigned rate, const std::string& path)
{
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::string bytes = "RIFF";
    appendLittle(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    appendLittle(bytes, 16, 4);
    appendLittle(bytes, 1, 2);  // PCM
    appendLittle(bytes, 1, 2);  // mono
    appendLittle(bytes, rate, 4);
    appendLittle(bytes, rate * 2, 4);
    appendLittle(bytes, 2, 2);
    appendLittle(bytes, 16, 2);
    bytes += "data";
    appendLittle(bytes, dataSize, 4);
    for (int16_t sample : samples)
        appendLittle(bytes, static_cast<uint16_t>(sample), 2);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? true : fail("cannot write " + path);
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
    else if (args.size() == 4 && args[0] == "chime")
        made = makeChime(args[1], args[2], args[3]);
    else
        fail("usage: zarn_assets level <source.txt> <out.png> | "
             "checker <out.png> <size> <cell> <RRGGBBAA> <RRGGBBAA> | "
             "chime <out.wav> <hertz> <hertz>");
    return made ? 0 : 1;
}
