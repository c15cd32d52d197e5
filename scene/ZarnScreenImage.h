// A box showing a texture at its pixel size, placed by its top-left corner,
// or a pixel rectangle of it. The texture comes from the material manager,
// which makes one texture of a file for all its images and keeps it; one
// made from an Image is handed back when the image is destroyed, and deleted
// once no entity draws with it any more.
// It keeps no reference to a source Image. Without any texture the image is
// 1 x 1. Engine thread.
#pragma once

#include "ZarnScreenShape.h"

namespace Zarnock {

class ScreenImage : public ScreenShape {
public:
    // The file's texture, shared with every other image of the file (the
    // default texture when it does not read).
    explicit ScreenImage(const String& fileName);
    // A new texture from the image's pixels; the caller keeps the image.
    explicit ScreenImage(Image* image);
    ~ScreenImage() override;

    // The texture's size in pixels, taken once at construction.
    Number getImageWidth() const { return imageWidth; }
    Number getImageHeight() const { return imageHeight; }
    // Shows the rectangle whose top-left pixel is (x, y), counted from the
    // image's top-left corner, at the size width x height.
    void setImageCoordinates(Number x, Number y, Number width, Number height);

protected:
    Number imageWidth = 1;
    Number imageHeight = 1;

private:
    void fitToTexture();

    // The texture made from an Image, which no one else lists.
    Texture* madeTexture = nullptr;
};

}  // namespace Zarnock
