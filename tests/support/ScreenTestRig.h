// Core services without a core, installed as the singleton, drawing through a
// FakeRenderer of 640 x 480 (its own, or one the test passes in and keeps
// alive): what screens and the screen manager need to be built and driven in
// unit tests. Screens must die before the rig.
#pragma once

#include "FakeRenderer.h"
#include "TestEngine.h"
#include "ZarnInputEvent.h"
#include "ZarnScreenManager.h"

namespace Zarnock {

class ScreenTestRig {
public:
    explicit ScreenTestRig(FakeRenderer* useRenderer = nullptr)
        : engine(screenSized(useRenderer)),
          renderer(useRenderer ? *useRenderer : engine.fakeRenderer())
    {
        renderer.clearCalls();
    }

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

private:
    static TestEngineOptions screenSized(FakeRenderer* useRenderer)
    {
        if (useRenderer)
            useRenderer->Resize(640, 480);
        return TestEngineOptions{.renderer = useRenderer, .width = 640, .height = 480};
    }

    TestEngine engine;

public:
    CoreServices& services = *engine.get();
    FakeRenderer& renderer;
};

}  // namespace Zarnock
