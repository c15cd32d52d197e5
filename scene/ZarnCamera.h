// The scene entity a Scene is drawn through: hands its field of view and
// exposure to the services' renderer, turns its world transform into the view
// transform, keeps its frustum planes for culling, and may run a post filter
// (a material's passes over the drawn picture). It owns the filter's bindings
// and off-screen textures, never the material or its parent scene. Main thread.
#pragma once

#include "ZarnFilterBindings.h"
#include "ZarnSceneEntity.h"
#include "ZarnString.h"

namespace Zarnock {

class Material;
class Renderer;
class Scene;
class ShaderBinding;
class Texture;

class Camera : public SceneEntity {
public:
    explicit Camera(Scene* parentScene);
    ~Camera() override;

    void setExposureLevel(Number level) { exposureLevel = level; }
    Number getExposureLevel() const { return exposureLevel; }
    // From the first call on, every transform of this camera hands the
    // field of view to the renderer.
    void setFOV(Number degrees);
    Number getFOV() const { return fov; }
    void setOrthoMode(bool mode) { orthoMode = mode; }
    bool getOrthoMode() const { return orthoMode; }
    void setParentScene(Scene* scene) { parentScene = scene; }
    Scene* getParentScene() const { return parentScene; }

    // Expects the identity modelview; leaves the view transform on it.
    void doCameraTransform();
    // Planes of the current modelview x projection; after doCameraTransform
    // they are in world coordinates.
    void buildFrustrumPlanes();
    // Outside as soon as one plane has the centre at or below -radius.
    bool isSphereInFrustrum(const Vector3& center, Number radius) const;
    // The test by which a scene leaves its entities out: true for a radius
    // of 0 or less, else the sphere of the radius, grown by the entity's
    // largest scale in the world, about where the entity is drawn. False
    // for null.
    bool canSee(SceneEntity* entity) const;

    // The registered material of that name, if any, becomes the filter.
    void setPostFilter(const String& materialName);
    // A null material or one without passes changes nothing. Replaces the
    // bindings of an earlier filter; the off-screen textures are made once.
    void createPostFilter(Material* material);
    void removePostFilter();
    bool hasFilterShader() const { return filterActive; }
    Material* getScreenShaderMaterial() const { return screenShaderMaterial; }
    // Hands a light's shadow depth texture to every pass.
    void setLightDepthTexture(Texture* texture);
    // Draws the parent scene through the filter: onto the screen without a
    // target texture, else into it (then the caller restores the viewport).
    void drawFilter(Texture* targetTexture, Number targetWidth, Number targetHeight,
                    Texture* targetColorTexture, Texture* targetDepthTexture);

    int getNumLocalShaderOptions() const { return localShaderOptions.size(); }
    ShaderBinding* getLocalShaderOptions(unsigned int index) const
    {
        return localShaderOptions.get(index);
    }
    Texture* getOriginalSceneTexture() const { return originalSceneTexture; }
    Texture* getZBufferSceneTexture() const { return zBufferSceneTexture; }

    // What points at this camera (scenes drawn through it, render textures),
    // told when it dies.
    BackLinks<Camera>& getBackLinks() { return backLinks; }

private:
    // Re-binds the scene buffers of pass 0 only when they change, since a
    // fixed binding appends on every add.
    void bindSceneBuffers(Texture* color, Texture* depth);
    void runFilterPass(Renderer* renderer, int pass, Texture* targetTexture, Number targetWidth,
                       Number targetHeight);
    void drawPassTargets(Renderer* renderer, int pass);

    Number exposureLevel = 1.0;
    bool orthoMode = false;
    Number fov = 45.0;
    // right, left, bottom, top, far, near; zero until first built, so a
    // sphere of positive radius counts as inside.
    Number frustumPlanes[6][4] = {};
    Scene* parentScene = nullptr;
    bool fovChanged = false;
    Material* screenShaderMaterial = nullptr;
    Texture* originalSceneTexture = nullptr;
    Texture* zBufferSceneTexture = nullptr;
    FilterBindings localShaderOptions;
    bool filterActive = false;
    Texture* boundColorTexture = nullptr;
    Texture* boundDepthTexture = nullptr;
    Texture* lightDepthTexture = nullptr;
    BackLinks<Camera> backLinks;
};

}  // namespace Zarnock
