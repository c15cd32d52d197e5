// A recording renderer for tests without a GL context. Every operation is
// logged in call order as "name(arg, arg)"; the modelview and projection
// matrices live on software stacks that follow OpenGL's rules, so
// getModelviewMatrix and getProjectionMatrix answer as the OpenGL renderer
// would. Textures, cube maps, vertex buffers and images it makes are plain
// CPU objects that the caller owns, as with the real renderer.
#pragma once

#include <string>
#include <vector>

#include "ZarnRenderer.h"
#include "ZarnTexture.h"
#include "ZarnVertexBuffer.h"

namespace Zarnock {

// A texture with a CPU copy only; uploads are counted.
class FakeTexture : public Texture {
public:
    using Texture::Texture;
    void setTextureData(const char* data) override;
    void recreateFromImageData() override { ++uploadCount; }
    // How the fake renderer resizes a render target in place.
    using Texture::swapImage;

    int uploadCount = 0;
};

// A vertex buffer that records the counts a GPU buffer of the mesh would hold.
class FakeVertexBuffer : public VertexBuffer {
public:
    explicit FakeVertexBuffer(const Mesh& mesh);
};

class FakeRenderer : public Renderer {
public:
    FakeRenderer();
    ~FakeRenderer() override;

    using Renderer::setClearColor;

    // The log, and the calls of one name in order.
    std::vector<std::string> calls;
    std::vector<std::string> callsNamed(const std::string& name) const;
    size_t countOf(const std::string& name) const { return callsNamed(name).size(); }
    // The position of the first call of that name at or after `from`, or -1.
    int indexOf(const std::string& name, size_t from = 0) const;
    void clearCalls() { calls.clear(); }

    // How arguments appear in the log: numbers as %g, booleans as true and
    // false, pointers as "null" or their address.
    static std::string text(Number value);
    static std::string text(int value);
    static std::string text(unsigned int value);
    static std::string text(bool value);
    static std::string text(const void* pointer);
    static std::string text(const Vector2& v);
    static std::string text(const Vector3& v);
    static std::string text(const Color& c);
    static std::string text(const Matrix4& m);

    // Answers for what the fake does not compute.
    Vector3 rayDirection = Vector3(0, 0, -1);
    bool test2DAnswer = false;
    Vector3 unprojectAnswer;

    // What drawArrays and drawVertexBuffer drew, one entry a draw.
    std::vector<int> drawnVertexCounts;
    std::vector<RenderDataArray*> pushedArrays;

    // Render state the tests read.
    bool isOrthoMode() const { return orthoMode; }
    Number getFOV() const { return fov; }
    Texture* getCurrentTexture() const { return currentTexture; }
    Texture* getCurrentFrameBufferTexture() const { return currentFrameBufferTexture; }
    bool isLightingEnabled() const { return lightingEnabled; }
    bool areShadersEnabled() const { return shadersEnabled; }
    int getTextureFilteringMode() const { return textureFilteringMode; }

    void Resize(int width, int height) override;
    void BeginRender() override;
    void EndRender() override;
    Cubemap* createCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive,
                           Texture* yNegative, Texture* zPositive, Texture* zNegative) override;
    Texture* createTexture(unsigned int width, unsigned int height, const char* pixels, bool clamp,
                           bool createMipmaps, int imageType) override;
    void destroyTexture(Texture* texture) override;
    void createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width, int height,
                              bool floatingPoint) override;
    void resizeDepthTexture(Texture* depthTexture, int width, int height) override;
    Texture* createFramebufferTexture(unsigned int width, unsigned int height) override;
    void bindFrameBufferTexture(Texture* texture) override;
    void unbindFramebuffers() override;
    Image* renderScreenToImage() override;
    void resetViewport() override;
    void loadIdentity() override;
    void setOrthoMode(Number xSize, Number ySize) override;
    void _setOrthoMode() override;
    void setPerspectiveMode() override;
    void setTexture(Texture* texture) override;
    void enableBackfaceCulling(bool enable) override;
    void setClearColor(Number r, Number g, Number b) override;
    // The fake keeps no context: both colours are the stored one.
    ClearColors getClearColors() const override { return {clearColor, clearColor}; }
    void setClearColors(const ClearColors& colors) override;
    void clearScreen() override;
    void translate2D(Number x, Number y) override;
    void rotate2D(Number degrees) override;
    void scale2D(const Vector2& scale) override;
    void setVertexColor(Number r, Number g, Number b, Number a) override;
    void pushRenderDataArray(RenderDataArray* array) override;
    RenderDataArray* createRenderDataArrayForMesh(Mesh* mesh, int arrayType) override;
    RenderDataArray* createRenderDataArray(int arrayType) override;
    void setRenderArrayData(RenderDataArray* array, Number* data) override;
    void drawArrays(int meshType) override;
    void translate3D(const Vector3& position) override;
    void translate3D(Number x, Number y, Number z) override;
    void scale3D(const Vector3& scale) override;
    void pushMatrix() override;
    void popMatrix() override;
    void setLineSmooth(bool enable) override;
    void setLineSize(Number width) override;
    void enableLighting(bool enable) override;
    void enableFog(bool enable) override;
    void setFogProperties(int fogMode, Color fogColor, Number density, Number startDepth,
                          Number endDepth) override;
    void multModelviewMatrix(const Matrix4& m) override;
    void setModelviewMatrix(const Matrix4& m) override;
    void setBlendingMode(int blendingMode) override;
    void applyMaterial(Material* material, ShaderBinding* localOptions,
                       unsigned int shaderIndex) override;
    void clearShader() override;
    void setDepthFunction(int depthFunction) override;
    void createVertexBufferForMesh(Mesh* mesh) override;
    void drawVertexBuffer(VertexBuffer* buffer, bool useVertexColors) override;
    void enableDepthTest(bool enable) override;
    void enableDepthWrite(bool enable) override;
    void setClippingPlanes(Number nearPlane, Number farPlane) override;
    void enableAlphaTest(bool enable) override;
    void clearBuffer(bool colorBuffer, bool depthBuffer) override;
    void drawToColorBuffer(bool enable) override;
    void drawScreenQuad(Number width, Number height) override;
    void cullFrontFaces(bool enable) override;
    Vector3 projectRayFrom2DCoordinate(Number x, Number y) override;
    void initOSSpecific() override;
    bool test2DCoordinate(Number x, Number y, Polygon* polygon, const Matrix4& matrix,
                          bool testBackfacing) override;
    Matrix4 getProjectionMatrix() override;
    Matrix4 getModelviewMatrix() override;
    Vector3 Unproject(Number x, Number y) override;

private:
    template <typename... Args>
    void record(const char* name, const Args&... args);
    // Post-multiplies the modelview top as OpenGL does: m applies first.
    void applyToModelview(const Matrix4& m);
    void loadPerspective(Number aspect);

    std::vector<Matrix4> modelviewStack = {Matrix4()};
    std::vector<Matrix4> projectionStack = {Matrix4()};
    Number nearPlane = 0.1f;
    Number farPlane = 100.0;
    int verticesToDraw = 0;
};

}  // namespace Zarnock
