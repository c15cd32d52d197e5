// Engine modules, installed through CoreServices::installModule, which lists
// them without owning them. A shader module turns source files into programs
// and material definitions into shaders; it lists the shaders it made but
// does not own them.
#pragma once

#include <vector>

#include "ZarnString.h"

class TiXmlNode;

namespace Zarnock {

class Material;
class Renderer;
class Resource;
class Shader;
class ShaderBinding;

enum ModuleType : int {
    MODULE_SHADER = 0,
};

class ZarnockModule {
public:
    ZarnockModule() = default;
    explicit ZarnockModule(int newType) : type(newType) {}
    virtual ~ZarnockModule();

    int getType() const { return type; }

protected:
    int type = MODULE_SHADER;
};

class ZarnockShaderModule : public ZarnockModule {
public:
    ZarnockShaderModule() : ZarnockModule(MODULE_SHADER) {}
    ~ZarnockShaderModule() override;

    virtual bool acceptsExtension(const String& extension) = 0;
    // A new program resource, or null when the module cannot make one.
    virtual Resource* createProgramFromFile(const String& extension, const String& fullPath) = 0;
    virtual String getShaderType() = 0;
    virtual Shader* createShader(TiXmlNode* definition) = 0;
    virtual bool applyShaderMaterial(Renderer* renderer, Material* material,
                                     ShaderBinding* localOptions, unsigned int shaderIndex) = 0;
    virtual void clearShader() = 0;
    virtual void reloadPrograms() = 0;

    // Every shader this module created; the renderer finds a shader's module here.
    std::vector<Shader*> shaders;
};

}  // namespace Zarnock
