#include "ZarnTextureUse.h"

#include "ZarnMaterialManager.h"

namespace Zarnock {

TextureUse::TextureUse(Texture* newTexture) : texture(newTexture)
{
    MaterialManager::takeTextureUse(texture);
}

TextureUse::TextureUse(const TextureUse& other) : TextureUse(other.texture) {}

TextureUse& TextureUse::operator=(const TextureUse& other)
{
    return *this = other.texture;
}

TextureUse& TextureUse::operator=(Texture* newTexture)
{
    MaterialManager::takeTextureUse(newTexture);
    Texture* old = texture;
    texture = newTexture;
    MaterialManager::dropTextureUse(old);
    return *this;
}

TextureUse::~TextureUse()
{
    MaterialManager::dropTextureUse(texture);
}

}  // namespace Zarnock
