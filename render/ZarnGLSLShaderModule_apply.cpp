// Applying a GLSL material pass: the scene's lights go into OpenGL's light
// state (area lights first, then spot lights, in eye space), the program
// becomes current, and shadow maps, the model matrix, the declared
// parameters and the pass's textures reach it as uniforms.
#include "ZarnGLSLShaderModule.h"

#include <algorithm>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "ZarnGLCubemap.h"
#include "ZarnGLSLShader.h"
#include "ZarnGLSLShaderBinding.h"
#include "ZarnGLTexture.h"
#include "ZarnMaterial.h"
#include "ZarnRenderer.h"

namespace Zarnock {

namespace {

// Only the first shadow-casting spot lights get a shadow map and matrix.
constexpr int SHADOW_MAPS = 4;

void setLightVector(GLenum light, GLenum name, Number x, Number y, Number z, Number w)
{
    const GLfloat value[4] = {static_cast<GLfloat>(x), static_cast<GLfloat>(y),
                              static_cast<GLfloat>(z), static_cast<GLfloat>(w)};
    glLightfv(light, name, value);
}

void setAttenuation(GLenum light, Number constant, Number linear, Number quadratic)
{
    glLightf(light, GL_CONSTANT_ATTENUATION, static_cast<GLfloat>(constant));
    glLightf(light, GL_LINEAR_ATTENUATION, static_cast<GLfloat>(linear));
    glLightf(light, GL_QUADRATIC_ATTENUATION, static_cast<GLfloat>(quadratic));
}

// A dark light that reaches nothing, so a shader's unused lights add nothing.
void resetLight(GLenum light)
{
    setLightVector(light, GL_DIFFUSE, 0, 0, 0, 0);
    setLightVector(light, GL_SPECULAR, 0, 0, 0, 0);
    setLightVector(light, GL_AMBIENT, 0, 0, 0, 0);
    setLightVector(light, GL_POSITION, 0, 0, 0, 0);
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    setAttenuation(light, 1, 0, 0);
}

void setLightColors(GLenum light, const LightInfo& info, const Color& ambient)
{
    const Number i = info.intensity;
    const Color& specular = info.specularColor;
    setLightVector(light, GL_DIFFUSE, info.color.x * i, info.color.y * i, info.color.z * i, 1);
    setLightVector(light, GL_SPECULAR, specular.r * i, specular.g * i, specular.b * i,
                   specular.a * i);
    setLightVector(light, GL_AMBIENT, ambient.r, ambient.g, ambient.b, 1);
}

// The modelview is the identity while lights are set, so OpenGL stores the
// eye-space position unchanged.
void setPositionAndAttenuation(GLenum light, const LightInfo& info, const Matrix4& toEye)
{
    const Vector3 position = toEye * info.position;
    setLightVector(light, GL_POSITION, position.x, position.y, position.z, 1);
    setAttenuation(light, info.constantAttenuation, info.linearAttenuation,
                   info.quadraticAttenuation);
}

void setAreaLight(GLenum light, const LightInfo& info, const Color& ambient, const Matrix4& toEye)
{
    setLightColors(light, info, ambient);
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    setPositionAndAttenuation(light, info, toEye);
}

void setSpotLight(GLenum light, const LightInfo& info, const Color& ambient, const Matrix4& toEye)
{
    setLightColors(light, info, ambient);
    glLightf(light, GL_SPOT_CUTOFF, static_cast<GLfloat>(info.spotlightCutoff));
    glLightf(light, GL_SPOT_EXPONENT, static_cast<GLfloat>(info.spotlightExponent));
    const Vector3 direction = toEye.rotateVector(info.dir);
    const GLfloat spotDirection[3] = {static_cast<GLfloat>(direction.x),
                                      static_cast<GLfloat>(direction.y),
                                      static_cast<GLfloat>(direction.z)};
    glLightfv(light, GL_SPOT_DIRECTION, spotDirection);
    setPositionAndAttenuation(light, info, toEye);
}

GLint uniformLocation(GLuint program, const String& name)
{
    return glGetUniformLocation(program, name.c_str());
}

void setUniformMatrix(GLuint program, const String& name, const Matrix4& matrix)
{
    GLfloat values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<GLfloat>(matrix.ml[i]);
    glUniformMatrix4fv(uniformLocation(program, name), 1, GL_FALSE, values);
}

// A missing texture binds name 0 and still takes its unit, so the units of
// the entries after it stay where the shader expects them.
GLuint textureName(Texture* texture)
{
    return texture ? static_cast<OpenGLTexture*>(texture)->getTextureID() : 0;
}

GLuint cubemapName(Cubemap* cubemap)
{
    return cubemap ? static_cast<OpenGLCubemap*>(cubemap)->getTextureID() : 0;
}

// The sampler receives the next unit, which is left active with the texture bound.
void bindSampler(GLuint program, const String& name, GLenum target, GLuint texture, int* unit)
{
    glUniform1i(uniformLocation(program, name), *unit);
    glActiveTexture(GL_TEXTURE0 + *unit);
    glBindTexture(target, texture);
    ++*unit;
}

int maxLights()
{
    GLint count = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &count);
    return count;
}

// Every light the shader takes starts dark; its area lights come first.
void setAreaLights(const Renderer& renderer, const GLSLShader& shader, const Matrix4& toEye)
{
    const int lights = maxLights();
    const int taken = std::min(shader.numAreaLights + shader.numSpotLights, lights);
    for (int k = 0; k < taken; ++k)
        resetLight(GL_LIGHT0 + k);
    const int used = std::min({shader.numAreaLights, renderer.getNumAreaLights(), lights});
    for (int i = 0; i < used; ++i)
        setAreaLight(GL_LIGHT0 + i, renderer.getAreaLights()[i], renderer.ambientColor, toEye);
}

void setShadowMap(GLuint program, const LightInfo& info, int shadowIndex, int* unit)
{
    const std::string digit = std::to_string(shadowIndex);
    bindSampler(program, "shadowMap" + digit, GL_TEXTURE_2D, textureName(info.shadowMapTexture),
                unit);
    setUniformMatrix(program, "shadowMatrix" + digit, info.textureMatrix);
}

// Spot lights follow the shader's area lights; the program must be current
// for the shadow uniforms.
void setSpotLights(const Renderer& renderer, const GLSLShader& shader, const Matrix4& toEye,
                   int* unit)
{
    const int first = std::max(shader.numAreaLights, 0);
    const int used = std::min(shader.numSpotLights, renderer.getNumSpotLights());
    const int lights = maxLights();
    int shadowIndex = 0;
    for (int j = 0; j < used && first + j < lights; ++j) {
        const LightInfo& info = renderer.getSpotLights()[j];
        setSpotLight(GL_LIGHT0 + first + j, info, renderer.ambientColor, toEye);
        if (!info.shadowsEnabled)
            continue;
        if (shadowIndex < SHADOW_MAPS)
            setShadowMap(shader.programID, info, shadowIndex, unit);
        ++shadowIndex;
    }
}

void bindTextures(GLuint program, const std::vector<GLSLTextureBinding>& textures, int* unit)
{
    for (const GLSLTextureBinding& entry : textures)
        bindSampler(program, entry.name, GL_TEXTURE_2D, textureName(entry.texture), unit);
}

// The material's textures and cube maps, then the caller's textures; the
// caller's cube maps are never bound. A binding of another class adds nothing.
void bindPassTextures(GLuint program, ShaderBinding* materialOptions, ShaderBinding* localOptions,
                      int* unit)
{
    if (auto* own = dynamic_cast<GLSLShaderBinding*>(materialOptions)) {
        bindTextures(program, own->textures, unit);
        for (const GLSLCubemapBinding& entry : own->cubemaps)
            bindSampler(program, entry.name, GL_TEXTURE_CUBE_MAP, cubemapName(entry.cubemap), unit);
    }
    if (auto* local = dynamic_cast<GLSLShaderBinding*>(localOptions))
        bindTextures(program, local->textures, unit);
}

// A binding's value of the same name replaces the one given; a parameter
// without a value replaces nothing.
const void* overriddenValue(const void* value, const String& name, const ShaderBinding* binding)
{
    const LocalShaderParam* local = binding ? binding->getLocalParamByName(name) : nullptr;
    return local && local->data ? local->data : value;
}

}  // namespace

bool GLSLShaderModule::applyShaderMaterial(Renderer* renderer, Material* material,
                                           ShaderBinding* localOptions, unsigned int shaderIndex)
{
    auto* shader = material ? dynamic_cast<GLSLShader*>(material->getShader(shaderIndex)) : nullptr;
    if (!shader)
        return true;
    ShaderBinding* materialOptions = material->getShaderBinding(shaderIndex);
    int textureUnit = 0;
    renderer->sortLights();
    const Matrix4 toEye = renderer->getCameraMatrix().inverse();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    setAreaLights(*renderer, *shader, toEye);
    glUseProgram(shader->programID);
    setSpotLights(*renderer, *shader, toEye, &textureUnit);
    glPopMatrix();
    glEnable(GL_TEXTURE_2D);

    setUniformMatrix(shader->programID, "modelMatrix", renderer->getCurrentModelMatrix());
    uploadParams(renderer, shader, materialOptions, localOptions);
    bindPassTextures(shader->programID, materialOptions, localOptions, &textureUnit);
    return true;
}

void GLSLShaderModule::uploadParams(Renderer* renderer, GLSLShader* shader,
                                    ShaderBinding* materialOptions, ShaderBinding* localOptions)
{
    for (GLSLProgram* program : {shader->vp, shader->fp}) {
        for (GLSLProgramParam& param : program->params)
            updateGLSLParam(renderer, shader, param, materialOptions, localOptions);
    }
}

void GLSLShaderModule::updateGLSLParam(Renderer* renderer, GLSLShader* shader,
                                       GLSLProgramParam& param, ShaderBinding* materialOptions,
                                       ShaderBinding* localOptions)
{
    if (param.isAuto) {
        updateAutoParam(renderer, param);
        return;
    }
    const void* value = overriddenValue(param.defaultData.get(), param.name, materialOptions);
    value = overriddenValue(value, param.name, localOptions);
    if (!value)
        return;
    // Read as the declared type, whatever made the value.
    if (param.paramType == PARAM_NUMBER) {
        const Number number = *static_cast<const Number*>(value);
        glUniform1f(uniformLocation(shader->programID, param.name), static_cast<GLfloat>(number));
    } else if (param.paramType == PARAM_NUMBER3) {
        const auto* vector = static_cast<const Vector3*>(value);
        glUniform3f(uniformLocation(shader->programID, param.name), static_cast<GLfloat>(vector->x),
                    static_cast<GLfloat>(vector->y), static_cast<GLfloat>(vector->z));
    }
}

// Codes outside the light ranges (matrices, exposure, colours) deliver nothing.
void GLSLShaderModule::updateAutoParam(Renderer* renderer, GLSLProgramParam& param)
{
    const int code = param.autoID;
    const int areaOffset = code - AUTO_AREA_LIGHT_POSITION_0;
    const int spotOffset = code - AUTO_SPOT_LIGHT_POSITION_0;
    const int matrixOffset = code - AUTO_SPOT_LIGHT_TEXTUREMATRIX_0;
    if (areaOffset >= 0 && areaOffset < 2 * AUTO_AREA_LIGHTS) {
        if (areaOffset % 2 == 0)
            setGLSLAreaLightPositionParameter(renderer, param, areaOffset / 2);
        else
            setGLSLAreaLightColorParameter(renderer, param, areaOffset / 2);
    } else if (spotOffset >= 0 && spotOffset < 3 * AUTO_SPOT_LIGHTS) {
        if (spotOffset % 3 == 0)
            setGLSLSpotLightPositionParameter(renderer, param, spotOffset / 3);
        else if (spotOffset % 3 == 1)
            setGLSLSpotLightColorParameter(renderer, param, spotOffset / 3);
        else
            setGLSLSpotLightDirectionParameter(renderer, param, spotOffset / 3);
    } else if (matrixOffset >= 0 && matrixOffset < AUTO_SPOT_LIGHTS) {
        setGLSLSpotLightTextureMatrixParameter(renderer, param, matrixOffset);
    }
}

// Set after the modelview was popped: OpenGL transforms the stored world
// position by the caller's modelview, replacing the eye-space position.
void GLSLShaderModule::setGLSLAreaLightPositionParameter(Renderer* renderer, GLSLProgramParam&,
                                                         int index)
{
    if (index < 0 || index >= renderer->getNumAreaLights())
        return;
    const Vector3& position = renderer->getAreaLights()[index].position;
    setLightVector(GL_LIGHT0 + index, GL_POSITION, position.x, position.y, position.z, 1);
}

// The colour without the intensity, replacing the diffuse colour set before.
void GLSLShaderModule::setGLSLAreaLightColorParameter(Renderer* renderer, GLSLProgramParam&,
                                                      int index)
{
    if (index < 0 || index >= renderer->getNumAreaLights())
        return;
    const Vector3& color = renderer->getAreaLights()[index].color;
    setLightVector(GL_LIGHT0 + index, GL_DIFFUSE, color.x, color.y, color.z, 1);
}

// Spot lights reach shaders through the OpenGL light state and the shadow
// uniforms set for every pass; their automatic parameters add nothing.
void GLSLShaderModule::setGLSLSpotLightPositionParameter(Renderer*, GLSLProgramParam&, int) {}

void GLSLShaderModule::setGLSLSpotLightColorParameter(Renderer*, GLSLProgramParam&, int) {}

void GLSLShaderModule::setGLSLSpotLightDirectionParameter(Renderer*, GLSLProgramParam&, int) {}

void GLSLShaderModule::setGLSLSpotLightTextureMatrixParameter(Renderer*, GLSLProgramParam&, int) {}

void GLSLShaderModule::clearShader()
{
    glUseProgram(0);
}

}  // namespace Zarnock
