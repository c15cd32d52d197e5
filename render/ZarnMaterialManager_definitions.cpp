// Building shaders, cube maps and materials from the elements of "mat"
// definition files. Element text arrives condensed by TinyXML (single blanks,
// no leading or trailing white space), which the number lists rely on.
// Missing required text or attributes skip their element with a log line.
#include <tinyxml.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "ZarnCoreServices.h"
#include "ZarnCubemap.h"
#include "ZarnLogger.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnModule.h"
#include "ZarnRenderer.h"
#include "ZarnResourceManager.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

bool isNamed(const TiXmlElement* element, const char* name)
{
    return std::strcmp(element->Value(), name) == 0;
}

bool attributeEquals(const TiXmlElement* element, const char* name, const char* value)
{
    const char* found = element->Attribute(name);
    return found && std::strcmp(found, value) == 0;
}

String attributeOrEmpty(const TiXmlElement* element, const char* name)
{
    return String(element->Attribute(name));
}

int intAttributeOrZero(const TiXmlElement* element, const char* name)
{
    const char* found = element->Attribute(name);
    return found ? std::atoi(found) : 0;
}

bool readAttribute(const TiXmlElement* element, const char* name, String* value)
{
    const char* found = element->Attribute(name);
    if (!found) {
        Logger::log("Error: %s element without \"%s\" attribute, skipped\n", element->Value(),
                    name);
        return false;
    }
    *value = found;
    return true;
}

// An element's text is its first child, which must be a text node.
bool readText(const TiXmlElement* element, String* text)
{
    const TiXmlNode* first = element->FirstChild();
    const TiXmlText* node = first ? first->ToText() : nullptr;
    if (!node) {
        Logger::log("Error: %s element without text, skipped\n", element->Value());
        return false;
    }
    *text = node->Value();
    return true;
}

// Calls visit for every child element, or only those with the given name,
// in document order; comments and text between them are not definitions.
template <typename Visit>
void forEachChild(const TiXmlElement* parent, const char* name, Visit visit)
{
    for (const TiXmlElement* child = parent->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (!name || isNamed(child, name))
            visit(child);
    }
}

template <typename T>
T* lookUp(ResourceManager* registry, int type, const String& name)
{
    return dynamic_cast<T*>(registry->getResource(type, name));
}

// Truncated toward zero; NaN and sizes beyond int become what the renderer
// refuses instead of an undefined conversion.
int pixelCount(Number size)
{
    if (!(size > -1 && size < std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(size);
}

// A pass's "shader" element: a registered shader by name when it has no
// type, a new fixed-function shader for "fixed", nothing for other types.
Shader* readPassShader(ResourceManager* registry, const TiXmlElement* element, bool* madeForPass)
{
    *madeForPass = false;
    const char* type = element->Attribute("type");
    if (!type) {
        String name;
        return readAttribute(element, "name", &name) ? lookUp<Shader>(registry, RES_SHADER, name)
                                                     : nullptr;
    }
    if (std::strcmp(type, "fixed") != 0)
        return nullptr;
    *madeForPass = true;
    return new FixedShader();
}

// The state of one material definition while it is read: render targets
// first, then the colours and passes in document order.
class MaterialReader {
public:
    MaterialReader(Renderer* newRenderer, ResourceManager* newRegistry, Material* newMaterial)
        : renderer(newRenderer), registry(newRegistry), material(newMaterial)
    {
    }

    void readRenderTargets(const TiXmlElement* section);
    void readProperty(const TiXmlElement* element);
    // Passes, then render targets, go to the material in document order.
    void finish();

private:
    struct Pass {
        Shader* shader = nullptr;
        ShaderBinding* binding = nullptr;
        bool ownsShader = false;
    };

    ShaderRenderTarget* readRenderTarget(const TiXmlElement* element) const;
    void readNumber(const TiXmlElement* element, Number* value) const;
    void readColor(const TiXmlElement* element, Color* color) const;
    void readPass(const TiXmlElement* element);
    void readPassInput(ShaderBinding* binding, const TiXmlElement* element) const;
    void readParam(ShaderBinding* binding, const TiXmlElement* element) const;
    void readTargetTexture(ShaderBinding* binding, const TiXmlElement* element) const;
    void readTexture(ShaderBinding* binding, const TiXmlElement* element) const;
    void readCubemap(ShaderBinding* binding, const TiXmlElement* element) const;

    Renderer* renderer = nullptr;  // asked for by render targets only
    ResourceManager* registry = nullptr;
    Material* material = nullptr;
    std::vector<ShaderRenderTarget*> targets;
    std::vector<Pass> passes;
};

void MaterialReader::readRenderTargets(const TiXmlElement* section)
{
    if (attributeEquals(section, "type", "rgba_fp16"))
        material->fp16RenderTargets = true;
    forEachChild(section, "rendertarget", [this](const TiXmlElement* element) {
        if (ShaderRenderTarget* target = readRenderTarget(element))
            targets.push_back(target);
    });
}

ShaderRenderTarget* MaterialReader::readRenderTarget(const TiXmlElement* element) const
{
    String id;
    if (!readAttribute(element, "id", &id))
        return nullptr;
    assert(renderer && "render targets are made once the renderer exists");
    Number width = renderer->getXRes();
    Number height = renderer->getYRes();
    const char* widthText = element->Attribute("width");
    const char* heightText = element->Attribute("height");
    if (widthText && heightText) {
        width = std::atof(widthText);
        height = std::atof(heightText);
        // Normalized sizes are fractions of the resolution, at most all of it.
        if (attributeEquals(element, "sizeMode", "normalized")) {
            width = (width > 1 ? 1 : width) * renderer->getXRes();
            height = (height > 1 ? 1 : height) * renderer->getYRes();
        }
    }
    auto* target = new ShaderRenderTarget();
    target->id = id;
    target->width = width;
    target->height = height;
    renderer->createRenderTextures(&target->texture, &target->depthTexture, pixelCount(width),
                                   pixelCount(height), material->fp16RenderTargets);
    if (target->texture)
        target->texture->setResourceName(id);
    return target;
}

void MaterialReader::readProperty(const TiXmlElement* element)
{
    if (isNamed(element, "specularValue")) {
        readNumber(element, &material->specularValue);
    } else if (isNamed(element, "specularStrength")) {
        readNumber(element, &material->specularStrength);
    } else if (isNamed(element, "specularColor")) {
        readColor(element, &material->specularColor);
    } else if (isNamed(element, "diffuseColor")) {
        readColor(element, &material->diffuseColor);
    } else if (isNamed(element, "shader")) {
        readPass(element);
    }
}

void MaterialReader::readNumber(const TiXmlElement* element, Number* value) const
{
    String text;
    if (readText(element, &text))
        *value = std::atof(text.c_str());
}

void MaterialReader::readColor(const TiXmlElement* element, Color* color) const
{
    String text;
    if (!readText(element, &text))
        return;
    const std::vector<String> values = text.split(" ");
    if (values.size() != 4) {
        // "specularColor" or "diffuseColor", as the element is named.
        Logger::log("Error: Incorrect number of values for %s (%d provided)!\n", element->Value(),
                    static_cast<int>(values.size()));
        return;
    }
    color->setColor(std::atof(values[0].c_str()), std::atof(values[1].c_str()),
                    std::atof(values[2].c_str()), std::atof(values[3].c_str()));
}

void MaterialReader::readPass(const TiXmlElement* element)
{
    Pass pass;
    pass.shader = readPassShader(registry, element, &pass.ownsShader);
    if (!pass.shader)
        return;
    pass.binding = pass.shader->createBinding();
    forEachChild(element, nullptr,
                 [&](const TiXmlElement* child) { readPassInput(pass.binding, child); });
    passes.push_back(pass);
}

void MaterialReader::readPassInput(ShaderBinding* binding, const TiXmlElement* element) const
{
    if (isNamed(element, "params")) {
        forEachChild(element, "param",
                     [&](const TiXmlElement* param) { readParam(binding, param); });
    } else if (isNamed(element, "targettextures")) {
        forEachChild(element, "targettexture",
                     [&](const TiXmlElement* target) { readTargetTexture(binding, target); });
    } else if (isNamed(element, "textures")) {
        forEachChild(element, nullptr, [&](const TiXmlElement* input) {
            if (isNamed(input, "texture"))
                readTexture(binding, input);
            if (isNamed(input, "cubemap"))
                readCubemap(binding, input);
        });
    }
}

void MaterialReader::readParam(ShaderBinding* binding, const TiXmlElement* element) const
{
    String name, type, value;
    if (readAttribute(element, "name", &name) && readAttribute(element, "type", &type) &&
        readAttribute(element, "value", &value)) {
        binding->addParam(type, name, value);
    }
}

void MaterialReader::readTargetTexture(ShaderBinding* binding, const TiXmlElement* element) const
{
    String id;
    if (!readAttribute(element, "id", &id))
        return;
    auto* targetBinding = new RenderTargetBinding();
    targetBinding->id = id;
    targetBinding->name = attributeOrEmpty(element, "name");
    targetBinding->mode = attributeEquals(element, "mode", "in") ? TARGET_MODE_IN : TARGET_MODE_OUT;
    binding->addRenderTargetBinding(targetBinding);
    // A binding whose id names no target keeps no texture and size 0.
    for (const ShaderRenderTarget* target : targets) {
        if (target->id == id) {
            std::printf("Assigning texture to %s\n", id.c_str());
            targetBinding->texture = target->texture;
            targetBinding->width = target->width;
            targetBinding->height = target->height;
        }
    }
    if (targetBinding->mode == TARGET_MODE_IN) {
        binding->addTexture(targetBinding->name, targetBinding->texture);
    }
}

void MaterialReader::readTexture(ShaderBinding* binding, const TiXmlElement* element) const
{
    String name;
    if (readText(element, &name)) {
        binding->addTexture(attributeOrEmpty(element, "name"),
                            lookUp<Texture>(registry, RES_TEXTURE, name));
    }
}

void MaterialReader::readCubemap(ShaderBinding* binding, const TiXmlElement* element) const
{
    String name;
    if (readText(element, &name)) {
        binding->addCubemap(attributeOrEmpty(element, "name"),
                            lookUp<Cubemap>(registry, RES_CUBEMAP, name));
    }
}

void MaterialReader::finish()
{
    for (const Pass& pass : passes)
        material->addShader(pass.shader, pass.binding, pass.ownsShader);
    for (ShaderRenderTarget* target : targets)
        material->addShaderRenderTarget(target);
}

const TiXmlElement* asElement(TiXmlNode* node)
{
    return node ? node->ToElement() : nullptr;
}

}  // namespace

Shader* MaterialManager::createShaderFromXMLNode(TiXmlNode* node)
{
    const TiXmlElement* element = asElement(node);
    const char* type = element ? element->Attribute("type") : nullptr;
    if (!type)
        return nullptr;
    // Only the last module of the type is asked: a shader an earlier module
    // made would be listed by it and kept by nobody.
    ZarnockShaderModule* serving = nullptr;
    for (ZarnockShaderModule* module : shaderModules) {
        if (module->getShaderType() == String(type))
            serving = module;
    }
    Shader* shader = serving ? serving->createShader(node) : nullptr;
    if (shader) {
        shader->numAreaLights = intAttributeOrZero(element, "numAreaLights");
        shader->numSpotLights = intAttributeOrZero(element, "numSpotLights");
    }
    return shader;
}

Cubemap* MaterialManager::cubemapFromXMLNode(TiXmlNode* node)
{
    const TiXmlElement* element = asElement(node);
    String name, text;
    if (!element || !readAttribute(element, "name", &name) || !readText(element, &text)) {
        return nullptr;
    }
    // Nothing is trimmed: a blank after a comma belongs to the next name.
    const std::vector<String> names = text.split(",");
    if (names.size() != 6) {
        Logger::log("Error: A cubemap must contain 6 images \n");
        return nullptr;
    }
    Texture* faces[6] = {};
    ResourceManager* resources = registry();
    for (int face = 5; face >= 0; --face) {
        faces[face] = lookUp<Texture>(resources, RES_TEXTURE, names[face]);
    }
    Cubemap* cubemap =
        renderer()->createCubemap(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    if (cubemap)
        cubemap->setResourceName(name);
    return cubemap;
}

Material* MaterialManager::materialFromXMLNode(TiXmlNode* node)
{
    const TiXmlElement* element = asElement(node);
    if (!element)
        return nullptr;
    auto* material = new Material(attributeOrEmpty(element, "name"));
    // Only render targets need the renderer: ask for it without insisting.
    MaterialReader reader(CoreServices::getInstance()->getRenderer(), registry(), material);
    // Targets are known before any pass names them, wherever they stand.
    forEachChild(element, "rendertargets",
                 [&](const TiXmlElement* section) { reader.readRenderTargets(section); });
    forEachChild(element, nullptr, [&](const TiXmlElement* child) { reader.readProperty(child); });
    reader.finish();
    return material;
}

Shader* MaterialManager::setShaderFromXMLNode(TiXmlNode* node)
{
    const TiXmlElement* element = asElement(node);
    bool madeForPass = false;
    return element ? readPassShader(registry(), element, &madeForPass) : nullptr;
}

}  // namespace Zarnock
