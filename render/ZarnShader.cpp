#include "ZarnShader.h"

#include "ZarnShaderBinding.h"

namespace Zarnock {

Shader::Shader(int type) : Resource(RES_SHADER), type(type) {}

Shader::~Shader() = default;

void Shader::setName(const String& name) { this->name = name; }

FixedShader::FixedShader() : Shader(SHADER_TYPE_FIXED) {}

FixedShader::~FixedShader() = default;

ShaderBinding* FixedShader::createBinding() { return new FixedShaderBinding(this); }

}  // namespace Zarnock
