// Rows of skeletal animation: bone tracks, skeletons and their animations.
// Tracks and animations are plain objects, not entities; a skeleton handle
// also serves the Entity and SceneEntity rows.
#include "ZarnBoneTrack.h"
#include "ZarnLuaBinding.h"
#include "ZarnSkeleton.h"
#include "ZarnSkeletonAnimation.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

const Row skeletonRows[] = {
    {"BoneTrack_get_LocXVec", getter<&BoneTrack::LocXVec>},
    {"BoneTrack_get_LocYVec", getter<&BoneTrack::LocYVec>},
    {"BoneTrack_get_LocZVec", getter<&BoneTrack::LocZVec>},
    {"BoneTrack_get_ScaleXVec", getter<&BoneTrack::ScaleXVec>},
    {"BoneTrack_get_ScaleYVec", getter<&BoneTrack::ScaleYVec>},
    {"BoneTrack_get_ScaleZVec", getter<&BoneTrack::ScaleZVec>},
    {"BoneTrack_get_boneQuat", getter<&BoneTrack::boneQuat>},
    {"BoneTrack_get_QuatWVec", getter<&BoneTrack::QuatWVec>},
    {"BoneTrack_get_QuatXVec", getter<&BoneTrack::QuatXVec>},
    {"BoneTrack_get_QuatYVec", getter<&BoneTrack::QuatYVec>},
    {"BoneTrack_get_QuatZVec", getter<&BoneTrack::QuatZVec>},
    {"BoneTrack", constructor<BoneTrack(Bone*, Number)>},
    {"BoneTrack_Play", method<&BoneTrack::Play, Defaults<false>>},
    {"BoneTrack_Stop", method<&BoneTrack::Stop>},
    {"BoneTrack_Update", method<&BoneTrack::Update>},
    {"BoneTrack_setSpeed", method<&BoneTrack::setSpeed>},
    // A track that an animation holds leaves it.
    {"delete_BoneTrack", destructor<BoneTrack>},

    {"Skeleton", constructor<Skeleton(String)>},
    {"Skeleton_loadSkeleton", method<&Skeleton::loadSkeleton>},
    {"Skeleton_playAnimation", method<&Skeleton::playAnimation, Defaults<false>>},
    {"Skeleton_playAnimationByIndex", method<&Skeleton::playAnimationByIndex, Defaults<false>>},
    {"Skeleton_addAnimation", method<&Skeleton::addAnimation>},
    {"Skeleton_getAnimation", method<&Skeleton::getAnimation>},
    {"Skeleton_Update", method<&Skeleton::Update>},
    {"Skeleton_getBoneByName", method<&Skeleton::getBoneByName>},
    {"Skeleton_bonesVisible", method<&Skeleton::bonesVisible>},
    {"Skeleton_enableBoneLabels", method<&Skeleton::enableBoneLabels>},
    {"Skeleton_getNumBones", method<&Skeleton::getNumBones>},
    // An index outside the bones gives nil.
    {"Skeleton_getBone", method<&Skeleton::getBone>},
    {"Skeleton_getCurrentAnimation", method<&Skeleton::getCurrentAnimation>},
    {"delete_Skeleton", destructor<Skeleton>},

    {"SkeletonAnimation", constructor<SkeletonAnimation(String, Number)>},
    {"SkeletonAnimation_addBoneTrack", method<&SkeletonAnimation::addBoneTrack>},
    {"SkeletonAnimation_getName", method<&SkeletonAnimation::getName, Returns<NewString>>},
    // Unlike the skeleton's and the track's, the once flag is required here.
    {"SkeletonAnimation_Play", method<&SkeletonAnimation::Play>},
    {"SkeletonAnimation_Stop", method<&SkeletonAnimation::Stop>},
    {"SkeletonAnimation_Update", method<&SkeletonAnimation::Update>},
    {"SkeletonAnimation_setSpeed", method<&SkeletonAnimation::setSpeed>},
    // An animation that a skeleton holds leaves it.
    {"delete_SkeletonAnimation", destructor<SkeletonAnimation>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
