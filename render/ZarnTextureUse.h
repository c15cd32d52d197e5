// A holder's counted use of a texture it draws with but does not own: screen
// and scene meshes and shader bindings hold their textures through it, so
// that a texture the material manager is asked to delete while any use is
// held lives on until the last use is let go (MaterialManager). A holder may
// outlive a texture that its owner destroyed: the use watches the texture's
// life, ends with it and reads null from then on. Main thread.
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

    // Null once the texture died, so that no holder draws a freed one.
    Texture* get() const { return textureLife.alive() ? texture : nullptr; }
    operator Texture*() const { return get(); }
    Texture* operator->() const { return get(); }

private:
    void hold(Texture* newTexture, LifetimeWatch newLife);

    Texture* texture = nullptr;
    LifetimeWatch textureLife;
};

}  // namespace Zarnock
