#include "ZarnMaterialManager.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "ZarnCoreServices.h"
#include "ZarnImage.h"
#include "ZarnLogger.h"
#include "ZarnModule.h"
#include "ZarnRenderer.h"
#include "ZarnResourceManager.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

// Every manager alive, so a texture the renderer destroys leaves every list.
// Never freed: a manager destroyed during static teardown still finds it.
std::vector<MaterialManager*>& liveManagers()
{
    static auto* managers = new std::vector<MaterialManager*>();
    return *managers;
}

struct TextureUses {
    int count = 0;
    // deleteTexture was asked while the texture was in use.
    bool deleteWhenUnused = false;
};

// The holders' uses of every texture in use, by address. Never freed, like
// the managers' list: holders may let go during static teardown.
std::unordered_map<const Texture*, TextureUses>& textureUses()
{
    static auto* uses = new std::unordered_map<const Texture*, TextureUses>();
    return *uses;
}

const char* const DEFAULT_TEXTURE_PATH = "default.png";

}  // namespace

MaterialManager::MaterialManager()
{
    liveManagers().push_back(this);
}

MaterialManager::~MaterialManager()
{
    std::erase(liveManagers(), this);
}

Renderer* MaterialManager::renderer()
{
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    assert(renderer && "drawing resources are made once the renderer exists");
    return renderer;
}

ResourceManager* MaterialManager::registry()
{
    return CoreServices::getInstance()->getResourceManager();
}

Texture* MaterialManager::listTexture(Texture* texture)
{
    if (texture)
        textures.push_back(texture);
    return texture;
}

Texture* MaterialManager::createTexture(int width, int height, const char* pixels, bool clamp,
                                        bool createMipmaps, int imageType)
{
    // A negative size becomes one the renderer refuses.
    return listTexture(renderer()->createTexture(static_cast<unsigned int>(width),
                                                 static_cast<unsigned int>(height), pixels, clamp,
                                                 createMipmaps, imageType));
}

Texture* MaterialManager::createTextureFromImage(Image* image, bool clamp, bool createMipmaps)
{
    if (!image)
        return nullptr;
    return createTexture(static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight()),
                         image->getPixels(), clamp, createMipmaps, image->getType());
}

Texture* MaterialManager::createNewTexture(int width, int height, bool clamp, bool createMipmaps,
                                           int imageType)
{
    Image white(width, height, imageType);
    white.fill(1, 1, 1, 1);
    return createTextureFromImage(&white, clamp, createMipmaps);
}

Texture* MaterialManager::createTextureFromFile(const String& path, bool clamp, bool createMipmaps)
{
    // Textures keep only the last piece of their path, so only a bare file
    // name can match here.
    if (Texture* listed = getTextureByResourcePath(path))
        return listed;
    Image image(path);
    if (!image.isLoaded()) {
        Logger::log("Error loading image, using default texture.\n");
        return getTextureByResourcePath(DEFAULT_TEXTURE_PATH);
    }
    Texture* texture =
        createTexture(static_cast<int>(image.getWidth()), static_cast<int>(image.getHeight()),
                      image.getPixels(), clamp, createMipmaps, PIXEL_RGBA);
    if (texture)
        texture->setResourcePath(path.split("/").back());
    return texture;
}

Texture* MaterialManager::createFramebufferTexture(int width, int height, int)
{
    return renderer()->createFramebufferTexture(static_cast<unsigned int>(width),
                                                static_cast<unsigned int>(height));
}

Texture* MaterialManager::getTextureByResourcePath(const String& path) const
{
    for (Texture* texture : textures) {
        if (texture->getResourcePath() == path)
            return texture;
    }
    return nullptr;
}

bool MaterialManager::isRegistryTexture(const Texture* texture) const
{
    const std::vector<Resource*>& resources = registry()->getResources();
    return std::find(resources.begin(), resources.end(), texture) != resources.end();
}

void MaterialManager::deleteTexture(Texture* texture)
{
    auto listed = std::find(textures.begin(), textures.end(), texture);
    if (listed == textures.end())
        return;
    // The registry would look it up and delete it again.
    if (isRegistryTexture(texture)) {
        Logger::log("Not deleting texture %s: the resource manager owns it\n",
                    texture->getResourceName().c_str());
        return;
    }
    // A screen or scene entity still draws with it: a label's texture
    // shared with another entity outlives the label.
    if (auto uses = textureUses().find(texture); uses != textureUses().end()) {
        uses->second.deleteWhenUnused = true;
        return;
    }
    textures.erase(listed);
    renderer()->destroyTexture(texture);
}

void MaterialManager::forgetTexture(const Texture* texture)
{
    for (MaterialManager* manager : liveManagers())
        std::erase(manager->textures, texture);
    // A waiting deletion must not fall on a later texture at this address.
    if (auto uses = textureUses().find(texture); uses != textureUses().end())
        uses->second.deleteWhenUnused = false;
}

void MaterialManager::takeTextureUse(const Texture* texture)
{
    if (texture)
        ++textureUses()[texture].count;
}

void MaterialManager::dropTextureUse(Texture* texture)
{
    auto uses = textureUses().find(texture);
    if (uses == textureUses().end() || --uses->second.count > 0)
        return;
    const bool deleteNow = uses->second.deleteWhenUnused;
    textureUses().erase(uses);
    if (!deleteNow)
        return;
    // Only the manager that lists it deletes it.
    for (MaterialManager* manager : liveManagers())
        manager->deleteTexture(texture);
}

void MaterialManager::reloadTextures()
{
    for (Texture* texture : textures)
        texture->recreateFromImageData();
}

void MaterialManager::Update(int elapsedMs)
{
    for (Texture* texture : textures)
        texture->updateScroll(elapsedMs);
}

void MaterialManager::addShaderModule(ZarnockShaderModule* module)
{
    if (module)
        shaderModules.push_back(module);
}

void MaterialManager::reloadPrograms()
{
    for (ZarnockShaderModule* module : shaderModules)
        module->reloadPrograms();
}

void MaterialManager::reloadProgramsAndTextures()
{
    reloadTextures();
    reloadPrograms();
}

void releaseTexture(Texture*& texture)
{
    MaterialManager* materials = CoreServices::getInstance()->getMaterialManager();
    if (texture && materials)
        materials->deleteTexture(texture);
    texture = nullptr;
}

}  // namespace Zarnock
