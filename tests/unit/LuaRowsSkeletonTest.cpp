// The rows of skeletons, their animations and bone tracks, called from real
// Lua on skeletons read from files the tests write: the optional and the
// required once flags, the inline current animation, field addresses, String
// results, indexes past the bones, and tracks and animations deleted from
// scripts while their owners hold them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LittleEndianBytes.h"
#include "LuaTestState.h"
#include "SceneTestRig.h"
#include "ZarnBoneTrack.h"
#include "ZarnSkeleton.h"
#include "ZarnSkeletonAnimation.h"
#include "ZarnTween.h"
#include "ZarnTweenManager.h"

using namespace Zarnock;

namespace {

// Each test gets a fresh Lua state and skeleton and animation files written in SetUp, with their
// paths placed in Lua globals.
class LuaRowsSkeletonTest : public SceneTestRig {
protected:
    void SetUp() override
    {
        lua.openZarncore();
        // The skeleton file holds two bones: root with parent -1 and arm with parent 0.
        const std::string skeleton =
            SkeletonBytes().u32(2).bone("root", -1).bone("arm", 0).save("rows.skel");
        AnimationBytes animation;
        // The animation file holds one bone track with an x-location curve of two keys, (0,0) and
        // (1,1).
        animation.f32(1).u32(1).track(1, 1).curve(BoneTrack::LOC_X, {{0, 0}, {1, 1}});
        setText("skeletonFile", skeleton);
        setText("animationFile", animation.save("rows.anim"));
    }

    void setText(const char* name, const std::string& text)
    {
        lua_pushstring(lua.state(), text.c_str());
        lua_setglobal(lua.state(), name);
    }

    void run(const std::string& code) { ASSERT_EQ(lua.run(code), "") << code; }

    // Playing an animation adds tweens to the services' tween manager. Their count and repeat flag
    // show how a play call was made and whether deletion took them away.
    const std::vector<Tween*>& tweens() const { return services->getTweenManager()->getTweens(); }

    LuaTestState lua;
};

TEST_F(LuaRowsSkeletonTest, CurrentAnimationIsNilUntilPlayedAndPlayingLoopsByDefault)
{
    // Before any play the current animation is nil. After playing by name it is the same object
    // getAnimation returns for that name.
    run("s = Z.Skeleton(skeletonFile); Z.Skeleton_addAnimation(s, 'wave', animationFile); "
        "before = Z.Skeleton_getCurrentAnimation(s); Z.Skeleton_playAnimation(s, 'wave'); "
        "after = Z.Skeleton_getCurrentAnimation(s); "
        "same = after == Z.Skeleton_getAnimation(s, 'wave'); n = Z.Skeleton_getNumBones(s)");
    lua.expect({
        {"before", kNil},
        {"same", true},
        {"n", 2},
    });
    ASSERT_EQ(tweens().size(), 1u);
    // Playing without the once flag gives a repeating tween.
    EXPECT_TRUE(tweens()[0]->repeat) << "once defaults to false";
    run("Z.delete_Skeleton(s)");
    // Deleting the skeleton takes its animation's tween out of the manager.
    EXPECT_TRUE(tweens().empty());

    run("s = Z.Skeleton(skeletonFile); Z.Skeleton_addAnimation(s, 'wave', animationFile); "
        "Z.Skeleton_playAnimationByIndex(s, 0, true); "
        "byIndex = Z.Skeleton_getCurrentAnimation(s) == Z.Skeleton_getAnimation(s, 'wave')");
    lua.expect({{"byIndex", true}});
    ASSERT_EQ(tweens().size(), 1u);
    EXPECT_FALSE(tweens()[0]->repeat);
    // Index 1 is past the one animation and -1 is before it, so neither call changes the current
    // animation.
    run("Z.Skeleton_playAnimationByIndex(s, 1); Z.Skeleton_playAnimationByIndex(s, -1); "
        "still = Z.Skeleton_getCurrentAnimation(s) == Z.Skeleton_getAnimation(s, 'wave'); "
        "Z.Skeleton_Update(s); Z.delete_Skeleton(s)");
    lua.expect({{"still", true}});
}

TEST_F(LuaRowsSkeletonTest, BonesByIndexAndNameAndNilPastTheEnd)
{
    // Index 2 is one past the two bones and -1 is before them, so both give nil, as does an
    // unknown name.
    run("s = Z.Skeleton(skeletonFile); arm = Z.Skeleton_getBone(s, 1); "
        "byName = Z.Skeleton_getBoneByName(s, 'arm'); past = Z.Skeleton_getBone(s, 2); "
        "before = Z.Skeleton_getBone(s, -1); none = Z.Skeleton_getBoneByName(s, 'leg'); "
        "Z.Skeleton_bonesVisible(s, true)");
    auto* skeleton = static_cast<Skeleton*>(lua.handle("s"));
    lua.expect({
        {"past", kNil},
        {"before", kNil},
        {"none", kNil},
    });
    EXPECT_EQ(lua.handle("arm"), skeleton->getBone(1));
    EXPECT_EQ(lua.handle("byName"), skeleton->getBone(1));
    run("Z.delete_Skeleton(s)");
}

TEST_F(LuaRowsSkeletonTest, AnimationPlayNeedsItsOnceFlagAndNamesComeAsStringObjects)
{
    // The animation is built bare, not read from a file, and the script gets its name back as a
    // String object.
    run("a = Z.SkeletonAnimation('walk', 2); name = Z.SkeletonAnimation_getName(a)");
    EXPECT_NE(lua.run("Z.SkeletonAnimation_Play(a)"), "") << "the once flag is required";
    run("Z.SkeletonAnimation_Play(a, false); Z.SkeletonAnimation_setSpeed(a, 2); "
        "Z.SkeletonAnimation_Stop(a); Z.SkeletonAnimation_Update(a)");
    lua.expect({{"name", kHandle}});
    // The String is the script's to free, so the test takes it into a unique_ptr.
    std::unique_ptr<String> name(static_cast<String*>(lua.handle("name")));
    EXPECT_EQ(*name, String("walk"));
    run("Z.delete_SkeletonAnimation(a)");
}

TEST_F(LuaRowsSkeletonTest, TrackFieldsGoOutByAddressAndPlayOnceIsOptional)
{
    // The track field getters hand out addresses into the track. Play is called once without and
    // once with its once flag.
    run("s = Z.Skeleton(skeletonFile); t = Z.BoneTrack(Z.Skeleton_getBone(s, 0), 1); "
        "lx = Z.BoneTrack_get_LocXVec(t); q = Z.BoneTrack_get_boneQuat(t); "
        "qw = Z.BoneTrack_get_QuatWVec(t); Z.BoneTrack_Play(t); Z.BoneTrack_Play(t, true); "
        "Z.BoneTrack_setSpeed(t, 0.5); Z.BoneTrack_Stop(t); Z.BoneTrack_Update(t)");
    auto* track = static_cast<BoneTrack*>(lua.handle("t"));
    EXPECT_EQ(lua.handle("lx"), &track->LocXVec);
    EXPECT_EQ(lua.handle("q"), &track->boneQuat);
    EXPECT_EQ(lua.handle("qw"), &track->QuatWVec);
    // lua.run is used because the script is expected to fail.
    EXPECT_NE(lua.run("Z.BoneTrack(nil, 1)"), "") << "a track needs a bone handle";
    run("Z.delete_BoneTrack(t); Z.delete_Skeleton(s)");
}

TEST_F(LuaRowsSkeletonTest, DeletedTracksAndAnimationsLeaveTheirOwners)
{
    // The animation read from the file already has one track, so adding t makes two.
    run("s = Z.Skeleton(skeletonFile); Z.Skeleton_addAnimation(s, 'wave', animationFile); "
        "Z.Skeleton_playAnimation(s, 'wave'); a = Z.Skeleton_getCurrentAnimation(s); "
        "t = Z.BoneTrack(Z.Skeleton_getBone(s, 0), 1); Z.SkeletonAnimation_addBoneTrack(a, t)");
    auto* animation = static_cast<SkeletonAnimation*>(lua.handle("a"));
    EXPECT_EQ(animation->getNumBoneTracks(), 2);
    // Deleting the track from the script also takes it out of the animation still holding it.
    run("Z.delete_BoneTrack(t)");
    EXPECT_EQ(animation->getNumBoneTracks(), 1);
    // Deleting the played animation clears both the current animation and the lookup by name, and
    // Update then runs on a skeleton with no animation.
    run("Z.delete_SkeletonAnimation(a); current = Z.Skeleton_getCurrentAnimation(s); "
        "gone = Z.Skeleton_getAnimation(s, 'wave'); Z.Skeleton_Update(s)");
    lua.expect({
        {"current", kNil},
        {"gone", kNil},
    });
    // The tween the play made goes with the deleted animation.
    EXPECT_TRUE(tweens().empty());
    run("Z.delete_Skeleton(s)");
}

}  // namespace
