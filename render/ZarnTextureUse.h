// A holder's counted use of a texture it draws with but does not own: screen
// and scene meshes and shader bindings hold their textures through it, so
// that a texture the material manager is asked to delete while any use is
// held lives on until the last use is let go (MaterialManager). A holder may
// outlive a texture that its owner destroyed: the use watches the texture's
// life and ends with it. Main thread.
#pragma once

#include "ZarnLifetime.h"

namespace Zarnock {

class Texture;

class TextureUse {
public:
    TextureUse() = default;
    explicit TextureUse(Texture* newTexture);
    TextureUse(const TextureUse& other);
    TextureUse& operator=(const TextureUse& other);
    // The new texture's use is taken before the old one's is let go, so
    // setting the same texture again never deletes it.
    TextureUse& operator=(Texture* newTexture);
    ~TextureUse();

    Texture* get() const { return texture; }
    operator Texture*() const { return texture; }
    Texture* operator->() const { return texture; }

private:
    void hold(Texture* newTexture, LifetimeWatch newLife);

    Texture* texture = nullptr;
    LifetimeWatch textureLife;
};

}  // namespace Zarnock
