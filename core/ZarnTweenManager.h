// The services' list of running tweens. Once per frame, right after the
// timers, it resets or retires at most one complete tween. Tweens register
// and unregister themselves; the manager never owns or deletes them. A tween
// that dies leaves every manager listing it, a script's own too.
#pragma once

#include <vector>

#include "ZarnTimerRegistry.h"
#include "ZarnTween.h"  // the registry reaches into the tweens it lists

namespace Zarnock {

class TweenManager {
public:
    TweenManager() = default;
    virtual ~TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    void addTween(Tween* tween) { tweens.add(tween); }
    // Removes every entry of that tween.
    void removeTween(Tween* tween) { tweens.remove(tween); }
    // Appends a tween that is not listed, such as one retired and then reset;
    // a listed one keeps its single place.
    void relistTween(Tween* tween);
    // The first complete tween in list order is reset when it repeats, else
    // taken out of the list and told to send TWEEN_DONE.
    void Update();

    const std::vector<Tween*>& getTweens() const { return tweens.getItems(); }

private:
    TimerRegistry<Tween> tweens;
};

}  // namespace Zarnock
