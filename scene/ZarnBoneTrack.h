// What one animation does to one bone: up to ten curves (scale, rotation as
// four quaternion components, location) played as tweens into the track's
// own vectors, and turned each frame into the bone's matrix. The track owns
// its curves and, from its first Play, its tweens; its animation owns it.
// Deleting a track deletes its tweens, so none writes into it afterwards. The
// bone is not owned. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnGlobals.h"
#include "ZarnQuaternion.h"
#include "ZarnVector3.h"

namespace Zarnock {

class BezierCurve;
class Bone;
class SkeletonAnimation;
class Tween;

class BoneTrack {
public:
    // The curve types of the animation file; higher types name no curve.
    enum CurveType : int {
        SCALE_X = 0,
        SCALE_Y = 1,
        SCALE_Z = 2,
        QUAT_W = 3,
        QUAT_X = 4,
        QUAT_Y = 5,
        QUAT_Z = 6,
        LOC_X = 7,
        LOC_Y = 8,
        LOC_Z = 9,
    };
    static constexpr int CURVE_TYPES = 10;

    BoneTrack(Bone* bone, Number duration);
    virtual ~BoneTrack();
    BoneTrack(const BoneTrack&) = delete;
    BoneTrack& operator=(const BoneTrack&) = delete;

    // Puts the curve in the slot of its type, deleting the one there; a type
    // outside 0 .. CURVE_TYPES - 1 deletes the curve. Only before the first
    // Play: the tweens keep reading the curves they were made from.
    void setCurve(int type, std::unique_ptr<BezierCurve> curve);

    // The first call makes the tweens, later calls restart them; each call's
    // tweens repeat unless once. The rotation tween
    // needs all four quaternion curves, w with at least one key and x, y and
    // z with at least as many; otherwise the bone is not rotated.
    void Play(bool once);
    // Pauses the tweens made by Play.
    void Stop();
    // Whether a tween made by Play still runs: neither stopped nor at the end
    // of a play once. False before the first Play and for a track without
    // tweens.
    bool isPlaying() const;
    // The tweens end after the duration divided by speed.
    void setSpeed(Number speed);
    // The bone's matrix from the rotation and the location curves; an axis
    // without its curve keeps the bone's bind position. Nothing without a bone.
    void Update();

    Bone* getTargetBone() const { return targetBone; }
    // The animation's list of tracks, told when the track dies.
    BackLinks<BoneTrack>& getBackLinks() { return backLinks; }
    bool hasRotationTween() const { return quatTween != nullptr; }
    int getNumPathTweens() const { return static_cast<int>(pathTweens.size()); }

    std::unique_ptr<BezierCurve> ScaleX;
    std::unique_ptr<BezierCurve> ScaleY;
    std::unique_ptr<BezierCurve> ScaleZ;
    std::unique_ptr<BezierCurve> QuatW;
    std::unique_ptr<BezierCurve> QuatX;
    std::unique_ptr<BezierCurve> QuatY;
    std::unique_ptr<BezierCurve> QuatZ;
    std::unique_ptr<BezierCurve> LocX;
    std::unique_ptr<BezierCurve> LocY;
    std::unique_ptr<BezierCurve> LocZ;

    // Tween targets: each curve's value is the y of its vector.
    Vector3 LocXVec;
    Vector3 LocYVec;
    Vector3 LocZVec;
    Vector3 ScaleXVec;
    Vector3 ScaleYVec;
    Vector3 ScaleZVec;
    Quaternion boneQuat;
    // Reachable from scripts; nothing writes them.
    Vector3 QuatWVec;
    Vector3 QuatXVec;
    Vector3 QuatYVec;
    Vector3 QuatZVec;

private:
    friend class SkeletonAnimation;

    bool hasRotationKeys() const;
    template <typename Visit>
    void forEachTween(Visit visit);

    // Declared after the curves and vectors they read and write, so they go first.
    std::unique_ptr<Tween> quatTween;
    std::vector<std::unique_ptr<Tween>> pathTweens;
    Number duration = 0;
    bool initialized = false;
    Bone* targetBone = nullptr;
    // The animation whose list owns the track.
    SkeletonAnimation* owner = nullptr;
    BackLinks<BoneTrack> backLinks;
};

}  // namespace Zarnock
