// Something the engine finds again by type and name: textures, materials,
// shaders, shader programs and cube maps. A resource handed to the resource
// manager belongs to it and is deleted through this base; the type code is
// fixed at construction by each subclass.
#pragma once

#include "ZarnString.h"

namespace Zarnock {

// Codes 4 and 5 are unused: the numbers are fixed because scripts see them.
enum ResourceType : int {
    RES_TEXTURE = 0,
    RES_MATERIAL = 1,
    RES_SHADER = 2,
    RES_PROGRAM = 3,
    RES_CUBEMAP = 6,
};

class Resource {
public:
    explicit Resource(int type);
    virtual ~Resource();

    int getResourceType() const { return resourceType; }
    String getResourceName() const { return resourceName; }
    String getResourcePath() const { return resourcePath; }
    void setResourceName(const String& name);
    void setResourcePath(const String& path);

protected:
    int resourceType = RES_TEXTURE;
    String resourcePath;
    String resourceName;
};

}  // namespace Zarnock
