/*
 * Groups bone tracks under one name and duration, and passes play, stop, speed and update calls to
 * each track in list order. A track taken from another animation is moved over, and a dying
 * animation tells its holders before its tracks are freed.
 */
#include "ZarnSkeletonAnimation.h"

#include <algorithm>

#include "ZarnBoneTrack.h"

namespace Zarnock {

SkeletonAnimation::SkeletonAnimation(const String& newName, Number newDuration)
    : name(newName), duration(newDuration)
{
}

SkeletonAnimation::~SkeletonAnimation()
{
    // The skeleton's list and current link forget the animation here, before any track goes.
    backLinks.tellHolders(this);
    boneTracks.clear();
}

void SkeletonAnimation::addBoneTrack(BoneTrack* track)
{
    if (!track || track->owner == this)
        return;
    // Leaves the old owner's list so that only one list holds the track.
    if (track->owner)
        track->owner->boneTracks.forget(track);
    track->owner = this;
    boneTracks.add(track);
}

BoneTrack* SkeletonAnimation::getBoneTrack(int index) const
{
    const auto& tracks = boneTracks.getItems();
    return index >= 0 && index < getNumBoneTracks() ? tracks[index] : nullptr;
}

void SkeletonAnimation::Play(bool once)
{
    for (BoneTrack* track : boneTracks.getItems())
        track->Play(once);
}

void SkeletonAnimation::Stop()
{
    for (BoneTrack* track : boneTracks.getItems())
        track->Stop();
}

bool SkeletonAnimation::isPlaying() const
{
    const auto& tracks = boneTracks.getItems();
    // With no tracks this is false, so Skeleton::play always restarts such an animation.
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const BoneTrack* track) { return track->isPlaying(); });
}

void SkeletonAnimation::setSpeed(Number speed)
{
    for (BoneTrack* track : boneTracks.getItems())
        track->setSpeed(speed);
}

void SkeletonAnimation::Update()
{
    for (BoneTrack* track : boneTracks.getItems())
        track->Update();
}

}  // namespace Zarnock
