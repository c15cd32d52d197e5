// The platform over SDL2 (video, OpenGL, joysticks) and POSIX (clock, sleep).
// SDL events become window messages at pump time: one message per key, button,
// wheel turn, resize or close; characters right behind their key; pointer
// moves merged, and one more where the system has the pointer when a window
// moves or changes size under it; a new size in the place of one still queued. SIGINT and SIGTERM
// close the windows like their close button. SDL's joysticks sit in fixed slots so that they read
// like Windows joysticks.
#pragma once

#include <map>
#include <optional>

#include "ZarnPlatform.h"

struct SDL_Window;
struct _SDL_Joystick;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace Zarnock {

class SdlPlatform : public Platform {
public:
    // As many joystick numbers as Windows offers.
    static constexpr UINT JOYSTICK_SLOTS = 16;

    SdlPlatform();
    ~SdlPlatform() override;

    void showWindow(HWND window, int showCommand) override;
    void enterFullscreen(HWND window, int width, int height) override;
    void leaveFullscreen(HWND window) override;
    void setClientSize(HWND window, int width, int height) override;
    DisplayMode getDesktopMode() override;
    GLContextResult createGLContext(HWND window) override;
    int getMultisampleBuffers(HWND window) override;
    void swapBuffers(HWND window) override;
    int showCursor(bool show) override;

    DWORD getTickCount() override;
    void sleep(DWORD milliseconds) override;

    UINT joyGetNumDevs() override;
    UINT joyGetPosEx(UINT joystick, JOYINFOEX* info) override;
    UINT joyGetDevCaps(UINT joystick, JOYCAPS* caps) override;

    // The native window behind a handle (null when there is none), for tests
    // that address SDL events to it. A change of size may make it anew.
    SDL_Window* getNativeWindow(HWND window) const;

protected:
    // A place in a window's client area.
    struct PointerPlace {
        int x = 0;
        int y = 0;
    };

    // Where the system says the pointer is in the window; nothing while the
    // pointer is not over it, or where the driver cannot tell (the offscreen
    // one never gives a window the mouse focus). Tests that need a real
    // pointer stand in for it here.
    virtual std::optional<PointerPlace> getSystemPointer(SDL_Window* native) const;

    void pumpEvents() override;
    bool waitEvents() override;
    bool createNativeWindow(HWND window, const char* title, int x, int y, int width,
                            int height) override;

private:
    struct NativeWindow {
        SDL_Window* window = nullptr;
        void* glContext = nullptr;
        bool fullscreen = false;
        // The size the driver made the window's drawing surface.
        int surfaceWidth = 0;
        int surfaceHeight = 0;
    };

    // What the event translation remembers between events.
    struct InputState {
        int mouseX = 0;
        int mouseY = 0;
        // Set when the pointer was taken from the system since SDL's last
        // motion event: SDL still stamps clicks with its older idea.
        bool sdlPointerStale = false;
        // The last key-down still waiting for its character, and whether it
        // was a system key (its character is then WM_SYSCHAR).
        MessageQueue::Serial textAnchor = 0;
        bool textAnchorIsSystem = false;
        LPARAM textFlags = 0;
    };

    void translate(const SDL_Event& event);
    void translateWindowEvent(const SDL_Event& event);
    void translateKey(const SDL_KeyboardEvent& key);
    void translateText(const SDL_Event& event);
    void translateMouseMotion(const SDL_Event& event);
    // Tells the window the pointer's new place in it, as a pointer move.
    void movePointer(HWND window, int x, int y);
    void translateMouseButton(const SDL_Event& event);
    void refreshPointer(HWND window);
    void translateMouseWheel(const SDL_Event& event);
    void postToAll(UINT message);
    // The window an event names; the newest live window when it names none.
    HWND windowOf(unsigned int windowID) const;
    NativeWindow* nativeOf(HWND window);
    // Where surfaces keep the size they were made at, makes the native window
    // anew at its new size once that differs from its surface's.
    void fitSurface(NativeWindow& native);

    void openNewJoysticks();
    // The slot's joystick when it is still attached; a detached one is closed
    // and its slot freed.
    _SDL_Joystick* attachedJoystick(UINT slot);

    bool videoReady = false;
    // SDL's offscreen driver makes a window's drawing surface with the window
    // and never resizes it.
    bool surfacesKeepTheirSize = false;
    std::map<HWND, NativeWindow> natives;
    InputState input;
    int cursorCount = 0;
    _SDL_Joystick* slots[JOYSTICK_SLOTS] = {};
};

}  // namespace Zarnock
