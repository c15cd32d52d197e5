// How a material pass is drawn: a named shader resource, either the
// fixed-function pipeline or a linked GLSL program pair (GLSLShader). Every
// shader makes the binding class that carries its pass inputs. Shaders live
// in the resource registry, or in the material that made one for a single
// pass; bindings made by createBinding belong to the caller. No GL here.
#pragma once

#include "ZarnResource.h"
#include "ZarnString.h"

namespace Zarnock {

class FixedShaderBinding;
class ShaderBinding;

enum ShaderType : int {
    SHADER_TYPE_FIXED = 0,
    SHADER_TYPE_GLSL = 1,
};

class Shader : public Resource {
public:
    // The resource name and path are left for the registering caller.
    explicit Shader(int type);
    ~Shader() override;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    int getType() const { return type; }
    const String& getName() const { return name; }
    void setName(const String& name);

    // A new binding of this shader's own binding class; the caller owns it.
    virtual ShaderBinding* createBinding() = 0;

    // Set from the shader definition after construction, read when a GLSL
    // pass loads the scene's lights.
    int numSpotLights = 0;
    int numAreaLights = 0;

protected:
    String name;
    int type = SHADER_TYPE_FIXED;
};

// The fixed-function pipeline: the renderer sets the material colours and
// the diffuse texture of the material's own binding.
class FixedShader : public Shader {
public:
    FixedShader();
    ~FixedShader() override;

    ShaderBinding* createBinding() override;
};

}  // namespace Zarnock
