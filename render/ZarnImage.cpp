/*
 * Implements pixel storage, copying and per-channel effects for Image. Each buffer comes from the
 * malloc family and is owned through adoptPixels, which frees the old buffer before taking the new
 * one. createEmpty sizes buffers with bufferBytes, so an overflowing or oversized request leaves a
 * 0 x 0 image. The channel effects apply a byte operation to each pixel through applyToChannels;
 * the blurs are box passes built on prefix sums.
 */
#include "ZarnImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZarnLogger.h"
#include "ZarnPerlin.h"

namespace Zarnock {

namespace {

unsigned char clampToByte(Number value)
{
    // NaN fails every comparison, so this test sends it and any value at or below 0 to 0;
    // fractions truncate, e.g. 127.9 gives 127.
    if (!(value > 0))  // NaN included
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<unsigned char>(value);
}

// amount x 255 truncated and kept as a byte: the same rule that packs a
// colour component, so it is taken from there.
unsigned char amountByte(Number amount)
{
    return static_cast<unsigned char>(Color(amount, 0.0, 0.0, 0.0).getUint() & 0xFF);
}

}  // namespace

Image::Image(const String& fileName)
{
    // On failure loaded stays false and the image keeps its empty default state.
    loaded = loadPNG(fileName);
    if (!loaded)
        Logger::log("Error loading %s\n", fileName.c_str());
}

Image::Image(const char* data, int newWidth, int newHeight, int type)
    : Image(newWidth, newHeight, type)
{
    // With null data or a failed allocation the pixels stay zero or absent.
    if (data && imageData)
        std::memcpy(imageData, data, pixelCount() * pixelSize);
}

// Type and pixel size are set before createEmpty, which needs pixelSize to size the buffer.
Image::Image(const Image& other) : imageType(other.imageType), pixelSize(other.pixelSize)
{
    createEmpty(other.width, other.height);
    if (other.imageData && imageData)
        std::memcpy(imageData, other.imageData, pixelCount() * pixelSize);
}

Image::Image(int newWidth, int newHeight, int type)
{
    setPixelType(type);
    // Negative sizes skip allocation, leaving the default 0 x 0 image.
    if (newWidth >= 0 && newHeight >= 0)
        createEmpty(newWidth, newHeight);
}

Image::~Image()
{
    std::free(imageData);
}

void Image::setPixelType(int type)
{
    imageType = type;
    if (type == PIXEL_RGB)
        pixelSize = 3;
    else if (type == PIXEL_RGBA)
        pixelSize = 4;
}

bool Image::bufferBytes(size_t w, size_t h, size_t pixelSize, size_t* bytes)
{
    size_t pixels = 0;
    // Both products are checked, so e.g. 65536 x 65536 x 4 = 2^34 bytes is refused instead of
    // wrapping or exceeding the 2^30 limit.
    if (__builtin_mul_overflow(w, h, &pixels) || __builtin_mul_overflow(pixels, pixelSize, bytes))
        return false;
    return *bytes <= MAX_IMAGE_BYTES;
}

void Image::adoptPixels(char* pixels, unsigned int w, unsigned int h)
{
    std::free(imageData);
    imageData = pixels;
    width = w;
    height = h;
}

void Image::createEmpty(unsigned int w, unsigned int h)
{
    size_t bytes = 0;
    if (!bufferBytes(w, h, pixelSize, &bytes)) {
        adoptPixels(nullptr, 0, 0);
        return;
    }
    // A size with no pixels (w or h 0) keeps its dimensions and no buffer.
    char* pixels = bytes > 0 ? static_cast<char*>(std::calloc(bytes, 1)) : nullptr;
    if (bytes > 0 && !pixels)
        adoptPixels(nullptr, 0, 0);
    else
        adoptPixels(pixels, w, h);
}

template <typename ChannelOp>
void Image::applyToChannels(bool color, bool alpha, ChannelOp op)
{
    if (!imageData)
        return;
    // An RGB image's fourth byte is never touched, since it belongs to the next pixel.
    const bool touchAlpha = alpha && hasAlpha();
    unsigned char* pixel = reinterpret_cast<unsigned char*>(imageData);
    for (size_t i = 0, count = pixelCount(); i < count; i++, pixel += pixelSize) {
        if (color) {
            for (int channel = 0; channel < 3; channel++)
                pixel[channel] = op(pixel[channel]);
        }
        if (touchAlpha)
            pixel[3] = op(pixel[3]);
    }
}

void Image::multiply(Number amount, bool color, bool alpha)
{
    applyToChannels(color, alpha,
                    [amount](unsigned char value) { return clampToByte(amount * value); });
}

void Image::darken(Number amount, bool color, bool alpha)
{
    const unsigned char d = amountByte(amount);
    applyToChannels(color, alpha, [d](unsigned char value) {
        // Floors at 0, e.g. 30 - 50 gives 0.
        return static_cast<unsigned char>(d > value ? 0 : value - d);
    });
}

void Image::lighten(Number amount, bool color, bool alpha)
{
    const unsigned char d = amountByte(amount);
    // Stops at 255, as multiply does, rather than wrapping to dark values.
    applyToChannels(color, alpha, [d](unsigned char value) {
        // value + d is computed as int, so 200 + 100 gives 255.
        return static_cast<unsigned char>(std::min(255, value + d));
    });
}

// One pass of a box blur along rows (horizontal) or columns. Each line keeps
// running sums of its channels, so a window costs the same at any radius.
// Position 0 of a line never counts, as the window rule demands.
void Image::boxBlur(int radius, bool horizontal)
{
    if (radius <= 0 || !imageData)
        return;
    const size_t bytes = pixelCount() * pixelSize;
    // A fresh buffer keeps every window reading unblurred source; if allocation fails, the image
    // is unchanged.
    unsigned char* blurred = static_cast<unsigned char*>(std::malloc(bytes));
    if (!blurred)
        return;
    const unsigned char* source = reinterpret_cast<const unsigned char*>(imageData);
    const long long lineLength = horizontal ? width : height;
    const size_t lineCount = horizontal ? height : width;
    // A row is width pixels, so moving along a column steps width pixels and moving to the next
    // column steps one.
    const size_t alongStep = (horizontal ? 1 : width) * pixelSize;
    const size_t lineStep = (horizontal ? width : 1) * pixelSize;
    // prefix[k * pixelSize + c]: channel c summed over positions 1 .. k - 1
    std::vector<unsigned long long> prefix((lineLength + 1) * pixelSize);
    for (size_t line = 0; line < lineCount; line++) {
        const unsigned char* first = source + line * lineStep;
        std::fill(prefix.begin(), prefix.end(), 0);
        // k starts at 1, so position 0 never enters the sums and prefix[1] stays 0.
        for (long long k = 1; k < lineLength; k++) {
            for (int c = 0; c < pixelSize; c++)
                prefix[(k + 1) * pixelSize + c] =
                    prefix[k * pixelSize + c] + first[k * alongStep + c];
        }
        for (long long pos = 0; pos < lineLength; pos++) {
            // The window is clamped to 1 .. lineLength - 1. E.g. length 5, radius 1: pos 0
            // averages position 1 only, and pos 4 averages positions 3 and 4.
            const long long from = std::max(1LL, pos - radius);
            const long long to = std::min(lineLength - 1, pos + radius);
            unsigned char* out = blurred + line * lineStep + pos * alongStep;
            // Only a line of length 1 (from 1, to 0) counts nothing; its pixel is copied.
            if (to < from) {
                std::memcpy(out, first + pos * alongStep, pixelSize);
                continue;
            }
            const unsigned long long counted = to - from + 1;
            for (int c = 0; c < pixelSize; c++)
                out[c] = static_cast<unsigned char>(
                    (prefix[(to + 1) * pixelSize + c] - prefix[from * pixelSize + c]) / counted);
        }
    }
    // Swaps in the blurred buffer, freeing the source.
    adoptPixels(reinterpret_cast<char*>(blurred), width, height);
}

void Image::fastBlurHor(int radius)
{
    boxBlur(radius, true);
}

void Image::fastBlurVert(int radius)
{
    boxBlur(radius, false);
}

void Image::fastBlur(int radius)
{
    // The vertical pass reads the rows the horizontal pass already blurred.
    fastBlurHor(radius);
    fastBlurVert(radius);
}

void Image::perlinNoise(int seed, bool alpha)
{
    if (!imageData)
        return;
    Perlin perlin(12, 33.0, 1.0, seed);
    for (size_t i = 0, count = pixelCount(); i < count; i++) {
        const size_t x = i % width;
        // Single-precision steps as the noise was designed; the second
        // coordinate is y x width / height, not y / height.
        Number point[2] = {0.9f / static_cast<float>(width) * static_cast<float>(x) + 0.1,
                           1.0f / static_cast<float>(height) * static_cast<float>(i - x)};
        const Number v = std::abs(1.0 / perlin.perlin_noise_2D(point));
        // Alpha is 1.0 unless the caller asks it to follow the noise value.
        storePacked(i, Color(v, v, v, alpha ? v : 1.0).getUint());
    }
}

}  // namespace Zarnock
