// An image made available for drawing: a resource that keeps its own CPU copy
// of the pixels (bottom row first) and scrolls its texture coordinates over
// time. The graphics copy belongs to the implementation. Textures are made by
// the renderer and owned by whoever asked for them (mostly the resource and
// material managers); the material manager listing one counts the holders
// drawing with it (TextureUse) and is told when it dies. Main thread only.
#pragma once

#include "ZarnBackLinks.h"
#include "ZarnLifetime.h"
#include "ZarnResource.h"

namespace Zarnock {

class Image;
class MaterialManager;

class Texture : public Resource {
public:
    // A copy of width x height pixels of data, or zeros when data is null.
    // A pixel buffer too large to hold leaves the texture empty (0 x 0).
    Texture(unsigned int width, unsigned int height, const char* data, bool clamp,
            bool createMipmaps, int type);
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces the graphics copy's pixels; null re-uploads the CPU copy.
    virtual void setTextureData(const char* data) = 0;
    // Rebuilds the graphics copy from the CPU copy.
    virtual void recreateFromImageData() = 0;

    unsigned int getWidth() const { return width; }
    unsigned int getHeight() const { return height; }
    int getPixelSize() const { return pixelSize; }
    char* getTextureData() { return textureData; }
    const char* getTextureData() const { return textureData; }

    // Advances the scroll offsets by the speeds over the elapsed time; the
    // offsets grow without wrapping.
    void updateScroll(int elapsedMs);
    Number getScrollOffsetX() const { return scrollOffsetX; }
    Number getScrollOffsetY() const { return scrollOffsetY; }

    // Takes the image's pixels and pixel type. The texture keeps its size, so
    // an image of another size (or none) is refused with a log line.
    void setImageData(Image* image);

    // Taken before a call that may destroy this texture; tells afterwards.
    LifetimeWatch watch() const { return lifetime.watch(); }

    Number scrollSpeedX = 0;  // texture units a second
    Number scrollSpeedY = 0;
    bool clamp = false;

protected:
    // Trades size, pixel size and CPU copy with the other texture: how a
    // render target takes a new size while its holders keep this object.
    void swapImage(Texture& other);

    int pixelSize = 4;
    bool createMipmaps = false;
    unsigned int width = 0;
    unsigned int height = 0;
    char* textureData = nullptr;  // malloc'd, owned
    Number scrollOffsetX = 0;
    Number scrollOffsetY = 0;

private:
    friend class MaterialManager;

    size_t dataBytes() const;

    BackLinks<Texture, MaterialManager> listers;
    // The holders drawing with it, and whether a deleteTexture waits for them.
    int useCount = 0;
    bool deleteWhenUnused = false;
    Lifetime lifetime;
};

}  // namespace Zarnock
