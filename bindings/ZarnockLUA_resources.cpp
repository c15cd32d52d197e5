// Rows of resources and the resource manager.
#include "ZarnLuaBinding.h"
#include "ZarnResource.h"
#include "ZarnResourceManager.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

// Names follow one pattern: the bare class name builds an object, Class_method calls a member and
// delete_Class destroys it. The name and path getters go through Returns<NewString>, while
// getResourceType returns as bound. Defaults<true> lets a script leave out the last argument of
// addDirResource, which then gets true. ResourceManager takes no constructor arguments, while
// Resource needs its int. New rows belong before the closing null pair.
const Row resourceRows[] = {
    {"Resource", constructor<Resource(int)>},
    {"Resource_getResourceName", method<&Resource::getResourceName, Returns<NewString>>},
    {"Resource_getResourceType", method<&Resource::getResourceType>},
    {"Resource_setResourceName", method<&Resource::setResourceName>},
    {"Resource_setResourcePath", method<&Resource::setResourcePath>},
    {"Resource_getResourcePath", method<&Resource::getResourcePath, Returns<NewString>>},
    {"delete_Resource", destructor<Resource>},

    {"ResourceManager", constructor<ResourceManager()>},
    {"ResourceManager_addResource", method<&ResourceManager::addResource>},
    {"ResourceManager_addDirResource", method<&ResourceManager::addDirResource, Defaults<true>>},
    {"ResourceManager_addArchive", method<&ResourceManager::addArchive>},
    {"ResourceManager_readFile", method<&ResourceManager::readFile>},
    {"ResourceManager_parseTextures", method<&ResourceManager::parseTextures>},
    {"ResourceManager_parseMaterials", method<&ResourceManager::parseMaterials>},
    {"ResourceManager_parseShaders", method<&ResourceManager::parseShaders>},
    {"ResourceManager_parsePrograms", method<&ResourceManager::parsePrograms>},
    {"ResourceManager_parseCubemaps", method<&ResourceManager::parseCubemaps>},
    {"ResourceManager_parseOthers", method<&ResourceManager::parseOthers>},
    {"ResourceManager_getResource", method<&ResourceManager::getResource>},
    {"ResourceManager_addShaderModule", method<&ResourceManager::addShaderModule>},
    {"delete_ResourceManager", destructor<ResourceManager>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
