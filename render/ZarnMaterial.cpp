#include "ZarnMaterial.h"

#include "ZarnLogger.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"

namespace Zarnock {

Material::Material(const String& newName) : Resource(RES_MATERIAL), name(newName) {}

Material::~Material()
{
    Logger::log("deleting material (%s)\n", name.c_str());
    for (ShaderBinding* binding : shaderBindings)
        delete binding;
    // Registered shaders may serve other materials; only a pass's own goes.
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (ownedShaders[i])
            delete shaders[i];
    }
    // Users of the material may still hold a target's colour texture.
    for (ShaderRenderTarget* target : renderTargets) {
        delete target->depthTexture;
        delete target;
    }
}

int Material::getNumShaders() const
{
    return static_cast<int>(shaders.size());
}

// Script handles arrive with any index: out of range reads as null.
Shader* Material::getShader(unsigned int index) const
{
    return index < shaders.size() ? shaders[index] : nullptr;
}

ShaderBinding* Material::getShaderBinding(unsigned int index) const
{
    return index < shaderBindings.size() ? shaderBindings[index] : nullptr;
}

void Material::addShader(Shader* shader, ShaderBinding* binding, bool ownsShader)
{
    shaders.push_back(shader);
    shaderBindings.push_back(binding);
    ownedShaders.push_back(ownsShader);
}

int Material::getNumShaderRenderTargets() const
{
    return static_cast<int>(renderTargets.size());
}

ShaderRenderTarget* Material::getShaderRenderTarget(unsigned int index) const
{
    return index < renderTargets.size() ? renderTargets[index] : nullptr;
}

void Material::addShaderRenderTarget(ShaderRenderTarget* target)
{
    if (target)
        renderTargets.push_back(target);
}

}  // namespace Zarnock
