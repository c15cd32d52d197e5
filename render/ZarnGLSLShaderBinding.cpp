/*
 * Stores the texture, cube map and parameter bindings of a pass without touching GL; the module's
 * apply code reads these vectors in order when the pass is applied.
 */
#include "ZarnGLSLShaderBinding.h"

#include <algorithm>

#include "ZarnGLSLProgramParam.h"
#include "ZarnGLSLShader.h"

namespace Zarnock {

GLSLShaderBinding::GLSLShaderBinding(GLSLShader* newShader)
    : ShaderBinding(newShader), glslShader(newShader)
{
}

GLSLShaderBinding::~GLSLShaderBinding() = default;

void GLSLShaderBinding::clearTexture(const String& name)
{
    // Only the first matching entry is erased, so a name bound twice needs two calls.
    const auto bound =
        std::find_if(textures.begin(), textures.end(),
                     [&name](const GLSLTextureBinding& entry) { return entry.name == name; });
    if (bound != textures.end())
        textures.erase(bound);
}

void GLSLShaderBinding::addTexture(const String& name, Texture* texture)
{
    // Insertion order decides which texture unit each sampler receives when the pass is applied.
    textures.push_back(GLSLTextureBinding{TextureUse(texture), name});
}

void GLSLShaderBinding::addParam(const String& typeName, const String& name, const String& value)
{
    int paramType = PARAM_NONE;
    // The type code is dropped; when the pass is applied, the value is read as the program
    // parameter's declared type.
    addOwnedLocalParam(name, GLSLProgramParam::createParamData(&paramType, typeName, value));
}

void GLSLShaderBinding::addCubemap(const String& name, Cubemap* cubemap)
{
    cubemaps.push_back(GLSLCubemapBinding{cubemap, name});
}

}  // namespace Zarnock
