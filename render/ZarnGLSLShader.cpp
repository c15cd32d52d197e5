#include "ZarnGLSLShader.h"

#include <cassert>

#include <epoxy/gl.h>

#include "ZarnGLSLProgram.h"
#include "ZarnGLSLShaderBinding.h"

namespace Zarnock {

namespace {

// The renderer feeds vertex tangents to this generic attribute, from client
// arrays and from vertex buffers alike.
constexpr GLuint TANGENT_ATTRIBUTE = 6;

// A program whose source could not be read has no shader object to attach.
void attachIfCompiled(GLuint program, GLuint shader)
{
    if (shader != 0)
        glAttachShader(program, shader);
}

void detachIfCompiled(GLuint program, GLuint shader)
{
    if (shader != 0)
        glDetachShader(program, shader);
}

}  // namespace

GLSLShader::GLSLShader(GLSLProgram* newVp, GLSLProgram* newFp)
    : Shader(SHADER_TYPE_GLSL), vp(newVp), fp(newFp)
{
    assert(newVp && newFp && "a shader is linked from two found programs");
    attachedVertexShader = newVp->shaderID;
    attachedFragmentShader = newFp->shaderID;
    programID = glCreateProgram();
    attachIfCompiled(programID, attachedFragmentShader);
    attachIfCompiled(programID, attachedVertexShader);
    glBindAttribLocation(programID, TANGENT_ATTRIBUTE, "vTangent");
    glLinkProgram(programID);
}

GLSLShader::~GLSLShader()
{
    detachIfCompiled(programID, attachedFragmentShader);
    detachIfCompiled(programID, attachedVertexShader);
    glDeleteProgram(programID);
}

ShaderBinding* GLSLShader::createBinding()
{
    return new GLSLShaderBinding(this);
}

}  // namespace Zarnock
