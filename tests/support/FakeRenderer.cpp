/*
 * A renderer that draws nothing: each call appends a line such as "Resize(640, 480)" to `calls`,
 * built by the text overloads, and keeps the state a test needs to check. That state is a
 * modelview and a projection stack, the bound texture, material and framebuffer texture, the clear
 * color and the vertex count of each draw. Textures and vertex buffers are FakeTexture and
 * FakeVertexBuffer objects that keep sizes and upload counts. The matrix helpers build the
 * fixed-function OpenGL matrices, so getProjectionMatrix and getModelviewMatrix return what a
 * driver would hold. callsNamed and indexOf search the log by the "name(" prefix.
 */
#include "FakeRenderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ZarnCubemap.h"
#include "ZarnImage.h"
#include "ZarnMesh.h"

namespace Zarnock {

namespace {

// Used to turn degrees into radians.
constexpr Number PI = 3.14159265358979323846;

// Matrices in OpenGL's memory order, which is the engine's element order.
Matrix4 translation(Number x, Number y, Number z)
{
    Matrix4 m;
    // The offset goes in elements 12 to 14, the last column in this order.
    m.ml[12] = x;
    m.ml[13] = y;
    m.ml[14] = z;
    return m;
}

Matrix4 scaling(Number x, Number y, Number z)
{
    Matrix4 m;
    m.ml[0] = x;
    m.ml[5] = y;
    m.ml[10] = z;
    return m;
}

// glRotate about the z axis; the angle is a float there too.
Matrix4 rotationZ(Number degrees)
{
    // The angle is narrowed to float first, as glRotatef receives it, so the sine and cosine match
    // a driver's even when Number is wider.
    const Number radians = static_cast<float>(degrees) * PI / 180.0;
    Matrix4 m;
    m.ml[0] = std::cos(radians);
    m.ml[1] = std::sin(radians);
    m.ml[4] = -std::sin(radians);
    m.ml[5] = std::cos(radians);
    return m;
}

Matrix4 ortho(Number left, Number right, Number bottom, Number top, Number zNear, Number zFar)
{
    Matrix4 m;
    // glOrtho's matrix: with left 0 and right 640, element 0 is 2/640 and element 12 is -1, so x 0
    // maps to -1 and x 640 to +1.
    m.ml[0] = 2 / (right - left);
    m.ml[5] = 2 / (top - bottom);
    m.ml[10] = -2 / (zFar - zNear);
    m.ml[12] = -(right + left) / (right - left);
    m.ml[13] = -(top + bottom) / (top - bottom);
    m.ml[14] = -(zFar + zNear) / (zFar - zNear);
    return m;
}

Matrix4 perspective(Number fovY, Number aspect, Number zNear, Number zFar)
{
    // gluPerspective's matrix; fovY * PI / 360 is half the angle in radians, so a fovY of 90 gives
    // f = 1.
    const Number f = 1 / std::tan(fovY * PI / 360.0);
    Matrix4 m;
    m.ml[0] = f / aspect;
    m.ml[5] = f;
    m.ml[10] = (zFar + zNear) / (zNear - zFar);
    // Element 11 at -1 and element 15 at 0 put -z into w for the perspective divide.
    m.ml[11] = -1;
    m.ml[14] = 2 * zFar * zNear / (zNear - zFar);
    m.ml[15] = 0;
    return m;
}

}  // namespace

void FakeTexture::setTextureData(const char* data)
{
    // Copies width * height * pixelSize bytes only when both buffers exist and differ; uploadCount
    // grows on every call, a null upload included.
    if (data && textureData && data != textureData)
        std::memcpy(textureData, data, static_cast<size_t>(width) * height * pixelSize);
    ++uploadCount;
}

FakeVertexBuffer::FakeVertexBuffer(const Mesh& mesh)
{
    // Quads give 4 vertices per face; every other mesh type gives 3.
    verticesPerFace = mesh.getMeshType() == MESH_QUADS ? 4 : 3;
    meshType = mesh.getMeshType();
    vertexCount = mesh.getVertexCount();
}

FakeRenderer::FakeRenderer() = default;
FakeRenderer::~FakeRenderer() = default;

std::vector<std::string> FakeRenderer::callsNamed(const std::string& name) const
{
    std::vector<std::string> named;
    for (const std::string& call : calls) {
        // Matching "name(" rather than "name" keeps "setTexture" from also finding a longer name
        // that starts the same way.
        if (call.compare(0, name.size() + 1, name + "(") == 0)
            named.push_back(call);
    }
    return named;
}

int FakeRenderer::indexOf(const std::string& name, size_t from) const
{
    // Searching from `from` lets a test chain lookups from the last index plus one to check order;
    // -1 means none.
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].compare(0, name.size() + 1, name + "(") == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string FakeRenderer::text(Number value)
{
    char buffer[32];
    // %g keeps six significant digits in the shortest form: 1.0 gives "1", 0.5 gives "0.5",
    // 3.14159265 gives "3.14159".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string FakeRenderer::text(int value)
{
    return std::to_string(value);
}

std::string FakeRenderer::text(unsigned int value)
{
    return std::to_string(value);
}

std::string FakeRenderer::text(bool value)
{
    return value ? "true" : "false";
}

std::string FakeRenderer::text(const void* pointer)
{
    // A null pointer prints as "null" instead of %p's platform-dependent form.
    if (!pointer)
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    return buffer;
}

std::string FakeRenderer::text(const Vector2& v)
{
    return "(" + text(v.x) + ", " + text(v.y) + ")";
}

std::string FakeRenderer::text(const Vector3& v)
{
    return "(" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + ")";
}

std::string FakeRenderer::text(const Color& c)
{
    return "(" + text(c.r) + ", " + text(c.g) + ", " + text(c.b) + ", " + text(c.a) + ")";
}

std::string FakeRenderer::text(const Matrix4& m)
{
    std::string joined = "[";
    for (int i = 0; i < 16; ++i)
        joined += (i ? " " : "") + text(m.ml[i]);
    return joined + "]";
}

template <typename... Args>
void FakeRenderer::record(const char* name, const Args&... args)
{
    // Each argument goes through the text overload for its type, joined with ", " inside the
    // parentheses.
    const std::vector<std::string> parts = {text(args)...};
    std::string call = std::string(name) + "(";
    for (size_t i = 0; i < parts.size(); ++i)
        call += (i ? ", " : "") + parts[i];
    calls.push_back(call + ")");
}

void FakeRenderer::applyToModelview(const Matrix4& m)
{
    // Replaces the top of the modelview stack with m * top; popMatrix keeps at least one matrix on
    // it.
    modelviewStack.back() = m * modelviewStack.back();
}

void FakeRenderer::loadPerspective(Number aspect)
{
    // Loads the projection from the current fov and clipping planes with the caller's aspect.
    projectionStack.back() = perspective(fov, aspect, nearPlane, farPlane);
}

void FakeRenderer::Resize(int width, int height)
{
    record("Resize", width, height);
    // A zero or negative size, as a minimized window reports, is recorded but leaves the
    // resolution and projection as they were.
    if (width <= 0 || height <= 0)
        return;
    xRes = width;
    yRes = height;
    viewportWidth = width;
    viewportHeight = height;
    // A 640x480 size gives an aspect of 1.333.
    loadPerspective(static_cast<Number>(width) / height);
}

void FakeRenderer::BeginRender()
{
    record("BeginRender");
    // Each frame starts from a default modelview matrix with no texture bound.
    modelviewStack.back() = Matrix4();
    currentTexture = nullptr;
}

void FakeRenderer::EndRender()
{
    record("EndRender");
}

Cubemap* FakeRenderer::createCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive,
                                     Texture* yNegative, Texture* zPositive, Texture* zNegative)
{
    record("createCubemap", xPositive, xNegative, yPositive, yNegative, zPositive, zNegative);
    // The caller owns the returned cubemap.
    return new Cubemap(xPositive, xNegative, yPositive, yNegative, zPositive, zNegative);
}

Texture* FakeRenderer::createTexture(unsigned int width, unsigned int height, const char* pixels,
                                     bool clamp, bool createMipmaps, int imageType)
{
    record("createTexture", width, height, pixels, clamp, createMipmaps, imageType);
    return new FakeTexture(width, height, pixels, clamp, createMipmaps, imageType);
}

void FakeRenderer::destroyTexture(Texture* texture)
{
    record("destroyTexture", texture);
    // Forgets the bound texture first so currentTexture never points at a deleted one.
    if (currentTexture == texture)
        currentTexture = nullptr;
    delete texture;
}

void FakeRenderer::createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width,
                                        int height, bool floatingPoint)
{
    // Only whether each output was asked for is recorded, not the caller's pointer values, which
    // differ from run to run.
    record("createRenderTextures", colorBuffer != nullptr, depthBuffer != nullptr, width, height,
           floatingPoint);
    // Each requested output gets a new FakeTexture; a null output is skipped.
    for (Texture** out : {colorBuffer, depthBuffer}) {
        if (out)
            *out = new FakeTexture(width, height, nullptr, true, true, PIXEL_RGBA);
    }
}

void FakeRenderer::resizeDepthTexture(Texture* depthTexture, int width, int height)
{
    record("resizeDepthTexture", depthTexture, width, height);
    // A fresh image of the new size is swapped into the existing texture so the caller's pointer
    // stays valid; the texture must be a FakeTexture for the cast to hold.
    FakeTexture resized(width, height, nullptr, true, true, PIXEL_RGBA);
    static_cast<FakeTexture*>(depthTexture)->swapImage(resized);
}

Texture* FakeRenderer::createFramebufferTexture(unsigned int width, unsigned int height)
{
    record("createFramebufferTexture", width, height);
    return new FakeTexture(width, height, nullptr, true, true, PIXEL_RGBA);
}

void FakeRenderer::bindFrameBufferTexture(Texture* texture)
{
    record("bindFrameBufferTexture", texture);
    // Only one earlier target is remembered: bind A, bind B, unbind gives A, and a second unbind
    // gives null.
    if (currentFrameBufferTexture)
        previousFrameBufferTexture = currentFrameBufferTexture;
    currentFrameBufferTexture = texture;
}

void FakeRenderer::unbindFramebuffers()
{
    record("unbindFramebuffers");
    currentFrameBufferTexture = previousFrameBufferTexture;
    previousFrameBufferTexture = nullptr;
}

Image* FakeRenderer::renderScreenToImage()
{
    record("renderScreenToImage");
    // A blank image at the current resolution, owned by the caller.
    return new Image(xRes, yRes, PIXEL_RGBA);
}

void FakeRenderer::resetViewport()
{
    record("resetViewport");
    // The projection is reloaded only once a positive viewport size is known.
    if (viewportWidth > 0 && viewportHeight > 0)
        loadPerspective(static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight));
}

void FakeRenderer::loadIdentity()
{
    record("loadIdentity");
    modelviewStack.back() = Matrix4();
}

void FakeRenderer::setOrthoMode(Number xSize, Number ySize)
{
    record("setOrthoMode", xSize, ySize);
    // Only the first call pushes; each call loads its own projection.
    if (!orthoMode)
        projectionStack.push_back(Matrix4());
    // A size of 0 means the current resolution; bottom and top are given as ySize and 0, so y
    // grows downwards: setOrthoMode(0, 0) at 640x480 loads ortho(0, 640, 480, 0, -1, 1).
    projectionStack.back() =
        ortho(0, xSize == 0 ? xRes : xSize, ySize == 0 ? yRes : ySize, 0, -1, 1);
    orthoMode = true;
    modelviewStack.back() = Matrix4();
}

void FakeRenderer::_setOrthoMode()
{
    record("_setOrthoMode");
    if (!orthoMode) {
        // The unit-square projection with the current clipping planes is pushed only on entering
        // ortho mode; a second call keeps whatever projection is loaded.
        projectionStack.push_back(ortho(-1, 1, -1, 1, nearPlane, farPlane));
        orthoMode = true;
    }
    modelviewStack.back() = Matrix4();
}

void FakeRenderer::setPerspectiveMode()
{
    record("setPerspectiveMode");
    // Pops only the projection an ortho call pushed, so leaving perspective mode without one
    // leaves the stack alone.
    if (orthoMode) {
        projectionStack.pop_back();
        orthoMode = false;
    }
    modelviewStack.back() = Matrix4();
    currentTexture = nullptr;
}

void FakeRenderer::setTexture(Texture* texture)
{
    record("setTexture", texture);
    // A null texture is recorded but leaves the current texture bound.
    if (texture)
        currentTexture = texture;
}

void FakeRenderer::enableBackfaceCulling(bool enable)
{
    record("enableBackfaceCulling", enable);
}

void FakeRenderer::setClearColor(Number r, Number g, Number b)
{
    record("setClearColor", r, g, b);
    // The alpha is always 1 here.
    clearColor = Color(r, g, b, 1.0);
}

void FakeRenderer::setClearColors(const ClearColors& colors)
{
    record("setClearColors", colors.color, colors.contextColor);
    // Only the main color is kept; the context color appears only in the log.
    clearColor = colors.color;
}

void FakeRenderer::clearScreen()
{
    record("clearScreen");
}

void FakeRenderer::translate2D(Number x, Number y)
{
    record("translate2D", x, y);
    // The float casts give the precision glTranslatef would receive; the other 2D and 3D
    // transforms do the same.
    applyToModelview(translation(static_cast<float>(x), static_cast<float>(y), 0));
}

void FakeRenderer::rotate2D(Number degrees)
{
    record("rotate2D", degrees);
    applyToModelview(rotationZ(degrees));
}

void FakeRenderer::scale2D(const Vector2& scale)
{
    record("scale2D", scale);
    applyToModelview(scaling(static_cast<float>(scale.x), static_cast<float>(scale.y), 1));
}

void FakeRenderer::setVertexColor(Number r, Number g, Number b, Number a)
{
    record("setVertexColor", r, g, b, a);
}

void FakeRenderer::pushRenderDataArray(RenderDataArray* array)
{
    // A null array is logged with type -1 and otherwise ignored.
    record("pushRenderDataArray", array ? array->arrayType : -1);
    if (!array)
        return;
    pushedArrays.push_back(array);
    // The position array's count becomes the vertex count of the next drawArrays.
    if (array->arrayType == POSITION_ARRAY)
        verticesToDraw = array->count;
}

RenderDataArray* FakeRenderer::createRenderDataArrayForMesh(Mesh* mesh, int arrayType)
{
    record("createRenderDataArrayForMesh", mesh, arrayType);
    auto* array = new RenderDataArray(arrayType);
    // Data is copied only when there is a mesh and the array type has a nonzero size.
    if (mesh && array->size > 0)
        array->setData(mesh->getRenderArrayData(arrayType));
    return array;
}

RenderDataArray* FakeRenderer::createRenderDataArray(int arrayType)
{
    record("createRenderDataArray", arrayType);
    return new RenderDataArray(arrayType);
}

void FakeRenderer::setRenderArrayData(RenderDataArray* array, Number*)
{
    record("setRenderArrayData", array);
}

void FakeRenderer::drawArrays(int meshType)
{
    record("drawArrays", meshType);
    // The count is zeroed after each draw, so a draw with no new position array records 0.
    drawnVertexCounts.push_back(verticesToDraw);
    verticesToDraw = 0;
}

void FakeRenderer::translate3D(const Vector3& position)
{
    translate3D(position.x, position.y, position.z);
}

void FakeRenderer::translate3D(Number x, Number y, Number z)
{
    record("translate3D", x, y, z);
    applyToModelview(
        translation(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}

void FakeRenderer::scale3D(const Vector3& scale)
{
    record("scale3D", scale);
    applyToModelview(scaling(static_cast<float>(scale.x), static_cast<float>(scale.y),
                             static_cast<float>(scale.z)));
}

void FakeRenderer::pushMatrix()
{
    record("pushMatrix");
    modelviewStack.push_back(modelviewStack.back());
}

void FakeRenderer::popMatrix()
{
    record("popMatrix");
    // OpenGL ignores a pop of the last matrix (a stack underflow error).
    if (modelviewStack.size() > 1)
        modelviewStack.pop_back();
}

void FakeRenderer::setLineSmooth(bool enable)
{
    record("setLineSmooth", enable);
}

void FakeRenderer::setLineSize(Number width)
{
    record("setLineSize", width);
}

void FakeRenderer::enableLighting(bool enable)
{
    record("enableLighting", enable);
    lightingEnabled = enable;
}

void FakeRenderer::enableFog(bool enable)
{
    record("enableFog", enable);
}

void FakeRenderer::setFogProperties(int fogMode, Color fogColor, Number density, Number startDepth,
                                    Number endDepth)
{
    record("setFogProperties", fogMode, fogColor, density, startDepth, endDepth);
}

void FakeRenderer::multModelviewMatrix(const Matrix4& m)
{
    record("multModelviewMatrix", m);
    applyToModelview(m);
}

void FakeRenderer::setModelviewMatrix(const Matrix4& m)
{
    record("setModelviewMatrix", m);
    modelviewStack.back() = m;
}

void FakeRenderer::setBlendingMode(int blendingMode)
{
    record("setBlendingMode", blendingMode);
}

void FakeRenderer::applyMaterial(Material* material, ShaderBinding* localOptions,
                                 unsigned int shaderIndex)
{
    record("applyMaterial", material, localOptions, shaderIndex);
    currentMaterial = material;
}

void FakeRenderer::clearShader()
{
    record("clearShader");
    currentMaterial = nullptr;
}

void FakeRenderer::setDepthFunction(int depthFunction)
{
    record("setDepthFunction", depthFunction);
}

void FakeRenderer::createVertexBufferForMesh(Mesh* mesh)
{
    record("createVertexBufferForMesh", mesh);
    // A null mesh is recorded and nothing is created.
    if (mesh)
        mesh->setVertexBuffer(new FakeVertexBuffer(*mesh));
}

void FakeRenderer::drawVertexBuffer(VertexBuffer* buffer, bool useVertexColors)
{
    record("drawVertexBuffer", buffer, useVertexColors);
    // A null buffer is recorded but adds no vertex count.
    if (buffer)
        drawnVertexCounts.push_back(buffer->getVertexCount());
}

void FakeRenderer::enableDepthTest(bool enable)
{
    record("enableDepthTest", enable);
}

void FakeRenderer::enableDepthWrite(bool enable)
{
    record("enableDepthWrite", enable);
}

void FakeRenderer::setClippingPlanes(Number newNearPlane, Number newFarPlane)
{
    record("setClippingPlanes", newNearPlane, newFarPlane);
    this->nearPlane = newNearPlane;
    this->farPlane = newFarPlane;
    // The perspective is rebuilt only once a resolution is known; before that only the planes are
    // stored.
    if (xRes > 0 && yRes > 0)
        loadPerspective(static_cast<Number>(xRes) / yRes);
}

void FakeRenderer::enableAlphaTest(bool enable)
{
    record("enableAlphaTest", enable);
}

void FakeRenderer::clearBuffer(bool colorBuffer, bool depthBuffer)
{
    record("clearBuffer", colorBuffer, depthBuffer);
}

void FakeRenderer::drawToColorBuffer(bool enable)
{
    record("drawToColorBuffer", enable);
}

void FakeRenderer::drawScreenQuad(Number width, Number height)
{
    record("drawScreenQuad", width, height);
}

void FakeRenderer::cullFrontFaces(bool enable)
{
    record("cullFrontFaces", enable);
    cullingFrontFaces = enable;
}

Vector3 FakeRenderer::projectRayFrom2DCoordinate(Number x, Number y)
{
    record("projectRayFrom2DCoordinate", x, y);
    // Returns whatever the test put in rayDirection; test2DCoordinate and Unproject likewise
    // return test2DAnswer and unprojectAnswer.
    return rayDirection;
}

void FakeRenderer::initOSSpecific()
{
    record("initOSSpecific");
}

bool FakeRenderer::test2DCoordinate(Number x, Number y, Polygon* polygon, const Matrix4&,
                                    bool testBackfacing)
{
    record("test2DCoordinate", x, y, polygon, testBackfacing);
    return test2DAnswer;
}

Matrix4 FakeRenderer::getProjectionMatrix()
{
    // The matrix getters record nothing, so reading them leaves the call log unchanged.
    return projectionStack.back();
}

Matrix4 FakeRenderer::getModelviewMatrix()
{
    return modelviewStack.back();
}

Vector3 FakeRenderer::Unproject(Number x, Number y)
{
    record("Unproject", x, y);
    return unprojectAnswer;
}

}  // namespace Zarnock
