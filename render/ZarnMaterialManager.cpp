/*
 * Creates textures through the core services' renderer and keeps a list of them for scrolling,
 * re-uploading and lookup by resource path. Textures made from image files are recorded by path,
 * clamp and mipmap flags, so later callers share one texture, and each call counts as a claim.
 * deleteTexture checks, in order, that the texture is listed, that the resource registry does not
 * own it, that no claim remains and that no holder still draws with it. When a holder is still
 * drawing, the deletion is deferred and finished by the last dropTextureUse. Each listed texture
 * keeps this manager among its listers, and forgetLink removes a texture that dies on its own from
 * both records.
 */
#include "ZarnMaterialManager.h"

#include <algorithm>
#include <cassert>

#include "ZarnCoreServices.h"
#include "ZarnImage.h"
#include "ZarnLogger.h"
#include "ZarnModule.h"
#include "ZarnRenderer.h"
#include "ZarnResourceManager.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

// Looked up among listed textures by resource path, so it is found only if some listed texture
// carries exactly this path.
const char* const DEFAULT_TEXTURE_PATH = "default.png";

}  // namespace

MaterialManager::MaterialManager() = default;

// The textures listed live on and must not call back into this manager.
MaterialManager::~MaterialManager()
{
    for (Texture* texture : textures)
        texture->listers.removeAll(this);
}

Renderer* MaterialManager::renderer()
{
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    // The assert exists only in debug builds; otherwise a missing renderer comes back as null.
    assert(renderer && "drawing resources are made once the renderer exists");
    return renderer;
}

ResourceManager* MaterialManager::registry()
{
    return CoreServices::getInstance()->getResourceManager();
}

// A null texture passes through unlisted. Adding this manager to the texture's listers is what
// lets dropTextureUse find a manager to finish a deferred deletion.
Texture* MaterialManager::listTexture(Texture* texture)
{
    if (texture) {
        textures.push_back(texture);
        texture->listers.add(this);
    }
    return texture;
}

// Removes the texture from both the list and the file records, so no later lookup or claim can
// return a texture that no longer exists.
void MaterialManager::forgetLink(Texture* dying)
{
    std::erase(textures, dying);
    std::erase_if(fileTextures, [dying](const FileTexture& file) { return file.texture == dying; });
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
    // The unsigned image size goes to int here and back to unsigned in createTexture.
    return createTexture(static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight()),
                         image->getPixels(), clamp, createMipmaps, image->getType());
}

Texture* MaterialManager::createNewTexture(int width, int height, bool clamp, bool createMipmaps,
                                           int imageType)
{
    Image white(width, height, imageType);
    // All four channels set to 1, which is opaque white for RGBA.
    white.fill(1, 1, 1, 1);
    return createTextureFromImage(&white, clamp, createMipmaps);
}

Texture* MaterialManager::createTextureFromFile(const String& path, bool clamp, bool createMipmaps)
{
    // Textures keep only the last piece of their path, so only a bare file
    // name can match here.
    if (Texture* listed = getTextureByResourcePath(path))
        return claim(listed);
    // Every image of a file made anew would keep one more copy of it until
    // the game ends.
    if (Texture* made = findFileTexture(path, clamp, createMipmaps))
        return claim(made);
    Image image(path);
    if (!image.isLoaded()) {
        Logger::log("Error loading image, using default texture.\n");
        // If no listed texture carries the default path, this returns null. The claim only counts
        // if the default texture was itself made from a file.
        return claim(getTextureByResourcePath(DEFAULT_TEXTURE_PATH));
    }
    Texture* texture =
        createTexture(static_cast<int>(image.getWidth()), static_cast<int>(image.getHeight()),
                      image.getPixels(), clamp, createMipmaps, PIXEL_RGBA);
    if (texture) {
        // For example, "textures/wall.png" is stored as "wall.png". A later call with "wall.png"
        // matches through getTextureByResourcePath, while "textures/wall.png" matches through
        // findFileTexture.
        texture->setResourcePath(path.split("/").back());
        // The record starts at one claim, for this call.
        fileTextures.push_back({path, clamp, createMipmaps, texture, 1});
    }
    return texture;
}

Texture* MaterialManager::findFileTexture(const String& path, bool clamp, bool createMipmaps) const
{
    // The registry's textures stay its own: a folder it loads twice gets
    // registered twice.
    for (const FileTexture& file : fileTextures) {
        // A texture made with other clamp or mipmap flags for the same path is a separate record
        // and is not shared.
        if (file.path == path && file.clamp == clamp && file.createMipmaps == createMipmaps &&
            !isRegistryTexture(file.texture))
            return file.texture;
    }
    return nullptr;
}

std::vector<MaterialManager::FileTexture>::iterator MaterialManager::fileOf(const Texture* texture)
{
    return std::find_if(fileTextures.begin(), fileTextures.end(),
                        [texture](const FileTexture& file) { return file.texture == texture; });
}

Texture* MaterialManager::claim(Texture* texture)
{
    const auto file = fileOf(texture);
    if (file != fileTextures.end())
        ++file->claims;
    return texture;
}

bool MaterialManager::dropClaim(const Texture* texture)
{
    const auto file = fileOf(texture);
    if (file == fileTextures.end())
        return false;
    // For example, two claims drop to one and the texture stays. From one, the count reaches zero,
    // the record goes and false lets deleteTexture go on to destroy the texture.
    if (--file->claims > 0)
        return true;
    fileTextures.erase(file);
    return false;
}

Texture* MaterialManager::createFramebufferTexture(int width, int height, int)
{
    return renderer()->createFramebufferTexture(static_cast<unsigned int>(width),
                                                static_cast<unsigned int>(height));
}

Texture* MaterialManager::getTextureByResourcePath(const String& path) const
{
    for (Texture* texture : textures) {
        // Compares the whole stored path and returns the first listed match.
        if (texture->getResourcePath() == path)
            return texture;
    }
    return nullptr;
}

bool MaterialManager::isRegistryTexture(const Texture* texture) const
{
    const std::vector<Resource*>& resources = registry()->getResources();
    // Scans the registry's whole resource list on each call.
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
    // The registry check comes first, so a registry texture's claims are never consumed.
    if (dropClaim(texture))
        return;
    // A screen or scene entity still draws with it: a label's texture
    // shared with another entity outlives the label.
    if (texture->useCount > 0) {
        // The flag is read by dropTextureUse. The claim record was already erased by dropClaim, so
        // the later call finds no claim and proceeds.
        texture->deleteWhenUnused = true;
        return;
    }
    textures.erase(listed);
    // The manager takes itself off the texture's listers before destruction, so the destroyed
    // texture keeps no link back to it.
    texture->listers.remove(this);
    renderer()->destroyTexture(texture);
}

void MaterialManager::takeTextureUse(Texture* texture)
{
    if (texture)
        ++texture->useCount;
}

void MaterialManager::dropTextureUse(Texture* texture)
{
    // Returns unless this was the last use of a texture whose deletion was deferred. For example,
    // a useCount of 2 falls to 1 and returns, while 1 falls to 0 with the flag set and deletes.
    if (!texture || --texture->useCount > 0 || !texture->deleteWhenUnused)
        return;
    // The manager listing it finishes the deletion; one that died took its
    // listing with it.
    const std::vector<MaterialManager*>& listers = texture->listers.getHolders();
    if (!listers.empty())
        listers.front()->deleteTexture(texture);
}

void MaterialManager::reloadTextures()
{
    // Framebuffer textures are not listed, so they are not recreated here.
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
    // A null module is ignored, so reloadPrograms never calls through null.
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
    // The pointer is cleared even when there is no manager, so the holder never keeps a texture it
    // handed back.
    texture = nullptr;
}

}  // namespace Zarnock
