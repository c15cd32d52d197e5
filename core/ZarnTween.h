// An eased animation of a Number from a start to an end value over a time in
// seconds, ticked once per frame by a 1 ms trigger timer of its own (created
// and owned here). Registers with the services' tween manager until retired
// or destroyed, and again when its owner resets it after that; the owner deletes
// it, possibly from its TWEEN_DONE listener, and it then leaves every tween
// manager listing it.
// The target Number is not owned and must outlive the tween. The two custom
// tweens animate a parameter from 0 to 1 and move a vector or a quaternion
// along a curve by it.
#pragma once

#include <memory>

#include "ZarnEventDispatcher.h"
#include "ZarnGlobals.h"
#include "ZarnTimerRegistry.h"

namespace Zarnock {

class BezierCurve;
class Quaternion;
class QuaternionCurve;
class Timer;
class Vector3;

class Tween : public EventDispatcher {
public:
    // Any other value, negative ones included, eases linearly.
    enum EaseType : int {
        TWEEN_LINEAR = 0,
        TWEEN_QUAD_IN = 1,
        TWEEN_QUAD_OUT = 2,
        TWEEN_QUAD_IN_OUT = 3,
        TWEEN_CUBIC_IN = 4,
        TWEEN_CUBIC_OUT = 5,
        TWEEN_CUBIC_IN_OUT = 6,
        TWEEN_QUART_IN = 7,
        TWEEN_QUART_OUT = 8,
        TWEEN_QUART_IN_OUT = 9,
        TWEEN_QUINT_IN = 10,
        TWEEN_QUINT_OUT = 11,
        TWEEN_QUINT_IN_OUT = 12,
        TWEEN_SINE_IN = 13,
        TWEEN_SINE_OUT = 14,
        TWEEN_SINE_IN_OUT = 15,
        TWEEN_EXPO_IN = 16,
        TWEEN_EXPO_OUT = 17,
        TWEEN_EXPO_IN_OUT = 18,
        TWEEN_CIRC_IN = 19,
        TWEEN_CIRC_OUT = 20,
        TWEEN_CIRC_IN_OUT = 21,
        TWEEN_BOUNCE_IN = 22,
        TWEEN_BOUNCE_OUT = 23,
        TWEEN_BOUNCE_IN_OUT = 24,
    };

    // Code of the plain Event sent when the tween manager retires the tween.
    static constexpr int TWEEN_DONE = 0;

    // A null target is allowed: the tween then only advances its time.
    Tween(Number* target, int easeType, Number startVal, Number endVal, Number time,
          bool repeat = false);
    ~Tween() override;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // One tick, on each fire of the tween's timer.
    void handleEvent(Event* event) override;
    // The eased value at the current tween time.
    Number interpolateTween() const;
    virtual void updateCustomTween() {}

    // The ease curve of the given type at time t of endTime; start value s,
    // change k. endTime 0 gives a non-finite value.
    static Number ease(int easeType, Number t, Number endTime, Number s, Number k);

    // A speed of 0 or less ends the tween at its next tick.
    void setSpeed(Number speed);
    void Pause(bool paused);
    bool isPaused() const;
    // Runs the tween again from its start; a retired tween goes back into
    // the tween manager's list, so that this run ends with TWEEN_DONE too.
    void Reset();
    // Runs the tween again from its start, listed or not: a repeating tween
    // that a script took out of the manager stays out.
    void startOver();
    bool isComplete() const { return complete; }
    // Sends TWEEN_DONE; a listener may delete the tween.
    void doOnComplete();

    bool repeat = false;

protected:
    int easeType = TWEEN_LINEAR;
    bool complete = false;
    Number endVal = 0;
    Number cVal = 0;
    Number startVal = 0;
    Number duration = 0;
    Number endTime = 0;
    Number* targetVal = nullptr;
    Number localTargetVal = 0;
    Number tweenTime = 0;
    std::unique_ptr<Timer> tweenTimer;

private:
    friend class TimerRegistry<Tween>;

    // The registries listing this tween, once per entry: the services' tween
    // manager's, and those of any managers a script made.
    BackLinks<Tween, TimerRegistry<Tween>> registryLinks;
};

// Moves a vector along a curve (not owned) by arc length.
class BezierPathTween : public Tween {
public:
    BezierPathTween(Vector3* target, BezierCurve* curve, int easeType, Number time,
                    bool repeat = false);

    // Nothing moves without a curve or a target.
    void updateCustomTween() override;

protected:
    Number pathValue = 0;
    BezierCurve* curve = nullptr;
    Vector3* target = nullptr;
};

// Turns a quaternion along the rotation keys made from four curves (w, x, y,
// z), by the shortest path. The key curve is built here and owned; the four
// source curves are read once and not kept.
class QuaternionTween : public Tween {
public:
    QuaternionTween(Quaternion* target, BezierCurve* wCurve, BezierCurve* xCurve,
                    BezierCurve* yCurve, BezierCurve* zCurve, int easeType, Number time,
                    bool repeat = false);
    ~QuaternionTween() override;

    // Nothing turns without a target.
    void updateCustomTween() override;

protected:
    Number pathValue = 0;
    std::unique_ptr<QuaternionCurve> quatCurve;
    Quaternion* target = nullptr;
};

}  // namespace Zarnock
