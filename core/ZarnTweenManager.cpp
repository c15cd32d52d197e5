#include "ZarnTweenManager.h"

#include "ZarnTween.h"

namespace Zarnock {

void TweenManager::Update()
{
    tweens.walk([this](Tween* tween) {
        if (!tween->isComplete())
            return false;
        if (tween->repeat) {
            tween->startOver();
        } else {
            removeTween(tween);
            // Last use of the tween: its TWEEN_DONE listener may delete it.
            tween->doOnComplete();
        }
        return true;
    });
}

void TweenManager::relistTween(Tween* tween)
{
    if (!tweens.contains(tween))
        addTween(tween);
}

}  // namespace Zarnock
