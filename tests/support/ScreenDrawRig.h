// A GoogleTest fixture for screen entities that make textures: a core over
// the fake platform (its clock is rig->platform.ticks) whose services draw
// through the recording renderer. Entities leave their textures with the
// material manager, so every texture it still lists is deleted when the test
// ends; entities made in a test body are gone by then.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FakeCoreRig.h"
#include "ZarnCoreServices.h"
#include "ZarnImage.h"
#include "ZarnMaterialManager.h"

namespace Zarnock {

class ScreenDrawRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig = std::make_unique<FakeCoreRig>(
            TestEngineOptions{.quietStart = true, .deleteListedTextures = true});
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        rig.reset();
        testing::internal::GetCapturedStdout();
    }

    CoreServices* services() const { return rig->core.getServices(); }
    MaterialManager* materials() const { return services()->getMaterialManager(); }
    FakeRenderer& renderer() { return rig->renderer; }
    // Seconds on the core's clock.
    void setClock(Number seconds)
    {
        rig->platform.ticks = static_cast<DWORD>(std::llround(seconds * 1000));
    }

    // A PNG of that size filled with one colour, at a path in the test's
    // temporary folder; the path is returned.
    std::string writePng(const std::string& name, int width, int height)
    {
        const std::string path = ::testing::TempDir() + name;
        Image image(width, height, PIXEL_RGBA);
        image.fill(1, 0, 0, 1);
        EXPECT_TRUE(image.savePNG(path));
        return path;
    }

    std::unique_ptr<FakeCoreRig> rig;
};

// For tests whose entities need real textures from the services.
class ScreenTextureRig : public ScreenDrawRig {
protected:
    void SetUp() override
    {
        ScreenDrawRig::SetUp();
        if (!materials())
            GTEST_SKIP() << "the core services have no material manager to make textures";
    }
};

}  // namespace Zarnock
