// One compiled GLSL shader object, vertex or fragment, made by the GLSL
// module from a source file and owned by the resource manager once
// registered. It keeps the parameters that shader definitions declare for it
// and owns their default values. Destroying a program that holds a shader
// object needs its GL context current.
#pragma once

#include <memory>
#include <vector>

#include "ZarnGLSLProgramParam.h"
#include "ZarnResource.h"

namespace Zarnock {

// Type 0 compiles as a vertex shader; every other type as a fragment shader.
enum GLSLProgramType : int {
    PROGRAM_VERTEX = 0,
    PROGRAM_FRAGMENT = 1,
};

class GLSLProgram : public Resource {
public:
    explicit GLSLProgram(int type);
    ~GLSLProgram() override;
    GLSLProgram(const GLSLProgram&) = delete;
    GLSLProgram& operator=(const GLSLProgram&) = delete;

    int getType() const { return type; }
    void addParam(const String& name, bool isAuto, int autoID, int paramType,
                  std::shared_ptr<void> defaultData);

    // The GL shader object of the last compilation; 0 before the first one.
    unsigned int shaderID = 0;
    // In order of declaration, from every definition that names the program.
    std::vector<GLSLProgramParam> params;

private:
    int type = PROGRAM_VERTEX;
};

}  // namespace Zarnock
