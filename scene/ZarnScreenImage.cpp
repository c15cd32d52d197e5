/*
 * Builds a box from a file's or an Image's texture, sized to that texture's pixels, and narrows it
 * to a pixel rectangle through the shape's box texture coordinates.
 */
#include "ZarnScreenImage.h"

#include "ZarnMaterialManager.h"
#include "ZarnTexture.h"

namespace Zarnock {

ScreenImage::ScreenImage(const String& fileName) : ScreenShape(SHAPE_BOX, 1, 1)
{
    // The file's texture is not kept in madeTexture, so the destructor leaves it with the manager.
    loadTexture(fileName);
    fitToTexture();
}

ScreenImage::ScreenImage(Image* image) : ScreenShape(SHAPE_BOX, 1, 1)
{
    madeTexture = loadTexture(image);
    fitToTexture();
}

ScreenImage::~ScreenImage()
{
    releaseTexture(madeTexture);
}

void ScreenImage::fitToTexture()
{
    if (texture) {
        imageWidth = texture->getWidth();
        imageHeight = texture->getHeight();
    }
    setShapeSize(imageWidth, imageHeight);
    positionMode = POSITION_CORNER;
}

void ScreenImage::setImageCoordinates(Number x, Number y, Number newWidth, Number newHeight)
{
    // v = 1 is the image's top row, as in the box's own mapping.
    const Number pixelU = 1.0 / imageWidth;
    const Number pixelV = 1.0 / imageHeight;
    // Example: a 256 x 128 image with x 64, y 32, width 32, height 16 gives u from 0.25 to 0.375
    // and v from 0.75 down to 0.625.
    const Number uLeft = x * pixelU;
    const Number vTop = 1 - y * pixelV;
    setBoxTexCoords(uLeft, vTop, uLeft + newWidth * pixelU, vTop - newHeight * pixelV);
    // The texture coordinates changed, so the mesh must send them again.
    mesh->arrayDirty[TEXCOORD_ARRAY] = true;
    setShapeSize(newWidth, newHeight);
}

}  // namespace Zarnock
