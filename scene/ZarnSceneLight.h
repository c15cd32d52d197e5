// An area or spot light of a 3D scene: colours, attenuation, intensity, spot
// cone and importance, which Scene::Render hands to the renderer each frame.
// A spot light may cast shadows: it then owns a square depth texture and a
// shadow camera (its child entity) and renders the scene's casters into it.
// It draws nothing itself. Main thread; uses the services' renderer.
#pragma once

#include <memory>

#include "ZarnColor.h"
#include "ZarnLightInfo.h"
#include "ZarnMatrix4.h"
#include "ZarnSceneEntity.h"

namespace Zarnock {

class Camera;
class Mesh;
class Scene;
class Texture;

class SceneLight : public SceneEntity {
public:
    SceneLight(int type, Scene* parentScene, Number intensity, Number constantAttenuation,
               Number linearAttenuation, Number quadraticAttenuation);
    ~SceneLight() override;

    void Render() override {}

    void setLightImportance(int importance) { lightImportance = importance; }
    int getLightImportance() const { return lightImportance; }
    void setAttenuation(Number constant, Number linear, Number quadratic);
    Number getConstantAttenuation() const { return constantAttenuation; }
    Number getLinearAttenuation() const { return linearAttenuation; }
    Number getQuadraticAttenuation() const { return quadraticAttenuation; }
    void setIntensity(Number value) { intensity = value; }
    Number getIntensity() const { return intensity; }
    int getType() const { return lightType; }
    int getLightType() const { return lightType; }

    // Diffuse r, g, b; its alpha stays.
    void setDiffuseLightColor(Number r, Number g, Number b);
    void setSpecularLightColor(Number r, Number g, Number b, Number a);
    // Diffuse r, g, b (alpha kept) and the whole specular colour.
    void setLightColor(Number r, Number g, Number b, Number a = 1);
    // The spot value is cos(cutoff in radians) - exponent x 0.02.
    void setSpotlightProperties(Number cutoff, Number exponent);
    Number getSpotlightCutoff() const { return spotlightCutoff; }
    Number getSpotlightExponent() const { return spotlightExponent; }

    void setShadowMapFOV(Number degrees) { shadowMapFOV = degrees; }
    Number getShadowMapFOV() const { return shadowMapFOV; }
    // The shadow camera and the depth texture are made the first time and
    // kept; a call with another resolution gives that texture the new size,
    // so what getZBufferTexture handed out stays valid as long as the light.
    // A resolution that is not a number from 1 to the largest map size is
    // refused with a log line.
    void enableShadows(bool enable, Number resolution = 256);
    bool areShadowsEnabled() const { return shadowsEnabled; }
    Number getShadowMapResolution() const { return shadowMapRes; }
    // Renders the scene's casters into the depth texture and keeps the
    // light's view x projection. Leaves the frame's colour and viewport as
    // it found them; the field of view goes back to 45.
    void renderDepthMap(Scene* scene);
    const Matrix4& getLightViewMatrix() const { return lightViewMatrix; }
    Texture* getZBufferTexture() const { return zBufferTexture; }
    Camera* getSpotCamera() const { return spotCamera; }
    // The light never makes a debug shape, so this changes nothing visible.
    void enableDebugDraw(bool on);

    Color specularLightColor;
    Color lightColor;
    Entity* lightShape = nullptr;
    Number spotlightExponent = 0.7640444436317502;
    Number spotlightCutoff = 40;
    int lightImportance = 0;
    Number constantAttenuation = 0;
    Number linearAttenuation = 0;
    Number quadraticAttenuation = 0;

private:
    int lightType = AREA_LIGHT;
    Number intensity = 0;
    Camera* spotCamera = nullptr;
    Texture* zBufferTexture = nullptr;
    Scene* parentScene = nullptr;
    Matrix4 lightViewMatrix;
    Number shadowMapRes = 0;
    Number shadowMapFOV = 60;
    bool shadowsEnabled = false;
    // Sizes the light's bounds; never drawn.
    std::unique_ptr<Mesh> debugMesh;
};

}  // namespace Zarnock
