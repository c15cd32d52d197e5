#include "ZarnGLSLProgram.h"

#include <utility>

#include <epoxy/gl.h>

namespace Zarnock {

GLSLProgram::GLSLProgram(int newType) : Resource(RES_PROGRAM), type(newType) {}

GLSLProgram::~GLSLProgram()
{
    // A program whose source never compiled holds no object, and needs no
    // context to go.
    if (shaderID != 0)
        glDeleteShader(shaderID);
}

void GLSLProgram::addParam(const String& name, bool isAuto, int autoID, int paramType,
                           std::shared_ptr<void> defaultData)
{
    GLSLProgramParam param;
    param.name = name;
    param.isAuto = isAuto;
    param.autoID = autoID;
    param.paramType = paramType;
    param.defaultData = std::move(defaultData);
    params.push_back(std::move(param));
}

}  // namespace Zarnock
