// Drawing: client arrays, vertex buffers, textures, render targets, the
// full-screen quad, screenshots and material passes.
#include "ZarnGLRenderer.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include <epoxy/gl.h>

#include "ZarnGLCubemap.h"
#include "ZarnGLTexture.h"
#include "ZarnGLVertexBuffer.h"
#include "ZarnImage.h"
#include "ZarnLogger.h"
#include "ZarnMaterial.h"
#include "ZarnMesh.h"
#include "ZarnModule.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"

namespace Zarnock {

namespace {

// The generic attribute that carries tangents ("vTangent" in the shaders).
constexpr GLuint TANGENT_ATTRIBUTE = 6;

void logFramebufferStatus(const char* successLine, const char* failureLine)
{
    const bool complete =
        glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    Logger::log("%s", complete ? successLine : failureLine);
}

void setMaterialVector(GLenum name, Number r, Number g, Number b, Number a)
{
    const GLfloat value[4] = {static_cast<GLfloat>(r), static_cast<GLfloat>(g),
                              static_cast<GLfloat>(b), static_cast<GLfloat>(a)};
    glMaterialfv(GL_FRONT, name, value);
}

// The fixed-function material state of a pass, in the order the colours are
// specified: diffuse, specular, shininess, ambient.
void setFrontMaterial(const Material& material, const Color& ambient)
{
    const Color& diffuse = material.diffuseColor;
    const Color& specular = material.specularColor;
    setMaterialVector(GL_DIFFUSE, diffuse.r, diffuse.g, diffuse.b, diffuse.a);
    setMaterialVector(GL_SPECULAR, specular.r, specular.g, specular.b, material.specularStrength);
    glMaterialf(GL_FRONT, GL_SHININESS, static_cast<GLfloat>(material.specularValue));
    setMaterialVector(GL_AMBIENT, ambient.r, ambient.g, ambient.b, 1);
}

void setTargetParameters(GLint filter, GLint wrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

unsigned int OpenGLRenderer::primitiveFor(int meshType) const
{
    switch (meshType) {
    case MESH_QUADS:
    case MESH_TRIANGLES:
    case MESH_TRIANGLE_FAN:
        if (renderMode == RENDER_WIREFRAME)
            return GL_LINE_LOOP;
        if (renderMode != RENDER_FILLED)
            return GL_TRIANGLES;
        if (meshType == MESH_QUADS)
            return GL_QUADS;
        return meshType == MESH_TRIANGLES ? GL_TRIANGLES : GL_TRIANGLE_FAN;
    case MESH_LINES:
        return GL_LINES;
    case MESH_POINTS:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

void OpenGLRenderer::disableClientArrays(bool colorArray)
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (colorArray)
        glDisableClientState(GL_COLOR_ARRAY);
    // Left enabled, the tangent attribute would point at an array that may be
    // freed before the next shader reads it.
    glDisableVertexAttribArrayARB(TANGENT_ATTRIBUTE);
}

RenderDataArray* OpenGLRenderer::createRenderDataArray(int arrayType)
{
    return new RenderDataArray(arrayType);
}

RenderDataArray* OpenGLRenderer::createRenderDataArrayForMesh(Mesh* mesh, int arrayType)
{
    RenderDataArray* array = createRenderDataArray(arrayType);
    if (mesh && array->size > 0)
        array->setData(mesh->getRenderArrayData(arrayType));
    return array;
}

void OpenGLRenderer::setRenderArrayData(RenderDataArray*, Number*) {}

// The arrays reach the context when they are drawn, unless the draw joins a batch.
void OpenGLRenderer::pushRenderDataArray(RenderDataArray* array)
{
    if (!array || array->arrayType < 0 || array->arrayType >= RENDER_ARRAY_TYPE_COUNT)
        return;
    pushedArrays[array->arrayType] = PushedArray{array->arrayPtr, array->size};
    if (array->arrayType == POSITION_ARRAY)
        verticesToDraw = array->count;
}

void OpenGLRenderer::drawPushedArrays(unsigned int primitive)
{
    sync();
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    const PushedArray& position = pushedArrays[POSITION_ARRAY];
    if (position.data) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(position.size, GL_FLOAT, 0, position.data);
    }
    if (const PushedArray& color = pushedArrays[COLOR_ARRAY]; color.data) {
        glColorPointer(color.size, GL_FLOAT, 0, color.data);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (const PushedArray& normal = pushedArrays[NORMAL_ARRAY]; normal.data) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normal.data);
    }
    if (const PushedArray& texCoord = pushedArrays[TEXCOORD_ARRAY]; texCoord.data) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(texCoord.size, GL_FLOAT, 0, texCoord.data);
    }
    if (const PushedArray& tangent = pushedArrays[TANGENT_ARRAY]; tangent.data) {
        glEnableVertexAttribArrayARB(TANGENT_ATTRIBUTE);
        glVertexAttribPointer(TANGENT_ATTRIBUTE, tangent.size, GL_FLOAT, GL_FALSE, 0, tangent.data);
    }
    glDrawArrays(primitive, 0, verticesToDraw);
    colorTargetDrawn();
    disableClientArrays(true);
}

void OpenGLRenderer::drawArrays(int meshType)
{
    const unsigned int primitive = primitiveFor(meshType);
    GLDrawBatch::Source source;
    source.glPrimitive = primitive;
    source.count = verticesToDraw;
    source.positions = pushedArrays[POSITION_ARRAY].data;
    source.colors = pushedArrays[COLOR_ARRAY].data;
    source.texCoords = pushedArrays[TEXCOORD_ARRAY].data;
    if (!drawBatched(source))
        drawPushedArrays(primitive);
    verticesToDraw = 0;
    pushedArrays = {};
}

void OpenGLRenderer::createVertexBufferForMesh(Mesh* mesh)
{
    if (mesh)
        mesh->setVertexBuffer(new OpenGLVertexBuffer(*mesh));
}

void OpenGLRenderer::drawVertexBuffer(VertexBuffer* vertexBuffer, bool useVertexColors)
{
    const auto* buffer = dynamic_cast<const OpenGLVertexBuffer*>(vertexBuffer);
    if (!buffer)
        return;
    if (!drawBatched(buffer->batchSource(primitiveFor(buffer->meshType), useVertexColors)))
        drawBuffer(*buffer, useVertexColors);
}

void OpenGLRenderer::drawBuffer(const OpenGLVertexBuffer& buffer, bool useVertexColors)
{
    sync();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (useVertexColors) {
        glEnableClientState(GL_COLOR_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer.getColorBufferID());
        glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer.getVertexBufferID());
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer.getNormalBufferID());
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer.getTextCoordBufferID());
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer.getTangentBufferID());
    glEnableVertexAttribArrayARB(TANGENT_ATTRIBUTE);
    glVertexAttribPointer(TANGENT_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    glDrawArrays(primitiveFor(buffer.meshType), 0, buffer.getVertexCount());
    colorTargetDrawn();

    disableClientArrays(useVertexColors);
    // Client-array pointers set later must not become offsets into a buffer.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Binds unless the renderer bound the texture last and has not forgotten it
// since (a frame, the perspective switch, a shader pass). In a render mode
// other than filled, texturing is off and the selected unit stays.
void OpenGLRenderer::setTexture(Texture* texture)
{
    const bool filled = renderMode == RENDER_FILLED;
    GLFixedState& state = mirror.wanted();
    state.setEnabled(GLCapability::Texture0, texture && filled);
    if (!texture || filled)
        state.activeTexture = 0;
    if (texture && filled) {
        state.texture0 = static_cast<OpenGLTexture*>(texture)->getTextureID();
        currentTexture = texture;
    } else if (texture) {
        // Nothing was bound, so the next filled draw must bind.
        forgetCurrentTexture();
    }
    settle();
}

int OpenGLRenderer::maxTextureSize() const
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

bool OpenGLRenderer::textureSizeFits(long long width, long long height) const
{
    const long long limit = maxTextureSize();
    return width >= 0 && height >= 0 && width <= limit && height <= limit;
}

Texture* OpenGLRenderer::createTexture(unsigned int width, unsigned int height, const char* pixels,
                                       bool clamp, bool createMipmaps, int imageType)
{
    if (!textureSizeFits(width, height)) {
        Logger::log("Texture size %ux%u refused\n", width, height);
        return nullptr;
    }
    return new OpenGLTexture(self, width, height, pixels, clamp, createMipmaps,
                             textureFilteringMode, imageType, anisotropyAmount);
}

Texture* OpenGLRenderer::createFramebufferTexture(unsigned int width, unsigned int height)
{
    return new OpenGLTexture(self, width, height);
}

Cubemap* OpenGLRenderer::createCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive,
                                       Texture* yNegative, Texture* zPositive, Texture* zNegative)
{
    for (const Texture* face : {xPositive, xNegative, yPositive, yNegative, zPositive, zNegative}) {
        if (!face) {
            Logger::log("A cube map needs six textures\n");
            return nullptr;
        }
    }
    return new OpenGLCubemap(xPositive, xNegative, yPositive, yNegative, zPositive, zNegative);
}

void OpenGLRenderer::destroyTexture(Texture* texture)
{
    if (!texture)
        return;
    forgetTexture(texture);
    // Its destructor takes it off the material managers' per-frame lists.
    delete texture;
}

void OpenGLRenderer::forgetTexture(const Texture* texture)
{
    // A later texture may be allocated at the same address.
    if (currentTexture == texture)
        currentTexture = nullptr;
    if (currentFrameBufferTexture == texture)
        currentFrameBufferTexture = nullptr;
    if (previousFrameBufferTexture == texture)
        previousFrameBufferTexture = nullptr;
    forgetShadowMap(texture);
}

unsigned int OpenGLRenderer::createColorTarget(int width, int height, bool floatingPoint)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setTargetParameters(GL_LINEAR, GL_CLAMP_TO_EDGE);
    const GLint internalFormat = floatingPoint ? GL_RGBA16F_ARB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture,
                              0);
    logFramebufferStatus("color fbo generation successful\n", "color fbo generation failed\n");
    return texture;
}

unsigned int OpenGLRenderer::createDepthTarget(int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    setTargetParameters(GL_LINEAR, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, texture,
                              0);
    logFramebufferStatus("depth fbo generation successful\n", "depth fbo generation failed\n");
    return texture;
}

void OpenGLRenderer::createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width,
                                          int height, bool floatingPoint)
{
    if (colorBuffer)
        *colorBuffer = nullptr;
    if (depthBuffer)
        *depthBuffer = nullptr;
    if (width < 1 || height < 1 || !textureSizeFits(width, height)) {
        Logger::log("Render target size %dx%d refused\n", width, height);
        return;
    }
    flushBatch();
    if (!hasFramebuffers()) {
        Logger::log("color fbo generation failed\n");
        if (depthBuffer)
            Logger::log("depth fbo generation failed\n");
        return;
    }

    GLTextureBindingKeeper keeper(GL_TEXTURE_2D);
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    const unsigned int colorTexture = createColorTarget(width, height, floatingPoint);
    // The colour texture is made whether or not it is asked for; unasked, it
    // goes with the framebuffer.
    const OpenGLTexture::SharedFramebuffer shared =
        OpenGLTexture::shareFramebuffer(frameBuffer, colorBuffer ? 0 : colorTexture);
    if (colorBuffer) {
        auto* color = new OpenGLTexture(self, width, height);
        color->setGLInfo(colorTexture, shared);
        *colorBuffer = color;
    }
    if (depthBuffer) {
        auto* depth = new OpenGLTexture(self, width, height);
        depth->setGLInfo(createDepthTarget(width, height), shared);
        *depthBuffer = depth;
    }
    // Drawing goes on where it went before: the window or the bound target.
    const auto* bound = static_cast<const OpenGLTexture*>(currentFrameBufferTexture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, bound ? bound->getFrameBufferID() : 0);
}

void OpenGLRenderer::resizeDepthTexture(Texture* depthTexture, int width, int height)
{
    auto* resized = static_cast<OpenGLTexture*>(depthTexture);
    assert(resized && resized->getFrameBufferID() != OpenGLTexture::NO_FRAMEBUFFER &&
           "only a render target's depth texture is resized");
    Texture* made = nullptr;
    createRenderTextures(nullptr, &made, width, height, false);
    if (!made)
        return;
    // The new target moves into the holders' object; the old one goes with
    // the shell that now holds it.
    resized->swapRenderTarget(*static_cast<OpenGLTexture*>(made));
    destroyTexture(made);
}

void OpenGLRenderer::bindFrameBufferTexture(Texture* texture)
{
    const auto* target = static_cast<const OpenGLTexture*>(texture);
    if (!target || target->getFrameBufferID() == OpenGLTexture::NO_FRAMEBUFFER) {
        Logger::log("The texture has no framebuffer to draw into\n");
        return;
    }
    if (currentFrameBufferTexture)
        previousFrameBufferTexture = currentFrameBufferTexture;
    sync();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->getFrameBufferID());
    clearContext(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    currentFrameBufferTexture = texture;
}

void OpenGLRenderer::unbindFramebuffers()
{
    flushBatch();
    if (hasFramebuffers())
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    currentFrameBufferTexture = nullptr;
    if (previousFrameBufferTexture) {
        bindFrameBufferTexture(previousFrameBufferTexture);
        previousFrameBufferTexture = nullptr;
    }
}

Image* OpenGLRenderer::renderScreenToImage()
{
    flushBatch();
    std::vector<char> pixels(static_cast<size_t>(xRes) * yRes * 4);
    glReadPixels(0, 0, xRes, yRes, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return new Image(pixels.data(), xRes, yRes, PIXEL_RGBA);
}

// A full-screen pass lays a flat picture over its target: it is neither hidden
// by what the depth buffer holds nor written into it, so what draws after it
// meets the depth the target held before. The depth state it found comes back
// before it leaves 2D, which turns the depth test on as it always does.
void OpenGLRenderer::drawScreenQuad(Number width, Number height)
{
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return;
    setOrthoMode(0, 0);
    setVertexColor(1, 1, 1, 1);
    const GLFixedState found = mirror.wanted();
    OpenGLRenderer::enableDepthTest(false);
    OpenGLRenderer::enableDepthWrite(false);
    sync();
    const GLfloat right = static_cast<GLfloat>(width / viewportWidth * 2 - 1);
    const GLfloat top = static_cast<GLfloat>(height / viewportHeight * 2 - 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, top);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, top);
    glEnd();
    colorTargetDrawn();
    OpenGLRenderer::enableDepthTest(found.isEnabled(GLCapability::DepthTest));
    OpenGLRenderer::enableDepthWrite(found.depthMask);
    setPerspectiveMode();
}

void OpenGLRenderer::applyMaterial(Material* material, ShaderBinding* localOptions,
                                   unsigned int shaderIndex)
{
    // An index beyond the passes reads as a pass without a shader.
    Shader* shader = material ? material->getShader(shaderIndex) : nullptr;
    if (!shader || !shadersEnabled) {
        setTexture(nullptr);
        return;
    }
    // Material colours only light; gathered draws are unlit, so no flush.
    setFrontMaterial(*material, ambientColor);
    if (shader->getType() == SHADER_TYPE_FIXED) {
        // The material's own binding of the pass, not the one handed in.
        auto* binding = dynamic_cast<FixedShaderBinding*>(material->getShaderBinding(shaderIndex));
        setTexture(binding ? binding->getDiffuseTexture() : nullptr);
        return;
    }
    if (shader->getType() != SHADER_TYPE_GLSL)
        return;
    sync();
    currentMaterial = material;
    for (ZarnockShaderModule* module : shaderModules) {
        const std::vector<Shader*>& owned = module->shaders;
        if (std::find(owned.begin(), owned.end(), shader) == owned.end())
            continue;
        module->applyShaderMaterial(this, material, localOptions, shaderIndex);
        currentShaderModule = module;
    }
    // The module selected units of its own, bound its textures on them and
    // enabled texturing behind the copy: the copy is read again, and the next
    // setTexture must bind again.
    mirror.forget();
    forgetCurrentTexture();
}

}  // namespace Zarnock
