// A real-context fixture with core services drawing through the OpenGL
// renderer, for scenes drawn by the scene manager's passes; each test may
// save what it drew for a person to look at. The services, and with them the
// scenes and their GL objects, go while the context is current.
#pragma once

#include <memory>

#include "GLTestContext.h"
#include "ZarnImage.h"
#include "ZarnSceneManager.h"

namespace Zarnock {

class GLSceneRig : public GLRendererContext {
protected:
    using GLRendererContext::GLRendererContext;

    void SetUp() override
    {
        GLRendererContext::SetUp();
        if (!IsSkipped())
            services = startEngine({});
    }

    // One frame of the services' scene passes.
    void drawFrame()
    {
        SceneManager* manager = services->getSceneManager();
        renderer.setPerspectiveMode();
        manager->UpdateVirtual();
        clearTo(0, 0, 0);
        manager->Update();
    }

    void savePicture(const char* name)
    {
        std::unique_ptr<Image> image(renderer.renderScreenToImage());
        savePictureForReview(*image, name);
    }

    CoreServices* services = nullptr;
};

}  // namespace Zarnock
