// GLSL programs and shaders on a real context: sources compiled as stored,
// compile errors on standard output, linking from definitions, reloading,
// and teardown in the order the resource registry uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "GLSLTestRig.h"
#include "ZarnGLSLShader.h"
#include "ZarnResourceManager.h"

using namespace Zarnock;
using namespace Zarnock::PlainColors;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

const char* const RED_FRAGMENT = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* const GREEN_FRAGMENT = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
constexpr int EXACT = 0;

// Returns 0 when the query fails, because GL leaves the output untouched on error and the value
// starts at 0.
GLint shaderValue(GLuint shader, GLenum name)
{
    GLint value = 0;
    glGetShaderiv(shader, name, &value);
    return value;
}

GLint programValue(GLuint program, GLenum name)
{
    GLint value = 0;
    glGetProgramiv(program, name, &value);
    return value;
}

// At most four names come back because both the buffer and the limit passed to GL are 4. Each
// shader linked here holds two.
std::vector<GLuint> attachedShaders(GLuint program)
{
    GLuint names[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, names);
    return std::vector<GLuint>(names, names + count);
}

// GL reports a log length of 0 for an empty log and counts the terminator otherwise. The +1 always
// leaves room for a terminated string, so an empty log yields "". Returning data() stops at the
// first NUL.
std::string infoLogOf(GLuint shader)
{
    std::vector<char> log(static_cast<size_t>(shaderValue(shader, GL_INFO_LOG_LENGTH)) + 1, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

// Builds a definition with type "glsl" and vp listed before fp. The three names are inserted as
// given.
std::string definitionOf(const std::string& name, const std::string& vertex,
                         const std::string& fragment)
{
    return "<shader name=\"" + name + "\" type=\"glsl\"><vp source=\"" + vertex +
           "\"/><fp source=\"" + fragment + "\"/></shader>";
}

}  // namespace

class GLSLShaderTest : public GLSLTestRig {
protected:
    // The window's centre after a quad drawn with the shader's program alone.
    Rgba drawnWith(const GLSLShader& shader)
    {
        // Clearing to black first means the sampled pixel shows only what the quad drew.
        clearTo(0, 0, 0);
        glUseProgram(shader.programID);
        drawWindowQuad();
        // Unbinding the program afterwards keeps it from shading later draws in the same test.
        glUseProgram(0);
        return pixelAt(width / 2, height / 2);
    }
};

TEST_F(GLSLShaderTest, SourcesBecomeRegisteredProgramsOfTheirType)
{
    // One capture spans both additions, so both "Adding" lines must appear in the same text.
    CaptureStderr();
    GLSLProgram* vertex = addProgram("plain.vert", PASS_THROUGH_VERTEX);
    GLSLProgram* fragment = addProgram("plain.frag", RED_FRAGMENT);
    const std::string log = GetCapturedStderr();
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);

    EXPECT_THAT(log, HasSubstr("Adding GLSL vertex program " + pathOf("plain.vert") + "\n"));
    EXPECT_THAT(log, HasSubstr("Adding GLSL fragment program " + pathOf("plain.frag") + "\n"));
    EXPECT_EQ(shaderValue(vertex->shaderID, GL_SHADER_TYPE), GL_VERTEX_SHADER);
    EXPECT_EQ(shaderValue(fragment->shaderID, GL_SHADER_TYPE), GL_FRAGMENT_SHADER);
    EXPECT_EQ(shaderValue(vertex->shaderID, GL_COMPILE_STATUS), GL_TRUE);
    EXPECT_EQ(shaderValue(fragment->shaderID, GL_COMPILE_STATUS), GL_TRUE);
    EXPECT_EQ(vertex->getResourceType(), RES_PROGRAM);
    EXPECT_EQ(fragment->getResourcePath().getSTLString(), pathOf("plain.frag"));
    // The module lists programs in the order they were added.
    EXPECT_EQ(module.getPrograms(), (std::vector<GLSLProgram*>{vertex, fragment}));
}

TEST_F(GLSLShaderTest, SourcesAreCompiledExactlyAsStored)
{
    // A version line compiles only as the very first line, so nothing may be
    // put before the stored text; Windows line ends stay as they are.
    GLSLProgram* program = addProgram(
        "stored.frag", "#version 110\r\nvoid main() {\r\n    gl_FragColor = vec4(1.0);\r\n}\r\n");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(shaderValue(program->shaderID, GL_COMPILE_STATUS), GL_TRUE)
        << infoLogOf(program->shaderID);
}

// An unsuccessful compile still returns a program object and registers it under its name; it is
// not dropped.
TEST_F(GLSLShaderTest, ACompileErrorIsPrintedWithTheDriversLogAndTheProgramStays)
{
    // Format directives in the source must reach the output as text.
    CaptureStdout();
    // %s, %n and %d would be consumed if the source or the log were used as a printf format. The
    // check below requires them to appear verbatim.
    GLSLProgram* program = addProgram("broken.frag", "void main() { gl_FragColor = %s%n%d; }\n");
    const std::string printed = GetCapturedStdout();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(shaderValue(program->shaderID, GL_COMPILE_STATUS), GL_FALSE);
    // The expected output is built from the driver's own log, so the test holds whatever wording
    // the driver uses.
    const std::string driverLog = infoLogOf(program->shaderID);
    EXPECT_FALSE(driverLog.empty());
    EXPECT_THAT(printed, HasSubstr("GLSL ERROR: " + driverLog + "\n"));
    EXPECT_EQ(resources()->getResource(RES_PROGRAM, "broken.frag"), program);
}

TEST_F(GLSLShaderTest, ALinkedShaderHoldsBothProgramsAndTheTangentAttribute)
{
    addProgram("tangent.vert",
               "attribute vec3 vTangent;\n"
               "void main() {\n"
               "    gl_TexCoord[0] = vec4(vTangent, 1.0);\n"
               "    gl_Position = ftransform();\n"
               "}\n");
    GLSLProgram* fragment =
        addProgram("tangent.frag", "void main() { gl_FragColor = gl_TexCoord[0]; }\n");
    GLSLShader* shader = addShader(definitionOf("lit", "tangent.vert", "tangent.frag"));
    ASSERT_NE(shader, nullptr);
    // The vertex program is read back from the shader because the result of addProgram for it was
    // not kept.
    GLSLProgram* vertex = shader->vp;

    EXPECT_EQ(shader->getName().getSTLString(), "lit");
    EXPECT_EQ(shader->getType(), SHADER_TYPE_GLSL);
    EXPECT_EQ(shader->getResourceType(), RES_SHADER);
    EXPECT_EQ(shader->fp, fragment);
    EXPECT_EQ(programValue(shader->programID, GL_LINK_STATUS), GL_TRUE);
    EXPECT_THAT(attachedShaders(shader->programID),
                UnorderedElementsAre(vertex->shaderID, fragment->shaderID));
    // GL applies attribute bindings only at link time, so vTangent at location 6 shows the binding
    // was made before linking.
    EXPECT_EQ(glGetAttribLocation(shader->programID, "vTangent"), 6);
    EXPECT_EQ(module.shaders, (std::vector<Shader*>{shader}));
}

TEST_F(GLSLShaderTest, FragmentBeforeVertexGivesTheSameShader)
{
    addProgram("order.vert", PASS_THROUGH_VERTEX);
    addProgram("order.frag", GREEN_FRAGMENT);
    GLSLShader* vertexFirst = addShader(definitionOf("a", "order.vert", "order.frag"));
    // This definition lists fp before vp and has no type attribute. It must still resolve to the
    // same program objects as the first.
    GLSLShader* fragmentFirst = addShader(
        R"(<shader name="b"><fp source="order.frag"/><vp source="order.vert"/></shader>)");
    ASSERT_NE(vertexFirst, nullptr);
    ASSERT_NE(fragmentFirst, nullptr);

    EXPECT_EQ(fragmentFirst->vp, vertexFirst->vp);
    EXPECT_EQ(fragmentFirst->fp, vertexFirst->fp);
    // Green at the centre shows the fragment program, not just the vertex one, took part in the
    // link.
    EXPECT_TRUE(pixelNear(drawnWith(*vertexFirst), GREEN, EXACT));
    EXPECT_TRUE(pixelNear(drawnWith(*fragmentFirst), GREEN, EXACT));
}

TEST_F(GLSLShaderTest, ReloadingServesShadersLinkedAfterwardsOnly)
{
    addProgram("reload.vert", PASS_THROUGH_VERTEX);
    GLSLProgram* fragment = addProgram("reload.frag", RED_FRAGMENT);
    GLSLShader* before = addShader(definitionOf("before", "reload.vert", "reload.frag"));
    ASSERT_NE(before, nullptr);
    // The old GL name is kept so the reload can be seen to create a new shader object.
    const GLuint firstObject = fragment->shaderID;

    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before reloadPrograms reads it.
    std::ofstream(pathOf("reload.frag"), std::ios::binary | std::ios::trunc) << GREEN_FRAGMENT;
    module.reloadPrograms();
    GLSLShader* after = addShader(definitionOf("after", "reload.vert", "reload.frag"));
    ASSERT_NE(after, nullptr);

    // A reload compiles into a new shader object rather than recompiling the old one.
    EXPECT_NE(fragment->shaderID, firstObject);
    // A linked GL program keeps its executable until it is relinked, so "before" still draws red.
    EXPECT_TRUE(pixelNear(drawnWith(*before), RED, EXACT)) << "linked before the reload";
    EXPECT_TRUE(pixelNear(drawnWith(*after), GREEN, EXACT)) << "linked after the reload";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLSLShaderTest, ASourceThatVanishedKeepsItsShaderObjectOnReload)
{
    GLSLProgram* fragment = addProgram("gone.frag", GREEN_FRAGMENT);
    ASSERT_NE(fragment, nullptr);
    const GLuint object = fragment->shaderID;
    // With the file gone, the reload can only fail to read the source.
    std::filesystem::remove(pathOf("gone.frag"));

    CaptureStderr();
    module.reloadPrograms();
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Error reading GLSL source"));
    // A failed read leaves the existing compiled object in place.
    EXPECT_EQ(fragment->shaderID, object);
    EXPECT_EQ(shaderValue(object, GL_COMPILE_STATUS), GL_TRUE);
}

TEST_F(GLSLShaderTest, AShaderOutlivingItsProgramsTearsDownCleanly)
{
    // The registry deletes programs before the shaders linked from them.
    const std::string vertexPath = writeSource("teardown.vert", PASS_THROUGH_VERTEX);
    const std::string fragmentPath = writeSource("teardown.frag", RED_FRAGMENT);
    // Created straight from the module, outside the registry, so this test owns and deletes every
    // object itself.
    GLSLProgram* vertex = module.createGLSLProgram(vertexPath, PROGRAM_VERTEX);
    GLSLProgram* fragment = module.createGLSLProgram(fragmentPath, PROGRAM_FRAGMENT);
    auto* shader = new GLSLShader(vertex, fragment);
    const GLuint program = shader->programID;
    const GLuint fragmentObject = fragment->shaderID;

    // Programs are deleted before the shader, mirroring the registry's teardown order.
    delete vertex;
    delete fragment;
    // Deleted GL shader objects stay alive while still attached to a program, so drawing still
    // works.
    EXPECT_TRUE(pixelNear(drawnWith(*shader), RED, EXACT)) << "the link holds its objects";
    delete shader;

    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    // Deleting the program detaches its shaders, and GL then frees objects already flagged for
    // deletion.
    EXPECT_EQ(glIsShader(fragmentObject), GL_FALSE) << "released once nothing holds it";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
