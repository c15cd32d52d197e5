/*
 * Counts a texture's uses through MaterialManager::takeTextureUse and dropTextureUse. Every
 * constructor, assignment and the destructor go through hold, which pairs the texture pointer with
 * a watch on its life. Only a watch that is still alive takes or drops a count.
 */
#include "ZarnTextureUse.h"

#include <utility>

#include "ZarnMaterialManager.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

LifetimeWatch lifeOf(const Texture* texture)
{
    // A null texture gets the same default watch that the destructor passes for holding nothing.
    return texture ? texture->watch() : LifetimeWatch();
}

}  // namespace

TextureUse::TextureUse(Texture* newTexture)
{
    hold(newTexture, lifeOf(newTexture));
}

TextureUse::TextureUse(const TextureUse& other)
{
    // The copy takes its own count with the other's watch, so copying a use whose texture died
    // takes none.
    hold(other.texture, other.textureLife);
}

TextureUse& TextureUse::operator=(const TextureUse& other)
{
    hold(other.texture, other.textureLife);
    return *this;
}

TextureUse& TextureUse::operator=(Texture* newTexture)
{
    hold(newTexture, lifeOf(newTexture));
    return *this;
}

TextureUse::~TextureUse()
{
    hold(nullptr, LifetimeWatch());
}

// A texture that died before its use was let go has no count left to drop.
void TextureUse::hold(Texture* newTexture, LifetimeWatch newLife)
{
    if (newLife.alive())
        MaterialManager::takeTextureUse(newTexture);
    Texture* old = std::exchange(texture, newTexture);
    // The old watch is read after the swap, so a texture that died meanwhile has no count dropped.
    const LifetimeWatch oldLife = std::exchange(textureLife, std::move(newLife));
    if (oldLife.alive())
        MaterialManager::dropTextureUse(old);
}

}  // namespace Zarnock
