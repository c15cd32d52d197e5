// A CPU-side 8-bit RGB or RGBA raster, bottom row first in memory (OpenGL's
// upload order), with drawing, filtering and PNG reading and writing. The
// image owns its malloc'd pixel buffer; every operation honours `pixelSize`,
// so an RGB image keeps three bytes a pixel and simply has no alpha.
// No GL context needed; one engine thread.
#pragma once

#include <cstddef>

#include "ZarnColor.h"
#include "ZarnString.h"

namespace Zarnock {

enum ImagePixelType : int { PIXEL_RGB = 0, PIXEL_RGBA = 1 };

class Image {
public:
    Image() = default;
    // Reads a PNG through the file layer; "Error loading %s\n" on failure.
    explicit Image(const String& fileName);
    // A copy of width x height pixels of data; null data gives zeros.
    Image(const char* data, int width, int height, int type);
    Image(const Image& other);
    // Transparent black. Negative or absurd sizes give an empty image.
    Image(int width, int height, int type);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // RGB gives 3 bytes a pixel, RGBA 4; any other type keeps the pixel size.
    void setPixelType(int type);
    int getType() const { return imageType; }
    bool isLoaded() const { return loaded; }
    char* getPixels() { return imageData; }
    const char* getPixels() const { return imageData; }
    unsigned int getWidth() const { return width; }
    unsigned int getHeight() const { return height; }
    // Kept for scripts; no BMP writer exists.
    void writeBMP(const String&) const {}

    // Replaces the pixels with w x h transparent black ones; a size beyond
    // MAX_IMAGE_BYTES or the allocator leaves the image empty (0 x 0).
    void createEmpty(unsigned int w, unsigned int h);

    // Reads any PNG as 8-bit RGBA, making the image RGBA. On failure the log
    // says why, the result is false and the image is unchanged.
    bool loadPNG(const String& fileName);
    bool loadImage(const String& fileName) { return loadPNG(fileName); }
    // Writes a native file: 8-bit RGBA, or 8-bit RGB for an RGB image.
    bool savePNG(const String& fileName) const;
    bool saveImage(const String& fileName) const { return savePNG(fileName); }

    void moveTo(int x, int y);
    void move(int dx, int dy);
    int getBrushX() const { return brushPosX; }
    int getBrushY() const { return brushPosY; }
    // Exchanges the two integers; a null pointer does nothing.
    void swap(int* a, int* b);

    // Pixels outside the image are ignored; getPixel answers (0, 0, 0, 0)
    // there, and opaque alpha for an RGB image.
    void setPixel(int x, int y, const Color& color);
    void setPixel(int x, int y, Number r, Number g, Number b, Number a);
    Color getPixel(int x, int y) const;
    void fill(Number r, Number g, Number b, Number a);
    // Clipped to the image; nothing when w < 1 or h < 1.
    void drawRect(int x, int y, int w, int h, const Color& color);
    // The end point itself is not drawn.
    void line(int x0, int y0, int x1, int y1, const Color& color);
    // A line from the brush by (dx, dy); the brush stays where it is.
    void lineTo(int dx, int dy, const Color& color);

    // Channel arithmetic on red, green and blue (color) and alpha (alpha).
    void multiply(Number amount, bool color, bool alpha);
    void darken(Number amount, bool color, bool alpha);
    // Adds modulo 256: bright channels wrap to dark.
    void lighten(Number amount, bool color, bool alpha);

    // Box blurs averaging every channel; radius <= 0 changes nothing. The
    // first column (horizontal) or first row (vertical) never counts in a
    // window, and a pixel whose window counts nothing keeps its value.
    void fastBlurHor(int radius);
    void fastBlurVert(int radius);
    void fastBlur(int radius);

    void perlinNoise(int seed, bool alpha);

    // The largest pixel buffer an image holds; bigger sizes are refused.
    static constexpr size_t MAX_IMAGE_BYTES = size_t(1) << 30;
    // The byte count of a w x h buffer, or false when it exceeds the limit.
    static bool bufferBytes(size_t w, size_t h, size_t pixelSize, size_t* bytes);

protected:
    size_t pixelCount() const { return static_cast<size_t>(width) * height; }
    bool hasAlpha() const { return pixelSize == 4; }
    // Replaces the pixels with an owned buffer of w x h pixels.
    void adoptPixels(char* pixels, unsigned int w, unsigned int h);

    int imageType = PIXEL_RGBA;
    int pixelSize = 4;
    bool loaded = false;
    int brushPosX = 0;
    int brushPosY = 0;
    char* imageData = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;

private:
    // The low-level line with wide end points, so brush sums cannot overflow.
    void drawLine(long long x0, long long y0, long long x1, long long y1, const Color& color);
    void storePacked(size_t index, unsigned int packed);
    template <typename ChannelOp>
    void applyToChannels(bool color, bool alpha, ChannelOp op);
    void boxBlur(int radius, bool horizontal);
};

}  // namespace Zarnock
