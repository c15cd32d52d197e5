// Core services without a core, installed as the singleton, drawing through a
// FakeRenderer of 640 x 480 (its own, or one the test passes in and keeps
// alive): what screens and the screen manager need to be built and driven in
// unit tests. Screens must die before the rig.
#pragma once

#include "FakeRenderer.h"
#include "ZarnCoreServices.h"
#include "ZarnInputEvent.h"
#include "ZarnScreenManager.h"

namespace Zarnock {

class ScreenTestRig {
public:
    explicit ScreenTestRig(FakeRenderer* useRenderer = nullptr)
        : renderer(useRenderer ? *useRenderer : ownRenderer)
    {
        CoreServices::setInstance(&services);
        renderer.Resize(640, 480);
        services.setRenderer(&renderer);
        renderer.clearCalls();
    }
    ~ScreenTestRig() { CoreServices::setInstance(nullptr); }
    ScreenTestRig(const ScreenTestRig&) = delete;
    ScreenTestRig& operator=(const ScreenTestRig&) = delete;

    ScreenManager* manager() const { return services.getScreenManager(); }

    // A services input event at a window position; the services dispatch
    // (and delete) it, so it reaches the manager as a real one would.
    void sendMouse(int code, Number x, Number y, int timestamp = 10000, int button = 0)
    {
        auto* event = new InputEvent(Vector2(x, y), timestamp);
        event->mouseButton = button;
        services.dispatchEvent(event, code);
    }
    void sendKey(int code, ZarnKEY key, wchar16 charCode)
    {
        services.dispatchEvent(new InputEvent(key, charCode, 0), code);
    }

    CoreServices services;
    FakeRenderer ownRenderer;
    FakeRenderer& renderer;
};

}  // namespace Zarnock
