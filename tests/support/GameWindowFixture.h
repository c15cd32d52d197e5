// A GoogleTest fixture for tests that run the Windows core over a real SDL
// platform: it installs the test's platform, makes the game's window, and
// tears the core, the window and the platform down in that order. A derived
// fixture owns its platform and hands it to this constructor.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "ZarnPlatform.h"
#include "ZarnWin32Core.h"
#include "ZarnockTemplateApp.h"
#include "ZarnockView.h"

namespace Zarnock {

class GameWindowFixture : public testing::Test {
protected:
    // The platform is only used from SetUp on, once the derived fixture made it.
    explicit GameWindowFixture(Platform& platform) : installed(platform) {}

    void SetUp() override
    {
        Platform::set(&installed);
        view = std::make_unique<ZarnockView>(nullptr, SW_SHOW, u"Harrowmede");
        if (!view->hwnd) {
            GTEST_SKIP() << "SDL's offscreen driver gave no window for an OpenGL context";
        }
    }

    void TearDown() override
    {
        // The core's services may free OpenGL objects, in the platform's context.
        core.reset();
        view.reset();
        Platform::set(nullptr);
        cor = nullptr;
        appView = nullptr;
    }

    std::unique_ptr<ZarnockView> view;
    std::unique_ptr<Win32Core> core;

private:
    Platform& installed;
};

}  // namespace Zarnock
