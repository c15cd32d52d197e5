/*
 * Pixel drawing on the image's packed buffer: single pixels, fills, clipped rectangles and lines,
 * plus a brush position that lineTo draws from. Every write goes through storePacked, which writes
 * pixelSize bytes of a packed colour at pixel index x + y * width. Each call checks bounds itself:
 * setPixel and getPixel ignore coordinates outside the image, drawRect clips its span and drawLine
 * tests each plotted point. moveTo and move only change the brush, and lineTo leaves it where it
 * was.
 */
#include "ZarnImage.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Zarnock {

namespace {

// Script-driven brush moves wrap instead of overflowing.
int wrappingAdd(int a, int b)
{
    // The sum is done in unsigned arithmetic, where overflow is defined, and then converted back,
    // so INT_MAX + 1 comes out as INT_MIN.
    return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

}  // namespace

void Image::moveTo(int x, int y)
{
    brushPosX = x;
    brushPosY = y;
}

void Image::move(int dx, int dy)
{
    brushPosX = wrappingAdd(brushPosX, dx);
    brushPosY = wrappingAdd(brushPosY, dy);
}

void Image::swap(int* a, int* b)
{
    // A null pointer is ignored instead of being dereferenced.
    if (a && b)
        std::swap(*a, *b);
}

// The packed bytes in memory order R, G, B (, A): an RGB pixel takes the
// first three.
void Image::storePacked(size_t index, unsigned int packed)
{
    unsigned char* pixel = reinterpret_cast<unsigned char*>(imageData) + index * pixelSize;
    for (int channel = 0; channel < pixelSize; channel++)
        pixel[channel] = static_cast<unsigned char>(packed >> (8 * channel));
}

void Image::setPixel(int x, int y, const Color& color)
{
    // Negatives are rejected first, so the unsigned casts compare correctly against width and
    // height.
    if (x < 0 || y < 0 || static_cast<unsigned int>(x) >= width ||
        static_cast<unsigned int>(y) >= height)
        return;
    storePacked(x + static_cast<size_t>(y) * width, color.getUint());
}

void Image::setPixel(int x, int y, Number r, Number g, Number b, Number a)
{
    setPixel(x, y, Color(r, g, b, a));
}

Color Image::getPixel(int x, int y) const
{
    if (x < 0 || y < 0 || static_cast<unsigned int>(x) >= width ||
        static_cast<unsigned int>(y) >= height)
        return Color(0.0, 0.0, 0.0, 0.0);
    const unsigned char* pixel = reinterpret_cast<const unsigned char*>(imageData) +
                                 (x + static_cast<size_t>(y) * width) * pixelSize;
    // An RGB image has no fourth byte, so its pixels read as fully opaque.
    const unsigned int alpha = hasAlpha() ? pixel[3] : 255;
    // The bytes are repacked in the R, G, B, A order that storePacked writes, with R in the low
    // byte.
    return Color(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | alpha << 24);
}

void Image::fill(Number r, Number g, Number b, Number a)
{
    if (!imageData)
        return;
    const unsigned int packed = Color(r, g, b, a).getUint();
    for (size_t i = 0, count = pixelCount(); i < count; i++)
        storePacked(i, packed);
}

void Image::drawRect(int x, int y, int w, int h, const Color& color)
{
    if (w < 1 || h < 1)
        return;
    // Clipping in long long keeps x + w from overflowing int. For example, x = -3 and w = 10 on a
    // 5-wide image fill columns 0 through 4.
    const long long left = std::max(0LL, static_cast<long long>(x));
    const long long bottom = std::max(0LL, static_cast<long long>(y));
    const long long right = std::min(static_cast<long long>(x) + w, static_cast<long long>(width));
    const long long top = std::min(static_cast<long long>(y) + h, static_cast<long long>(height));
    const unsigned int packed = color.getUint();
    for (long long py = bottom; py < top; py++) {
        for (long long px = left; px < right; px++)
            storePacked(px + py * width, packed);
    }
}

void Image::line(int x0, int y0, int x1, int y1, const Color& color)
{
    drawLine(x0, y0, x1, y1, color);
}

// The end point is relative to the brush and is widened so it cannot overflow.
void Image::lineTo(int dx, int dy, const Color& color)
{
    drawLine(brushPosX, brushPosY, static_cast<long long>(brushPosX) + dx,
             static_cast<long long>(brushPosY) + dy, color);
}

// Bresenham with a floating error term, the end point excluded. The error is
// compared in single precision, which decides where the steps fall.
void Image::drawLine(long long x0, long long y0, long long x1, long long y1, const Color& color)
{
    // Swapping the axes of a steep line makes x the main axis, so y moves at most one step per x
    // step.
    const bool steep = std::llabs(y1 - y0) > std::llabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    // Ordering the end points lets the loop always step x forward.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (x0 == x1)  // both end points coincide
        return;
    const double slope = std::llabs(y1 - y0) / static_cast<double>(x1 - x0);
    const long long ystep = y0 < y1 ? 1 : -1;
    const unsigned int packed = color.getUint();
    // Beyond the image along the main axis nothing more can be plotted.
    const long long end = std::min(x1, static_cast<long long>(steep ? height : width));
    double error = 0;
    long long y = y0;
    for (long long x = x0; x < end; x++) {
        const long long px = steep ? y : x;
        const long long py = steep ? x : y;
        if (px >= 0 && py >= 0 && px < width && py < height)
            storePacked(px + py * width, packed);
        error += slope;
        // With slope 0.5 the error reaches 0.5 after the first pixel, so the second pixel is one
        // row over and the error drops back to -0.5.
        if (static_cast<float>(error) >= 0.5f) {
            y += ystep;
            error -= 1;
        }
    }
}

}  // namespace Zarnock
