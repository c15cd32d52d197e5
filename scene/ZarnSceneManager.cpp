#include "ZarnSceneManager.h"

#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnRenderer.h"

namespace Zarnock {

SceneManager::~SceneManager() {
    // Next issue, with Scene: delete every scene listed when the destruction
    // begins, each once, taking them from a copy of the list because each
    // scene's destructor removes itself from the services' manager.
}

void SceneManager::addScene(Scene* scene) { scenes.push_back(scene); }

void SceneManager::removeScene(Scene* scene) {
    Logger::log("Removing scene\n");
    std::erase(scenes, scene);
}

void SceneManager::registerRenderTexture(SceneRenderTexture* renderTexture) {
    renderTextures.push_back(renderTexture);
}

void SceneManager::unregisterRenderTexture(SceneRenderTexture* renderTexture) {
    std::erase(renderTextures, renderTexture);
}

void SceneManager::Update() {
    // Next issue, with Scene and Camera: for each index while below the
    // list's current length, every enabled scene that is not virtual gets
    // loadIdentity, its own Update, then its active camera's drawFilter when
    // the camera has a filter shader, else Render with no camera.
}

void SceneManager::UpdateVirtual() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    // Next issue, with SceneRenderTexture, Scene and Camera: for each index
    // while below the list's current length, draw that render texture's scene
    // into its target texture at the texture's size, then clear the screen
    // and load the identity.
    renderer->setViewportSize(renderer->getXRes(), renderer->getYRes());
}

}  // namespace Zarnock
