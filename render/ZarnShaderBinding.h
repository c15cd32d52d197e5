// The inputs of one shader pass for one user: textures and cube maps by
// sampler name, parameter values by name, and render-target bindings. A
// binding owns its parameter and render-target records, and the parameter
// values it made itself; values handed to addLocalParam, the shader, the
// textures (of which it holds uses) and the cube maps stay their owners'.
// No GL here.
#pragma once

#include <memory>
#include <vector>

#include "ZarnGlobals.h"
#include "ZarnString.h"
#include "ZarnTextureUse.h"

namespace Zarnock {

class Cubemap;
class FixedShader;
class Shader;
class Texture;

enum RenderTargetMode : int {
    TARGET_MODE_IN = 0,   // the pass samples the target
    TARGET_MODE_OUT = 1,  // the pass draws into it; every value but 0 counts as out
};

// A parameter value by name. `data` points at the value where it lives (a
// Number, or a Vector3 for three-number parameters), so later changes of the
// value are seen when the pass is applied.
struct LocalShaderParam {
    String name;
    void* data = nullptr;
    // Holds `data` alive when the binding made the value itself.
    std::shared_ptr<void> ownedData;
};

// One pass's use of a render target of its material.
struct RenderTargetBinding {
    String id;    // the material render target it refers to
    String name;  // sampler name under which a mode-in pass reads the target
    int mode = TARGET_MODE_IN;
    Texture* texture = nullptr;  // the target's colour texture; not owned
    Number width = 0;
    Number height = 0;
};

class ShaderBinding {
public:
    explicit ShaderBinding(Shader* shader);
    virtual ~ShaderBinding();
    ShaderBinding(const ShaderBinding&) = delete;
    ShaderBinding& operator=(const ShaderBinding&) = delete;

    // The base bodies do nothing: a bare binding only carries parameters and
    // render targets.
    virtual void clearTexture(const String& name);
    virtual void addTexture(const String& name, Texture* texture);
    virtual void addParam(const String& type, const String& name, const String& value);
    virtual void addCubemap(const String& name, Cubemap* cubemap);

    Shader* getShader() const { return shader; }

    // Index getters answer null for an index at or beyond the count.
    int getNumLocalParams() const;
    LocalShaderParam* getLocalParam(unsigned int index) const;
    // The first parameter with exactly that name (case and length count).
    LocalShaderParam* getLocalParamByName(const String& name) const;
    // The binding keeps the pointer, not a copy of the value.
    LocalShaderParam* addLocalParam(const String& name, void* data);
    // For values the binding makes itself: kept alive as long as the binding.
    LocalShaderParam* addOwnedLocalParam(const String& name, std::shared_ptr<void> data);

    int getNumRenderTargetBindings() const;
    RenderTargetBinding* getRenderTargetBinding(unsigned int index) const;
    int getNumInTargetBindings() const;
    RenderTargetBinding* getInTargetBinding(unsigned int index) const;
    int getNumOutTargetBindings() const;
    RenderTargetBinding* getOutTargetBinding(unsigned int index) const;
    // Takes ownership of the record, which must come once; prints which list
    // it joins. Null is ignored.
    void addRenderTargetBinding(RenderTargetBinding* binding);

protected:
    Shader* shader = nullptr;

private:
    std::vector<std::unique_ptr<LocalShaderParam>> localParams;
    std::vector<RenderTargetBinding*> renderTargetBindings;
    std::vector<RenderTargetBinding*> inTargetBindings;
    std::vector<RenderTargetBinding*> outTargetBindings;
};

// The fixed-function pass inputs: textures and cube maps in order of
// addition, names and parameters ignored. Only the first texture is drawn.
class FixedShaderBinding : public ShaderBinding {
public:
    explicit FixedShaderBinding(FixedShader* shader);
    ~FixedShaderBinding() override;

    // clearTexture keeps the base body, so "clear, then add" only appends.
    void addTexture(const String& name, Texture* texture) override;
    void addParam(const String& type, const String& name, const String& value) override;
    void addCubemap(const String& name, Cubemap* cubemap) override;

    // The first texture added, or null.
    Texture* getDiffuseTexture() const;
    std::vector<Texture*> getTextures() const;
    const std::vector<Cubemap*>& getCubemaps() const { return cubemaps; }
    FixedShader* getFixedShader() const { return fixedShader; }

private:
    std::vector<TextureUse> textures;
    std::vector<Cubemap*> cubemaps;
    FixedShader* fixedShader = nullptr;
};

}  // namespace Zarnock
