// A named animation of a skeleton: bone tracks sharing one duration, played,
// stopped and updated together. It owns its tracks and is owned by the
// skeleton that read it (or by the script that made it). A track or the
// animation deleted on its own leaves its owner's list. Main thread.
#pragma once

#include "ZarnGlobals.h"
#include "ZarnOwningList.h"
#include "ZarnString.h"

namespace Zarnock {

class BoneTrack;

class SkeletonAnimation {
public:
    SkeletonAnimation(const String& name, Number duration);
    virtual ~SkeletonAnimation();
    SkeletonAnimation(const SkeletonAnimation&) = delete;
    SkeletonAnimation& operator=(const SkeletonAnimation&) = delete;

    const String& getName() const { return name; }
    Number getDuration() const { return duration; }
    // Takes the track over, from the animation that held it if any. Null or
    // a track already held does nothing.
    void addBoneTrack(BoneTrack* track);
    int getNumBoneTracks() const { return static_cast<int>(boneTracks.getItems().size()); }
    // Null outside 0 .. getNumBoneTracks() - 1.
    BoneTrack* getBoneTrack(int index) const;

    // Each passed to every track in list order.
    void Play(bool once);
    void Stop();
    void setSpeed(Number speed);
    void Update();
    // Whether one of its tracks still plays (BoneTrack::isPlaying).
    bool isPlaying() const;

    // The skeleton's list of animations and its current one, told when the
    // animation dies.
    BackLinks<SkeletonAnimation>& getBackLinks() { return backLinks; }

private:
    String name;
    Number duration = 0;
    OwningList<BoneTrack> boneTracks;
    BackLinks<SkeletonAnimation> backLinks;
};

}  // namespace Zarnock
