// The GLSL module's programs and shaders: compiling sources, reading shader
// definitions and linking. Applying a pass is in ZarnGLSLShaderModule_apply.cpp.
#include "ZarnGLSLShaderModule.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include <epoxy/gl.h>
#include <tinyxml.h>

#include "OSBasics.h"
#include "ZarnCoreServices.h"
#include "ZarnGLSLShader.h"
#include "ZarnLogger.h"
#include "ZarnResourceManager.h"

namespace Zarnock {

namespace {

// The whole file with a terminating zero, exactly as stored; false when it
// cannot be opened or measured.
bool readSource(const String& fileName, std::vector<char>* source)
{
    OSFILE* file = OSBasics::open(fileName, "r");
    if (!file)
        return false;
    // A negative length means failure; the buffer keeps one extra zero byte so the source ends
    // like a C string.
    const long length = OSBasics::measure(file);
    if (length >= 0) {
        source->assign(static_cast<size_t>(length) + 1, '\0');
        // The count actually read is not checked; bytes left unread stay zero, so a short read
        // ends the source early.
        OSBasics::read(source->data(), 1, static_cast<size_t>(length), file);
    }
    // The file is closed on both paths before the result is returned.
    OSBasics::close(file);
    return length >= 0;
}

void printCompileLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // One byte more than the driver asks for, so an empty log still ends.
    std::vector<char> log(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    std::printf("GLSL ERROR: %s\n", log.data());
}

GLuint compileShader(int type, const char* source)
{
    const GLuint shader =
        glCreateShader(type == PROGRAM_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // A null length array makes GL read each string up to its terminating zero, which readSource
    // supplies.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 1;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // A failed compile is only logged; the shader object is still returned, and shaders link with
    // it.
    if (status == 0)
        printCompileLog(shader);
    return shader;
}

// The attribute's value, or null with a log line naming what is missing.
const char* requiredAttribute(const TiXmlElement* element, const char* attribute)
{
    const char* value = element->Attribute(attribute);
    if (!value)
        Logger::log("Error: GLSL \"%s\" element without \"%s\"\n", element->Value(), attribute);
    return value;
}

// Non-element children (comments, text) never count, whatever their value.
void forEachChildElement(TiXmlNode* parent, const char* name,
                         const std::function<void(TiXmlElement*)>& visit)
{
    for (TiXmlNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
        TiXmlElement* element = child->ToElement();
        // The tag must match the name exactly; an element with any other tag is skipped.
        if (element && String(element->Value()) == name)
            visit(element);
    }
}

}  // namespace

// The GL 2.0 entry points resolve through libepoxy on first use, so there is
// nothing to look up here, and no GL call is made before a context exists.
GLSLShaderModule::GLSLShaderModule() = default;

GLSLShaderModule::~GLSLShaderModule() = default;

bool GLSLShaderModule::acceptsExtension(const String& extension)
{
    // Compared exactly, so "VERT" or ".vert" is refused.
    return extension == "vert" || extension == "frag";
}

String GLSLShaderModule::getShaderType()
{
    return "glsl";
}

GLSLProgram* GLSLShaderModule::createProgramFromFile(const String& extension,
                                                     const String& fullPath)
{
    if (extension == "vert") {
        Logger::log("Adding GLSL vertex program %s\n", fullPath.c_str());
        return createGLSLProgram(fullPath, PROGRAM_VERTEX);
    }
    if (extension == "frag") {
        Logger::log("Adding GLSL fragment program %s\n", fullPath.c_str());
        return createGLSLProgram(fullPath, PROGRAM_FRAGMENT);
    }
    return nullptr;
}

GLSLProgram* GLSLShaderModule::createGLSLProgram(const String& fileName, int newType)
{
    // The program is listed even when reading or compiling failed, so reloadPrograms visits it
    // again.
    auto* program = new GLSLProgram(newType);
    recreateGLSLProgram(program, fileName, newType);
    programs.push_back(program);
    return program;
}

void GLSLShaderModule::recreateGLSLProgram(GLSLProgram* program, const String& fileName,
                                           int newType)
{
    std::vector<char> source;
    if (!readSource(fileName, &source)) {
        Logger::log("Error reading GLSL source %s\n", fileName.c_str());
        return;
    }
    // The old object is deleted only after the new one exists. A read failure returns before this
    // point and keeps the old object.
    const GLuint replaced = program->shaderID;
    program->shaderID = compileShader(newType, source.data());
    // GL keeps a deleted object alive while a linked program still holds it.
    if (replaced != 0)
        glDeleteShader(replaced);
}

void GLSLShaderModule::reloadPrograms()
{
    // Reads each program from getResourcePath, which must name its source for a reload to find it.
    for (GLSLProgram* program : programs)
        recreateGLSLProgram(program, program->getResourcePath(), program->getType());
}

Shader* GLSLShaderModule::createShader(TiXmlNode* definition)
{
    // A null node or a node that is not an element makes no shader.
    TiXmlElement* element = definition ? definition->ToElement() : nullptr;
    if (!element)
        return nullptr;
    GLSLProgram* vertexProgram = nullptr;
    GLSLProgram* fragmentProgram = nullptr;
    // A later vp or fp element replaces an earlier one in its slot; elements with any other tag
    // are ignored.
    for (TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        TiXmlElement* programElement = child->ToElement();
        if (!programElement)
            continue;
        const String value = programElement->Value();
        if (value == "vp")
            readProgramElement(programElement, &vertexProgram);
        else if (value == "fp")
            readProgramElement(programElement, &fragmentProgram);
    }
    if (!vertexProgram || !fragmentProgram)
        return nullptr;
    // The name is checked after the programs are read, so a nameless definition has still added
    // its parameters.
    const char* name = requiredAttribute(element, "name");
    if (!name)
        return nullptr;
    // The constructor links the programs' current shader objects at once.
    auto* shader = new GLSLShader(vertexProgram, fragmentProgram);
    shader->setName(name);
    shaders.push_back(shader);
    return shader;
}

void GLSLShaderModule::readProgramElement(TiXmlElement* element, GLSLProgram** slot)
{
    const char* source = requiredAttribute(element, "source");
    if (!source)
        return;
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    *slot = dynamic_cast<GLSLProgram*>(resources->getResource(RES_PROGRAM, source));
    GLSLProgram* program = *slot;
    if (!program)
        return;
    // Every params child and every param inside it are visited in document order. Each visit
    // appends, so a program named by several definitions gathers each definition's parameters,
    // duplicates included.
    forEachChildElement(element, "params", [this, program](TiXmlElement* params) {
        forEachChildElement(params, "param", [this, program](TiXmlElement* param) {
            addParamToProgram(program, param);
        });
    });
}

void GLSLShaderModule::addParamToProgram(GLSLProgram* program, TiXmlNode* param)
{
    const TiXmlElement* element = param ? param->ToElement() : nullptr;
    if (!program || !element)
        return;
    const char* name = requiredAttribute(element, "name");
    // The type is looked up only when a name exists, so a param missing both logs only the missing
    // name.
    const char* typeName = name ? requiredAttribute(element, "type") : nullptr;
    if (!typeName)
        return;
    // Only exactly "auto" counts; any other type name goes through createParamData, so "Vector"
    // gives PARAM_NONE and a null value.
    if (String(typeName) == "auto") {
        const char* id = requiredAttribute(element, "id");
        if (!id)
            return;
        // An id outside the table makes a user parameter that delivers nothing.
        int autoID = 0;
        const bool known = GLSLProgramParam::findAutoID(id, &autoID);
        // An auto param gets PARAM_NONE and no value; applying the pass acts on its autoID alone.
        program->addParam(name, known, autoID, PARAM_NONE, nullptr);
        return;
    }
    // Every param that is not auto needs a default, even one whose type name is unknown.
    const char* defaultValue = requiredAttribute(element, "default");
    if (!defaultValue)
        return;
    int paramType = PARAM_NONE;
    std::shared_ptr<void> data =
        GLSLProgramParam::createParamData(&paramType, typeName, defaultValue);
    program->addParam(name, false, 0, paramType, std::move(data));
}

}  // namespace Zarnock
