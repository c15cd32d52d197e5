// The engine parts a test needs, made from one set of options and taken down
// in the one order the engine allows: core services made for the test and
// installed as the singleton, drawing through the test's renderer or a
// recording FakeRenderer of a size that the engine owns, with a module
// installed. At the end the textures the material manager still lists are
// deleted (when asked), then the services with their managers (clearing the
// singleton), then the owned renderer. GL tests end an engine while their
// context is current, so every GL object goes with it.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRenderer.h"
#include "ZarnCoreServices.h"
#include "ZarnMaterialManager.h"
#include "ZarnModule.h"
#include "ZarnTexture.h"

namespace Zarnock {

struct TestEngineOptions {
    // The test's renderer, which outlives the engine; null for a FakeRenderer
    // of the size, owned by the engine.
    Renderer* renderer = nullptr;
    int width = 640;
    int height = 480;
    // Installed into the services; it stays the test's.
    ZarnockModule* module = nullptr;
    // Keeps what the services print while they start out of the test's output.
    bool quietStart = false;
    // Entities leave their textures with the material manager: delete every
    // texture it still lists before the services go.
    bool deleteListedTextures = false;
};

class TestEngine {
public:
    explicit TestEngine(const TestEngineOptions& options = {})
        : ownRenderer(options.renderer ? nullptr : makeFakeRenderer(options))
        , deleteListedTextures(options.deleteListedTextures)
    {
        if (options.quietStart)
            testing::internal::CaptureStderr();
        servicesMade = new CoreServices();
        CoreServices::setInstance(servicesMade);
        if (options.quietStart)
            testing::internal::GetCapturedStderr();
        servicesMade->setRenderer(options.renderer ? options.renderer : ownRenderer.get());
        if (options.module)
            servicesMade->installModule(options.module);
    }

    ~TestEngine()
    {
        if (deleteListedTextures)
            deleteTexturesStillListed();
        delete servicesMade;
    }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    CoreServices* get() const { return servicesMade; }
    CoreServices* operator->() const { return servicesMade; }
    // The engine's own renderer; only for an engine made without one.
    FakeRenderer& fakeRenderer() const { return *ownRenderer; }

private:
    static std::unique_ptr<FakeRenderer> makeFakeRenderer(const TestEngineOptions& options)
    {
        auto fake = std::make_unique<FakeRenderer>();
        fake->Resize(options.width, options.height);
        return fake;
    }

    void deleteTexturesStillListed()
    {
        MaterialManager* materials = servicesMade->getMaterialManager();
        if (!materials)
            return;
        const std::vector<Texture*> listed = materials->getTextures();
        for (Texture* texture : listed)
            materials->deleteTexture(texture);
    }

    // Declared first so that it outlives the services drawing through it.
    std::unique_ptr<FakeRenderer> ownRenderer;
    bool deleteListedTextures;
    CoreServices* servicesMade = nullptr;
};

}  // namespace Zarnock
