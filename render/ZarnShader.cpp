/*
 * Builds shaders as RES_SHADER resources tagged with their type. A fixed shader hands out
 * FixedShaderBinding objects tied to itself.
 */
#include "ZarnShader.h"

#include "ZarnShaderBinding.h"

namespace Zarnock {

Shader::Shader(int newType) : Resource(RES_SHADER), type(newType) {}

Shader::~Shader() = default;

void Shader::setName(const String& newName)
{
    this->name = newName;
}

FixedShader::FixedShader() : Shader(SHADER_TYPE_FIXED) {}

FixedShader::~FixedShader() = default;

ShaderBinding* FixedShader::createBinding()
{
    return new FixedShaderBinding(this);
}

}  // namespace Zarnock
