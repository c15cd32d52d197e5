// The folder passes' builder of render objects: textures, shaders, cube maps
// and materials come from the material manager, fonts go to the font manager.
// Made and owned by the core services, which own both managers and keep them
// for the builder's whole life.
#pragma once

#include "ZarnResourceBuilder.h"

namespace Zarnock {

class FontManager;
class MaterialManager;

class RenderResourceBuilder : public ResourceBuilder {
public:
    RenderResourceBuilder(MaterialManager* newMaterials, FontManager* newFonts)
        : materials(newMaterials), fonts(newFonts)
    {
    }

    Resource* createTexture(const String& path) override;
    Resource* createShader(TiXmlElement* definition) override;
    Resource* createCubemap(TiXmlElement* definition) override;
    Resource* createMaterial(TiXmlElement* definition) override;
    void registerFont(const String& name, const String& path) override;

private:
    MaterialManager* materials;
    FontManager* fonts;
};

}  // namespace Zarnock
