// The one registry of resources, found again by type and name, and the keeper
// of the archive search path (PhysicsFS). It owns every resource added to it
// and deletes them with itself; shader modules are listed, not owned. Loads
// whole folders of content in six passes. One engine thread; textures and
// programs need the renderer's GL context.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ZarnString.h"

class TiXmlElement;

namespace Zarnock {

class OSFileEntry;
class Resource;
class ZarnockShaderModule;

class ResourceManager {
public:
    // Initialises PhysicsFS unless it already runs; only a manager that did
    // initialise it shuts it down again.
    ResourceManager();
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Appends an archive or folder to the end of the search path, so the one
    // mounted first wins. A refusal is only logged.
    void addArchive(const String& path);

    // Takes ownership. Null, or a resource already registered, is ignored:
    // the registry must never delete anything twice.
    void addResource(Resource* resource);
    void addShaderModule(ZarnockShaderModule* module);

    // The first registered resource of that type and name. A missing texture
    // is answered with the texture named "default.png"; nothing else falls back.
    Resource* getResource(int resourceType, const String& name) const;

    // Six whole-tree passes in this order, so that definitions may name
    // resources from anywhere in the tree.
    void addDirResource(const String& folder, bool recursive = true);
    void parseTextures(const String& folder, bool recursive);
    void parsePrograms(const String& folder, bool recursive);
    void parseShaders(const String& folder, bool recursive);
    void parseCubemaps(const String& folder, bool recursive);
    void parseMaterials(const String& folder, bool recursive);
    void parseOthers(const String& folder, bool recursive);

    bool readFile(const String&) const { return false; }

    const std::vector<Resource*>& getResources() const { return resources; }

private:
    using FileVisitor = std::function<void(const OSFileEntry&)>;
    using DefinitionBuilder = void (ResourceManager::*)(TiXmlElement*);

    bool isRegistered(const Resource* resource) const;

    // Calls visit for every file of the folder in listing order, descending
    // into sub-folders where they are listed when recursive.
    void visitFiles(const String& folder, bool recursive, const FileVisitor& visit) const;
    // Every "mat" file of the tree: each element child of the root's first
    // `section` element goes to build, in document order.
    void parseDefinitions(const String& folder, bool recursive, const char* section,
                          DefinitionBuilder build);

    void addTextureFile(const OSFileEntry& file);
    void addProgramFile(const OSFileEntry& file);
    void addShaderDefinition(TiXmlElement* definition);
    void addCubemapDefinition(TiXmlElement* definition);
    void addMaterialDefinition(TiXmlElement* definition);

    std::vector<Resource*> resources;
    std::vector<ZarnockShaderModule*> shaderModules;
    bool ownsFileSystem = false;
    // While addDirResource runs: the definition files told as nested too deep
    // by one of its passes, which the later passes refuse again in silence.
    std::optional<std::unordered_set<std::string>> toldNestedTooDeep;
};

}  // namespace Zarnock
