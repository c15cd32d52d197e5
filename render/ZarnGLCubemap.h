// The OpenGL cube map: one GL cube-map texture uploaded from the six faces'
// CPU copies at construction, owned and deleted by this object. Construct and
// destroy with the renderer's context current.
#pragma once

#include "ZarnCubemap.h"

namespace Zarnock {

class OpenGLCubemap : public Cubemap {
public:
    // A missing face leaves that side without an image.
    OpenGLCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive, Texture* yNegative,
                  Texture* zPositive, Texture* zNegative);
    ~OpenGLCubemap() override;

    unsigned int getTextureID() const { return textureID; }

private:
    unsigned int textureID = 0;
};

}  // namespace Zarnock
