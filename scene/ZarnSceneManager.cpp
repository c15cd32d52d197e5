#include "ZarnSceneManager.h"

#include <algorithm>

#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnRenderer.h"
#include "ZarnScene.h"
#include "ZarnSceneRenderTexture.h"
#include "ZarnTexture.h"

namespace Zarnock {

namespace {

// Steps past entry i unless it left the list: its successor then stands at i.
template <typename T>
void advance(const std::vector<T*>& list, size_t& i, const T* entry)
{
    if (i < list.size() && list[i] == entry)
        ++i;
}

// A scene with a clear colour of its own clears what it is drawn into with
// it, opaque, as the window is cleared once such a scene has drawn on it.
void clearWithColorOf(const Scene* scene, Renderer* renderer)
{
    if (!scene || !scene->useClearColor)
        return;
    const Color& own = scene->clearColor;
    const Color opaque(own.r, own.g, own.b, 1.0);
    renderer->setClearColors({opaque, opaque});
}

// A camera with a filter draws its own scene through it, whichever scene the
// render texture names.
void drawIntoTexture(SceneRenderTexture* renderTexture, Texture* target, int width, int height,
                     Renderer* renderer)
{
    Scene* scene = renderTexture->getTargetScene();
    Camera* camera = renderTexture->getTargetCamera();
    if (camera && camera->hasFilterShader()) {
        clearWithColorOf(camera->getParentScene(), renderer);
        camera->drawFilter(target, width, height, renderTexture->getFilterColorBufferTexture(),
                           renderTexture->getFilterZBufferTexture());
    } else if (scene && camera) {
        clearWithColorOf(scene, renderer);
        renderer->bindFrameBufferTexture(target);
        scene->Render(camera);
        renderer->unbindFramebuffers();
    }
}

}  // namespace

// A scene removes itself only from the services' manager, so each is taken
// out of this list before it is deleted: every scene goes once, also when
// listed twice or when this manager is another one.
SceneManager::~SceneManager()
{
    while (!scenes.empty()) {
        Scene* scene = scenes.front();
        std::erase(scenes, scene);
        delete scene;
    }
}

void SceneManager::addScene(Scene* scene)
{
    scenes.push_back(scene);
}

void SceneManager::removeScene(Scene* scene)
{
    Logger::log("Removing scene\n");
    std::erase(scenes, scene);
}

void SceneManager::registerRenderTexture(SceneRenderTexture* renderTexture)
{
    renderTextures.push_back(renderTexture);
}

void SceneManager::unregisterRenderTexture(SceneRenderTexture* renderTexture)
{
    std::erase(renderTextures, renderTexture);
}

void SceneManager::Update()
{
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    for (size_t i = 0; i < scenes.size();) {
        Scene* scene = scenes[i];
        if (scene->isEnabled() && !scene->isVirtual())
            drawScene(scene, renderer);
        advance(scenes, i, scene);
    }
}

void SceneManager::drawScene(Scene* scene, Renderer* renderer)
{
    const LifetimeWatch sceneLife = scene->watch();
    renderer->loadIdentity();
    scene->Update();
    if (!sceneLife.alive())
        return;
    Camera* camera = scene->getActiveCamera();
    if (camera && camera->hasFilterShader())
        camera->drawFilter(nullptr, 0, 0, nullptr, nullptr);
    else
        scene->Render(nullptr);
}

void SceneManager::UpdateVirtual()
{
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    for (size_t i = 0; i < renderTextures.size();) {
        SceneRenderTexture* renderTexture = renderTextures[i];
        drawRenderTexture(renderTexture, renderer);
        advance(renderTextures, i, renderTexture);
    }
    renderer->setViewportSize(renderer->getXRes(), renderer->getYRes());
}

void SceneManager::drawRenderTexture(SceneRenderTexture* renderTexture, Renderer* renderer)
{
    Texture* target = renderTexture->getTargetTexture();
    if (!target)
        return;
    const int width = static_cast<int>(target->getWidth());
    const int height = static_cast<int>(target->getHeight());
    renderer->setViewportSize(width, height);
    renderer->loadIdentity();
    if (Scene* scene = renderTexture->getTargetScene(); scene && scene->isVirtual())
        scene->Update();
    // The update may have deleted the render texture, its scene or camera.
    if (std::find(renderTextures.begin(), renderTextures.end(), renderTexture) ==
        renderTextures.end())
        return;
    // The scene's clear colour, which its drawing also hands to the renderer,
    // is the texture's alone: the window is cleared with its own.
    const Renderer::ClearColors windowClear = renderer->getClearColors();
    drawIntoTexture(renderTexture, target, width, height, renderer);
    renderer->setClearColors(windowClear);
    renderer->clearScreen();
    renderer->loadIdentity();
}

}  // namespace Zarnock
