#include "ZarnCore.h"

#include <cstdio>

#include "ZarnCoreInput.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"

namespace Zarnock {

namespace {

constexpr unsigned int MAX_ELAPSED_MS = 1000;
constexpr unsigned int FPS_SAMPLE_MS = 1000;

// 1000 / frameRate in integers: 60 gives 16, not 16.67.
unsigned int refreshIntervalFor(int frameRate)
{
    if (frameRate < 1) {
        Logger::log("Frame rate %d is below 1: frames are not capped\n", frameRate);
        return 0;
    }
    return 1000 / unsigned(frameRate);
}

}  // namespace

Core::Core(int newXRes, int newYRes, bool newFullScreen, bool, int newAaLevel, int, int frameRate)
    : refreshInterval(refreshIntervalFor(frameRate)),
      fullScreen(newFullScreen),
      aaLevel(newAaLevel),
      xRes(newXRes),
      yRes(newYRes)
{
    services = CoreServices::getInstance();
    input = new CoreInput();
    services->setCore(this);
    if (newFullScreen && newXRes == 0 && newYRes == 0) {
        services->getScreenInfo(&this->xRes, &this->yRes, nullptr);
    }
}

Core::~Core()
{
    std::fputs("Shutting down core", stdout);
    delete services;
    delete input;
}

void Core::enableMouse(bool enable)
{
    mouseEnabled = enable;
}

void Core::setVideoModeIndex(int index, bool newFullScreen, bool vSync, int newAaLevel,
                             int anisotropy)
{
    const std::vector<Rectangle> modes = getVideoModes();
    if (unsigned(index) < modes.size()) {
        const Rectangle& mode = modes[unsigned(index)];
        setVideoMode(int(mode.w), int(mode.h), newFullScreen, vSync, newAaLevel, anisotropy);
    }
}

void Core::updateCore()
{
    ++frames;
    frameTicks = getTicks();
    // Unsigned: a tick count that wrapped still gives the right difference.
    elapsed = frameTicks - lastFrameTicks;
    if (elapsed > MAX_ELAPSED_MS) {
        elapsed = MAX_ELAPSED_MS;
    }
    services->Update(int(elapsed));
    if (frameTicks - lastFPSTicks >= FPS_SAMPLE_MS) {
        fps = frames;
        frames = 0;
        lastFPSTicks = frameTicks;
    }
    lastFrameTicks = frameTicks;
}

// The stamp is taken after sleeping, so a frame's budget starts when its work
// does and every frame lasts at least the budget: 5 ms of work at 60 fps
// sleeps 11 ms each frame.
void Core::doSleep()
{
    const unsigned int used = getTicks() - lastSleepFrameTicks;
    if (used <= refreshInterval) {
        platformSleep(int(refreshInterval - used));
    }
    lastSleepFrameTicks = getTicks();
}

}  // namespace Zarnock
