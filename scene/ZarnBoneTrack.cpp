/*
 * Plays one bone's animation curves. setCurve files curves into their slots through a
 * member-pointer table. The first Play builds a linear tween for each present location and scale
 * curve, writing into its vector, plus a quaternion tween into boneQuat. Later Plays, Stop and
 * setSpeed only act on those tweens. Update reads boneQuat and the location vectors' y values into
 * the bone's matrix. So curves must be set before the first Play, and Update moves the bone only
 * once Play has made tweens.
 */
#include "ZarnBoneTrack.h"

#include <algorithm>

#include "ZarnBezierCurve.h"
#include "ZarnBone.h"
#include "ZarnSkeletonAnimation.h"
#include "ZarnTween.h"

namespace Zarnock {

namespace {

using CurveSlot = std::unique_ptr<BezierCurve> BoneTrack::*;

// In the order of the curve types.
constexpr CurveSlot curveSlots[BoneTrack::CURVE_TYPES] = {
    &BoneTrack::ScaleX, &BoneTrack::ScaleY, &BoneTrack::ScaleZ, &BoneTrack::QuatW,
    &BoneTrack::QuatX,  &BoneTrack::QuatY,  &BoneTrack::QuatZ,  &BoneTrack::LocX,
    &BoneTrack::LocY,   &BoneTrack::LocZ,
};

// Pairs a curve slot with the vector its path tween writes.
struct PathSlot {
    CurveSlot curve;
    Vector3 BoneTrack::*target;
};

// The order in which the path tweens are made.
constexpr PathSlot pathSlots[] = {
    {&BoneTrack::LocX, &BoneTrack::LocXVec},     {&BoneTrack::LocY, &BoneTrack::LocYVec},
    {&BoneTrack::LocZ, &BoneTrack::LocZVec},     {&BoneTrack::ScaleX, &BoneTrack::ScaleXVec},
    {&BoneTrack::ScaleY, &BoneTrack::ScaleYVec}, {&BoneTrack::ScaleZ, &BoneTrack::ScaleZVec},
};

}  // namespace

BoneTrack::BoneTrack(Bone* bone, Number newDuration) : duration(newDuration), targetBone(bone) {}

BoneTrack::~BoneTrack()
{
    // The animation's track list is told before the curves and tweens are destroyed.
    backLinks.tellHolders(this);
}

void BoneTrack::setCurve(int type, std::unique_ptr<BezierCurve> curve)
{
    // For an out-of-range type the argument goes out of scope, so type 10 just deletes the curve.
    if (type >= 0 && type < CURVE_TYPES)
        this->*curveSlots[type] = std::move(curve);
}

bool BoneTrack::hasRotationKeys() const
{
    if (!QuatW || !QuatX || !QuatY || !QuatZ)
        return false;
    // With W at 3 keys and X, Y, Z at 4, 3 and 3, this holds; Z at 2 fails it.
    const int keys = QuatW->getNumControlPoints();
    return keys > 0 && QuatX->getNumControlPoints() >= keys &&
           QuatY->getNumControlPoints() >= keys && QuatZ->getNumControlPoints() >= keys;
}

template <typename Visit>
void BoneTrack::forEachTween(Visit visit)
{
    // Path tweens come first, then the rotation tween.
    for (auto& tween : pathTweens)
        visit(*tween);
    if (quatTween)
        visit(*quatTween);
}

void BoneTrack::Play(bool once)
{
    const bool repeat = !once;
    // Restarting re-applies the repeat flag, rewinds and unpauses each tween; curves set since the
    // first Play are not picked up.
    if (initialized) {
        forEachTween([repeat](Tween& tween) {
            tween.repeat = repeat;
            tween.Reset();
            tween.Pause(false);
        });
        return;
    }
    // Only slots holding a curve get a tween, so there are 0 to 6 path tweens.
    for (const PathSlot& slot : pathSlots) {
        if (BezierCurve* curve = (this->*slot.curve).get())
            pathTweens.push_back(std::make_unique<BezierPathTween>(
                &(this->*slot.target), curve, Tween::TWEEN_LINEAR, duration, repeat));
    }
    if (hasRotationKeys())
        quatTween =
            std::make_unique<QuaternionTween>(&boneQuat, QuatW.get(), QuatX.get(), QuatY.get(),
                                              QuatZ.get(), Tween::TWEEN_LINEAR, duration, repeat);
    initialized = true;
}

void BoneTrack::Stop()
{
    forEachTween([](Tween& tween) { tween.Pause(true); });
}

bool BoneTrack::isPlaying() const
{
    const auto running = [](const std::unique_ptr<Tween>& tween) {
        // Paused means stopped; complete means a play-once tween reached its end.
        return !tween->isPaused() && !tween->isComplete();
    };
    return std::any_of(pathTweens.begin(), pathTweens.end(), running) ||
           (quatTween && running(quatTween));
}

void BoneTrack::setSpeed(Number speed)
{
    forEachTween([speed](Tween& tween) { tween.setSpeed(speed); });
}

void BoneTrack::Update()
{
    if (!targetBone)
        return;
    // The scale curves are tweened but, as the bind pose's scale, not applied.
    Matrix4 matrix = boneQuat.createMatrix();
    // Axes without a location curve fall back to the bind pose's position.
    const Vector3 bind = targetBone->baseMatrix.getPosition();
    // Each path tween writes its curve value into the y of its vector.
    matrix.setPosition(LocX ? LocXVec.y : bind.x, LocY ? LocYVec.y : bind.y,
                       LocZ ? LocZVec.y : bind.z);
    targetBone->setBoneMatrix(matrix);
    // The bone's own matrix and its entity transform are both set from the same matrix.
    targetBone->setTransformByMatrixPure(matrix);
}

}  // namespace Zarnock
