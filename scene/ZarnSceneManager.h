// The registry of 3D scenes and scene render textures, which enter and leave
// it by themselves. Each frame it draws the render textures, then updates and
// draws the enabled scenes that are not virtual. It deletes the scenes still
// listed when it is destroyed; render textures are never its own. Anything
// the passes run may delete scenes, cameras or render textures: what died is
// not touched again. One engine thread; draws through the services' renderer.
#pragma once

#include <vector>

namespace Zarnock {

class Camera;
class Renderer;
class Scene;
class SceneRenderTexture;

class SceneManager {
public:
    SceneManager() = default;
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // No duplicate test: a scene added twice is drawn twice.
    void addScene(Scene* scene);
    // Removes every occurrence; logs even when the scene is not listed.
    void removeScene(Scene* scene);
    void registerRenderTexture(SceneRenderTexture* renderTexture);
    // Removes every occurrence.
    void unregisterRenderTexture(SceneRenderTexture* renderTexture);

    // The scene pass, after the screen is cleared.
    void Update();
    // The render-texture pass, before the screen is cleared; it always ends
    // with the full-window viewport and the renderer's clear colour as it
    // found it. A scene with useClearColor clears its texture with its own.
    void UpdateVirtual();
    void updateRenderTextures(Scene*) {}

    const std::vector<Scene*>& getScenes() const { return scenes; }
    const std::vector<SceneRenderTexture*>& getRenderTextures() const { return renderTextures; }

private:
    void drawScene(Scene* scene, Renderer* renderer);
    void drawRenderTexture(SceneRenderTexture* renderTexture, Renderer* renderer);

    std::vector<Scene*> scenes;
    std::vector<SceneRenderTexture*> renderTextures;
};

}  // namespace Zarnock
