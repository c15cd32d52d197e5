// What the resource manager's folder passes call to make render objects
// (textures, shaders, cube maps, materials) and to register fonts. The core
// does not see the render classes: the core services create the render
// folder's builder and own it. Needs the renderer's GL context, as textures do.
#pragma once

#include "ZarnResource.h"

class TiXmlElement;

namespace Zarnock {

class ResourceBuilder {
public:
    ResourceBuilder() = default;
    virtual ~ResourceBuilder() = default;
    ResourceBuilder(const ResourceBuilder&) = delete;
    ResourceBuilder& operator=(const ResourceBuilder&) = delete;

    // Not yet named; a file that cannot be read may be answered with a shared
    // fallback texture that is registered already.
    virtual Resource* createTexture(const String& path) = 0;
    // The next three come back named after their definition, or null.
    virtual Resource* createShader(TiXmlElement* definition) = 0;
    virtual Resource* createCubemap(TiXmlElement* definition) = 0;
    virtual Resource* createMaterial(TiXmlElement* definition) = 0;
    virtual void registerFont(const String& name, const String& path) = 0;
};

}  // namespace Zarnock
