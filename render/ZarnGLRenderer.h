// The OpenGL implementation of the renderer: fixed-function drawing with client
// arrays and buffer objects, EXT framebuffer objects for render textures, and
// GLU for projections and picking. Within a frame (BeginRender to EndRender)
// it keeps the modelview stack, the colour and the per-entity state on the
// CPU and gathers unlit, shader-less draws into one batch, flushed before
// anything that needs the picture or another state; outside a frame, or with
// batching off, every call goes straight to the context. Needs a
// compatibility-profile context current for every operation except
// construction and destruction.
#pragma once

#include <array>
#include <vector>

#include "ZarnGLDrawBatch.h"
#include "ZarnGLFixedState.h"
#include "ZarnRenderDataArray.h"
#include "ZarnRenderer.h"

namespace Zarnock {

class OpenGLRenderer : public Renderer {
public:
    OpenGLRenderer() = default;
    ~OpenGLRenderer() override;

    using Renderer::setClearColor;

    // A zero size (a minimised window) is ignored; a negative one is refused.
    void Resize(int width, int height) override;
    void BeginRender() override;
    void EndRender() override;

    // Null when a face is missing.
    Cubemap* createCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive,
                           Texture* yNegative, Texture* zPositive, Texture* zNegative) override;
    // Null, with a log line, for a size the context cannot hold.
    Texture* createTexture(unsigned int width, unsigned int height, const char* pixels, bool clamp,
                           bool createMipmaps, int imageType) override;
    void destroyTexture(Texture* texture) override;
    // Null outputs, with a log line, for a size the context cannot hold or
    // when the context has no framebuffer objects.
    void createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width, int height,
                              bool floatingPoint) override;
    Texture* createFramebufferTexture(unsigned int width, unsigned int height) override;
    // A texture without a framebuffer is refused with a log line.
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
    // Entry points come through the extension loader; this checks that the
    // context offers what the renderer needs and logs what it lacks.
    void initOSSpecific() override;
    bool test2DCoordinate(Number x, Number y, Polygon* polygon, const Matrix4& matrix,
                          bool testBackfacing) override;
    Matrix4 getProjectionMatrix() override;
    Matrix4 getModelviewMatrix() override;
    Vector3 Unproject(Number x, Number y) override;

    // On by default; switching it draws what is gathered first. Meant to be
    // switched between frames: within one, a matrix pushed before the switch
    // is not popped by a pop after it.
    void setBatching(bool on);
    bool isBatching() const { return batchingEnabled; }
    // Called by a texture before its image changes or it is deleted, so that
    // draws gathered with it are made first.
    static void textureChanging(unsigned int textureID, bool deleted);

    // Since the current or last frame began: draws that joined a batch, and
    // the batches drawn for them.
    struct BatchCounts {
        int gatheredDraws = 0;
        int batchesDrawn = 0;
    };
    const BatchCounts& getBatchCounts() const { return batchCounts; }

private:
    class ImmediateScope;
    struct PushedArray {
        const float* data = nullptr;
        int size = 0;
    };

    void beginDeferredFrame();
    void endDeferredFrame();
    bool deferring() const { return inFrame && batchingEnabled && immediateDepth == 0; }
    // Before anything that draws or reads outside the batch: the batch is
    // drawn and the context gets the modelview, colour and state asked for.
    void prepareImmediate();
    // After GL code that may have changed state behind the CPU copies.
    void rereadState();
    void flushBatch();
    void applyState();
    void setCapabilityState(GLCapability capability, unsigned int name, bool enable);
    // False when the draw cannot join a batch and must be drawn at once.
    bool drawBatched(const GLDrawBatch::Source& source);
    void drawPushedArrays(unsigned int primitive);
    void forgetTextureID(unsigned int textureID);
    Matrix4& modelview() { return modelviewStack.back(); }

    // The primitive drawn for a mesh type in the current render mode.
    unsigned int primitiveFor(int meshType) const;
    void disableClientArrays(bool colorArray);
    void loadPerspective(Number aspect);
    bool hasFramebuffers();
    int maxTextureSize() const;
    bool textureSizeFits(long long width, long long height) const;
    void forgetTexture(const Texture* texture);
    unsigned int createColorTarget(int width, int height, bool floatingPoint);
    unsigned int createDepthTarget(int width, int height);

    Number nearPlane = 0.1f;
    Number farPlane = 100.0;
    int verticesToDraw = 0;
    // Read back by setPerspectiveMode (and Resize); the picking rays use it.
    Matrix4 sceneProjectionMatrix;
    enum class Support { Unknown, Present, Missing };
    Support framebufferSupport = Support::Unknown;

    bool batchingEnabled = true;
    bool inFrame = false;
    // Operations that talk to the context directly run with batching paused.
    int immediateDepth = 0;
    GLDrawBatch batch;
    // What the renderer's calls asked for, and what the context holds.
    GLFixedState wantedState;
    GLFixedState heldState;
    // During a deferred frame the top is the modelview; the context's copy is
    // loaded only when something outside the batch draws.
    std::vector<Matrix4> modelviewStack = std::vector<Matrix4>(1);
    bool modelviewStale = false;
    bool contextModelviewIdentity = false;
    float currentColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool colorStale = false;
    std::array<PushedArray, RENDER_ARRAY_TYPE_COUNT> pushedArrays{};
    BatchCounts batchCounts;
};

}  // namespace Zarnock
