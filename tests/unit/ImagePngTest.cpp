/*
 * Checks that Image reads PNG files into 8-bit RGBA with the bottom row first, writes them back,
 * and reports each failure with one exact log line. Fixtures are Picture objects holding known
 * samples; each is packed row by row at the file's own bit depth and written through libpng's
 * low-level writer, so any colour type, depth, interlace mode and tRNS chunk can be produced.
 * Picture::expected then gives the RGBA value each pixel must load as. Files written by Image are
 * read back with libpng's simplified reader to check the stored format and row order. Each test
 * works in a fresh temporary folder, created in SetUp and deleted in TearDown.
 */
#include <gtest/gtest.h>
#include <physfs.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "ZarnImage.h"

using namespace Zarnock;

namespace {

using Rgba = std::array<unsigned char, 4>;

// How a fixture file is stored: libpng's colour type and bit depth, Adam7 or
// not, and whether it carries a tRNS chunk.
struct Format {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced = false;
    bool transparency = false;
};

// Samples per pixel for a colour type. Palette and plain grey both store a single sample, so they
// share the default.
int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;  // grey, palette index
    }
}

// Mixes three integers into a pseudo-random value, used for both sample values and palette
// colours. The same inputs always give the same value, so every fixture is the same on every run.
unsigned int scramble(unsigned int a, unsigned int b, unsigned int c)
{
    unsigned int h = a * 73856093u ^ b * 19349663u ^ c * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// A picture as the file stores it: samples at the file's bit depth, rows from
// the top, plus the palette and transparency it needs.
struct Picture {
    Format format;
    int width = 0;
    int height = 0;
    std::vector<std::vector<unsigned int>> samples;  // per pixel, rows from the top
    std::vector<png_color> palette;
    // The tRNS alpha list for palette pictures. It may be shorter than the palette, and indices
    // past its end must load as opaque.
    std::vector<png_byte> paletteAlpha;
    // The grey or RGB sample value that tRNS marks as fully transparent. Only grey and RGB
    // pictures with transparency use it.
    png_color_16 transparent{};

    // Fills the picture deterministically. Palette formats get a full palette of 2^depth entries.
    // Every pixel gets one scramble-derived sample per channel, masked to the bit depth, which
    // also keeps each palette index inside the palette.
    explicit Picture(const Format& f, int pictureWidth = 9, int pictureHeight = 7)
        : format(f), width(pictureWidth), height(pictureHeight)
    {
        // Largest sample at this depth: 1 at 1 bit, 15 at 4 bits, 65535 at 16.
        const unsigned int maxSample = (1u << format.bitDepth) - 1;
        if (format.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (unsigned int i = 0; i <= maxSample; i++) {
                const unsigned int h = scramble(i, 5, 9);
                palette.push_back({png_byte(h), png_byte(h >> 8), png_byte(h >> 16)});
                // Only the first half of the palette gets an alpha. At 4 bits maxSample / 2 is 7,
                // so indices 0 to 7 carry tRNS values and 8 to 15 stay opaque, which checks that a
                // short list is padded with 255.
                if (format.transparency && i <= maxSample / 2)
                    paletteAlpha.push_back(png_byte(h >> 24));
            }
        }
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                std::vector<unsigned int> pixel;
                for (int c = 0; c < channelsOf(format.colorType); c++)
                    pixel.push_back(scramble(x, y, c) & maxSample);
                samples.push_back(pixel);
            }
        }
        // Grey and RGB transparency names one sample value: that of pixel 1.
        const std::vector<unsigned int>& key = samples[samples.size() > 1 ? 1 : 0];
        if (format.colorType == PNG_COLOR_TYPE_GRAY)
            transparent.gray = png_uint_16(key[0]);
        if (format.colorType == PNG_COLOR_TYPE_RGB)
            transparent = {0, png_uint_16(key[0]), png_uint_16(key[1]), png_uint_16(key[2]), 0};
    }

    // Scales a sample to 8 bits the way the loader must. A 16-bit sample keeps its high byte;
    // smaller depths scale to 0..255 with truncation, so a 2-bit sample of 2 becomes 2 * 255 / 3 =
    // 170 and a 1-bit sample of 1 becomes 255.
    static unsigned char eightBits(unsigned int sample, int depth)
    {
        if (depth == 16)
            return sample >> 8;
        return static_cast<unsigned char>(sample * 255 / ((1u << depth) - 1));
    }

    // What an 8-bit RGBA reader must give for pixel (x, y from the top).
    Rgba expected(int x, int y) const
    {
        // samples runs row by row from the top, so pixel (x, y) sits at y * width + x.
        const std::vector<unsigned int>& s = samples[y * width + x];
        const int depth = format.bitDepth;
        switch (format.colorType) {
        case PNG_COLOR_TYPE_GRAY: {
            const unsigned char g = eightBits(s[0], depth);
            // A grey pixel is transparent only when tRNS is present and its raw sample, before
            // scaling, equals the key.
            const bool clear = format.transparency && s[0] == transparent.gray;
            return {g, g, g, static_cast<unsigned char>(clear ? 0 : 255)};
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const unsigned char g = eightBits(s[0], depth);
            return {g, g, g, eightBits(s[1], depth)};
        }
        case PNG_COLOR_TYPE_RGB: {
            const bool clear = format.transparency && s[0] == transparent.red &&
                               s[1] == transparent.green && s[2] == transparent.blue;
            return {eightBits(s[0], depth), eightBits(s[1], depth), eightBits(s[2], depth),
                    static_cast<unsigned char>(clear ? 0 : 255)};
        }
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return {eightBits(s[0], depth), eightBits(s[1], depth), eightBits(s[2], depth),
                    eightBits(s[3], depth)};
        default: {
            // Here s[0] is a palette index, always below the palette size because the constructor
            // masks it to the bit depth.
            const png_color& entry = palette[s[0]];
            const unsigned char alpha = s[0] < paletteAlpha.size() ? paletteAlpha[s[0]] : 255;
            return {entry.red, entry.green, entry.blue, alpha};
        }
        }
    }

    // Samples packed as the file stores them: most significant bits first
    // below 8 bits, big-endian at 16.
    std::vector<png_byte> packedRow(int y) const
    {
        const int depth = format.bitDepth;
        // Row length in bits, rounded up to whole bytes. A 1-bit grey row of width 9 needs 9 bits
        // and so 2 bytes, and the last 7 bits stay zero as padding.
        const size_t bits = static_cast<size_t>(width) * channelsOf(format.colorType) * depth;
        std::vector<png_byte> row((bits + 7) / 8, 0);
        size_t bit = 0;
        for (int x = 0; x < width; x++) {
            for (unsigned int sample : samples[y * width + x]) {
                // At 16 bits each sample takes two whole bytes, high byte first.
                if (depth == 16) {
                    row[bit / 8] = png_byte(sample >> 8);
                    row[bit / 8 + 1] = png_byte(sample);
                } else {
                    // Depths below 8 divide 8, so a sample never crosses a byte and is shifted
                    // into place within the current one. At depth 2 and bit offset 2 the shift is
                    // 8 - 2 - 2 = 4, putting the sample in bits 5 and 4.
                    row[bit / 8] |= png_byte(sample << (8 - depth - bit % 8));
                }
                bit += depth;
            }
        }
        return row;
    }
};

// Plain data for the writer below, which arms libpng's longjmp.
struct RawPng {
    const char* path;
    const Picture* picture;
    // libpng's row table: one pointer per packed row, top row first.
    png_bytepp rows;
};

// Writes the picture with libpng. It returns false if the file cannot be opened, libpng reports an
// error or closing fails.
bool writeRawPng(const RawPng& raw)
{
    FILE* file = std::fopen(raw.path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors longjmp back here. The handler frees the libpng structures and closes the file
    // before reporting failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    const Picture& p = *raw.picture;
    png_init_io(png, file);
    png_set_IHDR(png, info, p.width, p.height, p.format.bitDepth, p.format.colorType,
                 p.format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE is written only when the constructor's palette branch has filled the palette.
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (p.format.transparency) {
        const bool indexed = p.format.colorType == PNG_COLOR_TYPE_PALETTE;
        // For palette pictures tRNS carries the per-index alpha list; for grey and RGB it carries
        // the single transparent colour instead.
        png_set_tRNS(png, info, indexed ? p.paletteAlpha.data() : nullptr,
                     indexed ? static_cast<int>(p.paletteAlpha.size()) : 0,
                     indexed ? nullptr : &p.transparent);
    }
    png_write_info(png, info);
    // png_write_image does the Adam7 passes itself when the header asks for interlacing, so rows
    // are always passed whole and in order.
    png_write_image(png, raw.rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Packs every row, then gathers pointers to them as libpng's row table. Both vectors must stay
// alive until writeRawPng returns.
bool writePicture(const std::string& path, const Picture& picture)
{
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> table;
    for (int y = 0; y < picture.height; y++)
        rows.push_back(picture.packedRow(y));
    for (std::vector<png_byte>& row : rows)
        table.push_back(row.data());
    return writeRawPng({path.c_str(), &picture, table.data()});
}

// The image's pixel (x, y from the top of the picture): the buffer holds the
// bottom row first.
Rgba pictureRgba(const Image& image, int x, int yFromTop)
{
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image.getPixels());
    // Flips the row. In a 7-row image the top picture row, yFromTop 0, is buffer row 6, and each
    // pixel takes 4 bytes, so the image must be RGBA.
    const size_t index =
        (static_cast<size_t>(image.getHeight() - 1 - yFromTop) * image.getWidth() + x) * 4;
    return {pixels[index], pixels[index + 1], pixels[index + 2], pixels[index + 3]};
}

// Copies width * height * pixelSize bytes from the image buffer, or returns an empty vector when
// the image has no pixels. The caller picks pixelSize to match the image type.
std::vector<unsigned char> bytesOf(const Image& image, int pixelSize)
{
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image.getPixels());
    const size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight() * pixelSize;
    return pixels ? std::vector<unsigned char>(pixels, pixels + count)
                  : std::vector<unsigned char>();
}

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with the given bytes; an empty string leaves an empty file.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Appends the four bytes of value, most significant first, as PNG lengths and checksums require.
void appendBigEndian(std::string& out, unsigned int value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

// Builds a PNG chunk: the 4-byte data length, then type and data, then the CRC-32 of type and data
// together. The length does not count the type.
std::string chunk(const char* type, const std::string& data)
{
    std::string out;
    appendBigEndian(out, static_cast<unsigned int>(data.size()));
    const std::string body = type + data;
    out += body;
    appendBigEndian(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
    return out;
}

// A PNG whose header claims the given size, followed by the start of an
// image data chunk so that the header is read in full.
std::string headerOnlyPng(unsigned int width, unsigned int height)
{
    std::string ihdr;
    // Width and height are the first eight bytes of the header data, big-endian; the five bytes
    // after them are the same for every call.
    appendBigEndian(ihdr, width);
    appendBigEndian(ihdr, height);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", std::string(4, '\0'));
}

// The file as 8-bit RGBA rows from the top, with the format the file declares.
struct FileContents {
    bool read = false;
    png_uint_32 width = 0, height = 0, format = 0;
    std::vector<unsigned char> rgba;
};

// Reads a PNG with libpng's simplified API. read stays false if the file cannot be opened or
// decoded, and format keeps what the file itself declares.
FileContents readBack(const std::string& path)
{
    FileContents contents;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return contents;
    // The declared format must be saved before it is replaced by RGBA. The buffer must be sized
    // after that, since PNG_IMAGE_SIZE depends on image.format.
    contents.format = image.format;
    image.format = PNG_FORMAT_RGBA;
    contents.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows in the file's own order, top row first.
    contents.read = png_image_finish_read(&image, nullptr, contents.rgba.data(), 0, nullptr) != 0;
    contents.width = image.width;
    contents.height = image.height;
    return contents;
}

class ImagePng : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing Xs in place with a unique suffix and creates the folder,
        // so each test starts from an empty directory.
        std::string pattern = testing::TempDir() + "zarn_image_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // Deletes the folder and everything the test wrote into it.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

}  // namespace

// Writes one fixture per format to the same path and loads it into an image that starts as RGB. It
// requires nothing on stderr, a 9 x 7 RGBA result and, for every pixel, the value expected()
// computes. ASSERT_EQ ends the test at the first wrong pixel.
TEST_F(ImagePng, EveryColourTypeAndBitDepthReadsAsEightBitRgbaBottomRowFirst)
{
    // Covers every bit depth PNG allows for each colour type, tRNS on a selection of them, and
    // Adam7 interlacing on four formats.
    const Format formats[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
        {"grey 2 with tRNS", PNG_COLOR_TYPE_GRAY, 2, false, true},
        {"grey 8 with tRNS", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey 16 with tRNS", PNG_COLOR_TYPE_GRAY, 16, false, true},
        {"grey-alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey-alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
        {"RGB 8 with tRNS", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"RGB 16 with tRNS", PNG_COLOR_TYPE_RGB, 16, false, true},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 4 with tRNS", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette 8 with tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"interlaced grey 1", PNG_COLOR_TYPE_GRAY, 1, true},
        {"interlaced palette 2 with tRNS", PNG_COLOR_TYPE_PALETTE, 2, true, true},
        {"interlaced RGB 16", PNG_COLOR_TYPE_RGB, 16, true},
        {"interlaced RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    };
    for (const Format& format : formats) {
        const Picture picture(format);
        const std::string file = path("fixture.png");
        ASSERT_TRUE(writePicture(file, picture)) << format.name;
        Image image(1, 1, PIXEL_RGB);  // a load makes it RGBA
        CaptureStderr();
        const bool loaded = image.loadPNG(file);
        EXPECT_EQ(GetCapturedStderr(), "") << format.name;
        ASSERT_TRUE(loaded) << format.name;
        // 9 x 7 is Picture's default size.
        ASSERT_EQ(image.getWidth(), 9u) << format.name;
        ASSERT_EQ(image.getHeight(), 7u) << format.name;
        EXPECT_EQ(image.getType(), PIXEL_RGBA) << format.name << ": a loaded image is RGBA";
        for (int y = 0; y < picture.height; y++) {
            for (int x = 0; x < picture.width; x++) {
                ASSERT_EQ(pictureRgba(image, x, y), picture.expected(x, y))
                    << format.name << " at (" << x << ", " << y << " from the top)";
            }
        }
    }
}

// 0x12FF must load as its high byte, 0x12. Rounding 0x12FF * 255 / 65535 = 18.92 would give 0x13,
// so this one sample tells stripping from rounding.
TEST_F(ImagePng, SixteenBitSamplesAreStrippedNotRounded)
{
    Picture picture({"grey 16", PNG_COLOR_TYPE_GRAY, 16}, 1, 1);
    picture.samples[0][0] = 0x12FF;
    ASSERT_TRUE(writePicture(path("deep.png"), picture));
    Image image;
    ASSERT_TRUE(image.loadPNG(path("deep.png")));
    EXPECT_EQ(pictureRgba(image, 0, 0), (Rgba{0x12, 0x12, 0x12, 255}));
}

TEST_F(ImagePng, TopRowOfThePictureIsTheLastRowInMemory)
{
    Picture picture({"RGB 8", PNG_COLOR_TYPE_RGB, 8}, 2, 2);
    // The top picture row is red and the bottom row blue, so getPixel at y = 0 must be the blue
    // row and y = 1 the red one.
    picture.samples = {{255, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 0, 255}};
    ASSERT_TRUE(writePicture(path("flip.png"), picture));
    const Image image{String(path("flip.png"))};
    ASSERT_TRUE(image.isLoaded());
    const Color bottom = image.getPixel(0, 0);
    const Color top = image.getPixel(0, 1);
    EXPECT_EQ(bottom.b, 1.0);
    EXPECT_EQ(bottom.r, 0.0);
    EXPECT_EQ(top.r, 1.0);
    EXPECT_EQ(top.b, 0.0);
}

// Each bad input must make loadPNG fail with exactly one log line and leave the fresh image empty.
// The line shows which stage failed: the signature check, libpng's error jump or the allocation.
TEST_F(ImagePng, BadFilesFailWithTheirLogLine)
{
    const Picture picture({"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8}, 16, 16);
    ASSERT_TRUE(writePicture(path("good.png"), picture));
    const std::string good = readFile(path("good.png"));
    // Position of the IDAT type. Ten bytes on lies inside the compressed data, so flipping bits
    // there breaks decoding without touching the header.
    const size_t imageData = good.find("IDAT");
    ASSERT_NE(imageData, std::string::npos);
    std::string corrupt = good;
    corrupt[imageData + 10] ^= 0x5A;
    std::string wrongSignature = good;
    wrongSignature[1] = 'X';
    std::string badHeaderCrc = headerOnlyPng(4, 4);
    // Index 29 is the first byte of the header's checksum: 8 signature bytes, 4 length bytes, 4
    // type bytes and 13 data bytes come before it.
    badHeaderCrc[29] ^= 1;

    const char* opening = "Error opening png file\n";
    const char* signature = "Error reading png signature\n";
    const char* library = "Error setting jump thingie\n";
    const char* memory = "Error allocating image memory\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    };
    // The last two headers get past libpng, so their expected failure is the allocation. 20000 x
    // 20000 RGBA alone would need 1.6 billion bytes.
    const Case cases[] = {
        {"empty file", "", signature},
        {"short signature", good.substr(0, 5), signature},
        {"wrong signature", wrongSignature, signature},
        {"a GIF", std::string("GIF89a\x10\x00\x10\x00\xf7\x00", 12), signature},
        {"signature only", good.substr(0, 8), library},
        {"cut inside the header", good.substr(0, 20), library},
        {"cut inside the image data", good.substr(0, good.size() - 20), library},
        {"corrupt image data", corrupt, library},
        {"header with a bad checksum", badHeaderCrc, library},
        {"zero width", headerOnlyPng(0, 4), library},
        {"width beyond the format", headerOnlyPng(0x7FFFFFFF, 1), library},
        {"absurd size", headerOnlyPng(1000000, 1000000), memory},
        {"over the image size limit", headerOnlyPng(20000, 20000), memory},
    };
    for (const Case& c : cases) {
        writeFile(path("bad.png"), c.bytes);
        Image image;
        CaptureStderr();
        EXPECT_FALSE(image.loadPNG(path("bad.png"))) << c.name;
        EXPECT_EQ(GetCapturedStderr(), c.log) << c.name;
        // A fresh image whose load fails must stay at 0 x 0 with no pixels.
        EXPECT_EQ(image.getPixels(), nullptr) << c.name;
        EXPECT_EQ(image.getWidth(), 0u) << c.name;
        EXPECT_EQ(image.getHeight(), 0u) << c.name;
    }

    // Here the bytes field holds a path, not file contents. Both a missing file and a directory
    // must fail at the opening step.
    const Case paths[] = {
        {"missing file", path("missing.png"), opening},
        {"a folder", folder, opening},
    };
    for (const Case& c : paths) {
        Image image;
        CaptureStderr();
        EXPECT_FALSE(image.loadPNG(c.bytes)) << c.name;
        EXPECT_EQ(GetCapturedStderr(), c.log) << c.name;
    }
}

// Loading through the constructor adds a second line naming the path after the loader's own
// message. The failed image keeps the RGBA type and no pixels.
TEST_F(ImagePng, FileConstructorAddsTheFileNameToAFailure)
{
    const std::string missing = path("missing.png");
    CaptureStderr();
    const Image image{String(missing)};
    EXPECT_EQ(GetCapturedStderr(), "Error opening png file\nError loading " + missing + "\n");
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(image.getType(), PIXEL_RGBA);
}

// A header-only file passes the signature check but fails during the read. The RGB image's size,
// type and bytes must stay exactly as before the call.
TEST_F(ImagePng, AFailedLoadLeavesTheImageAsItWas)
{
    writeFile(path("cut.png"), headerOnlyPng(3, 3));
    Image image(2, 1, PIXEL_RGB);
    image.fill(1.0, 0.5, 0.0, 1.0);
    const std::vector<unsigned char> before = bytesOf(image, 3);
    CaptureStderr();
    EXPECT_FALSE(image.loadImage(path("cut.png")));
    GetCapturedStderr();
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(image.getHeight(), 1u);
    EXPECT_EQ(image.getType(), PIXEL_RGB);
    EXPECT_EQ(bytesOf(image, 3), before);
}

TEST_F(ImagePng, SaveThenLoadGivesTheSameBytesInTheSameRowOrder)
{
    // 5 x 3 RGBA pixels of scrambled bytes, so any swapped row or channel changes the comparison.
    std::vector<char> data(5 * 3 * 4);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>(scramble(i, 1, 2));
    const Image original(data.data(), 5, 3, PIXEL_RGBA);
    CaptureStdout();
    ASSERT_TRUE(original.savePNG(path("round.png")));
    // savePNG reports the size on stdout before writing.
    EXPECT_EQ(GetCapturedStdout(), "Saving 5x3 image\n");

    Image loaded;
    ASSERT_TRUE(loaded.loadPNG(path("round.png")));
    // Loading after saving must restore the buffer byte for byte, which shows that the flip on
    // saving and the flip on loading cancel.
    EXPECT_EQ(bytesOf(loaded, 4), bytesOf(original, 4));

    const FileContents file = readBack(path("round.png"));
    ASSERT_TRUE(file.read);
    EXPECT_EQ(file.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
    // The file's first row is the last row of the buffer.
    const std::vector<unsigned char> lastRow(data.end() - 5 * 4, data.end());
    EXPECT_EQ(std::vector<unsigned char>(file.rgba.begin(), file.rgba.begin() + 5 * 4), lastRow);
}

TEST_F(ImagePng, RgbImagesAreWrittenThreeBytesAPixel)
{
    // A 3 x 2 RGB buffer: bytes 1 to 9 are buffer row 0, the bottom, and bytes 10 to 18 are row 1,
    // the top.
    const char rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const Image original(rgb, 3, 2, PIXEL_RGB);
    CaptureStdout();
    ASSERT_TRUE(original.saveImage(path("rgb.png")));
    GetCapturedStdout();

    const FileContents file = readBack(path("rgb.png"));
    ASSERT_TRUE(file.read);
    // An RGB image must be stored without an alpha channel.
    EXPECT_EQ(file.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    // readBack converts to RGBA with opaque alpha. Its first row is the picture's top, which is
    // buffer row 1.
    const std::vector<unsigned char> topRow = {10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255};
    EXPECT_EQ(std::vector<unsigned char>(file.rgba.begin(), file.rgba.begin() + 12), topRow);

    Image loaded(1, 1, PIXEL_RGB);
    ASSERT_TRUE(loaded.loadPNG(path("rgb.png")));
    // Loading gives RGBA with alpha 255 and the buffer rows back in their original order.
    EXPECT_EQ(loaded.getType(), PIXEL_RGBA);
    EXPECT_EQ(bytesOf(loaded, 4),
              (std::vector<unsigned char>{1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255,
                                          10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}));
}

TEST_F(ImagePng, SavingFailsWithoutPixelsOrAWritablePath)
{
    struct Case {
        const char* name;
        Image image;
        std::string target;
        const char* printed;
    };
    // An image without pixels and an unwritable target both make savePNG return false. The size
    // line is still printed in every case.
    const Case cases[] = {
        {"empty image", Image(), path("empty.png"), "Saving 0x0 image\n"},
        {"no rows", Image(4, 0, PIXEL_RGBA), path("flat.png"), "Saving 4x0 image\n"},
        {"missing folder", Image(1, 1, PIXEL_RGBA), path("nowhere/out.png"), "Saving 1x1 image\n"},
        {"a folder as the file", Image(1, 1, PIXEL_RGBA), folder, "Saving 1x1 image\n"},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        EXPECT_FALSE(c.image.savePNG(c.target)) << c.name;
        EXPECT_EQ(GetCapturedStdout(), c.printed) << c.name;
    }
    // Images without pixels must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(path("flat.png")));
}

TEST_F(ImagePng, ReadsThroughTheArchiveSearchPath)
{
    ASSERT_NE(PHYSFS_init(nullptr), 0);
    std::filesystem::create_directory(path("packed"));
    const Picture picture({"palette 4 with tRNS", PNG_COLOR_TYPE_PALETTE, 4, false, true}, 3, 2);
    ASSERT_TRUE(writePicture(path("packed/level.png"), picture));
    const std::string good = readFile(path("packed/level.png"));
    // A copy with its last 16 bytes cut off, so it ends partway through the file.
    writeFile(path("packed/cut.png"), good.substr(0, good.size() - 16));
    // Mounts the folder at the root of the search path, appended after any earlier mounts, so
    // level.png and cut.png are found by bare name.
    ASSERT_NE(PHYSFS_mount(path("packed").c_str(), nullptr, 1), 0);
    ASSERT_FALSE(std::filesystem::exists("level.png")) << "the name must exist only in the archive";

    Image image;
    // Success here can come only through PhysFS, since the assertion above showed no such file in
    // the working directory.
    EXPECT_TRUE(image.loadPNG("level.png"));
    ASSERT_EQ(image.getWidth(), 3u);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(pictureRgba(image, x, y), picture.expected(x, y)) << x << ", " << y;
    }
    CaptureStderr();
    EXPECT_FALSE(image.loadPNG("cut.png"));
    // A cut file read through PhysFS must fail at the same libpng stage as one on disk, and leave
    // the 3 x 2 image loaded just before.
    EXPECT_EQ(GetCapturedStderr(), "Error setting jump thingie\n");
    EXPECT_EQ(image.getWidth(), 3u) << "the failed load kept the image";
    PHYSFS_deinit();
}
