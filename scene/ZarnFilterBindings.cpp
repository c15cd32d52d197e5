#include "ZarnFilterBindings.h"

#include "ZarnMaterial.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

namespace Zarnock {

FilterBindings::FilterBindings() = default;

FilterBindings::~FilterBindings() = default;

void FilterBindings::replace(const Material& material)
{
    // Bindings belong to the shader that made them: a new material gets its
    // own, never those of the one before.
    bindings.clear();
    for (int i = 0; i < material.getNumShaders(); ++i) {
        Shader* shader = material.getShader(static_cast<unsigned int>(i));
        bindings.emplace_back(shader ? shader->createBinding() : nullptr);
    }
}

ShaderBinding* FilterBindings::get(unsigned int pass) const
{
    return pass < bindings.size() ? bindings[pass].get() : nullptr;
}

}  // namespace Zarnock
