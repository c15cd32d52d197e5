// A GL test context with core services made for the test and installed as the
// singleton, drawing through the context's OpenGL renderer in the 2D
// projection over a black window: what screen entities that make textures
// need. The textures the material manager still lists, and the services, are
// deleted in TearDown while the context is current.
#pragma once

#include <gtest/gtest.h>

#include "GLTestContext.h"

namespace Zarnock {

class GLScreenServicesContext : public GLRendererContext {
protected:
    using GLRendererContext::GLRendererContext;

    void SetUp() override
    {
        GLRendererContext::SetUp();
        if (IsSkipped())
            return;
        services = startEngine({.quietStart = true, .deleteListedTextures = true});
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
    }

    CoreServices* services = nullptr;
};

}  // namespace Zarnock
