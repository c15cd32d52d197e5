// A GL test context with core services made for the test and installed as the
// singleton, drawing through the context's OpenGL renderer in the 2D
// projection over a black window: what screen entities that make textures
// need. The textures the material manager still lists, and the services, are
// deleted in TearDown while the context is current.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "TestEngine.h"

namespace Zarnock {

class GLScreenServicesContext : public GLRendererContext {
protected:
    using GLRendererContext::GLRendererContext;

    void SetUp() override
    {
        GLRendererContext::SetUp();
        if (IsSkipped())
            return;
        engine = std::make_unique<TestEngine>(TestEngineOptions{
            .renderer = &renderer, .quietStart = true, .deleteListedTextures = true});
        services = engine->get();
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
    }

    void TearDown() override
    {
        engine.reset();
        services = nullptr;
        GLRendererContext::TearDown();
    }

    CoreServices* services = nullptr;

private:
    std::unique_ptr<TestEngine> engine;
};

}  // namespace Zarnock
