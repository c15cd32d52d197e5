// The OpenGL implementation of the renderer: fixed-function drawing with client
// arrays and buffer objects, EXT framebuffer objects for render textures, and
// GLU for projections and picking. Setters change a copy of the context, which
// is synced before anything draws outside the batch; within a frame unlit,
// shader-less draws are gathered into batches, and outside a frame each call
// syncs at once. Needs a compatibility-profile context current for every
// operation except construction and destruction.
#pragma once

#include <array>
#include <memory>

#include "ZarnGLContextMirror.h"
#include "ZarnGLDrawBatch.h"
#include "ZarnRenderDataArray.h"
#include "ZarnRenderer.h"

namespace Zarnock {

class OpenGLVertexBuffer;

class OpenGLRenderer : public Renderer {
public:
    OpenGLRenderer() = default;
    // The context may be gone already: a frame still open is dropped, not drawn.
    ~OpenGLRenderer() override = default;
    OpenGLRenderer(const OpenGLRenderer&) = delete;
    OpenGLRenderer& operator=(const OpenGLRenderer&) = delete;

    using Renderer::setClearColor;

    // A zero size (a minimised window) is ignored; a negative one is refused.
    // The line size and depth function that a caller set are kept.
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
    // The texture gets a framebuffer of its own at the new size; a colour
    // texture that shared the old one keeps it.
    void resizeDepthTexture(Texture* depthTexture, int width, int height) override;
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
    ClearColors getClearColors() const override { return {clearColor, contextClearColor}; }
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
    // Entry points come through the extension loader; this checks that the
    // context offers what the renderer needs and logs what it lacks.
    void initOSSpecific() override;
    bool test2DCoordinate(Number x, Number y, Polygon* polygon, const Matrix4& matrix,
                          bool testBackfacing) override;
    Matrix4 getProjectionMatrix() override;
    Matrix4 getModelviewMatrix() override;
    Vector3 Unproject(Number x, Number y) override;

    // On by default; switching it draws what is gathered first.
    void setBatching(bool on);
    bool isBatching() const { return batchingEnabled; }
    // Called by a texture this renderer made before its image changes or it
    // is deleted, so that draws gathered with it are made first.
    void textureChanging(unsigned int textureID, bool deleted);
    // How textures reach the renderer that made them; it lapses with the renderer.
    std::weak_ptr<OpenGLRenderer> getTextureLink() const { return self; }

    // Since the current or last frame began: draws that joined a batch, and
    // the batches drawn for them.
    struct BatchCounts {
        int gatheredDraws = 0;
        int batchesDrawn = 0;
    };
    const BatchCounts& getBatchCounts() const { return batchCounts; }

private:
    struct PushedArray {
        const float* data = nullptr;
        int size = 0;
    };

    bool gathering() const { return inFrame && batchingEnabled; }
    // Before anything that draws or reads outside the batch: the batch is
    // drawn and the context gets the modelview, colour and state asked for.
    void sync();
    // Ends every call that changed or read the copy: outside a frame the
    // context gets the change at once, and the copy lapses, since the
    // caller's own GL code may change the context before the next call.
    void settle()
    {
        if (!inFrame)
            syncAndLapse();
    }
    void syncAndLapse();
    void flushBatch();
    // Clears the buffers (GL bits) of the synced context, the depth buffer
    // whatever the depth mask. Mesa's llvmpipe forgets a switch of the draw
    // buffer to a colour target when a clear comes before anything is drawn
    // after it, and later draws leave no colour; the switch is then made
    // again after the clear.
    void clearContext(unsigned int buffers);
    // Called as anything reaches the context's draw buffer.
    void colorTargetDrawn() { colorTargetUndrawn = false; }
    // False when the draw cannot join a batch and must be drawn at once.
    bool drawBatched(const GLDrawBatch::Source& source);
    void drawPushedArrays(unsigned int primitive);
    void drawBuffer(const OpenGLVertexBuffer& buffer, bool useVertexColors);
    // The next setTexture binds, whatever is bound.
    void forgetCurrentTexture();
    // Flushes the batch and selects the projection matrix for a change; the
    // modelview matrix is selected again after it.
    template <typename Change>
    void changeProjection(Change change);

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
    void setContextClearColor(const Color& color);

    Number nearPlane = 0.1f;
    Number farPlane = 100.0;
    int verticesToDraw = 0;
    // What the context clears with, as this renderer last set it; a new
    // context clears with transparent black.
    Color contextClearColor = Color(0.0, 0.0, 0.0, 0.0);
    // Read back by setPerspectiveMode (and Resize); the picking rays use it.
    Matrix4 sceneProjectionMatrix;
    enum class Support { Unknown, Present, Missing };
    Support framebufferSupport = Support::Unknown;

    bool batchingEnabled = true;
    bool inFrame = false;
    // The draw buffer was switched to a colour target, and nothing drawn since.
    bool colorTargetUndrawn = false;
    // The first Resize gave the line size and the depth function their start values.
    bool startStateSet = false;
    GLContextMirror mirror;
    GLDrawBatch batch;
    std::array<PushedArray, RENDER_ARRAY_TYPE_COUNT> pushedArrays{};
    BatchCounts batchCounts;
    // What textures hold weakly; it owns nothing.
    const std::shared_ptr<OpenGLRenderer> self{this, [](OpenGLRenderer*) {}};
};

}  // namespace Zarnock
