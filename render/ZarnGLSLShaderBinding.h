// The inputs of one GLSL pass for one user: textures and cube maps under the
// sampler names that receive their texture units, and parameter values by
// name. Textures (of which it holds uses), cube maps and the shader stay
// their owners'; the values that addParam makes from text belong to the
// binding. No GL.
#pragma once

#include <vector>

#include "ZarnShaderBinding.h"
#include "ZarnTextureUse.h"

namespace Zarnock {

class Cubemap;
class GLSLShader;
class Texture;

struct GLSLTextureBinding {
    TextureUse texture;
    String name;
};

struct GLSLCubemapBinding {
    Cubemap* cubemap = nullptr;
    String name;
};

class GLSLShaderBinding : public ShaderBinding {
public:
    explicit GLSLShaderBinding(GLSLShader* shader);
    ~GLSLShaderBinding() override;
    GLSLShaderBinding(const GLSLShaderBinding&) = delete;
    GLSLShaderBinding& operator=(const GLSLShaderBinding&) = delete;

    // Removes the first texture bound under the name, if any; cube maps stay.
    void clearTexture(const String& name) override;
    // The same name may be bound more than once.
    void addTexture(const String& name, Texture* texture) override;
    // A local parameter holding the value made from the text; it overrides
    // the program parameter of the same name and is read as that one's type.
    void addParam(const String& typeName, const String& name, const String& value) override;
    void addCubemap(const String& name, Cubemap* cubemap) override;

    std::vector<GLSLTextureBinding> textures;
    std::vector<GLSLCubemapBinding> cubemaps;
    GLSLShader* glslShader = nullptr;
};

}  // namespace Zarnock
