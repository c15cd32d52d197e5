// Rows of the timers, the tweens and their managers.
#include "ZarnLuaBinding.h"
#include "ZarnQuaternion.h"
#include "ZarnTimer.h"
#include "ZarnTimerManager.h"
#include "ZarnTween.h"
#include "ZarnTweenManager.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

// Tween and its two subclasses each end in a bool that Defaults<false> makes optional, so a script
// may pass one argument fewer and get false; Timer takes both its bool and its int every time.
// Tween binds its target as a Number pointer, QuaternionTween as a Quaternion pointer with four
// BezierCurve pointers, and BezierPathTween as a Vector3 pointer with one curve, so scripts hand
// over existing objects as handles. The subclasses expose only updateCustomTween beyond
// construction and deletion, and repeat is the one field scripts read and write directly.
const Row timerRows[] = {
    {"Timer", constructor<Timer(bool, int)>},
    {"Timer_Pause", method<&Timer::Pause>},
    {"Timer_isPaused", method<&Timer::isPaused>},
    {"Timer_getTicks", method<&Timer::getTicks>},
    {"Timer_Update", method<&Timer::Update>},
    {"Timer_Reset", method<&Timer::Reset>},
    {"Timer_hasElapsed", method<&Timer::hasElapsed>},
    {"Timer_getElapsedf", method<&Timer::getElapsedf>},
    {"Timer_setTimerInterval", method<&Timer::setTimerInterval>},
    {"delete_Timer", destructor<Timer>},

    {"TimerManager", constructor<TimerManager()>},
    {"TimerManager_removeTimer", method<&TimerManager::removeTimer>},
    {"TimerManager_addTimer", method<&TimerManager::addTimer>},
    {"TimerManager_Update", method<&TimerManager::Update>},
    {"delete_TimerManager", destructor<TimerManager>},

    {"Tween_get_repeat", getter<&Tween::repeat>},
    {"Tween_set_repeat", setter<&Tween::repeat>},
    {"Tween", constructor<Tween(Number*, int, Number, Number, Number, bool), Defaults<false>>},
    {"Tween_interpolateTween", method<&Tween::interpolateTween>},
    {"Tween_updateCustomTween", method<&Tween::updateCustomTween>},
    {"Tween_doOnComplete", method<&Tween::doOnComplete>},
    {"Tween_Pause", method<&Tween::Pause>},
    {"Tween_Reset", method<&Tween::Reset>},
    {"Tween_isComplete", method<&Tween::isComplete>},
    {"Tween_setSpeed", method<&Tween::setSpeed>},
    {"delete_Tween", destructor<Tween>},

    {"QuaternionTween", constructor<QuaternionTween(Quaternion*, BezierCurve*, BezierCurve*,
                                                    BezierCurve*, BezierCurve*, int, Number, bool),
                                    Defaults<false>>},
    {"QuaternionTween_updateCustomTween", method<&QuaternionTween::updateCustomTween>},
    {"delete_QuaternionTween", destructor<QuaternionTween>},

    {"BezierPathTween",
     constructor<BezierPathTween(Vector3*, BezierCurve*, int, Number, bool), Defaults<false>>},
    {"BezierPathTween_updateCustomTween", method<&BezierPathTween::updateCustomTween>},
    {"delete_BezierPathTween", destructor<BezierPathTween>},

    {"TweenManager", constructor<TweenManager()>},
    {"TweenManager_addTween", method<&TweenManager::addTween>},
    {"TweenManager_removeTween", method<&TweenManager::removeTween>},
    {"TweenManager_Update", method<&TweenManager::Update>},
    {"delete_TweenManager", destructor<TweenManager>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
