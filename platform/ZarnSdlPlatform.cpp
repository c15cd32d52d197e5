#include "ZarnSdlPlatform.h"

#include <SDL.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Zarnock {

namespace {

void setOpenGLAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Nothing reads an accumulation buffer, and asking for one can make the
    // driver refuse the window.
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
    // The renderer draws with the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// A hidden OpenGL window like `old` (title, place, border, full-screen mode)
// of the given size; null when the system refuses it.
SDL_Window* createLike(SDL_Window* old, int width, int height)
{
    const Uint32 flags = SDL_GetWindowFlags(old);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(old, &x, &y);
    SDL_Window* fresh =
        SDL_CreateWindow(SDL_GetWindowTitle(old), x, y, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (flags & SDL_WINDOW_BORDERLESS));
    if (!fresh || !(flags & SDL_WINDOW_FULLSCREEN)) {
        return fresh;
    }
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(old, &mode) == 0) {
        SDL_SetWindowDisplayMode(fresh, &mode);
    }
    SDL_SetWindowFullscreen(fresh, flags & SDL_WINDOW_FULLSCREEN_DESKTOP);
    return fresh;
}

}  // namespace

SdlPlatform::SdlPlatform()
{
    SDL_SetMainReady();
    // Closing a window is its own event; SDL_QUIT then means SIGINT or SIGTERM.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Joysticks are polled every frame, whichever window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
        return;
    }
    videoReady = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    surfacesKeepTheirSize = driver && std::strcmp(driver, "offscreen") == 0;
    setOpenGLAttributes();
    // Held for the life of the process: unloading the driver with the last
    // window would strand what the driver keeps for itself.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        std::fprintf(stderr, "SDL found no OpenGL: %s\n", SDL_GetError());
    }
    SDL_StartTextInput();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        SDL_JoystickEventState(SDL_IGNORE);
    }
}

// The process-wide platform is never destroyed; a platform made for a test
// gives its devices back.
SdlPlatform::~SdlPlatform()
{
    for (auto& [window, native] : natives) {
        if (native.glContext) {
            SDL_GL_DeleteContext(native.glContext);
        }
        SDL_DestroyWindow(native.window);
    }
    for (SDL_Joystick*& joystick : slots) {
        if (joystick) {
            SDL_JoystickClose(joystick);
        }
    }
}

bool SdlPlatform::createNativeWindow(HWND window, const char* title, int x, int y, int width,
                                     int height)
{
    if (!videoReady) {
        return false;
    }
    SDL_Window* native =
        SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!native) {
        std::fprintf(stderr, "SDL window could not be made: %s\n", SDL_GetError());
        return false;
    }
    NativeWindow& made = natives[window];
    made.window = native;
    SDL_GetWindowSize(native, &made.surfaceWidth, &made.surfaceHeight);
    return true;
}

SDL_Window* SdlPlatform::getNativeWindow(HWND window) const
{
    const auto found = natives.find(window);
    return found == natives.end() ? nullptr : found->second.window;
}

SdlPlatform::NativeWindow* SdlPlatform::nativeOf(HWND window)
{
    const auto found = natives.find(window);
    return found == natives.end() ? nullptr : &found->second;
}

void SdlPlatform::showWindow(HWND window, int showCommand)
{
    if (NativeWindow* native = nativeOf(window)) {
        if (showCommand == SW_HIDE) {
            SDL_HideWindow(native->window);
        } else {
            SDL_ShowWindow(native->window);
        }
    }
}

// Size and position are set explicitly as well: without a window manager (a
// bare X server) the full-screen request alone leaves the window where it was.
void SdlPlatform::enterFullscreen(HWND window, int width, int height)
{
    NativeWindow* native = nativeOf(window);
    if (!native || width <= 0 || height <= 0) {
        return;
    }
    SDL_SetWindowBordered(native->window, SDL_FALSE);
    SDL_SetWindowPosition(native->window, 0, 0);
    SDL_SetWindowSize(native->window, width, height);
    const DisplayMode desktop = getDesktopMode();
    if (width == desktop.width && height == desktop.height) {
        SDL_SetWindowFullscreen(native->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
        SDL_SetWindowDisplayMode(native->window, &mode);
        SDL_SetWindowFullscreen(native->window, SDL_WINDOW_FULLSCREEN);
    }
    native->fullscreen = true;
    fitSurface(*native);
}

void SdlPlatform::leaveFullscreen(HWND window)
{
    NativeWindow* native = nativeOf(window);
    if (!native || !native->fullscreen) {
        return;
    }
    SDL_SetWindowFullscreen(native->window, 0);
    SDL_SetWindowBordered(native->window, SDL_TRUE);
    native->fullscreen = false;
    fitSurface(*native);
}

void SdlPlatform::setClientSize(HWND window, int width, int height)
{
    NativeWindow* native = nativeOf(window);
    if (native && width > 0 && height > 0) {
        SDL_SetWindowSize(native->window, width, height);
        fitSurface(*native);
    }
}

// The new window takes over the old one's context, current on it when it was
// current on the old one, so the textures and buffers made in it stay.
void SdlPlatform::fitSurface(NativeWindow& native)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(native.window, &width, &height);
    if (!surfacesKeepTheirSize ||
        (width == native.surfaceWidth && height == native.surfaceHeight)) {
        return;
    }
    SDL_Window* fresh = createLike(native.window, width, height);
    if (!fresh) {
        std::fprintf(stderr, "SDL window could not be made: %s\n", SDL_GetError());
        return;
    }
    if (native.glContext && SDL_GL_GetCurrentContext() == native.glContext &&
        SDL_GL_MakeCurrent(fresh, native.glContext) != 0) {
        std::fprintf(stderr, "SDL OpenGL context: %s\n", SDL_GetError());
        SDL_DestroyWindow(fresh);
        return;
    }
    // The old window's events (its new size among them) name it: they become
    // its messages while it still answers to its name.
    pumpEvents();
    if (SDL_GetWindowFlags(native.window) & SDL_WINDOW_SHOWN) {
        SDL_ShowWindow(fresh);
    }
    SDL_DestroyWindow(native.window);
    native.window = fresh;
    native.surfaceWidth = width;
    native.surfaceHeight = height;
}

DisplayMode SdlPlatform::getDesktopMode()
{
    SDL_DisplayMode mode;
    if (!videoReady || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return DisplayMode();
    }
    return DisplayMode{mode.w, mode.h, mode.refresh_rate};
}

GLContextResult SdlPlatform::createGLContext(HWND window)
{
    NativeWindow* native = isWindow(window) ? nativeOf(window) : nullptr;
    if (!native) {
        return GLContextResult::NoWindow;
    }
    if (!native->glContext) {
        native->glContext = SDL_GL_CreateContext(native->window);
        if (!native->glContext) {
            std::fprintf(stderr, "SDL OpenGL context: %s\n", SDL_GetError());
            return GLContextResult::CreateFailed;
        }
    }
    if (SDL_GL_MakeCurrent(native->window, native->glContext) != 0) {
        return GLContextResult::ActivateFailed;
    }
    // The frame budget, not the display, paces the frames.
    SDL_GL_SetSwapInterval(0);
    return GLContextResult::Created;
}

int SdlPlatform::getMultisampleBuffers(HWND window)
{
    NativeWindow* native = nativeOf(window);
    int buffers = 0;
    if (!native || !native->glContext ||
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) != 0) {
        return 0;
    }
    return buffers;
}

void SdlPlatform::swapBuffers(HWND window)
{
    NativeWindow* native = nativeOf(window);
    if (native && native->glContext) {
        SDL_GL_SwapWindow(native->window);
    }
}

int SdlPlatform::showCursor(bool show)
{
    cursorCount += show ? 1 : -1;
    if (videoReady) {
        SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return cursorCount;
}

DWORD SdlPlatform::getTickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    return DWORD(milliseconds);
}

void SdlPlatform::sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec left = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace Zarnock
