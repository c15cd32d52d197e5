// The platform-independent engine core: resolution, the running flag and the
// frame timing (elapsed milliseconds, frames per second, the frame budget and
// its sleep). Hands itself to the services singleton when built; creates and
// owns its CoreInput. Platform operations are virtual (Win32Core implements
// them). Main thread only, except the mutex and thread operations.
#pragma once

#include <vector>

#include "ZarnEventDispatcher.h"
#include "ZarnGlobals.h"
#include "ZarnPlatformMutex.h"
#include "ZarnRectangle.h"
#include "ZarnString.h"

namespace Zarnock {

class CoreInput;
class CoreServices;
class Renderer;

// A mutex made by the core, for scripts and for the raw input queue. The
// thread that holds it may take it again.
class CoreMutex {
public:
    int mutexID = 0;
    PlatformMutex mutex;
};

// An object whose run() a new thread calls once (Core::createThread). The
// object stays its creator's and must outlive the thread.
class Threaded : public EventHandler {
public:
    virtual void run() = 0;
};

// One file type offered by a file picker.
class CoreFileExtension {
public:
    String extension;
    String description;
};

class Core : public EventDispatcher {
public:
    // A frame rate below 1 leaves the frames uncapped.
    Core(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel, int anisotropy,
         int frameRate);
    ~Core() override;

    // One frame; false once the core no longer runs.
    virtual bool Update() = 0;
    virtual void enableMouse(bool enable);
    virtual void setCursor(int cursorType) = 0;
    virtual void createThread(Threaded* target) = 0;
    virtual void lockMutex(CoreMutex* mutex) = 0;
    virtual void unlockMutex(CoreMutex* mutex) = 0;
    virtual CoreMutex* createMutex() = 0;
    virtual void copyStringToClipboard(const String& text) = 0;
    virtual String getClipboardString() = 0;
    virtual std::vector<Rectangle> getVideoModes() = 0;
    virtual void createFolder(const String& folderPath) = 0;
    virtual void copyDiskItem(const String& itemPath, const String& destItemPath) = 0;
    virtual void moveDiskItem(const String& itemPath, const String& destItemPath) = 0;
    virtual void removeDiskItem(const String& itemPath) = 0;
    virtual String openFolderPicker() = 0;
    virtual std::vector<String> openFilePicker(std::vector<CoreFileExtension> extensions,
                                               bool allowMultiple) = 0;
    virtual void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
                              int anisotropy) = 0;
    virtual void resizeTo(int xRes, int yRes) = 0;
    // The platform's millisecond tick count.
    virtual unsigned int getTicks() = 0;

    Number getXRes() const { return xRes; }
    Number getYRes() const { return yRes; }
    CoreInput* getInput() const { return input; }
    CoreServices* getServices() const { return services; }
    void Shutdown() { running = false; }
    // The current frame's duration in seconds, at most 1.
    Number getElapsed() const { return elapsed / 1000.0; }
    Number getTicksFloat() { return getTicks() / 1000.0; }
    Number getFPS() const { return fps; }
    int getNumVideoModes() const { return numVideoModes; }
    bool isFullscreen() const { return fullScreen; }
    int getAALevel() const { return aaLevel; }
    // Kept for scripts; the core never reads it.
    void setUserPointer(void* pointer) { userPointer = pointer; }
    void* getUserPointer() const { return userPointer; }
    String getDefaultWorkingDirectory() const { return defaultWorkingDirectory; }
    String getUserHomeDirectory() const { return userHomeDirectory; }

    // Switches to the listed video mode at that index; other indexes do nothing.
    void setVideoModeIndex(int index, bool fullScreen, bool vSync, int aaLevel, int anisotropy);

    // The timed part of a frame: counts it, measures it and runs the services.
    void updateCore();
    // Sleeps for what is left of the frame budget since the previous call.
    void doSleep();

protected:
    virtual void platformSleep(int milliseconds) = 0;

    String userHomeDirectory;
    String defaultWorkingDirectory;
    void* userPointer = nullptr;
    unsigned int refreshInterval = 0;
    bool fullScreen = false;
    int aaLevel = 0;
    std::vector<Rectangle> videoModes;
    int numVideoModes = 0;
    bool running = true;
    Number fps = 0;
    unsigned int frameTicks = 0;
    unsigned int lastFrameTicks = 0;
    unsigned int lastFPSTicks = 0;
    unsigned int elapsed = 0;
    bool mouseEnabled = true;
    unsigned int lastSleepFrameTicks = 0;
    int xRes = 0;
    int yRes = 0;
    int frames = 0;
    CoreInput* input = nullptr;
    Renderer* renderer = nullptr;
    CoreServices* services = nullptr;
};

}  // namespace Zarnock
