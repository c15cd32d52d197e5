#include "ZarnTimerManager.h"

#include "ZarnCore.h"
#include "ZarnCoreServices.h"
#include "ZarnTimer.h"

namespace Zarnock {

void TimerManager::Update()
{
    // A manager made by a script may be updated before any core exists.
    Core* core = CoreServices::getInstance()->getCore();
    if (core)
        updateTimers(core->getTicks());
}

void TimerManager::updateTimers(unsigned int ticks)
{
    timers.walk([ticks](Timer* timer) {
        timer->Update(ticks);
        return false;
    });
}

}  // namespace Zarnock
