#include "ZarnResourceManager.h"

#include <physfs.h>

#include <algorithm>

#include "ZarnLogger.h"
#include "ZarnResource.h"

namespace Zarnock {

namespace {

// The texture every missing texture is answered with.
const char* const DEFAULT_TEXTURE_NAME = "default.png";

}  // namespace

ResourceManager::ResourceManager()
{
    // A second manager (scripts can make one) must not take the file system
    // from the first: PHYSFS_deinit would unmount every archive of the process.
    if (!PHYSFS_isInit())
        ownsFileSystem = PHYSFS_init(nullptr) != 0;
}

ResourceManager::~ResourceManager()
{
    Logger::logw("Shutting down resource manager...");
    if (ownsFileSystem)
        PHYSFS_deinit();
    for (Resource* resource : resources)
        delete resource;
}

void ResourceManager::addArchive(const String& path)
{
    if (PHYSFS_mount(path.c_str(), nullptr, 1)) {
        Logger::log("Added archive: %s\n", path.c_str());
    } else {
        Logger::log("Error adding archive to resource manager... %s\n",
                    PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    }
}

bool ResourceManager::isRegistered(const Resource* resource) const
{
    return std::find(resources.begin(), resources.end(), resource) != resources.end();
}

void ResourceManager::addResource(Resource* resource)
{
    if (!resource || isRegistered(resource))
        return;
    resources.push_back(resource);
}

void ResourceManager::addShaderModule(ZarnockShaderModule* module)
{
    shaderModules.push_back(module);
}

Resource* ResourceManager::getResource(int resourceType, const String& name) const
{
    Logger::log("requested %s\n", name.c_str());
    for (Resource* resource : resources) {
        // The registry is walked every lookup: compare the cheap fields first.
        if (resource->getResourceType() == resourceType &&
            resource->getResourceName().getSTLString() == name.getSTLString()) {
            return resource;
        }
    }
    if (resourceType == RES_TEXTURE && name.getSTLString() != DEFAULT_TEXTURE_NAME) {
        return getResource(RES_TEXTURE, DEFAULT_TEXTURE_NAME);
    }
    Logger::log("return NULL\n");
    return nullptr;
}

}  // namespace Zarnock
