// A scene seen through a camera, drawn off-screen into a texture by the scene
// manager's render-texture pass. It owns its four textures (target colour and
// depth, filter colour and depth), never the scene or the camera, whose links
// clear when they die. Registers itself with the services' scene manager for
// its whole life. Main thread; uses the services' renderer.
#pragma once

#include "ZarnBackLinks.h"

namespace Zarnock {

class Camera;
class Scene;
class Texture;

class SceneRenderTexture {
public:
    // A width or height below 1 is refused with a log line: no textures are
    // made and nothing is drawn.
    SceneRenderTexture(Scene* targetScene, Camera* targetCamera, int width, int height);
    virtual ~SceneRenderTexture();
    SceneRenderTexture(const SceneRenderTexture&) = delete;
    SceneRenderTexture& operator=(const SceneRenderTexture&) = delete;

    Scene* getTargetScene() const { return targetScene; }
    Camera* getTargetCamera() const { return targetCamera; }
    // Its size is the render texture's size; null when the size was refused.
    Texture* getTargetTexture() const { return targetTexture; }
    Texture* getFilterColorBufferTexture() const { return filterColorBufferTexture; }
    Texture* getFilterZBufferTexture() const { return filterZBufferTexture; }
    void drawScreen() {}

private:
    Texture* filterColorBufferTexture = nullptr;
    Texture* filterZBufferTexture = nullptr;
    Texture* depthTexture = nullptr;
    Texture* targetTexture = nullptr;
    Link<Scene> targetScene;
    Link<Camera> targetCamera;
};

}  // namespace Zarnock
