/*
 * Keeps a texture's CPU copy of its pixels and leaves the graphics copy to the subclass's
 * setTextureData. The constructor sizes the buffer through Image::bufferBytes, allocates it and
 * fills it from the data or with zeros. setImageData replaces the pixels of a texture of the same
 * size, growing or shrinking the buffer when the pixel type changes, and then re-uploads them.
 * swapImage trades buffers between two textures. The destructor tells the listing material
 * managers before it frees the buffer.
 */
#include "ZarnTexture.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ZarnImage.h"
#include "ZarnLogger.h"
#include "ZarnMaterialManager.h"

namespace Zarnock {

namespace {

int pixelSizeOf(int type)
{
    // RGBA takes 4 bytes a pixel; every other type is counted as 3.
    return type == PIXEL_RGBA ? 4 : 3;
}

}  // namespace

Texture::Texture(unsigned int newWidth, unsigned int newHeight, const char* data, bool newClamp,
                 bool newCreateMipmaps, int type)
    : Resource(RES_TEXTURE),
      clamp(newClamp),
      pixelSize(pixelSizeOf(type)),
      createMipmaps(newCreateMipmaps),
      width(newWidth),
      height(newHeight)
{
    size_t bytes = 0;
    // On refusal the texture stays 0 x 0 with a null buffer, so dataBytes then gives 0.
    if (!Image::bufferBytes(newWidth, newHeight, pixelSize, &bytes)) {
        Logger::log("Texture size %ux%u refused\n", newWidth, newHeight);
        this->width = 0;
        this->height = 0;
        return;
    }
    // A zero-byte size keeps textureData null instead of allocating nothing.
    if (bytes == 0)
        return;
    // Zeros are only needed when there is no data; otherwise the memcpy below overwrites the whole
    // buffer.
    textureData = static_cast<char*>(data ? std::malloc(bytes) : std::calloc(bytes, 1));
    if (!textureData) {
        Logger::log("Texture size %ux%u refused\n", newWidth, newHeight);
        this->width = 0;
        this->height = 0;
        return;
    }
    if (data)
        std::memcpy(textureData, data, bytes);
}

Texture::~Texture()
{
    // Listers are told while the texture is still whole, before its pixels go.
    listers.tellHolders(this);
    std::free(textureData);
}

void Texture::swapImage(Texture& other)
{
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(pixelSize, other.pixelSize);
    std::swap(textureData, other.textureData);
}

size_t Texture::dataBytes() const
{
    // The cast comes before the multiply, so the product is taken in size_t; 256 x 128 RGB gives
    // 98304.
    return static_cast<size_t>(width) * height * pixelSize;
}

void Texture::updateScroll(int elapsedMs)
{
    // The step is taken in single precision, as the frame time always was.
    const Number seconds = elapsedMs / 1000.0f;
    scrollOffsetX += scrollSpeedX * seconds;
    scrollOffsetY += scrollSpeedY * seconds;
}

void Texture::setImageData(Image* image)
{
    if (!image || image->getWidth() != width || image->getHeight() != height ||
        !image->getPixels()) {
        Logger::log("Image does not fit the texture\n");
        return;
    }
    const int newPixelSize = image->getType() == PIXEL_RGBA ? 4 : 3;
    // Only a change of pixel type resizes: 64 x 64 going from RGB to RGBA grows 12288 bytes to
    // 16384. If realloc fails, the old buffer and pixel size stay as they were.
    if (newPixelSize != pixelSize) {
        char* resized = static_cast<char*>(
            std::realloc(textureData, static_cast<size_t>(width) * height * newPixelSize));
        if (!resized) {
            Logger::log("Image does not fit the texture\n");
            return;
        }
        textureData = resized;
        pixelSize = newPixelSize;
    }
    // dataBytes already uses the new pixel size, so this copies exactly one image's worth.
    std::memcpy(textureData, image->getPixels(), dataBytes());
    setTextureData(image->getPixels());
}

}  // namespace Zarnock
