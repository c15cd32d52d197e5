/*
 * Holds the shared half of Platform: choosing the process-wide instance, the queue-driven message
 * loop, the class registry and the window records. Device work goes through virtual hooks.
 * getMessage repeats peekMessage, which pumps device events before each scan, and between tries it
 * blocks in waitEvents. Window records sit in a vector of unique_ptr and are never erased, so an
 * HWND is a stable pointer that isWindow looks up.
 */
#include "ZarnPlatform.h"

#include <pthread.h>

#include "ZarnSdlPlatform.h"

namespace Zarnock {

namespace {

// Not owned here; set only stores the pointer.
Platform* installedPlatform = nullptr;
// Made on first use and never destroyed: nothing is torn down at exit.
Platform* sdlPlatform = nullptr;

// Allocated in startThread and freed exactly once, by runThread on the new thread or by
// startThread when no thread starts.
struct ThreadStart {
    ThreadEntry entry;
    void* argument;
};

void* runThread(void* start)
{
    // Copied before the delete so entry and argument outlive the block, which is freed before
    // entry runs.
    const ThreadStart begin = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    begin.entry(begin.argument);
    return nullptr;
}

}  // namespace

Platform::~Platform() = default;

Platform& Platform::get()
{
    // An installed platform wins even after the SDL one exists; set(nullptr) falls back to that
    // same SDL instance.
    if (installedPlatform) {
        return *installedPlatform;
    }
    if (!sdlPlatform) {
        sdlPlatform = new SdlPlatform();
    }
    return *sdlPlatform;
}

void Platform::set(Platform* platform)
{
    installedPlatform = platform;
}

bool Platform::peekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax,
                           UINT removeFlags)
{
    pumpEvents();
    return queue.peek(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

int Platform::getMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    // A wake-up that brings no matching message, such as one filtered out, just pumps and scans
    // again.
    while (!peekMessage(message, window, filterMin, filterMax, PM_REMOVE)) {
        if (!waitEvents()) {
            return -1;
        }
    }
    // WM_QUIT is removed like any other message; only the return value tells it apart.
    return message->message == WM_QUIT ? 0 : 1;
}

bool Platform::postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !isWindow(window)) {
        return false;
    }
    queue.post(MSG{window, message, wParam, lParam});
    return true;
}

void Platform::postQuitMessage(int exitCode)
{
    // The exit code rides in wParam; with a null hwnd, dispatchMessage delivers it nowhere.
    queue.post(MSG{nullptr, WM_QUIT, WPARAM(exitCode), 0});
}

LRESULT Platform::sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!isWindow(window)) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

bool Platform::translateMessage(const MSG*)
{
    return false;
}

LRESULT Platform::dispatchMessage(const MSG* message)
{
    return sendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT Platform::defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        destroyWindow(window);
    } else if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & KEY_ALT_CONTEXT)) {
        sendMessage(window, WM_CLOSE, 0, 0);
    }
    return 0;
}

bool Platform::registerClass(const char* className, WNDPROC procedure)
{
    if (!className || !procedure) {
        return false;
    }
    // emplace never overwrites, so a repeated name returns false and keeps its first procedure.
    return classes.emplace(className, procedure).second;
}

HWND Platform::createWindow(const char* className, const char* title, int x, int y, int width,
                            int height)
{
    const auto found = className ? classes.find(className) : classes.end();
    if (found == classes.end()) {
        return nullptr;
    }
    auto window = std::make_unique<PlatformWindow>();
    window->procedure = found->second;
    // When the native window is refused, the record dies with the unique_ptr and its handle is
    // never handed out.
    if (!createNativeWindow(window.get(), title ? title : "", x, y, width, height)) {
        return nullptr;
    }
    windows.push_back(std::move(window));
    return windows.back().get();
}

void Platform::destroyWindow(HWND window)
{
    if (!isWindow(window)) {
        return;
    }
    showWindow(window, SW_HIDE);
    // Drops messages queued before destruction so none reach the procedure afterwards.
    queue.removeWindow(window);
    // Windows sends WM_DESTROY while the window still exists.
    sendMessage(window, WM_DESTROY, 0, 0);
    // Cleared only after WM_DESTROY, so the procedure can still be sent messages while handling
    // it.
    window->alive = false;
    // Removes again whatever the procedure posted during WM_DESTROY; postMessage still accepted
    // those because the window was still alive.
    queue.removeWindow(window);
}

bool Platform::isWindow(HWND window) const
{
    // A destroyed window's record is still found here, so its handle reports false instead of
    // matching another window.
    for (const auto& known : windows) {
        if (known.get() == window) {
            return known->alive;
        }
    }
    return false;
}

std::vector<HWND> Platform::liveWindows() const
{
    std::vector<HWND> live;
    for (const auto& window : windows) {
        if (window->alive) {
            live.push_back(window.get());
        }
    }
    return live;
}

bool Platform::startThread(ThreadEntry entry, void* argument)
{
    auto* start = new ThreadStart{entry, argument};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, runThread, start) != 0) {
        delete start;
        return false;
    }
    // Detached, so no one joins it and its resources go back when entry returns.
    pthread_detach(thread);
    return true;
}

}  // namespace Zarnock
