#include "ZarnTimer.h"

#include "ZarnCoreServices.h"
#include "ZarnEvent.h"
#include "ZarnTimerManager.h"

namespace Zarnock {

Timer::Timer(bool newTriggerMode, int intervalMs)
    : timerInterval(static_cast<unsigned int>(intervalMs)), triggerMode(newTriggerMode)
{
    CoreServices::getInstance()->getTimerManager()->addTimer(this);
}

Timer::~Timer()
{
    registryLinks.tellHolders(this);
}

void Timer::Update(unsigned int newTicks)
{
    if (last == 0) {
        last = newTicks;
        return;
    }
    this->ticks = newTicks;
    elapsed = static_cast<int>(newTicks - last);
    if (paused || !triggerMode || static_cast<unsigned int>(elapsed) <= timerInterval)
        return;
    // Restarting at the fire's tick count makes the timer fire at most once
    // per update; listeners still read the time since the previous fire.
    last = newTicks;
    dispatchEvent(new Event(TIMER_ELAPSED), TIMER_ELAPSED);
}

bool Timer::hasElapsed()
{
    // Before its second update a timer has only marked its start (its ticks
    // are still 0): no time is known to have passed, and a count restarted
    // at 0 would leave the timer unstarted, answering true ever after.
    if (ticks == 0 || ticks - last <= timerInterval)
        return false;
    last = ticks;
    return true;
}

void Timer::Pause(bool newPaused)
{
    last = ticks;
    elapsed = 0;
    this->paused = newPaused;
}

void Timer::Reset()
{
    ticks = 0;
    last = 0;
    elapsed = 0;
}

}  // namespace Zarnock
