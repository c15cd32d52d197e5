// The services' list of live timers, updated once per frame with the core's
// tick count. Timers register and unregister themselves; the manager never
// owns or deletes them. A timer that dies leaves every manager listing it, a
// script's own too.
#pragma once

#include <vector>

#include "ZarnTimer.h"  // the registry reaches into the timers it lists
#include "ZarnTimerRegistry.h"

namespace Zarnock {

class TimerManager {
public:
    TimerManager() = default;
    virtual ~TimerManager() = default;
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    void addTimer(Timer* timer) { timers.add(timer); }
    // Removes every entry of that timer.
    void removeTimer(Timer* timer) { timers.remove(timer); }
    // Updates every timer with the core's ticks, read once. A timer deleted
    // by a listener of another timer is skipped; a listener that deletes this
    // manager ends the update.
    void Update();
    // The same pass with the given ticks, for a caller that has no core.
    void updateTimers(unsigned int ticks);

    const std::vector<Timer*>& getTimers() const { return timers.getItems(); }

private:
    TimerRegistry<Timer> timers;
};

}  // namespace Zarnock
