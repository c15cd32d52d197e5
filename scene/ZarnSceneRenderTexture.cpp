/*
 * Creates a colour and depth target pair, plus a filter pair, at the requested size. It registers
 * with the scene manager even when the size is refused; the manager then skips it because it has
 * no target texture. Destruction unregisters first, then passes all four texture pointers, null
 * ones included, to the renderer to destroy.
 */
#include "ZarnSceneRenderTexture.h"

#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnRenderer.h"
#include "ZarnScene.h"
#include "ZarnSceneManager.h"

namespace Zarnock {

SceneRenderTexture::SceneRenderTexture(Scene* newTargetScene, Camera* newTargetCamera, int width,
                                       int height)
    : targetScene(newTargetScene), targetCamera(newTargetCamera)
{
    CoreServices* services = CoreServices::getInstance();
    if (width < 1 || height < 1) {
        Logger::log("Refusing a scene render texture of %d x %d\n", width, height);
    } else {
        Renderer* renderer = services->getRenderer();
        renderer->createRenderTextures(&targetTexture, &depthTexture, width, height, false);
        renderer->createRenderTextures(&filterColorBufferTexture, &filterZBufferTexture, width,
                                       height, true);
    }
    services->getSceneManager()->registerRenderTexture(this);
}

SceneRenderTexture::~SceneRenderTexture()
{
    CoreServices* services = CoreServices::getInstance();
    services->getSceneManager()->unregisterRenderTexture(this);
    Renderer* renderer = services->getRenderer();
    for (Texture* texture :
         {targetTexture, depthTexture, filterColorBufferTexture, filterZBufferTexture})
        renderer->destroyTexture(texture);
}

}  // namespace Zarnock
