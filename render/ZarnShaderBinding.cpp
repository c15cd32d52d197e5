/*
 * Holds a pass's parameter records and render-target records, plus the texture and cube-map lists
 * of the fixed-function binding. Each render-target record is stored in the full list and in
 * exactly one of the in or out lists, chosen by its mode. Only the full list is walked when
 * deleting, so each record is freed once. Parameters are owned through unique_ptr and found by a
 * linear scan.
 */
#include "ZarnShaderBinding.h"

#include <cstdio>

#include "ZarnShader.h"

namespace Zarnock {

namespace {

// Script handles arrive with any index: out of range reads as null.
template <typename Pointer>
Pointer* entryAt(const std::vector<Pointer*>& list, unsigned int index)
{
    // With two entries, index 2 or any larger one gives null. A negative int converted to unsigned
    // wraps to a large value, so it reads null as well.
    return index < list.size() ? list[index] : nullptr;
}

}  // namespace

ShaderBinding::ShaderBinding(Shader* newShader) : shader(newShader) {}

ShaderBinding::~ShaderBinding()
{
    // The in and out lists hold the same records.
    for (RenderTargetBinding* binding : renderTargetBindings)
        delete binding;
}

void ShaderBinding::clearTexture(const String&) {}

void ShaderBinding::addTexture(const String&, Texture*) {}

void ShaderBinding::addParam(const String&, const String&, const String&) {}

void ShaderBinding::addCubemap(const String&, Cubemap*) {}

int ShaderBinding::getNumLocalParams() const
{
    return static_cast<int>(localParams.size());
}

LocalShaderParam* ShaderBinding::getLocalParam(unsigned int index) const
{
    // The same bounds check is written inline because this list holds unique_ptr rather than the
    // raw pointers entryAt takes.
    return index < localParams.size() ? localParams[index].get() : nullptr;
}

LocalShaderParam* ShaderBinding::getLocalParamByName(const String& name) const
{
    for (const auto& param : localParams) {
        // Names must be exactly equal, and when a name repeats, the record added first wins.
        if (param->name == name)
            return param.get();
    }
    return nullptr;
}

LocalShaderParam* ShaderBinding::addLocalParam(const String& name, void* data)
{
    auto param = std::make_unique<LocalShaderParam>();
    param->name = name;
    param->data = data;
    localParams.push_back(std::move(param));
    // The returned pointer stays valid while the binding lives, because growing the vector moves
    // the unique_ptrs and not the records they own.
    return localParams.back().get();
}

LocalShaderParam* ShaderBinding::addOwnedLocalParam(const String& name, std::shared_ptr<void> data)
{
    // The raw pointer is taken before data is moved into ownedData, and the shared_ptr then keeps
    // the value alive as long as the record.
    LocalShaderParam* param = addLocalParam(name, data.get());
    param->ownedData = std::move(data);
    return param;
}

int ShaderBinding::getNumRenderTargetBindings() const
{
    return static_cast<int>(renderTargetBindings.size());
}

RenderTargetBinding* ShaderBinding::getRenderTargetBinding(unsigned int index) const
{
    return entryAt(renderTargetBindings, index);
}

int ShaderBinding::getNumInTargetBindings() const
{
    return static_cast<int>(inTargetBindings.size());
}

RenderTargetBinding* ShaderBinding::getInTargetBinding(unsigned int index) const
{
    return entryAt(inTargetBindings, index);
}

int ShaderBinding::getNumOutTargetBindings() const
{
    return static_cast<int>(outTargetBindings.size());
}

RenderTargetBinding* ShaderBinding::getOutTargetBinding(unsigned int index) const
{
    return entryAt(outTargetBindings, index);
}

void ShaderBinding::addRenderTargetBinding(RenderTargetBinding* binding)
{
    if (!binding)
        return;
    renderTargetBindings.push_back(binding);
    // Any mode other than TARGET_MODE_IN lands in the out list, so a mode of 2 is treated as out.
    if (binding->mode != TARGET_MODE_IN) {
        outTargetBindings.push_back(binding);
        std::printf("Adding out target binding [%s]\n", binding->id.c_str());
    } else {
        inTargetBindings.push_back(binding);
        std::printf("Adding in target binding [%s] [%s]\n", binding->id.c_str(),
                    binding->name.c_str());
    }
}

FixedShaderBinding::FixedShaderBinding(FixedShader* newShader)
    : ShaderBinding(newShader), fixedShader(newShader)
{
}

FixedShaderBinding::~FixedShaderBinding() = default;

void FixedShaderBinding::addTexture(const String&, Texture* texture)
{
    // Each texture is stored wrapped in a TextureUse made from the pointer.
    textures.emplace_back(texture);
}

void FixedShaderBinding::addParam(const String&, const String&, const String&) {}

void FixedShaderBinding::addCubemap(const String&, Cubemap* cubemap)
{
    cubemaps.push_back(cubemap);
}

Texture* FixedShaderBinding::getDiffuseTexture() const
{
    // addTexture only appends, so the front entry is the first texture ever added.
    return textures.empty() ? nullptr : textures.front().get();
}

std::vector<Texture*> FixedShaderBinding::getTextures() const
{
    // Returns a new vector of plain pointers taken from the uses; this copy holds no uses of its
    // own.
    return {textures.begin(), textures.end()};
}

}  // namespace Zarnock
