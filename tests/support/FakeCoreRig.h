// A Win32Core over a FakePlatform, with its view's window, drawing through a
// FakeRenderer (the platform's context is make-believe, so no OpenGL call may
// happen), and a recorder of the input events its CoreInput sends. For tests
// of the window procedure, the input drain, the key map, the joysticks and the
// frame; everything lives in the rig.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "TestEngine.h"
#include "ZarnCoreInput.h"
#include "ZarnEventHandler.h"
#include "ZarnInputEvent.h"

namespace Zarnock {

// A copy of every input event it receives, in order; onEvent runs for each
// while it is being delivered.
class InputRecorder : public EventHandler {
public:
    struct Record {
        int code = 0;
        ZarnKEY key = 0;
        wchar16 charCode = 0;
        Vector2 position;
        int mouseButton = 0;
        int timestamp = 0;
        unsigned int deviceID = 0;
        unsigned int joystickAxis = 0;
        float joystickAxisValue = 0;
        unsigned int joystickButton = 0;
    };

    void listen(EventDispatcher* dispatcher, std::initializer_list<int> codes)
    {
        for (int code : codes) {
            dispatcher->addEventListener(this, code);
        }
    }

    void handleEvent(Event* event) override
    {
        const auto* input = static_cast<InputEvent*>(event);
        records.push_back(Record{event->getEventCode(), input->key, input->charCode,
                                 input->mousePosition, input->mouseButton, input->timestamp,
                                 input->joystickDeviceID, input->joystickAxis,
                                 input->joystickAxisValue, input->joystickButton});
        if (onEvent) {
            onEvent(static_cast<InputEvent*>(event));
        }
    }

    std::vector<Record> records;
    std::function<void(InputEvent*)> onEvent;
};

class FakeCoreRig {
public:
    explicit FakeCoreRig(int frameRate = 60, bool fullScreen = false, int xRes = 640,
                         int yRes = 480)
        : FakeCoreRig(TestEngineOptions{
              .width = xRes, .height = yRes, .frameRate = frameRate, .fullScreen = fullScreen})
    {
    }
    // The options with the fake core.
    explicit FakeCoreRig(TestEngineOptions options) : engine(withFakeCore(options)) {}

    HWND window() const { return view.hwnd; }
    // Through the window procedure, as the message loop hands it over.
    void send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        WndProc(view.hwnd, message, wParam, lParam);
    }

private:
    static TestEngineOptions withFakeCore(TestEngineOptions options)
    {
        options.core = TestCore::FAKE_PLATFORM;
        return options;
    }

    TestEngine engine;

public:
    FakePlatform& platform = engine.fakePlatform();
    ZarnockView& view = engine.view();
    FakeRenderer& renderer = engine.fakeRenderer();
    Win32Core& core = engine.core();
};

}  // namespace Zarnock
