#include "ZarnWin32Core.h"

#include "ZarnPlatform.h"
#include "ZarnockView.h"

namespace Zarnock {

Win32Core* core = nullptr;

Win32Core::Win32Core(ZarnockViewBase* view, int xRes, int yRes, bool fullScreen, bool vSync,
                     int aaLevel, int anisotropy, int frameRate)
    : Core(xRes, yRes, fullScreen, vSync, aaLevel, anisotropy, frameRate) {
    if (view && view->windowData) {
        hWnd = *static_cast<HWND*>(view->windowData);
    }
    core = this;
    initKeymap();
    nextDeviceID = 0;
    detectGamepads();
    eventMutex = createMutex();
    // The renderer is created here, before the video mode, once the core
    // builds one; the OpenGL context comes with the video mode.
    setVideoMode(this->xRes, this->yRes, fullScreen, vSync, aaLevel, anisotropy);
    // Windows sockets are not started: the engine never opens a socket.
}

Win32Core::~Win32Core() {
    if (core == this) {
        core = nullptr;
    }
    delete eventMutex;
}

// One frame. A Shutdown during the frame still lets it finish, and makes it
// report false.
bool Win32Core::Update() {
    if (!running) {
        return false;
    }
    checkEvents();
    Gamepad_processEvents();
    // The renderer's BeginRender belongs here and its EndRender after the
    // timed update, around everything the services draw.
    updateCore();
    Platform::get().swapBuffers(hWnd);
    doSleep();
    return running;
}

// The window part of a video mode. The OpenGL context, multisampling and the
// renderer's resize follow it once the core has a renderer.
void Win32Core::setVideoMode(int xRes, int yRes, bool fullScreen, bool, int aaLevel, int) {
    Platform& platform = Platform::get();
    if (fullScreen) {
        platform.enterFullscreen(hWnd, xRes, yRes);
    } else {
        if (this->fullScreen) {
            platform.leaveFullscreen(hWnd);
        }
        ClientResize(hWnd, xRes, yRes);
    }
    this->fullScreen = fullScreen;
    this->aaLevel = aaLevel;
}

void Win32Core::enableMouse(bool enable) { Platform::get().showCursor(enable); }

void Win32Core::createThread(Threaded* target) {
    if (target) {
        Platform::get().startThread(Win32LaunchThread, target);
    }
}

CoreMutex* Win32Core::createMutex() { return new CoreMutex(); }

void Win32Core::lockMutex(CoreMutex* mutex) {
    if (mutex) {
        mutex->mutex.lock();
    }
}

void Win32Core::unlockMutex(CoreMutex* mutex) {
    if (mutex) {
        mutex->mutex.unlock();
    }
}

unsigned int Win32Core::getTicks() { return Platform::get().getTickCount(); }

void Win32Core::platformSleep(int milliseconds) {
    Platform::get().sleep(DWORD(milliseconds > 0 ? milliseconds : 0));
}

void ClientResize(HWND window, int width, int height) {
    Platform::get().setClientSize(window, width, height);
}

unsigned int getThreadID() { return 0; }

DWORD Win32LaunchThread(void* threaded) {
    static_cast<Threaded*>(threaded)->run();
    return 1;
}

}  // namespace Zarnock
