// The engine's one drawing interface. It keeps the render state callers read
// and write, the lights collected for the scene being drawn, and the installed
// shader modules; everything that touches the graphics system is pure virtual.
// Textures, materials, meshes and modules handed in stay their owners'.
// Main thread only; an implementation's operations need its context current.
#pragma once

#include <vector>

#include "ZarnColor.h"
#include "ZarnLifetime.h"
#include "ZarnLightInfo.h"
#include "ZarnMatrix4.h"
#include "ZarnRenderModes.h"
#include "ZarnVector2.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Cubemap;
class Image;
class Material;
class Mesh;
class Polygon;
class RenderDataArray;
class ShaderBinding;
class Texture;
class VertexBuffer;
class ZarnockShaderModule;

class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Frame and window.
    virtual void Resize(int width, int height) = 0;
    virtual void BeginRender() = 0;
    virtual void EndRender() = 0;

    // Textures and render targets; the caller owns what is returned.
    virtual Cubemap* createCubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive,
                                   Texture* yNegative, Texture* zPositive, Texture* zNegative) = 0;
    virtual Texture* createTexture(unsigned int width, unsigned int height, const char* pixels,
                                   bool clamp, bool createMipmaps, int imageType) = 0;
    virtual void destroyTexture(Texture* texture) = 0;
    virtual void createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width,
                                      int height, bool floatingPoint) = 0;
    // A depth texture made by createRenderTextures takes the new size in
    // place: its holders keep the same object, now with an image and a
    // framebuffer of that size. A size createRenderTextures refuses leaves it
    // as it was.
    virtual void resizeDepthTexture(Texture* depthTexture, int width, int height) = 0;
    virtual Texture* createFramebufferTexture(unsigned int width, unsigned int height) = 0;
    virtual void bindFrameBufferTexture(Texture* texture) = 0;
    virtual void unbindFramebuffers() = 0;
    virtual Image* renderScreenToImage() = 0;

    // Projections and matrices.
    virtual void resetViewport() = 0;
    virtual void loadIdentity() = 0;
    virtual void setOrthoMode(Number xSize, Number ySize) = 0;
    virtual void _setOrthoMode() = 0;
    virtual void setPerspectiveMode() = 0;

    virtual void setTexture(Texture* texture) = 0;
    virtual void enableBackfaceCulling(bool enable) = 0;
    virtual void setClearColor(Number r, Number g, Number b) = 0;
    // The colour's alpha is ignored.
    virtual void setClearColor(const Color& color);
    // What clears a frame buffer: the clear colour callers read, and the one
    // the graphics system holds, whose alpha setClearColor and enableFog set
    // apart. Drawing into a render target with a clear colour of its own
    // hands the window's back with setClearColors, as getClearColors gave it.
    struct ClearColors {
        Color color;
        Color contextColor;
    };
    virtual ClearColors getClearColors() const = 0;
    virtual void setClearColors(const ClearColors& colors) = 0;
    virtual void setAmbientColor(Number r, Number g, Number b);
    virtual void clearScreen() = 0;
    virtual void translate2D(Number x, Number y) = 0;
    virtual void rotate2D(Number degrees) = 0;
    virtual void scale2D(const Vector2& scale) = 0;
    virtual void setVertexColor(Number r, Number g, Number b, Number a) = 0;

    // Client arrays: pushed arrays are drawn by the next drawArrays.
    virtual void pushRenderDataArray(RenderDataArray* array) = 0;
    virtual RenderDataArray* createRenderDataArrayForMesh(Mesh* mesh, int arrayType) = 0;
    virtual RenderDataArray* createRenderDataArray(int arrayType) = 0;
    virtual void setRenderArrayData(RenderDataArray* array, Number* data) = 0;
    virtual void drawArrays(int meshType) = 0;

    virtual void translate3D(const Vector3& position) = 0;
    virtual void translate3D(Number x, Number y, Number z) = 0;
    virtual void scale3D(const Vector3& scale) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void setLineSmooth(bool enable) = 0;
    virtual void setLineSize(Number width) = 0;
    virtual void enableLighting(bool enable) = 0;
    virtual void enableFog(bool enable) = 0;
    virtual void setFogProperties(int fogMode, Color fogColor, Number density, Number startDepth,
                                  Number endDepth) = 0;
    virtual void multModelviewMatrix(const Matrix4& m) = 0;
    virtual void setModelviewMatrix(const Matrix4& m) = 0;
    virtual void setBlendingMode(int blendingMode) = 0;
    virtual void applyMaterial(Material* material, ShaderBinding* localOptions,
                               unsigned int shaderIndex) = 0;
    virtual void clearShader() = 0;
    virtual void setDepthFunction(int depthFunction) = 0;
    // Builds the mesh's vertex buffer and hands it to the mesh, which owns it.
    virtual void createVertexBufferForMesh(Mesh* mesh) = 0;
    virtual void drawVertexBuffer(VertexBuffer* buffer, bool useVertexColors) = 0;
    virtual void enableDepthTest(bool enable) = 0;
    virtual void enableDepthWrite(bool enable) = 0;
    virtual void setClippingPlanes(Number nearPlane, Number farPlane) = 0;
    virtual void enableAlphaTest(bool enable) = 0;
    virtual void clearBuffer(bool colorBuffer, bool depthBuffer) = 0;
    virtual void drawToColorBuffer(bool enable) = 0;
    virtual void drawScreenQuad(Number width, Number height) = 0;
    virtual void cullFrontFaces(bool enable) = 0;

    // Picking; window coordinates have y down.
    virtual Vector3 projectRayFrom2DCoordinate(Number x, Number y) = 0;
    // Called once by the core after the context exists.
    virtual void initOSSpecific() {}
    virtual bool test2DCoordinate(Number x, Number y, Polygon* polygon, const Matrix4& matrix,
                                  bool testBackfacing) = 0;
    virtual Matrix4 getProjectionMatrix() = 0;
    virtual Matrix4 getModelviewMatrix() = 0;
    virtual Vector3 Unproject(Number x, Number y) = 0;

    int getXRes() const { return xRes; }
    int getYRes() const { return yRes; }
    Number getViewportWidth() const { return viewportWidth; }
    Number getViewportHeight() const { return viewportHeight; }
    void setViewportSize(int width, int height);
    void setViewportSizeAndFOV(int width, int height, Number fov);
    void setFOV(Number fov);

    void setRenderMode(int mode) { renderMode = mode; }
    int getRenderMode() const { return renderMode; }
    // Applies to textures created afterwards.
    void setTextureFilteringMode(int mode) { textureFilteringMode = mode; }
    void setAnisotropyAmount(Number amount) { anisotropyAmount = amount; }
    Number getAnisotropyAmount() const { return anisotropyAmount; }
    void setExposureLevel(Number level) { exposureLevel = level; }
    void setCameraMatrix(const Matrix4& matrix) { cameraMatrix = matrix; }
    const Matrix4& getCameraMatrix() const { return cameraMatrix; }
    void enableShaders(bool enable) { shadersEnabled = enable; }
    void addShaderModule(ZarnockShaderModule* module);

    // Stores the position and moves the modelview by its opposite.
    void setCameraPosition(const Vector3& position);
    // The modelview with its rotation and scale replaced by the identity, or
    // by the given scale.
    void billboardMatrix();
    void billboardMatrixWithScale(const Vector3& scale);
    // Pushes the mesh's cached array of the type, rebuilding it first when it
    // is dirty or missing. A null mesh or a type outside the slots does nothing.
    void pushDataArrayForMesh(Mesh* mesh, int arrayType);

    void clearLights();
    // A null texture matrix stands for the identity.
    void addLight(int lightImportance, const Vector3& position, const Vector3& direction, int type,
                  const Color& color, const Color& specularColor, Number constantAttenuation,
                  Number linearAttenuation, Number quadraticAttenuation, Number intensity,
                  Number spotlightCutoff, Number spotlightExponent, bool shadowsEnabled,
                  const Matrix4* textureMatrix, Texture* shadowMapTexture);
    // Orders the area and spot lights for the current modelview and camera.
    void sortLights();
    int getNumLights() const { return numLights; }
    int getNumAreaLights() const { return numAreaLights; }
    int getNumSpotLights() const { return numSpotLights; }
    const std::vector<LightInfo>& getLights() const { return lights; }
    const std::vector<LightInfo>& getAreaLights() const { return areaLights; }
    const std::vector<LightInfo>& getSpotLights() const { return spotLights; }

    // One-sided: only a triangle whose corners run clockwise as the ray sees
    // them is hit. On a hit the point is written to hitPoint (when given).
    bool rayTriangleIntersect(const Vector3& rayOrigin, const Vector3& rayDirection,
                              const Vector3& vertex0, const Vector3& vertex1,
                              const Vector3& vertex2, Vector3* hitPoint) const;

    const Matrix4& getCurrentModelMatrix() const { return modelMatrix; }
    void setCurrentModelMatrix(const Matrix4& matrix) { modelMatrix = matrix; }

    // A depth mask left standing in the depth buffer, the depth function
    // GREATER, so that the masked entities drawn next under the same mask
    // need not draw it again. The entities that draw with this renderer keep
    // it (scene/ZarnMaskRun.h); the renderer only holds it, one per depth buffer.
    struct MaskRun {
        bool standing = false;
        LifetimeWatch mask;
        // The mask's own matrix as it was drawn: moved since, it is drawn again.
        Matrix4 maskMatrix;
        // Masked draws under way under the standing mask.
        int openDraws = 0;
        // Drawing loops under way: each takes down, as it ends, a mask that
        // its entities left standing.
        int openLoops = 0;
        // Something not masked by it drew inside one of the open draws, and
        // may have written depth of its own.
        bool depthTouched = false;
    };
    MaskRun& getMaskRun() { return maskRun; }

    // Read and written directly by the script bindings.
    Color ambientColor = Color(0.0, 0.0, 0.0, 1.0);
    Color clearColor = Color(0.2f, 0.2f, 0.2f, 0.0f);
    Number exposureLevel = 1.0;
    Vector3 cameraPosition;

protected:
    // A texture being destroyed stops being any collected light's shadow map,
    // which a later draw of the frame would otherwise still read.
    void forgetShadowMap(const Texture* texture);

    Number anisotropyAmount = 0;
    Matrix4 modelMatrix;
    LightSorter lightSorter;
    Number viewportWidth = 0;
    Number viewportHeight = 0;
    bool cullingFrontFaces = false;
    Texture* currentTexture = nullptr;
    Material* currentMaterial = nullptr;
    Texture* currentFrameBufferTexture = nullptr;
    Texture* previousFrameBufferTexture = nullptr;
    int textureFilteringMode = FILTERING_LINEAR;
    int renderMode = RENDER_FILLED;
    Matrix4 cameraMatrix;
    ZarnockShaderModule* currentShaderModule = nullptr;
    std::vector<ZarnockShaderModule*> shaderModules;
    std::vector<LightInfo> lights;
    std::vector<LightInfo> areaLights;
    std::vector<LightInfo> spotLights;
    int numLights = 0;
    int numAreaLights = 0;
    int numSpotLights = 0;
    bool shadersEnabled = true;
    Number fov = 45.0;
    bool lightingEnabled = false;
    bool orthoMode = false;
    int xRes = 0;
    int yRes = 0;
    MaskRun maskRun;
};

}  // namespace Zarnock
