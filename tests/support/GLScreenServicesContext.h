// A GL test context with core services made for the test and installed as the
// singleton, drawing through the context's OpenGL renderer in the 2D
// projection over a black window: what screen entities that make textures
// need. The textures the material manager still lists, and the services, are
// deleted in TearDown while the context is current.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "ZarnCoreServices.h"
#include "ZarnMaterialManager.h"
#include "ZarnTexture.h"

namespace Zarnock {

class GLScreenServicesContext : public GLRendererContext {
protected:
    using GLRendererContext::GLRendererContext;

    void SetUp() override
    {
        GLRendererContext::SetUp();
        if (IsSkipped())
            return;
        testing::internal::CaptureStderr();
        services = new CoreServices();
        CoreServices::setInstance(services);
        testing::internal::GetCapturedStderr();
        services->setRenderer(&renderer);
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
    }

    void TearDown() override
    {
        if (services) {
            if (MaterialManager* materials = services->getMaterialManager()) {
                const std::vector<Texture*> listed = materials->getTextures();
                for (Texture* texture : listed)
                    materials->deleteTexture(texture);
            }
            delete services;
        }
        GLRendererContext::TearDown();
    }

    CoreServices* services = nullptr;
};

}  // namespace Zarnock
