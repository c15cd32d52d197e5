// The engine's shader module, of shader type "glsl": compiles "vert" and
// "frag" sources into programs, links the shaders of material definitions and
// applies GLSL material passes for the renderer. It lists the programs and
// shaders it made; the resource manager owns them. Making the module needs no
// context; compiling, linking and applying need the GL context current.
#pragma once

#include <vector>

#include "ZarnGLSLProgram.h"
#include "ZarnModule.h"

class TiXmlElement;

namespace Zarnock {

class GLSLShader;

class GLSLShaderModule : public ZarnockShaderModule {
public:
    GLSLShaderModule();
    ~GLSLShaderModule() override;
    GLSLShaderModule(const GLSLShaderModule&) = delete;
    GLSLShaderModule& operator=(const GLSLShaderModule&) = delete;

    // Exactly "vert" or "frag".
    bool acceptsExtension(const String& extension) override;
    // Null for any other extension. A source that fails to compile still
    // gives a program.
    GLSLProgram* createProgramFromFile(const String& extension, const String& fullPath) override;
    String getShaderType() override;
    // Null unless the definition names a registered vertex and fragment
    // program; parameters reach the programs it names either way.
    Shader* createShader(TiXmlNode* definition) override;
    // Sets the lights, program, uniforms and textures of the pass for the
    // next draws. Always true.
    bool applyShaderMaterial(Renderer* renderer, Material* material, ShaderBinding* localOptions,
                             unsigned int shaderIndex) override;
    void clearShader() override;
    // Recompiles every program from its resource path. Shaders linked before
    // keep the shader objects they were linked with.
    void reloadPrograms() override;

    GLSLProgram* createGLSLProgram(const String& fileName, int type);
    // A source that cannot be read leaves the program's shader object as it
    // was, with a log line.
    void recreateGLSLProgram(GLSLProgram* program, const String& fileName, int type);
    void addParamToProgram(GLSLProgram* program, TiXmlNode* param);

    void updateGLSLParam(Renderer* renderer, GLSLShader* shader, GLSLProgramParam& param,
                         ShaderBinding* materialOptions, ShaderBinding* localOptions);
    // Each acts only for a light index below the renderer's matching count.
    void setGLSLAreaLightPositionParameter(Renderer* renderer, GLSLProgramParam& param, int index);
    void setGLSLAreaLightColorParameter(Renderer* renderer, GLSLProgramParam& param, int index);
    void setGLSLSpotLightPositionParameter(Renderer* renderer, GLSLProgramParam& param, int index);
    void setGLSLSpotLightColorParameter(Renderer* renderer, GLSLProgramParam& param, int index);
    void setGLSLSpotLightDirectionParameter(Renderer* renderer, GLSLProgramParam& param, int index);
    void setGLSLSpotLightTextureMatrixParameter(Renderer* renderer, GLSLProgramParam& param,
                                                int index);

    const std::vector<GLSLProgram*>& getPrograms() const { return programs; }

private:
    // The registered program named by the element's "source" into slot; an
    // element without "source" leaves the slot as it was.
    void readProgramElement(TiXmlElement* element, GLSLProgram** slot);
    void updateAutoParam(Renderer* renderer, GLSLProgramParam& param);
    void uploadParams(Renderer* renderer, GLSLShader* shader, ShaderBinding* materialOptions,
                      ShaderBinding* localOptions);

    std::vector<GLSLProgram*> programs;
};

}  // namespace Zarnock
