#include "ZarnWin32Core.h"

#include <cassert>

#include "ZarnCoreServices.h"
#include "ZarnGLRenderer.h"
#include "ZarnGLSLShaderModule.h"
#include "ZarnLogger.h"
#include "ZarnPlatform.h"
#include "ZarnockView.h"

namespace Zarnock {

Win32Core* core = nullptr;

namespace {

// The platform makes one kind of context (double-buffered 24-bit colour with
// a depth buffer, compatibility profile), numbered 1 as Windows numbers its
// pixel formats; there is no other format to choose or set.
constexpr unsigned int PLATFORM_PIXEL_FORMAT = 1;

}  // namespace

Win32Core::Win32Core(ZarnockViewBase* view, int newXRes, int newYRes, bool newFullScreen,
                     bool vSync, int newAaLevel, int anisotropy, int frameRate)
    : Win32Core(view, newXRes, newYRes, newFullScreen, vSync, newAaLevel, anisotropy, frameRate,
                nullptr)
{
}

Win32Core::Win32Core(ZarnockViewBase* view, int newXRes, int newYRes, bool newFullScreen,
                     bool vSync, int newAaLevel, int anisotropy, int frameRate,
                     Renderer* callerRenderer)
    : Core(newXRes, newYRes, newFullScreen, vSync, newAaLevel, anisotropy, frameRate)
{
    if (view && view->windowData) {
        hWnd = *static_cast<HWND*>(view->windowData);
    }
    core = this;
    initKeymap();
    nextDeviceID = 0;
    detectGamepads();
    eventMutex = createMutex();
    if (!callerRenderer) {
        ownedRenderer = std::make_unique<OpenGLRenderer>();
    }
    renderer = callerRenderer ? callerRenderer : ownedRenderer.get();
    services->setRenderer(renderer);
    setVideoMode(this->xRes, this->yRes, newFullScreen, vSync, newAaLevel, anisotropy);
    // Windows sockets are not started: the engine never opens a socket.
    // Without a context nothing may touch OpenGL, and the core does not run.
    if (!glContextReady) {
        return;
    }
    renderer->initOSSpecific();
    if (ownedRenderer) {
        shaderModule = std::make_unique<GLSLShaderModule>();
        CoreServices::getInstance()->installModule(shaderModule.get());
    }
}

// The services go after this body (in Core's destructor); they are left no
// renderer to reach for. The platform keeps the native context until it ends
// itself, so what the services free in OpenGL is freed in a live context.
Win32Core::~Win32Core()
{
    destroyContext();
    if (services->getRenderer() == renderer) {
        services->setRenderer(nullptr);
    }
    shaderModule.reset();
    ownedRenderer.reset();
    if (core == this) {
        core = nullptr;
    }
    delete eventMutex;
}

// One frame. A Shutdown during the frame still lets it finish, and makes it
// report false.
bool Win32Core::Update()
{
    if (!running) {
        return false;
    }
    // A failed or released context stops the core, so a running core has one.
    assert(glContextReady);
    checkEvents();
    Gamepad_processEvents();
    renderer->BeginRender();
    updateCore();
    renderer->EndRender();
    Platform::get().swapBuffers(hWnd);
    doSleep();
    return running;
}

// The vertical-sync and anisotropy arguments are not acted on.
void Win32Core::setVideoMode(int newXRes, int newYRes, bool newFullScreen, bool, int newAaLevel,
                             int)
{
    placeWindow(newXRes, newYRes, newFullScreen);
    this->fullScreen = newFullScreen;
    this->aaLevel = newAaLevel;
    initContext(false, 0);
    if (!glContextReady) {
        return;
    }
    if (newAaLevel > 0) {
        initMultisample(newAaLevel);
    }
    renderer->Resize(newXRes, newYRes);
}

void Win32Core::handleResize(LPARAM lParam)
{
    Renderer* target = services->getRenderer();
    const int width = lowWord(uintptr_t(lParam));
    const int height = highWord(uintptr_t(lParam));
    if (target && glContextReady && width > 0 && height > 0) {
        target->Resize(width, height);
    }
}

void Win32Core::placeWindow(int newXRes, int newYRes, bool newFullScreen)
{
    Platform& platform = Platform::get();
    if (newFullScreen) {
        platform.enterFullscreen(hWnd, newXRes, newYRes);
        return;
    }
    if (this->fullScreen) {
        platform.leaveFullscreen(hWnd);
    }
    ClientResize(hWnd, newXRes, newYRes);
}

void Win32Core::initContext(bool usePixelFormat, unsigned int newPixelFormat)
{
    if (glContextReady) {
        return;
    }
    Platform& platform = Platform::get();
    if (!platform.isWindow(hWnd)) {
        abandonContext("Can't Create A GL Device Context.\n");
        return;
    }
    this->pixelFormat = usePixelFormat ? newPixelFormat : PLATFORM_PIXEL_FORMAT;
    if (this->pixelFormat == 0) {
        abandonContext("Can't Find A Suitable PixelFormat.\n");
        return;
    }
    Logger::log("Setting format: %d\n", int(this->pixelFormat));
    if (this->pixelFormat != PLATFORM_PIXEL_FORMAT) {
        Logger::log("Can't Set The PixelFormat: %d.\n", int(this->pixelFormat));
        Shutdown();
        return;
    }
    switch (platform.createGLContext(hWnd)) {
    case GLContextResult::Created:
        glContextReady = true;
        return;
    case GLContextResult::NoWindow:
        abandonContext("Can't Create A GL Device Context.\n");
        return;
    case GLContextResult::CreateFailed:
        abandonContext("Can't Create A GL Rendering Context.\n");
        return;
    case GLContextResult::ActivateFailed:
        abandonContext("Can't Activate The GL Rendering Context.\n");
        return;
    }
}

// Every OpenGL call needs a current context, so a core without one cannot
// draw a frame: it stops, and the program's loop ends at its first pass.
void Win32Core::abandonContext(const char* reason)
{
    Logger::log("%s", reason);
    Shutdown();
}

// The platform keeps a window's native context until the platform itself
// ends, so that a window closed mid-frame still draws into a live surface;
// the core only stops using it.
void Win32Core::destroyContext()
{
    if (!glContextReady) {
        return;
    }
    glContextReady = false;
    Shutdown();
    if (fullScreen) {
        Platform::get().leaveFullscreen(hWnd);
    }
}

// The window's format is fixed when its context is made, and the platform
// asks for no sample buffers. Where a context has them, OpenGL starts with
// multisampling switched on, so there is nothing further to enable.
void Win32Core::initMultisample(int)
{
    if (!glContextReady || Platform::get().getMultisampleBuffers(hWnd) <= 0) {
        Logger::log("Multisampling not supported!\n");
    }
}

void Win32Core::enableMouse(bool enable)
{
    Platform::get().showCursor(enable);
}

void Win32Core::createThread(Threaded* target)
{
    if (target) {
        Platform::get().startThread(Win32LaunchThread, target);
    }
}

CoreMutex* Win32Core::createMutex()
{
    return new CoreMutex();
}

void Win32Core::lockMutex(CoreMutex* mutex)
{
    if (mutex) {
        mutex->mutex.lock();
    }
}

void Win32Core::unlockMutex(CoreMutex* mutex)
{
    if (mutex) {
        mutex->mutex.unlock();
    }
}

unsigned int Win32Core::getTicks()
{
    return Platform::get().getTickCount();
}

void Win32Core::platformSleep(int milliseconds)
{
    Platform::get().sleep(DWORD(milliseconds > 0 ? milliseconds : 0));
}

void ClientResize(HWND window, int width, int height)
{
    Platform::get().setClientSize(window, width, height);
}

unsigned int getThreadID()
{
    return 0;
}

DWORD Win32LaunchThread(void* threaded)
{
    static_cast<Threaded*>(threaded)->run();
    return 1;
}

}  // namespace Zarnock
