// An interval timer on the core's millisecond tick count. It registers itself
// with the services' timer manager for its whole life and is updated once per
// frame; in trigger mode it sends TIMER_ELAPSED itself. Owned by its creator;
// as it dies it leaves every timer manager listing it.
#pragma once

#include "ZarnEventDispatcher.h"
#include "ZarnGlobals.h"
#include "ZarnTimerRegistry.h"

namespace Zarnock {

class Timer : public EventDispatcher {
public:
    // Code of the plain Event a trigger-mode timer sends when its interval passed.
    static constexpr int TIMER_ELAPSED = 0;

    Timer(bool triggerMode, int intervalMs);
    ~Timer() override;

    // The first update of a new or reset timer only records its start. A
    // listener of TIMER_ELAPSED may delete the timer.
    void Update(unsigned int ticks);
    // For polled timers: true once the interval has passed since the last fire.
    bool hasElapsed();
    // Restarts the count either way; a paused timer counts but never fires.
    void Pause(bool paused);
    void Reset();
    bool isPaused() const { return paused; }
    unsigned int getTicks() const { return ticks; }
    // Seconds since the last fire or start, as of the last update.
    Number getElapsedf() const { return elapsed / 1000.0; }
    void setTimerInterval(int ms) { timerInterval = static_cast<unsigned int>(ms); }

private:
    friend class TimerRegistry<Timer>;

    int elapsed = 0;
    bool paused = false;
    unsigned int timerInterval = 0;
    bool triggerMode = false;
    // 0 means "not started": the next update records the start.
    unsigned int last = 0;
    unsigned int ticks = 0;
    // The registries listing this timer, once per entry: the services' timer
    // manager's, and those of any managers a script made.
    BackLinks<Timer, TimerRegistry<Timer>> registryLinks;
};

}  // namespace Zarnock
