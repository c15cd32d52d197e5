/*
 * A scene camera. doCameraTransform sends the FOV, exposure and view matrix to the renderer.
 * buildFrustrumPlanes then pulls six normalized planes from the current modelview and projection,
 * which canSee uses for sphere culling, so it must follow the transform. The post filter is set up
 * by createPostFilter, which makes the scene render textures once and binds them into the
 * material's per-pass shader bindings. drawFilter then renders the scene into a colour buffer and
 * runs each shader pass. The last pass draws to the screen or to the given target texture.
 */
#include "ZarnCamera.h"

#include <cmath>

#include "ZarnCoreServices.h"
#include "ZarnMaterial.h"
#include "ZarnPrecision.h"
#include "ZarnRenderer.h"
#include "ZarnResource.h"
#include "ZarnResourceManager.h"
#include "ZarnScene.h"
#include "ZarnSceneManager.h"
#include "ZarnShaderBinding.h"

namespace Zarnock {

namespace {

Renderer* servicesRenderer()
{
    return CoreServices::getInstance()->getRenderer();
}

// Target sizes are Numbers a script may set to anything: the viewport takes
// them truncated, a size past the int range held to the nearest int (GL then
// holds it to the largest viewport it draws), NaN as 0.
void setTargetViewport(Renderer* activeRenderer, Number width, Number height)
{
    activeRenderer->setViewportSize(truncateToInt(width), truncateToInt(height));
}

}  // namespace

Camera::Camera(Scene* newParentScene) : parentScene(newParentScene) {}

Camera::~Camera()
{
    // Holders are told before the render textures are destroyed.
    backLinks.tellHolders(this);
    // Both textures share one frame buffer; the renderer ignores null ones.
    if (Renderer* activeRenderer = servicesRenderer()) {
        activeRenderer->destroyTexture(originalSceneTexture);
        activeRenderer->destroyTexture(zBufferSceneTexture);
    }
}

void Camera::setFOV(Number degrees)
{
    fov = degrees;
    // doCameraTransform sends the FOV to the renderer only while this flag is set.
    fovChanged = true;
}

void Camera::doCameraTransform()
{
    Renderer* activeRenderer = servicesRenderer();
    if (fovChanged)
        activeRenderer->setFOV(fov);
    activeRenderer->setExposureLevel(exposureLevel);
    // The world matrix goes to the renderer as the camera matrix, and its inverse moves the scene
    // into view space.
    const Matrix4 world = getWorldMatrix();
    activeRenderer->setCameraMatrix(world);
    activeRenderer->multModelviewMatrix(world.inverse());
}

void Camera::buildFrustrumPlanes()
{
    Renderer* activeRenderer = servicesRenderer();
    // Both in the renderer's storage order; the product sums in index order.
    const Matrix4 clip =
        activeRenderer->getModelviewMatrix() * activeRenderer->getProjectionMatrix();
    const Number* c = clip.ml;
    // Plane k takes component i from row i of the product: w -/+ x,
    // w +/- y, w -/+ z for right, left, bottom, top, far, near.
    constexpr int axis[6] = {0, 0, 1, 1, 2, 2};
    constexpr Number sign[6] = {-1, 1, 1, -1, -1, 1};
    for (int k = 0; k < 6; ++k) {
        Number* plane = frustumPlanes[k];
        for (int i = 0; i < 4; ++i)
            plane[i] = c[4 * i + 3] + sign[k] * c[4 * i + axis[k]];
        // Dividing by the normal's length makes the plane equation give distances in world units,
        // so it can be compared with a radius.
        const Number length =
            std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int i = 0; i < 4; ++i)
            plane[i] /= length;
    }
}

bool Camera::isSphereInFrustrum(const Vector3& center, Number radius) const
{
    for (const auto& plane : frustumPlanes) {
        const Number distance =
            plane[0] * center.x + plane[1] * center.y + plane[2] * center.z + plane[3];
        // A sphere is culled only when wholly behind one plane: with radius 2, a distance of -2
        // culls and -1.9 does not.
        if (distance <= -radius)
            return false;
    }
    return true;
}

bool Camera::canSee(SceneEntity* entity) const
{
    if (!entity)
        return false;
    const Number radius = entity->getBBoxRadius();
    // An entity with no positive bounding radius is always counted as visible.
    if (radius <= 0)
        return true;
    // The radius grows with the largest world scale: radius 1 at scale (1, 3, 2) tests a sphere of
    // 3.
    return isSphereInFrustrum(entity->getWorldPosition(), radius * entity->getLargestWorldScale());
}

void Camera::setPostFilter(const String& materialName)
{
    Resource* resource =
        CoreServices::getInstance()->getResourceManager()->getResource(RES_MATERIAL, materialName);
    // A name the resource manager does not find leaves the current filter unchanged.
    if (resource)
        createPostFilter(static_cast<Material*>(resource));
}

void Camera::createPostFilter(Material* material)
{
    // A material without shaders is ignored and the previous filter stays.
    if (!material || material->getNumShaders() == 0)
        return;
    screenShaderMaterial = material;
    Renderer* activeRenderer = servicesRenderer();
    // The render textures are made once, at the resolution at that time, and are reused by later
    // materials.
    if (!originalSceneTexture)
        activeRenderer->createRenderTextures(&originalSceneTexture, &zBufferSceneTexture,
                                             activeRenderer->getXRes(), activeRenderer->getYRes(),
                                             material->fp16RenderTargets);
    localShaderOptions.replace(*material);
    for (int i = 0; i < localShaderOptions.size(); ++i) {
        // A pass without a shader keeps its place with no binding.
        ShaderBinding* binding = localShaderOptions.get(static_cast<unsigned int>(i));
        if (!binding)
            continue;
        // Only the first pass reads the scene's colour and depth.
        if (i == 0) {
            binding->addTexture("screenColorBuffer", originalSceneTexture);
            binding->addTexture("screenDepthBuffer", zBufferSceneTexture);
        }
        if (lightDepthTexture)
            binding->addTexture("ZarnLight0ZBuffer", lightDepthTexture);
        // Each pass gets the address of exposureLevel.
        binding->addLocalParam("exposure", &exposureLevel);
    }
    // Recording the bound pair lets bindSceneBuffers skip rebinding the same textures.
    boundColorTexture = originalSceneTexture;
    boundDepthTexture = zBufferSceneTexture;
    filterActive = true;
}

void Camera::removePostFilter()
{
    if (!filterActive)
        return;
    // The render textures and bindings stay, so a later createPostFilter reuses them.
    screenShaderMaterial = nullptr;
    filterActive = false;
}

void Camera::setLightDepthTexture(Texture* texture)
{
    // Setting the same texture again does nothing.
    if (texture == lightDepthTexture)
        return;
    lightDepthTexture = texture;
    for (int i = 0; i < localShaderOptions.size(); ++i) {
        ShaderBinding* binding = localShaderOptions.get(static_cast<unsigned int>(i));
        if (!binding)
            continue;
        // Clearing first leaves each binding with only the new light depth texture, including
        // bindings made before any was set.
        binding->clearTexture("ZarnLight0ZBuffer");
        binding->addTexture("ZarnLight0ZBuffer", texture);
    }
}

void Camera::bindSceneBuffers(Texture* colorBuffer, Texture* depth)
{
    ShaderBinding* first = localShaderOptions.get(0);
    // Nothing changes without a first binding or when the same pair is already bound.
    if (!first || (colorBuffer == boundColorTexture && depth == boundDepthTexture))
        return;
    first->clearTexture("screenColorBuffer");
    first->clearTexture("screenDepthBuffer");
    first->addTexture("screenColorBuffer", colorBuffer);
    first->addTexture("screenDepthBuffer", depth);
    boundColorTexture = colorBuffer;
    boundDepthTexture = depth;
}

void Camera::drawFilter(Texture* targetTexture, Number targetWidth, Number targetHeight,
                        Texture* targetColorTexture, Texture* targetDepthTexture)
{
    // Without a scene, or with a target but no buffers to draw the scene
    // into, there is nothing to filter.
    if (!screenShaderMaterial || !parentScene)
        return;
    if (targetTexture && (!targetColorTexture || !targetDepthTexture))
        return;
    // With a target, the scene renders into the caller's buffers; otherwise into the camera's own.
    Texture* colorBuffer = targetTexture ? targetColorTexture : originalSceneTexture;
    Texture* depth = targetTexture ? targetDepthTexture : zBufferSceneTexture;
    bindSceneBuffers(colorBuffer, depth);

    Renderer* activeRenderer = servicesRenderer();
    if (targetTexture)
        setTargetViewport(activeRenderer, targetWidth, targetHeight);
    else
        activeRenderer->setViewportSize(activeRenderer->getXRes(), activeRenderer->getYRes());
    // The scene is rendered through this camera into the colour buffer the first pass reads.
    activeRenderer->bindFrameBufferTexture(colorBuffer);
    parentScene->Render(this);
    activeRenderer->unbindFramebuffers();

    for (int pass = 0; pass < screenShaderMaterial->getNumShaders(); ++pass)
        runFilterPass(activeRenderer, pass, targetTexture, targetWidth, targetHeight);
}

void Camera::runFilterPass(Renderer* activeRenderer, int pass, Texture* targetTexture,
                           Number targetWidth, Number targetHeight)
{
    activeRenderer->applyMaterial(screenShaderMaterial, getLocalShaderOptions(pass), pass);
    // With 3 shaders, passes 0 and 1 draw into their out targets and pass 2 draws the final image.
    const bool lastPass = pass == screenShaderMaterial->getNumShaders() - 1;
    if (lastPass && targetTexture) {
        setTargetViewport(activeRenderer, targetWidth, targetHeight);
        activeRenderer->bindFrameBufferTexture(targetTexture);
        // The target is cleared before the final quad covers it at the target size.
        activeRenderer->clearScreen();
        activeRenderer->loadIdentity();
        activeRenderer->drawScreenQuad(targetWidth, targetHeight);
        activeRenderer->unbindFramebuffers();
    } else if (lastPass) {
        // Without a target, the final pass fills the whole screen at the renderer's resolution.
        activeRenderer->setViewportSize(activeRenderer->getXRes(), activeRenderer->getYRes());
        activeRenderer->clearScreen();
        activeRenderer->loadIdentity();
        activeRenderer->drawScreenQuad(activeRenderer->getXRes(), activeRenderer->getYRes());
    } else {
        // Intermediate passes write only to their own render targets.
        drawPassTargets(activeRenderer, pass);
    }
    // The shader is cleared after every pass, so the next applyMaterial starts clean.
    activeRenderer->clearShader();
    activeRenderer->loadIdentity();
}

void Camera::drawPassTargets(Renderer* activeRenderer, int pass)
{
    ShaderBinding* binding = screenShaderMaterial->getShaderBinding(pass);
    if (!binding)
        return;
    for (int j = 0; j < binding->getNumOutTargetBindings(); ++j) {
        RenderTargetBinding* target = binding->getOutTargetBinding(j);
        // A binding naming no render target of the material has no texture.
        if (!target->texture)
            continue;
        // Each out target is drawn at its own size, whatever the screen size.
        setTargetViewport(activeRenderer, target->width, target->height);
        activeRenderer->bindFrameBufferTexture(target->texture);
        activeRenderer->drawScreenQuad(target->width, target->height);
        activeRenderer->unbindFramebuffers();
    }
}

}  // namespace Zarnock
