// The engine parts a test needs, made from one set of options and taken down
// in the one order the engine allows. Without a core: core services made for
// the test and installed as the singleton. With the fake core: a Win32Core
// over a FakePlatform (installed as the platform) and its view's window, whose
// services those are. Either draws through the test's renderer or a recording
// FakeRenderer the engine owns (of the size without a core; the core sizes
// its renderer itself), with a module installed when given. At the end the
// textures the material manager still lists are deleted (when asked), then
// the core or the services (clearing the singleton), the owned renderer, the
// view and the platform. GL tests end an engine while their context is
// current, so every GL object goes with it.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "FakeRenderer.h"
#include "ZarnCoreServices.h"
#include "ZarnMaterialManager.h"
#include "ZarnModule.h"
#include "ZarnRenderer.h"
#include "ZarnResourceManager.h"
#include "ZarnTexture.h"
#include "ZarnWin32Core.h"
#include "ZarnockView.h"

namespace Zarnock {

enum class TestCore { NONE, FAKE_PLATFORM };

struct TestEngineOptions {
    // The test's renderer, which outlives the engine; null for a FakeRenderer
    // owned by the engine.
    Renderer* renderer = nullptr;
    int width = 640;
    int height = 480;
    // Installed into the services; it stays the test's.
    ZarnockModule* module = nullptr;
    // Keeps what the engine prints while it starts out of the test's output.
    bool quietStart = false;
    // Entities leave their textures with the material manager: delete every
    // texture it still lists before the services go.
    bool deleteListedTextures = false;
    TestCore core = TestCore::NONE;
    // For the core.
    int frameRate = 60;
    bool fullScreen = false;
};

class TestEngine {
public:
    explicit TestEngine(const TestEngineOptions& options = {})
        : platform(options.core == TestCore::FAKE_PLATFORM ? std::make_unique<FakePlatform>()
                                                           : nullptr),
          window(platform ? std::make_unique<ZarnockView>(nullptr, SW_SHOW, u"Test") : nullptr),
          ownRenderer(options.renderer ? nullptr : makeFakeRenderer(options, platform != nullptr)),
          deleteListedTextures(options.deleteListedTextures)
    {
        Renderer* renderer = options.renderer ? options.renderer : ownRenderer.get();
        if (options.quietStart)
            testing::internal::CaptureStderr();
        if (platform) {
            madeCore = std::make_unique<Win32Core>(window.get(), options.width, options.height,
                                                   options.fullScreen, true, 0, 0,
                                                   options.frameRate, renderer);
            coreServices = madeCore->getServices();
        } else {
            coreServices = new CoreServices();
            CoreServices::setInstance(coreServices);
        }
        if (options.quietStart)
            testing::internal::GetCapturedStderr();
        if (!platform)
            coreServices->setRenderer(renderer);
        if (options.module)
            coreServices->installModule(options.module);
    }

    ~TestEngine()
    {
        if (deleteListedTextures)
            deleteTexturesStillListed();
        if (!madeCore)
            delete coreServices;
    }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    CoreServices* get() const { return coreServices; }
    CoreServices* operator->() const { return coreServices; }
    // The engine's own renderer; only for an engine made without one.
    FakeRenderer& fakeRenderer() const { return *ownRenderer; }
    // These three only for an engine with the fake core.
    FakePlatform& fakePlatform() const { return *platform; }
    ZarnockView& view() const { return *window; }
    Win32Core& core() const { return *madeCore; }

private:
    static std::unique_ptr<FakeRenderer> makeFakeRenderer(const TestEngineOptions& options,
                                                          bool coreSizesIt)
    {
        auto fake = std::make_unique<FakeRenderer>();
        if (!coreSizesIt)
            fake->Resize(options.width, options.height);
        return fake;
    }

    // Past the manager: a file's texture that many callers got would lose only
    // one claim to deleteTexture. The registry deletes its own.
    void deleteTexturesStillListed()
    {
        MaterialManager* materials = coreServices->getMaterialManager();
        if (!materials)
            return;
        const std::vector<Resource*>& registered =
            coreServices->getResourceManager()->getResources();
        const std::vector<Texture*> listed = materials->getTextures();
        for (Texture* texture : listed) {
            if (std::find(registered.begin(), registered.end(), texture) == registered.end())
                coreServices->getRenderer()->destroyTexture(texture);
        }
    }

    // Declared in the order they are made, so that they go in the reverse one.
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<ZarnockView> window;
    std::unique_ptr<FakeRenderer> ownRenderer;
    bool deleteListedTextures;
    std::unique_ptr<Win32Core> madeCore;
    CoreServices* coreServices = nullptr;
};

}  // namespace Zarnock
