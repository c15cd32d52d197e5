// The core over the platform layer, in Windows terms: the view's window and
// its OpenGL context, the renderer and GLSL module made in it (owned), the raw
// input queue that each frame drains into the CoreInput, the key map and the
// joysticks. One per process, reached by the window procedure through the
// global `core`; owns the input-queue mutex and joystick entries. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnCore.h"
#include "ZarnInputEvent.h"
#include "ZarnKeyMap.h"
#include "ZarnWin32Types.h"

namespace Zarnock {

class GLSLShaderModule;
class OpenGLRenderer;
class ZarnockViewBase;

// One raw input record, queued by a message handler until the next drain.
class Win32Event {
public:
    // The only group the drain hands on.
    static constexpr int INPUT_EVENT = 0;

    int eventGroup = INPUT_EVENT;
    int eventCode = 0;  // the InputEventCode to produce
    int mouseX = 0;
    int mouseY = 0;
    ZarnKEY keyCode = 0;
    wchar16 unicodeChar = 0;
    int8_t mouseButton = 0;
};

// What the core knows of one system joystick.
class GamepadPlatformRecord {
public:
    // X, Y, Z, R, U, V: the order of the positions in JOYINFOEX.
    static constexpr int AXIS_COUNT = 6;

    struct AxisRange {
        DWORD minimum = 0;
        DWORD maximum = 0;
    };

    UINT joystickID = 0;
    JOYINFOEX lastState;
    // The engine's axis number of each of X..V; -1 when the device lacks it.
    int axisNumbers[AXIS_COUNT] = {0, 1, -1, -1, -1, -1};
    int povXAxis = -1;
    int povYAxis = -1;
    // Indexed by axis number; the hat's two axes have none.
    std::vector<AxisRange> ranges;
};

class GamepadDeviceEntry {
public:
    unsigned int deviceID = 0;
    int numAxes = 0;
    unsigned int numButtons = 0;
    std::unique_ptr<GamepadPlatformRecord> privateData;
};

class Win32Core : public Core {
public:
    // Makes an OpenGL renderer, sets the video mode with its OpenGL context,
    // and installs the GLSL module. Without a context the core logs why and
    // does not run: its first Update reports false.
    Win32Core(ZarnockViewBase* view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
              int anisotropy, int frameRate);
    // Draws through the caller's renderer, which must outlive the core, and
    // installs no shader module (tools and tests bring their own renderer).
    // A null renderer makes the core's own, as above.
    Win32Core(ZarnockViewBase* view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
              int anisotropy, int frameRate, Renderer* callerRenderer);
    ~Win32Core() override;
    Win32Core(const Win32Core&) = delete;
    Win32Core& operator=(const Win32Core&) = delete;

    bool Update() override;
    // Shows or hides the system cursor.
    void enableMouse(bool enable) override;
    void setCursor(int) override {}
    void createThread(Threaded* target) override;
    void lockMutex(CoreMutex* mutex) override;
    // An unlock from a thread that does not hold the mutex is refused.
    void unlockMutex(CoreMutex* mutex) override;
    CoreMutex* createMutex() override;
    void copyStringToClipboard(const String&) override {}
    String getClipboardString() override { return String(); }
    std::vector<Rectangle> getVideoModes() override { return {}; }
    void createFolder(const String&) override {}
    void copyDiskItem(const String&, const String&) override {}
    void moveDiskItem(const String&, const String&) override {}
    void removeDiskItem(const String&) override {}
    String openFolderPicker() override { return String(); }
    std::vector<String> openFilePicker(std::vector<CoreFileExtension>, bool) override { return {}; }
    void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
                      int anisotropy) override;
    void resizeTo(int, int) override {}
    unsigned int getTicks() override;

    // Makes the window's OpenGL context current. A context that exists is
    // kept: a new one would lose every texture, buffer and program made in
    // the old. A failure is logged and stops the core.
    void initContext(bool usePixelFormat, unsigned int pixelFormat);
    // The core lets go of its context and stops running; it restores the
    // desktop's display mode when full screen.
    void destroyContext();
    // Logs when the context has no sample buffers to multisample with.
    void initMultisample(int samples);
    bool hasGLContext() const { return glContextReady; }

    // The window procedure's handlers: each appends one raw input record.
    void handleKeyDown(LPARAM lParam, WPARAM wParam, wchar16 character);
    void handleKeyUp(LPARAM lParam, WPARAM wParam);
    void handleMouseDown(int mouseCode, LPARAM lParam, WPARAM wParam);
    void handleMouseUp(int mouseCode, LPARAM lParam, WPARAM wParam);
    void handleMouseMove(LPARAM lParam, WPARAM wParam);
    void handleMouseWheel(LPARAM lParam, WPARAM wParam);
    // The window's new client size (low and high word) for the services'
    // renderer; a minimised window's 0 x 0, or a size before the renderer or
    // its OpenGL context exists, is passed over.
    void handleResize(LPARAM lParam);

    // Hands the queued raw input to the CoreInput, in order, and empties the
    // queue. Records queued by listeners meanwhile are handed on in the same
    // drain.
    void checkEvents();

    void initKeymap();
    // Control and Alt resolve to their left or right key by the extended flag.
    ZarnKEY mapKey(LPARAM lParam, WPARAM wParam) const;

    void initGamepad();
    void shutdownGamepad() {}
    // Adds every system joystick that answers and is not known yet.
    void detectGamepads();
    // Scans again when the last scan is more than 3 s old, then polls every
    // known joystick and reports its changes; an unplugged one is dropped.
    void Gamepad_processEvents();
    void handleAxisChange(GamepadDeviceEntry* device, int axisIndex, DWORD value);
    void handleButtonChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value);
    void handlePOVChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value);

    void platformSleep(int milliseconds) override;

private:
    void placeWindow(int xRes, int yRes, bool fullScreen);
    void abandonContext(const char* reason);

    void queueEvent(const Win32Event& event);
    void handOn(const Win32Event& event);
    void addGamepad(UINT joystickID, const JOYINFOEX& state, const JOYCAPS& caps);
    bool isKnownJoystick(UINT joystickID) const;
    void reportChanges(GamepadDeviceEntry* device, const JOYINFOEX& state);

    std::vector<std::unique_ptr<GamepadDeviceEntry>> gamepads;
    unsigned int nextDeviceID = 0;
    KeyMap keyMap = {};
    unsigned int lastGamepadDetect = 0;
    CoreMutex* eventMutex = nullptr;
    std::vector<Win32Event> win32Events;
    HWND hWnd = nullptr;
    int lastMouseX = -1;
    int lastMouseY = -1;
    bool glContextReady = false;
    unsigned int pixelFormat = 0;
    std::unique_ptr<OpenGLRenderer> ownedRenderer;
    std::unique_ptr<GLSLShaderModule> shaderModule;
};

// The one Win32Core, set by its constructor; null before it exists.
extern Win32Core* core;

// Sizes a window so that its drawing area is width x height.
void ClientResize(HWND window, int width, int height);
unsigned int getThreadID();
// The entry of threads started by Win32Core::createThread: runs the object.
DWORD Win32LaunchThread(void* threaded);

}  // namespace Zarnock
