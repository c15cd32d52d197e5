#include "ZarnCoreServices.h"

#include <cassert>

#include "ZarnConfig.h"
#include "ZarnCore.h"
#include "ZarnCoreInput.h"
#include "ZarnFontManager.h"
#include "ZarnInputEvent.h"
#include "ZarnLogger.h"
#include "ZarnMaterialManager.h"
#include "ZarnModule.h"
#include "ZarnPlatform.h"
#include "ZarnRenderResourceBuilder.h"
#include "ZarnRenderer.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneManager.h"
#include "ZarnScreenManager.h"
#include "ZarnSoundManager.h"
#include "ZarnTimerManager.h"
#include "ZarnTweenManager.h"

namespace Zarnock {

CoreServices* CoreServices::overrideInstance = nullptr;
CoreMutex* CoreServices::renderMutex = nullptr;

namespace {

// The singleton is stored only after its construction: a manager constructor
// that asked for it would otherwise recurse without end.
bool constructingInstance = false;

// The input codes the services take from the core input and pass on, in the
// order they subscribe to them.
constexpr int coreInputCodes[] = {INPUT_MOUSE_DOWN, INPUT_MOUSE_MOVE, INPUT_MOUSE_UP,
                                  INPUT_WHEEL_DOWN, INPUT_WHEEL_UP,   INPUT_KEY_DOWN,
                                  INPUT_KEY_UP};

// The codes the screen manager takes from the services, in the order it
// subscribes to them.
constexpr int screenInputCodes[] = {INPUT_MOUSE_DOWN, INPUT_MOUSE_MOVE, INPUT_MOUSE_UP,
                                    INPUT_WHEEL_UP,   INPUT_WHEEL_DOWN, INPUT_KEY_DOWN,
                                    INPUT_KEY_UP};

}  // namespace

CoreServices::CoreServices()
{
    // The resource manager starts the archive file system, so it comes first.
    resourceManager = new ResourceManager();
    config = new Config();
    materialManager = new MaterialManager();
    screenManager = new ScreenManager();
    for (int code : screenInputCodes)
        addEventListener(screenManager, code);
    sceneManager = new SceneManager();
    timerManager = new TimerManager();
    tweenManager = new TweenManager();
    soundManager = new SoundManager();
    fontManager = new FontManager();
    resourceBuilder = new RenderResourceBuilder(materialManager, fontManager);
}

CoreServices::~CoreServices()
{
    delete resourceBuilder;
    delete materialManager;
    // Entities the scene manager deletes below hand their textures back
    // through the services, which must not find the freed manager.
    materialManager = nullptr;
    // Nothing may deliver to the screen manager once it is gone.
    removeAllHandlersForListener(static_cast<EventHandler*>(screenManager));
    delete screenManager;
    delete sceneManager;
    delete timerManager;
    delete tweenManager;
    // The resource manager outlives the other managers: they may still hold
    // its resources while they go.
    delete resourceManager;
    delete soundManager;
    delete fontManager;
    // The config is ours as much as the managers are; freeing it loses nothing.
    delete config;
    if (overrideInstance == this)
        overrideInstance = nullptr;
}

CoreServices* CoreServices::getInstance()
{
    if (overrideInstance)
        return overrideInstance;
    assert(!constructingInstance && "a manager constructor asked for the services");
    constructingInstance = true;
    overrideInstance = new CoreServices();
    constructingInstance = false;
    Logger::log("Creating new core services instance...\n");
    return overrideInstance;
}

void CoreServices::setInstance(CoreServices* services)
{
    Logger::log("Overriding core instance...\n");
    overrideInstance = services;
}

CoreMutex* CoreServices::getRenderMutex()
{
    if (!renderMutex) {
        Logger::log("Creating render mutex...\n");
        // Scripts may ask before any core exists; the mutex needs none.
        Core* core = getInstance()->getCore();
        renderMutex = core ? core->createMutex() : new CoreMutex();
    }
    return renderMutex;
}

void CoreServices::setCore(Core* newCore)
{
    // The services hear a core's input once: subscribed again, they would
    // hand every mouse and key event on twice.
    if (newCore == core)
        return;
    this->core = newCore;
    CoreInput* input = newCore->getInput();
    for (int code : coreInputCodes)
        input->addEventListener(this, code);
}

void CoreServices::installModule(ZarnockModule* module)
{
    modules.push_back(module);
    if (module->getType() != MODULE_SHADER)
        return;
    // Scripts can make a bare module of the shader type; only a real shader
    // module is handed on.
    auto* shaderModule = dynamic_cast<ZarnockShaderModule*>(module);
    if (!shaderModule)
        return;
    resourceManager->addShaderModule(shaderModule);
    materialManager->addShaderModule(shaderModule);
    assert(renderer && "shader modules are installed once the renderer exists");
    renderer->addShaderModule(shaderModule);
}

void CoreServices::getScreenInfo(int* width, int* height, int* refreshRate) const
{
    // A failed query leaves the mode zeroed, so 0 is written.
    const DisplayMode mode = Platform::get().getDesktopMode();
    if (width)
        *width = mode.width;
    if (height)
        *height = mode.height;
    if (refreshRate)
        *refreshRate = mode.refreshRate;
}

void CoreServices::Update(int elapsedMs)
{
    timerManager->Update();
    tweenManager->Update();
    materialManager->Update(elapsedMs);
    // A core without a renderer (a headless core in tools and tests) has
    // nothing to draw on; its timers and tweens still run.
    if (!renderer)
        return;
    renderer->setPerspectiveMode();
    // Render textures are complete before any scene that shows them is drawn.
    sceneManager->UpdateVirtual();
    renderer->clearScreen();
    sceneManager->Update();
    // Screens draw last, over the scenes.
    screenManager->Update();
}

void CoreServices::handleEvent(Event* event)
{
    if (!core || event->getDispatcher() != core->getInput())
        return;
    // Anything can be dispatched through the input object from a script.
    const InputEvent* received = dynamic_cast<const InputEvent*>(event);
    if (!received)
        return;
    const int code = event->getEventCode();
    InputEvent* forwarded;
    if (code == INPUT_KEY_DOWN || code == INPUT_KEY_UP) {
        forwarded = new InputEvent(received->key, received->charCode, received->timestamp);
    } else {
        forwarded = new InputEvent(received->mousePosition, received->timestamp);
        forwarded->mouseButton = received->mouseButton;
    }
    dispatchEvent(forwarded, code);
}

}  // namespace Zarnock
