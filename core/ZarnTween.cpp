#include "ZarnTween.h"

#include <cmath>

#include "ZarnBezierCurve.h"
#include "ZarnCoreServices.h"
#include "ZarnEvent.h"
#include "ZarnQuaternionCurve.h"
#include "ZarnTimer.h"
#include "ZarnTweenManager.h"

namespace Zarnock {

namespace {

// These decimal values, not full-precision pi: the curves are defined by them.
constexpr Number P = 3.14159265;
constexpr Number H = 1.570796325;

Number power(Number x, int n)
{
    Number result = x;
    for (int i = 1; i < n; ++i)
        result *= x;
    return result;
}

// 2 to the exponent, taken and returned in single precision.
Number expo(Number exponent)
{
    return static_cast<float>(std::pow(2.0, static_cast<double>(static_cast<float>(exponent))));
}

// Polynomial curves of degree n: in, out, and in-out (switching at h = 1).
Number polyIn(int n, Number p, Number s, Number k)
{
    return k * power(p, n) + s;
}

Number polyOut(int n, Number p, Number s, Number k)
{
    // Odd degrees rise to 1 through (p - 1)^n + 1, even ones through 1 - (p - 1)^n.
    if (n % 2 == 1)
        return k * (power(p - 1, n) + 1) + s;
    return -k * (power(p - 1, n) - 1) + s;
}

Number polyInOut(int n, Number h, Number s, Number k)
{
    if (h < 1)
        return k / 2 * power(h, n) + s;
    if (n % 2 == 1)
        return k / 2 * (power(h - 2, n) + 2) + s;
    return -k / 2 * (power(h - 2, n) - 2) + s;
}

Number bounce(Number p, Number s, Number k)
{
    if (p < 1 / 2.75)
        return k * 7.5625 * p * p + s;
    if (p < 2 / 2.75) {
        p -= 1.5 / 2.75;
        return k * (7.5625 * p * p + 0.75) + s;
    }
    if (p < 2.5 / 2.75) {
        p -= 2.25 / 2.75;
        return k * (7.5625 * p * p + 0.9375) + s;
    }
    p -= 2.625 / 2.75;
    return k * (7.5625 * p * p + 0.984375) + s;
}

}  // namespace

Number Tween::ease(int easeType, Number t, Number e, Number s, Number k)
{
    const Number p = t / e;
    const Number h = t / (e * 0.5);
    switch (easeType) {
    case TWEEN_QUAD_IN:
        return polyIn(2, p, s, k);
    case TWEEN_QUAD_OUT:
        return -k * p * (p - 2) + s;
    case TWEEN_QUAD_IN_OUT:
        if (h < 1)
            return k / 2 * h * h + s;
        return -k / 2 * ((h - 1) * (h - 3) - 1) + s;
    case TWEEN_CUBIC_IN:
        return polyIn(3, p, s, k);
    case TWEEN_CUBIC_OUT:
        return polyOut(3, p, s, k);
    case TWEEN_CUBIC_IN_OUT:
        return polyInOut(3, h, s, k);
    case TWEEN_QUART_IN:
        return polyIn(4, p, s, k);
    case TWEEN_QUART_OUT:
        return polyOut(4, p, s, k);
    case TWEEN_QUART_IN_OUT:
        return polyInOut(4, h, s, k);
    case TWEEN_QUINT_IN:
        return polyIn(5, p, s, k);
    case TWEEN_QUINT_OUT:
        return polyOut(5, p, s, k);
    case TWEEN_QUINT_IN_OUT:
        return polyInOut(5, h, s, k);
    case TWEEN_SINE_IN:
        return -k * std::cos(p * H) + k + s;
    case TWEEN_SINE_OUT:
        return k * std::sin(p * H) + s;
    case TWEEN_SINE_IN_OUT:
        return -k / 2 * (std::cos(P * t / e) - 1) + s;
    case TWEEN_EXPO_IN:
        return k * expo(10 * (p - 1)) + s;
    case TWEEN_EXPO_OUT:
        return k * (1 - expo(-10 * t / e)) + s;
    case TWEEN_EXPO_IN_OUT:
        if (h < 1)
            return k / 2 * expo(10 * (h - 1)) + s;
        return k / 2 * (2 - expo(-10 * (h - 1))) + s;
    case TWEEN_CIRC_IN:
        return -k * (std::sqrt(1 - p * p) - 1) + s;
    case TWEEN_CIRC_OUT:
        return k * std::sqrt(1 - (p - 1) * (p - 1)) + s;
    case TWEEN_CIRC_IN_OUT:
        if (h < 1)
            return -k / 2 * (std::sqrt(1 - h * h) - 1) + s;
        return k / 2 * (std::sqrt(1 - (h - 2) * (h - 2)) + 1) + s;
    case TWEEN_BOUNCE_IN:
    case TWEEN_BOUNCE_OUT:
    case TWEEN_BOUNCE_IN_OUT:
        return bounce(p, s, k);
    default:
        return k * t / e + s;
    }
}

Tween::Tween(Number* target, int newEaseType, Number newStartVal, Number newEndVal, Number time,
             bool newRepeat)
    : repeat(newRepeat),
      easeType(newEaseType),
      endVal(newEndVal),
      cVal(newEndVal - newStartVal),
      startVal(newStartVal),
      duration(time),
      endTime(time),
      targetVal(target),
      localTargetVal(newStartVal),
      tweenTimer(std::make_unique<Timer>(true, 1))
{
    if (targetVal)
        *targetVal = newStartVal;
    // A 1 ms trigger timer updated once per frame fires every frame.
    tweenTimer->addEventListener(this, Timer::TIMER_ELAPSED);
    CoreServices::getInstance()->getTweenManager()->addTween(this);
}

Tween::~Tween()
{
    tweenTimer->removeEventListener(this, Timer::TIMER_ELAPSED);
    tweenTimer.reset();
    registryLinks.tellHolders(this);
}

void Tween::handleEvent(Event*)
{
    if (tweenTime >= endTime) {
        if (repeat) {
            startOver();
            updateCustomTween();
        } else {
            if (targetVal)
                *targetVal = endVal;
            // The last tick before the end computed a point short of it: a
            // curve tween comes to rest on its curve's end as it completes,
            // and leaves its vector or quaternion alone after that.
            if (!complete)
                updateCustomTween();
            complete = true;
        }
        return;
    }
    // The value written is the one before this tick's advance.
    if (targetVal) {
        localTargetVal = interpolateTween();
        *targetVal = localTargetVal;
    }
    tweenTime += tweenTimer->getElapsedf();
    updateCustomTween();
}

Number Tween::interpolateTween() const
{
    return ease(easeType, tweenTime, endTime, startVal, cVal);
}

void Tween::setSpeed(Number speed)
{
    endTime = speed > 0 ? duration / speed : 0;
}

void Tween::Pause(bool paused)
{
    tweenTimer->Pause(paused);
}

bool Tween::isPaused() const
{
    return tweenTimer->isPaused();
}

void Tween::Reset()
{
    startOver();
    // A retired tween runs again, and the manager must see this run end too.
    CoreServices::getInstance()->getTweenManager()->relistTween(this);
}

void Tween::startOver()
{
    tweenTime = 0;
    complete = false;
}

void Tween::doOnComplete()
{
    dispatchEvent(new Event(TWEEN_DONE), TWEEN_DONE);
}

BezierPathTween::BezierPathTween(Vector3* newTarget, BezierCurve* newCurve, int newEaseType,
                                 Number time, bool newRepeat)
    : Tween(nullptr, newEaseType, 0, 1, time, newRepeat), curve(newCurve), target(newTarget)
{
    // The parameter is a member of this class, alive only from here on.
    targetVal = &pathValue;
}

void BezierPathTween::updateCustomTween()
{
    if (curve && target)
        *target = curve->getPointAt(pathValue);
}

QuaternionTween::QuaternionTween(Quaternion* newTarget, BezierCurve* wCurve, BezierCurve* xCurve,
                                 BezierCurve* yCurve, BezierCurve* zCurve, int newEaseType,
                                 Number time, bool newRepeat)
    : Tween(nullptr, newEaseType, 0, 1, time, newRepeat),
      quatCurve(std::make_unique<QuaternionCurve>(wCurve, xCurve, yCurve, zCurve)),
      target(newTarget)
{
    targetVal = &pathValue;
}

QuaternionTween::~QuaternionTween() = default;

void QuaternionTween::updateCustomTween()
{
    if (target)
        *target = quatCurve->interpolate(pathValue, true);
}

}  // namespace Zarnock
