// The process-wide services object: created on first use, it creates and owns
// the managers, keeps the installed modules (not owned), runs the per-frame
// update and re-dispatches the core input's events to its own listeners.
// Main thread only. The core and the renderer are set by the core, not owned.
#pragma once

#include <vector>

#include "ZarnEventDispatcher.h"

namespace Zarnock {

class Config;
class Core;
class CoreMutex;
class FontManager;
class MaterialManager;
class Renderer;
class ResourceBuilder;
class ResourceManager;
class SceneManager;
class ScreenManager;
class SoundManager;
class TimerManager;
class TweenManager;
class ZarnockModule;

class CoreServices : public EventDispatcher {
public:
    CoreServices();
    ~CoreServices() override;
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    static CoreServices* getInstance();
    // Replaces the singleton pointer without destroying the previous object.
    static void setInstance(CoreServices* services);
    // Made by the core on first use (directly when there is no core yet).
    static CoreMutex* getRenderMutex();

    void setCore(Core* core);
    Core* getCore() const { return core; }
    void setRenderer(Renderer* newRenderer) { this->renderer = newRenderer; }
    Renderer* getRenderer() const { return renderer; }

    Config* getConfig() const { return config; }
    MaterialManager* getMaterialManager() const { return materialManager; }
    ScreenManager* getScreenManager() const { return screenManager; }
    SceneManager* getSceneManager() const { return sceneManager; }
    TimerManager* getTimerManager() const { return timerManager; }
    TweenManager* getTweenManager() const { return tweenManager; }
    ResourceManager* getResourceManager() const { return resourceManager; }
    SoundManager* getSoundManager() const { return soundManager; }
    FontManager* getFontManager() const { return fontManager; }
    // What the resource manager makes render objects with (see ResourceBuilder).
    ResourceBuilder* getResourceBuilder() const { return resourceBuilder; }

    void installModule(ZarnockModule* module);
    const std::vector<ZarnockModule*>& getModules() const { return modules; }

    // The primary display's current mode; null pointers are skipped, and a
    // failed query writes 0.
    void getScreenInfo(int* width, int* height, int* refreshRate) const;

    // Once per frame, with the frame's clamped milliseconds.
    void Update(int elapsedMs);

    // Passes the core input's events on as new events of the services.
    void handleEvent(Event* event) override;

private:
    static CoreServices* overrideInstance;
    static CoreMutex* renderMutex;

    std::vector<ZarnockModule*> modules;
    Core* core = nullptr;
    Config* config = nullptr;
    MaterialManager* materialManager = nullptr;
    ScreenManager* screenManager = nullptr;
    SceneManager* sceneManager = nullptr;
    TimerManager* timerManager = nullptr;
    TweenManager* tweenManager = nullptr;
    ResourceManager* resourceManager = nullptr;
    SoundManager* soundManager = nullptr;
    FontManager* fontManager = nullptr;
    ResourceBuilder* resourceBuilder = nullptr;
    Renderer* renderer = nullptr;
};

}  // namespace Zarnock
