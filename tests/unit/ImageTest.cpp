/*
 * Checks Image's in-memory behaviour: construction, copying and resizing, pixel access with
 * clipping, fills, rectangles and lines, the drawing brush, channel arithmetic, box blurs and
 * Perlin noise. Most tests build a small image, apply one operation and compare the raw buffer
 * from bytesOf, or an inkMask drawing of it, with exact expected bytes. The blur tests compare
 * against referenceBlur, which recomputes the window rule pixel by pixel. The Perlin test
 * recomputes each pixel from a Perlin generator built with the same arguments. Buffers are RGBA at
 * 4 bytes a pixel unless a test says RGB, and y = 0 is the first row in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZarnImage.h"
#include "ZarnPerlin.h"

using namespace Zarnock;

namespace {

// Opaque full red. inkMask marks a pixel as inked exactly when its red reads back as 1.0.
const Color kInk(1.0, 0.0, 0.0, 1.0);

// A raw copy of width * height * pixelSize bytes; an image without pixels gives an empty vector.
std::vector<unsigned char> bytesOf(const Image& image, int pixelSize)
{
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image.getPixels());
    const size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight() * pixelSize;
    return pixels ? std::vector<unsigned char>(pixels, pixels + count)
                  : std::vector<unsigned char>();
}

// The same pixel's bytes, count times over.
std::vector<unsigned char> repeatedPixel(const std::vector<unsigned char>& pixel, int count)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < count; i++)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

// Rows from y = 0 upwards, "/" between rows: '#' where red is 255, '.' elsewhere.
std::string inkMask(const Image& image)
{
    std::string mask;
    for (unsigned int y = 0; y < image.getHeight(); y++) {
        if (y > 0)
            mask += '/';
        for (unsigned int x = 0; x < image.getWidth(); x++)
            mask += image.getPixel(x, y).r == 1.0 ? '#' : '.';
    }
    return mask;
}

// A small RGBA image with every byte different.
Image patterned(int width, int height)
{
    // Byte i is (i * 37 + 11) mod 256. Since 37 is odd the values repeat only every 256 bytes, so
    // images of up to 64 pixels have all bytes distinct.
    std::vector<char> data(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return Image(data.data(), width, height, PIXEL_RGBA);
}

}  // namespace

// Each case records the size, type and bytes a constructor must produce. An invalid or too large
// size gives a 0 x 0 image with no pixels, and no constructed image counts as loaded.
TEST(Image, ConstructorsGiveTheSizeTypeAndBytes)
{
    const char rgb[] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        Image image;
        unsigned int width, height;
        int type, pixelSize;
        std::vector<unsigned char> bytes;
    };
    // Invalid sizes keep the type passed in, as the negative-height RGB case shows. 70000 x 70000
    // at 4 bytes a pixel would need about 19.6 billion bytes.
    Case cases[] = {
        {"default is empty", Image(), 0, 0, PIXEL_RGBA, 4, {}},
        {"blank RGBA is transparent black", Image(2, 1, PIXEL_RGBA), 2, 1, PIXEL_RGBA, 4,
         std::vector<unsigned char>(8, 0)},
        {"blank RGB has three bytes a pixel", Image(1, 2, PIXEL_RGB), 1, 2, PIXEL_RGB, 3,
         std::vector<unsigned char>(6, 0)},
        {"data is copied", Image(rgb, 2, 1, PIXEL_RGB), 2, 1, PIXEL_RGB, 3, {1, 2, 3, 4, 5, 6}},
        {"null data gives zeros",
         Image(nullptr, 1, 1, PIXEL_RGBA),
         1,
         1,
         PIXEL_RGBA,
         4,
         {0, 0, 0, 0}},
        {"negative width gives an empty image", Image(-3, 2, PIXEL_RGBA), 0, 0, PIXEL_RGBA, 4, {}},
        {"negative height with data gives an empty image",
         Image(rgb, 1, -1, PIXEL_RGB),
         0,
         0,
         PIXEL_RGB,
         3,
         {}},
        {"absurd size gives an empty image",
         Image(70000, 70000, PIXEL_RGBA),
         0,
         0,
         PIXEL_RGBA,
         4,
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.image.getWidth(), c.width) << c.name;
        EXPECT_EQ(c.image.getHeight(), c.height) << c.name;
        EXPECT_EQ(c.image.getType(), c.type) << c.name;
        EXPECT_FALSE(c.image.isLoaded()) << c.name;
        EXPECT_EQ(bytesOf(c.image, c.pixelSize), c.bytes) << c.name;
        // Pixels must exist exactly when bytes are expected, so a 0-sized image must hold a null
        // buffer.
        EXPECT_EQ(c.image.getPixels() == nullptr, c.bytes.empty()) << c.name;
    }
}

// Filling the copy must leave the original equal to a freshly built pattern, which shows the two
// buffers are separate.
TEST(Image, CopyOwnsItsOwnPixels)
{
    Image original = patterned(3, 2);
    Image copy(original);
    ASSERT_EQ(bytesOf(copy, 4), bytesOf(original, 4));
    ASSERT_NE(copy.getPixels(), original.getPixels());
    copy.fill(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(bytesOf(original, 4), bytesOf(patterned(3, 2), 4));
}

TEST(Image, CreateEmptyReplacesThePixelsWithZeros)
{
    struct Case {
        const char* name;
        unsigned int w, h;
        unsigned int width, height;
        bool hasPixels;
    };
    // UINT_MAX squared overflows, and 32768 x 16384 is 2^29 pixels, 2 GiB at 4 bytes each. Both
    // must leave a 0 x 0 image without pixels.
    const Case cases[] = {
        {"smaller", 2, 1, 2, 1, true},
        {"larger", 5, 4, 5, 4, true},
        {"no rows keeps its width", 3, 0, 3, 0, false},
        {"overflowing size leaves it empty", UINT_MAX, UINT_MAX, 0, 0, false},
        {"over the size limit leaves it empty", 1u << 15, 1u << 14, 0, 0, false},
    };
    for (const Case& c : cases) {
        Image image = patterned(3, 3);
        image.createEmpty(c.w, c.h);
        EXPECT_EQ(image.getWidth(), c.width) << c.name;
        EXPECT_EQ(image.getHeight(), c.height) << c.name;
        EXPECT_EQ(image.getPixels() != nullptr, c.hasPixels) << c.name;
        EXPECT_EQ(bytesOf(image, 4),
                  std::vector<unsigned char>(static_cast<size_t>(c.width) * c.height * 4, 0))
            << c.name;
    }
}

// Channels are scaled by 255 and truncated, so 0.5 becomes 127. Pixel (1, 1) of a 2 x 2 image
// starts at byte (1 * 2 + 1) * 4 = 12. Reading back divides by 255, giving 127 / 255 rather than
// 0.5.
TEST(Image, SetPixelPacksRedFirstAndGetPixelUnpacks)
{
    Image image(2, 2, PIXEL_RGBA);
    image.setPixel(1, 1, 1.0, 0.5, 0.0, 1.0);
    const std::vector<unsigned char> bytes = bytesOf(image, 4);
    const std::vector<unsigned char> pixel(bytes.begin() + 12, bytes.end());
    EXPECT_EQ(pixel, (std::vector<unsigned char>{255, 127, 0, 255}));
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 12, 0), 12);
    const Color read = image.getPixel(1, 1);
    EXPECT_EQ(read.r, 1.0);
    EXPECT_EQ(read.g, 127 / 255.0);
    EXPECT_EQ(read.b, 0.0);
    EXPECT_EQ(read.a, 1.0);
}

// Both setPixel overloads must ignore positions off the image, INT_MIN and INT_MAX included, and
// getPixel there must return transparent black.
TEST(Image, PixelsOutsideTheImageAreIgnored)
{
    struct Case {
        const char* name;
        int x, y;
    };
    const Case cases[] = {
        {"x at width", 3, 0},  {"y at height", 0, 2},          {"negative x", -1, 0},
        {"negative y", 0, -1}, {"far away", INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        Image image = patterned(3, 2);
        image.setPixel(c.x, c.y, kInk);
        image.setPixel(c.x, c.y, 0.0, 1.0, 0.0, 1.0);
        EXPECT_EQ(bytesOf(image, 4), bytesOf(patterned(3, 2), 4)) << c.name;
        const Color outside = image.getPixel(c.x, c.y);
        EXPECT_EQ(outside.r, 0.0) << c.name;
        EXPECT_EQ(outside.g, 0.0) << c.name;
        EXPECT_EQ(outside.b, 0.0) << c.name;
        EXPECT_EQ(outside.a, 0.0) << c.name;
    }
}

// On RGB each pixel is 3 bytes and alpha is dropped: setPixel writes 0, 127, 255 at bytes 3 to 5,
// and getPixel reports alpha 1.0.
TEST(Image, RgbImagesKeepThreeBytesAPixel)
{
    Image image(2, 1, PIXEL_RGB);
    image.setPixel(1, 0, Color(0.0, 0.5, 1.0, 0.0));
    EXPECT_EQ(bytesOf(image, 3), (std::vector<unsigned char>{0, 0, 0, 0, 127, 255}));
    EXPECT_EQ(image.getPixel(1, 0).a, 1.0) << "an RGB pixel reads as opaque";

    image.fill(1.0, 0.0, 1.0, 0.0);
    EXPECT_EQ(bytesOf(image, 3), (std::vector<unsigned char>{255, 0, 255, 255, 0, 255}));

    // After the red rectangle, the green line covers x = 0 to 2; its end point at x = 3 is off the
    // image anyway. Every pixel therefore ends up green.
    image.setPixelType(PIXEL_RGB);
    image.createEmpty(3, 1);
    image.drawRect(0, 0, 3, 1, kInk);
    image.line(0, 0, 3, 0, Color(0.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(bytesOf(image, 3), (std::vector<unsigned char>{0, 255, 0, 0, 255, 0, 0, 255, 0}));
}

// An unknown type number is stored as the type, while the pixel size stays 3 from the RGB setting
// before it, so pixel 1 lands at bytes 3 to 5.
TEST(Image, UnknownPixelTypesKeepThePixelSize)
{
    Image image;
    image.setPixelType(PIXEL_RGB);
    image.setPixelType(7);
    image.createEmpty(2, 1);
    image.setPixel(1, 0, kInk);
    EXPECT_EQ(image.getType(), 7);
    EXPECT_EQ(bytesOf(image, 3), (std::vector<unsigned char>{0, 0, 0, 255, 0, 0}));
}

TEST(Image, FillPacksEveryPixel)
{
    Image image(3, 2, PIXEL_RGBA);
    image.fill(0.0, 1.0, 0.5, 0.25);
    // 0.25 * 255 = 63.75 truncates to 63, and 0.5 gives 127.
    EXPECT_EQ(bytesOf(image, 4), repeatedPixel({0, 255, 127, 63}, 6));
}

// Masks run from row y = 0. Zero or negative sizes draw nothing, and clipping must not overflow,
// so x = 2 with width INT_MAX still covers only columns 2 and 3.
TEST(Image, DrawRectClipsToTheImage)
{
    struct Case {
        const char* name;
        int x, y, w, h;
        const char* mask;
    };
    // Over the bottom-left corner, x and y from -1 to 1 clip to 0 to 1, inking a 2 x 2 block in
    // rows 0 and 1.
    const Case cases[] = {
        {"inside", 1, 1, 2, 1, "..../.##./..../...."},
        {"over the bottom-left corner", -1, -1, 3, 3, "##../##../..../...."},
        {"over the top-right corner", 3, 2, 5, 5, "..../..../...#/...#"},
        {"covering everything from afar", -5, -5, INT_MAX, INT_MAX, "####/####/####/####"},
        {"zero width", 1, 1, 0, 2, "..../..../..../...."},
        {"zero height", 1, 1, 2, 0, "..../..../..../...."},
        {"negative width", 3, 1, -2, 2, "..../..../..../...."},
        {"negative height", 1, 3, 2, -2, "..../..../..../...."},
        {"wholly outside", 4, 0, 2, 2, "..../..../..../...."},
        {"far end overflowing int", 2, 2, INT_MAX, INT_MAX, "..../..../..##/..##"},
    };
    for (const Case& c : cases) {
        Image image(4, 4, PIXEL_RGBA);
        image.drawRect(c.x, c.y, c.w, c.h, kInk);
        EXPECT_EQ(inkMask(image), c.mask) << c.name;
    }
}

// Every line omits its end point, so (0, 0) to (3, 0) inks x = 0 to 2. A line given right to left
// is drawn from its other end, so it still leaves x = 3 blank.
TEST(Image, LineLeavesOutItsEndPoint)
{
    struct Case {
        const char* name;
        int width, height;
        int x0, y0, x1, y1;
        const char* mask;
    };
    // The diagonal from (0, 3) to (3, 0) inks (0, 3), (1, 2) and (2, 1). The (0, 0) to (10, 3)
    // mask fixes where a slope of 0.3 steps: x 0 and 1 on row 0, 2 to 4 on row 1, 5 to 8 on row 2
    // and 9 on row 3.
    const Case cases[] = {
        {"horizontal", 4, 1, 0, 0, 3, 0, "###."},
        {"reversed draws from the other end", 4, 1, 3, 0, 0, 0, "###."},
        {"steep", 1, 4, 0, 0, 0, 3, "#/#/#/."},
        {"steep downwards", 1, 4, 0, 3, 0, 0, "#/#/#/."},
        {"diagonal is not steep", 4, 4, 0, 3, 3, 0, "..../..#./.#../#..."},
        {"half slope steps at one half", 5, 3, 0, 0, 4, 2, "#..../.##../...#."},
        {"single precision decides the step", 10, 4, 0, 0, 10, 3,
         "##......../..###...../.....####./.........#"},
        {"clipped at the left", 4, 1, -2, 0, 3, 0, "###."},
        {"clipped at the right", 4, 1, 2, 0, 9, 0, "..##"},
        {"coinciding end points", 2, 2, 1, 1, 1, 1, "../.."},
        {"wholly outside", 2, 2, -5, -1, 5, -1, "../.."},
    };
    for (const Case& c : cases) {
        Image image(c.width, c.height, PIXEL_RGBA);
        image.line(c.x0, c.y0, c.x1, c.y1, kInk);
        EXPECT_EQ(inkMask(image), c.mask) << c.name;
    }
}

// moveTo and move put the brush at (0, 1). The expected mask inks x = 0 to 2 on row 1 only, and
// the brush must still be at (0, 1) afterwards.
TEST(Image, LineToDrawsFromTheBrushAndLeavesItThere)
{
    Image image(4, 3, PIXEL_RGBA);
    image.moveTo(1, 2);
    image.move(-1, -1);
    image.lineTo(3, 0, kInk);
    EXPECT_EQ(inkMask(image), "..../###./....");
    EXPECT_EQ(image.getBrushX(), 0);
    EXPECT_EQ(image.getBrushY(), 1);
}

// From INT_MAX - 1 the first line never reaches the image, and the second crosses all four pixels.
// The brush stays at INT_MAX - 1, so moving it by 2 wraps to INT_MIN.
TEST(Image, BrushArithmeticNeverOverflows)
{
    Image image(4, 1, PIXEL_RGBA);
    image.moveTo(INT_MAX - 1, 0);
    image.lineTo(INT_MAX, 0, kInk);
    EXPECT_EQ(inkMask(image), "....") << "the line starts and ends beyond the image";
    image.lineTo(INT_MIN, 0, kInk);
    EXPECT_EQ(inkMask(image), "####") << "the line ends before the image and crosses it";
    image.move(2, 0);
    EXPECT_EQ(image.getBrushX(), INT_MIN) << "moves wrap around";
}

// swap exchanges two ints through pointers and does nothing when either pointer is null.
TEST(Image, SwapExchangesTheIntegersAndIgnoresNull)
{
    Image image;
    int a = 3, b = -8;
    image.swap(&a, &b);
    EXPECT_EQ(a, -8);
    EXPECT_EQ(b, 3);
    image.swap(&a, nullptr);
    image.swap(nullptr, &b);
    EXPECT_EQ(a, -8);
    EXPECT_EQ(b, 3);
}

TEST(Image, ChannelArithmetic)
{
    enum Op { Multiply, Darken, Lighten };
    struct Case {
        const char* name;
        Op op;
        Number amount;
        bool color, alpha;
        std::vector<unsigned char> before, after;
    };
    // Amounts are scaled by 255 and truncated: darkening by 0.5 subtracts 127, so 200 becomes 73
    // and 100 stops at 0, and lightening by 0.1 adds 25. The last two cases expect the scaled
    // amount to wrap to a byte: 2 * 255 = 510 becomes 254, so 255 darkens to 1, and -0.1 gives
    // -25, that is 231, so 240 darkens to 9.
    const Case cases[] = {
        {"darken subtracts amount x 255 truncated",
         Darken,
         0.5,
         true,
         false,
         {200, 100, 127, 9},
         {73, 0, 0, 9}},
        {"multiply clamps at 255", Multiply, 2, true, false, {200, 100, 0, 9}, {255, 200, 0, 9}},
        {"multiply truncates", Multiply, 0.5, true, true, {3, 255, 1, 10}, {1, 127, 0, 5}},
        {"multiply by a negative amount gives 0",
         Multiply,
         -1,
         true,
         true,
         {3, 255, 1, 10},
         {0, 0, 0, 0}},
        {"multiply by NaN gives 0", Multiply, NAN, true, false, {3, 255, 1, 10}, {0, 0, 0, 10}},
        {"lighten adds amount x 255 and stops at 255",
         Lighten,
         0.1,
         true,
         false,
         {250, 0, 230, 250},
         {255, 25, 255, 250}},
        {"lighten stops at 255 from 0",
         Lighten,
         1,
         true,
         false,
         {0, 1, 255, 7},
         {255, 255, 255, 7}},
        {"alpha only", Lighten, 0.1, false, true, {250, 0, 230, 200}, {250, 0, 230, 225}},
        {"lightened alpha stops at 255", Lighten, 0.1, false, true, {1, 2, 3, 250}, {1, 2, 3, 255}},
        {"neither", Darken, 1, false, false, {250, 0, 230, 250}, {250, 0, 230, 250}},
        {"an amount over 1 is kept as a byte",
         Darken,
         2,
         true,
         true,
         {255, 254, 253, 0},
         {1, 0, 0, 0}},
        {"a negative amount is kept as a byte",
         Darken,
         -0.1,
         true,
         false,
         {240, 231, 0, 0},
         {9, 0, 0, 0}},
    };
    // Every case runs on two identical pixels and doubles the expected bytes, so both pixels must
    // change alike.
    for (const Case& c : cases) {
        std::vector<unsigned char> twoPixels = c.before;
        twoPixels.insert(twoPixels.end(), c.before.begin(), c.before.end());
        Image image(reinterpret_cast<const char*>(twoPixels.data()), 2, 1, PIXEL_RGBA);
        if (c.op == Multiply)
            image.multiply(c.amount, c.color, c.alpha);
        else if (c.op == Darken)
            image.darken(c.amount, c.color, c.alpha);
        else
            image.lighten(c.amount, c.color, c.alpha);
        std::vector<unsigned char> expected = c.after;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(bytesOf(image, 4), expected) << c.name;
    }
}

// With alpha only, an RGB image stays unchanged, since its 3 bytes a pixel hold no alpha. With
// colour, every byte doubles.
TEST(Image, ChannelArithmeticOnRgbHasNoAlphaToTouch)
{
    const char rgb[] = {10, 20, 30, 40, 50, 60};
    Image image(rgb, 2, 1, PIXEL_RGB);
    image.multiply(2, false, true);
    EXPECT_EQ(bytesOf(image, 3), (std::vector<unsigned char>{10, 20, 30, 40, 50, 60}));
    image.multiply(2, true, true);
    EXPECT_EQ(bytesOf(image, 3), (std::vector<unsigned char>{20, 40, 60, 80, 100, 120}));
}

// Every operation on a 0 x 0 image must return without allocating, leaving the buffer null.
TEST(Image, OperationsOnAnEmptyImageDoNothing)
{
    Image image;
    image.fill(1.0, 1.0, 1.0, 1.0);
    image.multiply(2, true, true);
    image.darken(0.5, true, true);
    image.lighten(0.5, true, true);
    image.fastBlur(2);
    image.perlinNoise(1, true);
    image.drawRect(0, 0, 5, 5, kInk);
    image.line(0, 0, 5, 5, kInk);
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(image.getWidth(), 0u);
}

namespace {

// The box-blur rule spelled out pixel by pixel: positions k within the
// radius, 0 < k < the line's length, index neither 0 nor past the end.
std::vector<unsigned char> referenceBlur(const Image& image, int radius, bool horizontal,
                                         int pixelSize)
{
    const std::vector<unsigned char> source = bytesOf(image, pixelSize);
    // long long keeps along + radius and the index products exact even with a radius of INT_MAX.
    const long long width = image.getWidth(), height = image.getHeight();
    std::vector<unsigned char> result(source.size());
    for (long long y = 0; y < height; y++) {
        for (long long x = 0; x < width; x++) {
            const long long along = horizontal ? x : y;
            const long long length = horizontal ? width : height;
            std::vector<long long> sums(pixelSize, 0);
            long long counted = 0;
            // The window covers positions along - radius to along + radius and always reads the
            // original bytes, never ones already blurred.
            for (long long k = along - radius; k <= along + radius; k++) {
                const long long index = horizontal ? y * width + k : k * width + x;
                // Position 0 of every line is skipped, as is anything past the line's end. The
                // index tests also keep reads inside the buffer.
                if (k <= 0 || k >= length || index == 0 || index >= width * height)
                    continue;
                for (int c = 0; c < pixelSize; c++)
                    sums[c] += source[index * pixelSize + c];
                counted++;
            }
            const long long out = (y * width + x) * pixelSize;
            for (int c = 0; c < pixelSize; c++)
                result[out + c] =
                    counted ? static_cast<unsigned char>(sums[c] / counted) : source[out + c];
        }
    }
    return result;
}

}  // namespace

// Each case blurs in one direction an image of pseudo-random bytes and must match the reference
// exactly. The cases cover both pixel sizes, a radius wider than the image and lines of length 1
// or 2.
TEST(Image, BoxBlursFollowTheWindowRule)
{
    struct Case {
        const char* name;
        int width, height, radius;
        bool horizontal;
        int type;
    };
    const Case cases[] = {
        {"horizontal radius 1", 7, 5, 1, true, PIXEL_RGBA},
        {"horizontal radius 3", 7, 5, 3, true, PIXEL_RGBA},
        {"horizontal radius wider than the image", 7, 5, 20, true, PIXEL_RGBA},
        {"vertical radius 1", 7, 5, 1, false, PIXEL_RGBA},
        {"vertical radius 4", 7, 5, 4, false, PIXEL_RGBA},
        {"horizontal on RGB", 5, 3, 2, true, PIXEL_RGB},
        {"vertical on RGB", 5, 3, 2, false, PIXEL_RGB},
        {"one column wide: nothing counted", 1, 4, 2, true, PIXEL_RGBA},
        {"one row high: nothing counted", 4, 1, 2, false, PIXEL_RGBA},
        {"two columns", 2, 3, 1, true, PIXEL_RGBA},
    };
    for (const Case& c : cases) {
        // Only RGB uses 3 bytes a pixel.
        const int pixelSize = c.type == PIXEL_RGB ? 3 : 4;
        std::vector<char> data(static_cast<size_t>(c.width) * c.height * pixelSize);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<char>((i * 97 + i / 3 * 29) & 0xFF);
        Image image(data.data(), c.width, c.height, c.type);
        const std::vector<unsigned char> expected =
            referenceBlur(image, c.radius, c.horizontal, pixelSize);
        if (c.horizontal)
            image.fastBlurHor(c.radius);
        else
            image.fastBlurVert(c.radius);
        EXPECT_EQ(bytesOf(image, pixelSize), expected) << c.name;
    }
}

TEST(Image, BlurAveragesWithinTheWindow)
{
    // Column 0 never counts: pixel 0 averages only pixel 1, pixel 1 averages 1 and 2.
    const char row[] = {10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30, 40, 40, 40, 40};
    // The same four values, laid out as a row and as a column, must blur alike: 20, (20 + 30) / 2
    // = 25, 30 and (30 + 40) / 2 = 35.
    Image horizontal(row, 4, 1, PIXEL_RGBA);
    horizontal.fastBlurHor(1);
    Image vertical(row, 1, 4, PIXEL_RGBA);
    vertical.fastBlurVert(1);
    std::vector<unsigned char> expected;
    for (unsigned char v : {20, 25, 30, 35})
        expected.insert(expected.end(), 4, v);
    EXPECT_EQ(bytesOf(horizontal, 4), expected);
    EXPECT_EQ(bytesOf(vertical, 4), expected);
}

// Zero and negative radii, INT_MIN included, must leave every byte unchanged in all three blurs.
TEST(Image, BlurWithoutARadiusChangesNothing)
{
    for (int radius : {0, -1, INT_MIN}) {
        Image image = patterned(4, 3);
        image.fastBlurHor(radius);
        image.fastBlurVert(radius);
        image.fastBlur(radius);
        EXPECT_EQ(bytesOf(image, 4), bytesOf(patterned(4, 3), 4)) << radius;
    }
}

// With radius INT_MAX every window spans the whole row, and pixel 0 never counts. Each pixel
// therefore becomes the average of pixels 1 and 2, per channel: (10 + 20) / 2 = 15, (20 + 40) / 2
// = 30, and so on.
TEST(Image, HugeRadiusAveragesTheWholeLine)
{
    const char row[] = {0, 0, 0, 0, 10, 20, 30, 40, 20, 40, 60, 80};
    Image image(row, 3, 1, PIXEL_RGBA);
    image.fastBlurHor(INT_MAX);
    EXPECT_EQ(bytesOf(image, 4), repeatedPixel({15, 30, 45, 60}, 3));
}

// fastBlur must equal a horizontal pass followed by a vertical pass with the same radius. The last
// check shows the blur actually changed the pattern.
TEST(Image, FastBlurIsHorizontalThenVertical)
{
    Image both = patterned(6, 5);
    both.fastBlur(2);
    Image steps = patterned(6, 5);
    steps.fastBlurHor(2);
    steps.fastBlurVert(2);
    EXPECT_EQ(bytesOf(both, 4), bytesOf(steps, 4));
    EXPECT_NE(bytesOf(both, 4), bytesOf(patterned(6, 5), 4));
}

// The value is the absolute reciprocal of the noise at each pixel's point. It is used for red,
// green and blue, and for alpha only when alpha is asked for; otherwise alpha is 1.0.
TEST(Image, PerlinNoiseSamplesThePixelGrid)
{
    const int width = 5, height = 3, seed = 7;
    for (bool alpha : {false, true}) {
        Image image(width, height, PIXEL_RGBA);
        image.perlinNoise(seed, alpha);
        const std::vector<unsigned char> bytes = bytesOf(image, 4);
        Perlin perlin(12, 33.0, 1.0, seed);
        for (int i = 0; i < width * height; i++) {
            const int x = i % width;
            // The second coordinate grows with y x width / height.
            Number point[2] = {0.9f / width * x + 0.1, 1.0f / height * (i - x)};
            const Number v = std::abs(1.0 / perlin.perlin_noise_2D(point));
            // getUint packs red in the low byte, matching the buffer's red-first order, so byte c
            // of a pixel is bits 8c to 8c + 7.
            const unsigned int packed = Color(v, v, v, alpha ? v : 1.0).getUint();
            for (int c = 0; c < 4; c++)
                EXPECT_EQ(bytes[i * 4 + c], (packed >> (8 * c)) & 0xFF)
                    << "pixel " << i << " channel " << c;
        }
    }
}

// On RGB the noise still fills 3 bytes a pixel with equal red, green and blue. A stray alpha byte
// would shift them and break the equality.
TEST(Image, PerlinNoiseOnRgbWritesThreeBytesAPixel)
{
    Image image(3, 2, PIXEL_RGB);
    image.perlinNoise(3, true);
    const std::vector<unsigned char> bytes = bytesOf(image, 3);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        EXPECT_EQ(bytes[i], bytes[i + 1]) << i;
        EXPECT_EQ(bytes[i], bytes[i + 2]) << i;
    }
}
