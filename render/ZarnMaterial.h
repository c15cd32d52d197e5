// A named drawing resource: passes (a shader with the material's own binding
// each), the render targets they draw into, and the fixed-function colours.
// It owns its bindings and target records; shaders stay the registry's, except
// one made for a single pass. Registered materials belong to the resource
// manager. No GL here, but deleting one frees a target's depth texture.
#pragma once

#include <vector>

#include "ZarnColor.h"
#include "ZarnResource.h"
#include "ZarnString.h"

namespace Zarnock {

class Shader;
class ShaderBinding;
class Texture;

// One render target a material declares.
struct ShaderRenderTarget {
    String id;  // what RenderTargetBinding::id refers to
    Number width = 0;
    Number height = 0;
    int sizeMode = 0;  // kept with the target; nothing reads it
    // The colour texture the renderer made for the target; the material
    // never deletes it.
    Texture* texture = nullptr;
    // The depth texture made with it so the target has depth. Nothing else
    // holds it, so the material deletes it with the record.
    Texture* depthTexture = nullptr;
};

class Material : public Resource {
public:
    // The name is the material's own; the resource name is the registry's.
    explicit Material(const String& name);
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const String& getName() const { return name; }

    // Index getters answer null for an index at or beyond the count.
    int getNumShaders() const;
    Shader* getShader(unsigned int index) const;
    ShaderBinding* getShaderBinding(unsigned int index) const;
    // Appends a pass; the material takes the binding, and the shader too
    // when ownsShader says it was made for this pass alone.
    void addShader(Shader* shader, ShaderBinding* binding, bool ownsShader = false);

    int getNumShaderRenderTargets() const;
    ShaderRenderTarget* getShaderRenderTarget(unsigned int index) const;
    // Takes ownership of the record (not of its colour texture); null is ignored.
    void addShaderRenderTarget(ShaderRenderTarget* target);

    void loadMaterial(const String&) {}

    Number specularValue = 75.0;    // shininess of the fixed-function state
    Number specularStrength = 1.0;  // fourth component of the specular colour
    Color specularColor;
    Color diffuseColor;
    bool fp16RenderTargets = false;

private:
    // Parallel lists: entry i of each describes pass i.
    std::vector<Shader*> shaders;
    std::vector<ShaderBinding*> shaderBindings;
    std::vector<bool> ownedShaders;
    std::vector<ShaderRenderTarget*> renderTargets;
    String name;
};

}  // namespace Zarnock
