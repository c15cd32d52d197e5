#include "ZarnSceneLight.h"

#include <cmath>
#include <cstdio>

#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnMesh.h"
#include "ZarnRenderer.h"
#include "ZarnScene.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

Renderer* servicesRenderer()
{
    return CoreServices::getInstance()->getRenderer();
}

// Larger maps than this are beyond what the renderer's textures can hold.
constexpr Number maxShadowMapSize = 8192;

}  // namespace

SceneLight::SceneLight(int type, Scene* newParentScene, Number newIntensity,
                       Number newConstantAttenuation, Number newLinearAttenuation,
                       Number newQuadraticAttenuation)
    : constantAttenuation(newConstantAttenuation),
      linearAttenuation(newLinearAttenuation),
      quadraticAttenuation(newQuadraticAttenuation),
      lightType(type),
      intensity(newIntensity),
      parentScene(newParentScene),
      debugMesh(std::make_unique<Mesh>(MESH_QUADS))
{
    debugMesh->createBox(0.1, 0.1, 0.1);
    setBBoxRadius(debugMesh->getRadius());
    bBox = debugMesh->calculateBBox();
    depthWrite = false;
}

SceneLight::~SceneLight()
{
    std::fputs("Destroying scene light...\n", stdout);
    delete spotCamera;
    if (Renderer* activeRenderer = servicesRenderer())
        activeRenderer->destroyTexture(zBufferTexture);
}

void SceneLight::setAttenuation(Number constant, Number linear, Number quadratic)
{
    constantAttenuation = constant;
    linearAttenuation = linear;
    quadraticAttenuation = quadratic;
}

void SceneLight::setDiffuseLightColor(Number r, Number g, Number b)
{
    lightColor.r = r;
    lightColor.g = g;
    lightColor.b = b;
}

void SceneLight::setSpecularLightColor(Number r, Number g, Number b, Number a)
{
    specularLightColor = Color(r, g, b, a);
}

void SceneLight::setLightColor(Number r, Number g, Number b, Number a)
{
    setDiffuseLightColor(r, g, b);
    setSpecularLightColor(r, g, b, a);
}

void SceneLight::setSpotlightProperties(Number cutoff, Number exponent)
{
    spotlightCutoff = cutoff;
    spotlightExponent = std::cos(cutoff * 0.0174532925) - exponent * 0.02;
}

void SceneLight::enableShadows(bool enable, Number resolution)
{
    if (!enable) {
        shadowsEnabled = false;
        return;
    }
    // The size becomes an int and a texture allocation: refuse what neither holds.
    if (!(resolution >= 1 && resolution <= maxShadowMapSize)) {
        Logger::log("Refusing a shadow map resolution of %g\n", resolution);
        return;
    }
    const int size = static_cast<int>(resolution);
    Renderer* activeRenderer = servicesRenderer();
    if (!zBufferTexture) {
        activeRenderer->createRenderTextures(nullptr, &zBufferTexture, size, size, false);
    } else if (zBufferTexture->getWidth() != static_cast<unsigned int>(size)) {
        // The shadow pass draws a viewport of the new size, so the map takes
        // it; scripts may hold the map, so it stays the same object.
        activeRenderer->resizeDepthTexture(zBufferTexture, size, size);
    }
    if (!spotCamera) {
        spotCamera = new Camera(parentScene);
        addEntity(spotCamera);
    }
    shadowMapRes = resolution;
    shadowsEnabled = true;
}

void SceneLight::renderDepthMap(Scene* scene)
{
    if (!scene || !spotCamera || !zBufferTexture)
        return;
    Renderer* activeRenderer = servicesRenderer();
    // Binding the depth target clears it; the frame drawn so far stays, and
    // so does the viewport of whatever target the scene is drawn into.
    const int viewportWidth = static_cast<int>(activeRenderer->getViewportWidth());
    const int viewportHeight = static_cast<int>(activeRenderer->getViewportHeight());
    activeRenderer->pushMatrix();
    activeRenderer->loadIdentity();
    const int size = static_cast<int>(shadowMapRes);
    activeRenderer->setViewportSizeAndFOV(size, size, shadowMapFOV);
    activeRenderer->bindFrameBufferTexture(zBufferTexture);
    scene->RenderDepthOnly(spotCamera);
    const Matrix4 projection = activeRenderer->getProjectionMatrix();
    const Matrix4 modelview = activeRenderer->getModelviewMatrix();
    lightViewMatrix = modelview * projection;
    activeRenderer->unbindFramebuffers();
    activeRenderer->popMatrix();
    activeRenderer->setViewportSizeAndFOV(viewportWidth, viewportHeight, 45.0);
}

void SceneLight::enableDebugDraw(bool on)
{
    if (lightShape)
        lightShape->visible = on;
}

}  // namespace Zarnock
