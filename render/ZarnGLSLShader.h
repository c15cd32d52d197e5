// A linked GLSL program pair: the shader of a GLSL material pass. It keeps
// the two programs it was linked from without owning them (they are resources
// of their own, possibly shared). It owns its GL program object: construction
// and destruction need the GL context current.
#pragma once

#include "ZarnShader.h"

namespace Zarnock {

class GLSLProgram;

class GLSLShader : public Shader {
public:
    // Links the fragment and the vertex program's current shader objects, with
    // "vTangent" at the renderer's tangent attribute. The link status is not
    // reported.
    GLSLShader(GLSLProgram* vp, GLSLProgram* fp);
    ~GLSLShader() override;
    GLSLShader(const GLSLShader&) = delete;
    GLSLShader& operator=(const GLSLShader&) = delete;

    ShaderBinding* createBinding() override;

    unsigned int programID = 0;
    GLSLProgram* vp = nullptr;
    GLSLProgram* fp = nullptr;

private:
    // The shader objects attached at link time. Teardown detaches these
    // rather than asking the programs, which the resource manager may have
    // deleted already, and whose objects a recompilation may have replaced.
    unsigned int attachedVertexShader = 0;
    unsigned int attachedFragmentShader = 0;
};

}  // namespace Zarnock
