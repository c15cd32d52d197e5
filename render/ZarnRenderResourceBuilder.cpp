/*
 * Turns resource definitions into render objects by handing each kind to the material manager,
 * while fonts are only registered with the font manager. Shaders and materials take their resource
 * name from their own name once built. A null result from a manager is passed back unchanged.
 */
#include "ZarnRenderResourceBuilder.h"

#include <tinyxml.h>

#include "ZarnCubemap.h"
#include "ZarnFontManager.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnShader.h"
#include "ZarnTexture.h"

namespace Zarnock {

Resource* RenderResourceBuilder::createTexture(const String& path)
{
    return materials->createTextureFromFile(path, false, true);
}

Resource* RenderResourceBuilder::createShader(TiXmlElement* definition)
{
    Shader* shader = materials->createShaderFromXMLNode(definition);
    // A null shader means the definition failed to build, and it is returned as is.
    if (shader)
        shader->setResourceName(shader->getName());
    return shader;
}

// The material manager names the cube map itself.
Resource* RenderResourceBuilder::createCubemap(TiXmlElement* definition)
{
    return materials->cubemapFromXMLNode(definition);
}

Resource* RenderResourceBuilder::createMaterial(TiXmlElement* definition)
{
    Material* material = materials->materialFromXMLNode(definition);
    if (material)
        material->setResourceName(material->getName());
    return material;
}

void RenderResourceBuilder::registerFont(const String& name, const String& path)
{
    fonts->registerFont(name, path);
}

}  // namespace Zarnock
