// Skeletal animation without GL: animation files written byte by byte (the
// malformed ones included), tracks with only some curves, bone matrices after
// a known time driven through the timers, the rules for choosing the playing
// animation (also on the content's waving arm), and tracks, animations and
// skeletons deleted while they play.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AssetTool.h"
#include "LittleEndianBytes.h"
#include "SceneTestRig.h"
#include "ZarnBezierCurve.h"
#include "ZarnBone.h"
#include "ZarnBoneTrack.h"
#include "ZarnEventHandler.h"
#include "ZarnSkeleton.h"
#include "ZarnSkeletonAnimation.h"
#include "ZarnTimer.h"
#include "ZarnTimerManager.h"
#include "ZarnTween.h"
#include "ZarnTweenManager.h"

using namespace Zarnock;

namespace {

// Both w and z of quarterTurn: the cosine and sine of half of 90 degrees.
const Number halfRoot2 = 0.70710678118654752;
// A quarter turn about z, w first: takes (1, 0, 0) to (0, 1, 0).
const Quaternion quarterTurn(halfRoot2, 0, 0, halfRoot2);

// Checks all 16 entries within 1e-6 and names each index that differs.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.ml[i], expected.ml[i], 1e-6) << "element " << i;
}

// Matrix4's default with only its translation set; the tests use it for a bone that is moved but
// not rotated.
Matrix4 moved(Number x, Number y, Number z)
{
    Matrix4 m;
    m.setPosition(x, y, z);
    return m;
}

// The rotation of q, with the translation written over its position entries.
Matrix4 turnedAndMoved(const Quaternion& q, Number x, Number y, Number z)
{
    Matrix4 m = q.createMatrix();
    m.setPosition(x, y, z);
    return m;
}

// Control points go in as given. An empty list yields a curve with none, as in the "w without
// keys" case.
std::unique_ptr<BezierCurve> curveOf(const CurvePoints& points)
{
    auto curve = std::make_unique<BezierCurve>();
    for (const auto& [time, value] : points)
        curve->addControlPoint2d(time, value);
    return curve;
}

// "root" at the origin and its child "arm" bound at (0, 1, 0).
std::string armSkeleton()
{
    // Saves the file and returns its path for Skeleton's constructor. Parent -1 marks the root,
    // and arm names bone 0 as its parent.
    return SkeletonBytes()
        .u32(2)
        .bone("root", -1)
        .bone("arm", 0, Vector3(0, 1, 0))
        .save("arm.skel");
}

// From 0 to 2 over one second. Within a segment a path tween's point moves by
// the Bezier parameter, not by length, so the tests read it at control points
// and at segment middles, where both agree.
const CurvePoints rising = {{0, 0}, {0.25, 0.5}, {0.5, 1}, {0.75, 1.5}, {1, 2}};

// A whole one-curve track of bone 0 moving along x.
std::string wholeTrack()
{
    // Track bytes only, with no duration or track count, so tests append them after their own
    // header: bone 0, one curve.
    return AnimationBytes().track(0, 1).curve(BoneTrack::LOC_X, rising).bytes;
}

// The content's jointed arm, its skeleton and its two-second wave, made by
// the asset tool into the test's folder on first use; the wave is added as
// "wave".
std::unique_ptr<Skeleton> wavingArm()
{
    // Files present from an earlier call are reused. Each call still builds a new Skeleton, so two
    // arms made by it animate independently.
    for (const char* part : {"skeleton", "animation"}) {
        const std::string file = std::string("arm.") + part;
        if (std::filesystem::exists(file))
            continue;
        const AssetToolRun run = runAssetTool({"arm", part, file});
        EXPECT_EQ(run.status, 0) << run.errors;
    }
    auto arm = std::make_unique<Skeleton>("arm.skeleton");
    arm->addAnimation("wave", "arm.animation");
    EXPECT_EQ(arm->getNumBones(), 3);
    EXPECT_EQ(arm->getNumAnimations(), 1);
    return arm;
}

// Counts the events it hears.
class DoneCounter : public EventHandler {
public:
    // Counts every event it receives; the tests attach it only for TWEEN_DONE.
    void handleEvent(Event*) override { ++count; }
    int count = 0;
};

// Deletes a skeleton when its timer fires.
class SkeletonDeleter : public EventHandler {
public:
    void handleEvent(Event*) override
    {
        // The pointer is nulled after deleting, so a later firing deletes nothing and the test can
        // see that it ran.
        delete skeleton;
        skeleton = nullptr;
    }
    Skeleton* skeleton = nullptr;
};

}  // namespace

// Drives the services by hand. Time moves only when a test calls advance, and only frame also
// updates the tween manager.
class SkeletonAnimationTest : public SceneTestRig {
protected:
    // Moves the core's clock on and runs the timers, as a frame does.
    void advance(unsigned int ms)
    {
        // now only grows; updateTimers receives the absolute time, not the step.
        now += ms;
        services->getTimerManager()->updateTimers(now);
    }
    // A whole frame of the services: the timers, then the tween manager,
    // which retires at most one ended tween.
    void frame(unsigned int ms)
    {
        advance(ms);
        services->getTweenManager()->Update();
    }
    // The first timer pass after Play only starts the tweens' timers. A
    // tween writes the value of its time before the pass moves it on, so
    // after passes of ms and then `next` the curves stand at ms and their
    // time at ms + next.
    void runFor(unsigned int ms, unsigned int next = 250)
    {
        // Worked: runFor(500) makes passes of 0, 500 and 250 ms. That leaves rising at 1 and the
        // tweens' time at 750 ms, so the next advance writes 1.5.
        advance(0);
        advance(ms);
        advance(next);
    }
    // The bone's matrix as the skeleton poses it now.
    static Matrix4 poseOf(Skeleton& skeleton, int bone)
    {
        // Update runs first so that boneMatrix reflects the tweens' latest values, not the last
        // pose computed.
        skeleton.Update();
        return skeleton.getBone(bone)->boneMatrix;
    }
    // Within 1e-9, far tighter than expectMatrixNear: used to show two arms in lockstep, or a pose
    // standing still.
    static bool samePose(const Matrix4& a, const Matrix4& b)
    {
        for (int i = 0; i < 16; ++i) {
            if (std::abs(a.ml[i] - b.ml[i]) > 1e-9)
                return false;
        }
        return true;
    }
    // Tweens and timers listed with the services, to check what a play registers and what a
    // deletion removes.
    size_t tweenCount() const { return services->getTweenManager()->getTweens().size(); }
    size_t timerCount() const { return services->getTimerManager()->getTimers().size(); }

    std::string log(const std::function<void()>& body)
    {
        // Returns everything written to stderr while body ran.
        testing::internal::CaptureStderr();
        body();
        return testing::internal::GetCapturedStderr();
    }

    // The absolute clock handed to the timers; each advance adds to it.
    unsigned int now = 1000;
};

TEST_F(SkeletonAnimationTest, AnimationFileGivesTracksOfTheNamedBones)
{
    Skeleton skeleton(armSkeleton());
    // Duration 2.5 s and two tracks: bone 1 (arm) with a LOC_Y curve, then bone 0 (root) with the
    // four rotation curves.
    const std::string path = AnimationBytes()
                                 .f32(2.5f)
                                 .u32(2)
                                 .track(1, 1)
                                 .curve(BoneTrack::LOC_Y, rising)
                                 .track(0, 4)
                                 .rotation({{0, Quaternion()}, {1, quarterTurn}})
                                 .save("wave.anim");
    skeleton.addAnimation("wave", path);
    SkeletonAnimation* wave = skeleton.getAnimation("wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getDuration(), 2.5);
    ASSERT_EQ(wave->getNumBoneTracks(), 2);
    // Tracks keep file order, so track 0 targets arm even though arm is bone 1.
    EXPECT_EQ(wave->getBoneTrack(0)->getTargetBone(), skeleton.getBoneByName("arm"));
    EXPECT_EQ(wave->getBoneTrack(1)->getTargetBone(), skeleton.getBoneByName("root"));
    EXPECT_EQ(wave->getBoneTrack(0)->LocY->getNumControlPoints(), 5);
    EXPECT_EQ(wave->getBoneTrack(1)->QuatZ->getNumControlPoints(), 2);
    EXPECT_EQ(wave->getBoneTrack(2), nullptr);
    EXPECT_EQ(skeleton.getAnimation("other"), nullptr);
    // Adding an animation does not make it current.
    EXPECT_EQ(skeleton.getCurrentAnimation(), nullptr);
}

TEST_F(SkeletonAnimationTest, MalformedAnimationFilesKeepTheTracksReadWhole)
{
    const std::string header = AnimationBytes().f32(1).bytes;
    const std::string twoPoints = AnimationBytes().curve(BoneTrack::LOC_X, rising).bytes;
    // Reading stops at the first part the file cannot hold whole, logs, and keeps what came before
    // it. A duration is enough for the animation to exist, and each complete earlier track
    // survives. A count larger than the remaining bytes is refused before anything it counts is
    // read. A track naming no bone is dropped with its own message, and reading goes on. Unknown
    // curve types are read past and dropped quietly.
    struct Case {
        const char* name;
        std::string bytes;
        int animations;
        int tracks;
        const char* logged;  // "" for a quiet file
    } cases[] = {
        {"empty file", "", 0, 0, "Error reading animation file"},
        {"duration only", header, 1, 0, "Error reading animation file"},
        {"track count larger than the file",
         header + AnimationBytes().u32(0xFFFFFFFFu).bytes + wholeTrack(), 1, 0,
         "Error reading animation file"},
        {"curve count larger than the file",
         header + AnimationBytes().u32(1).track(0, 0xFFFFFFFFu).bytes + twoPoints, 1, 0,
         "Error reading animation file"},
        {"point count larger than the file",
         header + AnimationBytes().u32(2).bytes + wholeTrack() +
             AnimationBytes().track(0, 1).u32(7).u32(1u << 30).f32(1).f32(2).bytes,
         1, 1, "Error reading animation file"},
        {"cut inside a point",
         header + AnimationBytes().u32(2).bytes + wholeTrack() + wholeTrack().substr(0, 22), 1, 1,
         "Error reading animation file"},
        {"bone index past the bones",
         header + AnimationBytes().u32(2).track(2, 1).bytes + twoPoints + wholeTrack(), 1, 1,
         "names no bone"},
        {"negative bone index",
         header + AnimationBytes().u32(2).track(-1, 1).bytes + twoPoints + wholeTrack(), 1, 1,
         "names no bone"},
        {"curve types past the last are read and dropped",
         header +
             AnimationBytes()
                 .u32(1)
                 .track(0, 3)
                 .curve(12, rising)
                 .curve(0xFFFFFFFFu, {{0, 1}})
                 .bytes +
             twoPoints,
         1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Skeleton skeleton(armSkeleton());
        AnimationBytes file;
        file.bytes = c.bytes;
        // file.save writes the given bytes as they are, valid or not, and returns the path.
        const std::string logged = log([&] { skeleton.addAnimation("a", file.save("bad.anim")); });
        ASSERT_EQ(skeleton.getNumAnimations(), c.animations);
        if (std::string(c.logged).empty())
            EXPECT_EQ(logged, "");
        else
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        if (c.animations == 0)
            continue;
        SkeletonAnimation* animation = skeleton.getAnimation("a");
        ASSERT_EQ(animation->getNumBoneTracks(), c.tracks);
        if (c.tracks > 0) {
            EXPECT_EQ(animation->getBoneTrack(0)->getTargetBone(), skeleton.getBone(0));
            EXPECT_EQ(animation->getBoneTrack(0)->LocX->getNumControlPoints(), 5);
        }
        // Every animation that was kept, partial or not, is then played and posed.
        skeleton.playAnimation("a", false);
        runFor(250);
        skeleton.Update();
    }
}

TEST_F(SkeletonAnimationTest, FilesThatCannotBeOpenedAddNothingQuietly)
{
    Skeleton skeleton(armSkeleton());
    // A file that cannot be opened logs nothing and adds no animation, unlike one that opens but
    // is short.
    EXPECT_EQ(log([&] { skeleton.addAnimation("a", testing::TempDir() + "no-such.anim"); }), "");
    EXPECT_EQ(skeleton.getNumAnimations(), 0);
}

TEST_F(SkeletonAnimationTest, EveryTrackNamesNoBoneOfAnEmptySkeleton)
{
    Skeleton skeleton;
    AnimationBytes file;
    file.f32(1).u32(1).bytes += wholeTrack();
    const std::string logged = log([&] { skeleton.addAnimation("a", file.save("bones.anim")); });
    // With no bones every track names none, yet the animation itself is still added, empty.
    ASSERT_EQ(skeleton.getNumAnimations(), 1);
    EXPECT_EQ(skeleton.getAnimation("a")->getNumBoneTracks(), 0);
    EXPECT_NE(logged.find("names no bone"), std::string::npos) << logged;
}

TEST_F(SkeletonAnimationTest, ASecondCurveOfATypeReplacesTheFirst)
{
    Skeleton skeleton(armSkeleton());
    AnimationBytes file;
    file.f32(1)
        .u32(1)
        .track(0, 2)
        .curve(BoneTrack::LOC_X, rising)
        .curve(BoneTrack::LOC_X, {{0, 4}, {0.5, 5}, {1, 6}});
    // The second LOC_X curve, with three points, replaces the five-point first one within the same
    // track.
    skeleton.addAnimation("a", file.save("twice.anim"));
    BoneTrack* track = skeleton.getAnimation("a")->getBoneTrack(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->LocX->getNumControlPoints(), 3);
}

TEST_F(SkeletonAnimationTest, TruncatedSkeletonFileKeepsTheBonesReadWhole)
{
    const std::string second = SkeletonBytes().bone("arm", 0).bytes;
    SkeletonBytes file;
    file.u32(3).bone(std::string(40, 'r'), -1).bone("arm", 0);
    // Three bones are announced, but only two are whole; the third is cut three bytes short. The
    // two whole bones are kept with their parent link.
    file.bytes += second.substr(0, second.size() - 3);
    Skeleton* skeleton = nullptr;
    const std::string logged = log([&] { skeleton = new Skeleton(file.save("cut.skel")); });
    EXPECT_EQ(skeleton->getNumBones(), 2);
    EXPECT_EQ(skeleton->getBone(1)->getParentBone(), skeleton->getBone(0));
    EXPECT_NE(logged.find("Error reading skeleton file"), std::string::npos) << logged;
    delete skeleton;
}

TEST_F(SkeletonAnimationTest, BadParentIndexIsLoggedOnceForItsBone)
{
    const std::string logged = log([&] {
        // Parent 9 lies outside the two bones, so "lost" gets no parent. The log names bone 1 and
        // never the valid root.
        Skeleton skeleton(SkeletonBytes().u32(2).bone("root", -1).bone("lost", 9).save("p.skel"));
        EXPECT_EQ(skeleton.getBone(1)->getParentBone(), nullptr);
    });
    EXPECT_NE(logged.find("Bone 1 of skeleton file"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Bone 0"), std::string::npos) << logged;
}

TEST_F(SkeletonAnimationTest, TrackWithOnlyLocXMovesXAndKeepsTheBindYAndZUnrotated)
{
    Bone bone("b");
    bone.setPosition(5, 6, 7);
    bone.setRotationQuat(quarterTurn.w, quarterTurn.x, quarterTurn.y, quarterTurn.z);
    bone.rebuildTransformMatrix();
    bone.baseMatrix = bone.getTransformMatrix();
    // The bind pose is turned a quarter and placed at (5, 6, 7). With only LOC_X the track makes
    // one path tween and no rotation. At 500 ms x reads 1 from rising, y and z stay 6 and 7, and
    // the pose carries no rotation.
    BoneTrack track(&bone, 1);
    track.setCurve(BoneTrack::LOC_X, curveOf(rising));
    track.Play(false);
    EXPECT_EQ(track.getNumPathTweens(), 1);
    EXPECT_FALSE(track.hasRotationTween());
    runFor(500);
    track.Update();
    expectMatrixNear(bone.boneMatrix, moved(1, 6, 7));
    expectMatrixNear(bone.getTransformMatrix(), moved(1, 6, 7));
}

TEST_F(SkeletonAnimationTest, RotationTweensOnlyWithAllFourCurvesAndEnoughKeys)
{
    const CurvePoints one = {{0, 1}};
    const CurvePoints two = {{0, 1}, {1, 1}};
    const CurvePoints three = {{0, 1}, {0.5, 1}, {1, 1}};
    const CurvePoints none = {};
    // Curve types 3 to 6 act here as w, x, y and z, the order the case names imply. A rotation
    // tween needs all four; x with fewer keys than w, or w with none, is refused. Rotation never
    // counts as a path tween, and without it the bone keeps Matrix4's default.
    struct Case {
        const char* name;
        std::vector<std::pair<int, CurvePoints>> curves;
        bool rotates;
    } cases[] = {
        {"all four, two keys each", {{3, two}, {4, two}, {5, two}, {6, two}}, true},
        {"x, y and z with more keys than w", {{3, one}, {4, three}, {5, two}, {6, two}}, true},
        {"no z curve", {{3, two}, {4, two}, {5, two}}, false},
        {"only w", {{3, two}}, false},
        {"x with fewer keys than w", {{3, two}, {4, one}, {5, two}, {6, two}}, false},
        {"w without keys", {{3, none}, {4, none}, {5, none}, {6, none}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bone bone("b");
        BoneTrack track(&bone, 1);
        for (const auto& [type, points] : c.curves)
            track.setCurve(type, curveOf(points));
        track.Play(false);
        EXPECT_EQ(track.hasRotationTween(), c.rotates);
        runFor(500);
        track.Update();
        EXPECT_EQ(track.getNumPathTweens(), 0);
        if (!c.rotates)
            expectMatrixNear(bone.boneMatrix, Matrix4());
    }
}

TEST_F(SkeletonAnimationTest, BoneMatricesAfterAKnownTime)
{
    Skeleton skeleton(armSkeleton());
    AnimationBytes file;
    file.f32(2).u32(2).track(0, 4).rotation({{0, quarterTurn}, {2, quarterTurn}});
    file.track(1, 1).curve(BoneTrack::LOC_Y, {{0, 1}, {1, 2}, {2, 3}});
    skeleton.addAnimation("turn", file.save("turn.anim"));
    skeleton.playAnimation("turn", false);
    // Half of the two seconds: the arm is half-way up its curve.
    runFor(1000, 500);
    skeleton.Update();
    Bone* root = skeleton.getBone(0);
    Bone* arm = skeleton.getBone(1);
    expectMatrixNear(root->boneMatrix, quarterTurn.createMatrix());
    expectMatrixNear(arm->boneMatrix, moved(0, 2, 0));
    // The arm's place, turned with its parent: (0, 2, 0) goes to (-2, 0, 0).
    expectMatrixNear(arm->getFinalMatrix(), turnedAndMoved(quarterTurn, -2, 0, 0));
    expectMatrixNear(arm->getTransformMatrix(), moved(0, 2, 0));
    // runFor(1000, 500) left the tweens' time at 1500 ms, so this pass writes the curve's value
    // there: 2.5.
    advance(500);
    skeleton.Update();
    expectMatrixNear(arm->boneMatrix, moved(0, 2.5, 0));
}

TEST_F(SkeletonAnimationTest, ChoosingTheAnimationFollowsTheOnceFlag)
{
    Skeleton skeleton(armSkeleton());
    for (const char* name : {"a", "b"}) {
        AnimationBytes file;
        file.f32(1).u32(1).bytes += wholeTrack();
        skeleton.addAnimation(name, file.save(std::string(name) + ".anim"));
    }
    BoneTrack* a = skeleton.getAnimation("a")->getBoneTrack(0);
    skeleton.playAnimation("a", false);
    ASSERT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("a"));
    // The tweens' time now stands at 750 ms, so the next pass writes 1.5.
    runFor(500);
    EXPECT_NEAR(a->LocXVec.y, 1, 1e-6);
    skeleton.playAnimation("a", false);
    advance(250);
    EXPECT_NEAR(a->LocXVec.y, 1.5, 1e-6) << "asking again without once changes nothing";
    skeleton.playAnimation("a", true);
    advance(250);
    EXPECT_NEAR(a->LocXVec.y, 0, 1e-6) << "with once it restarts";
    advance(250);
    EXPECT_NEAR(a->LocXVec.y, 0.5, 1e-6);

    skeleton.playAnimation("b", false);
    advance(250);
    EXPECT_NEAR(a->LocXVec.y, 0.5, 1e-6) << "the animation left stops where it is";
    EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("b"));
    // -1 and 2 fall outside indexes 0 and 1 and are ignored, as is the unknown name below.
    for (int index : {-1, 2}) {
        skeleton.playAnimationByIndex(index, true);
        EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("b")) << index;
    }
    skeleton.playAnimation("unknown", true);
    EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("b"));
    skeleton.playAnimationByIndex(0, false);
    EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("a"));
    // A skeleton with no animations ignores any index and keeps no current animation.
    Skeleton empty;
    empty.playAnimationByIndex(0, true);
    EXPECT_EQ(empty.getCurrentAnimation(), nullptr);
}

// Asking for the current animation without once, by name or by index: a wave
// that has run to the end of a play once, or was stopped, waves again from its
// start, keeping step with an arm that starts waving at that moment; one still
// under way goes on, keeping step with an arm that has not been asked.
TEST_F(SkeletonAnimationTest, AnEndedOrStoppedWavePlaysAgainAndARunningOneGoesOn)
{
    const auto byName = [](Skeleton& arm) { arm.playAnimation("wave", false); };
    const auto byIndex = [](Skeleton& arm) { arm.playAnimationByIndex(0, false); };
    const struct {
        const char* name;
        bool once;
        unsigned int playedMs;
        bool stopped;
        std::function<void(Skeleton&)> ask;
        bool playsAgain;
    } cases[] = {
        {"played once to its end, asked by name", true, 2500, false, byName, true},
        {"played once to its end, asked by index", true, 2500, false, byIndex, true},
        {"played once to its end, stopped, asked by name", true, 2500, true, byName, true},
        {"stopped while looping, asked by name", false, 500, true, byName, true},
        {"stopped while looping, asked by index", false, 500, true, byIndex, true},
        {"looping, asked by name", false, 500, false, byName, false},
        {"looping, asked by index", false, 500, false, byIndex, false},
        {"played once, a quarter of the way, asked by name", true, 500, false, byName, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two fresh arms. The twin starts either together with arm, for a wave that should go on,
        // or at the moment arm is asked again, for one that should restart. Equal poses at every
        // step then show where arm's wave stands.
        std::unique_ptr<Skeleton> arm = wavingArm();
        std::unique_ptr<Skeleton> twin = wavingArm();
        arm->playAnimation("wave", c.once);
        if (!c.playsAgain)
            twin->playAnimation("wave", c.once);
        advance(0);
        // Steps of 50 ms: 2500 ms carries a once-played wave past its two seconds, while 500 ms
        // leaves it a quarter done.
        for (unsigned int ms = 0; ms < c.playedMs; ms += 50)
            advance(50);
        if (c.stopped)
            arm->getCurrentAnimation()->Stop();
        const Matrix4 before = poseOf(*arm, 1);
        advance(500);
        EXPECT_TRUE(samePose(poseOf(*arm, 1), before) == c.playsAgain)
            << "an ended or stopped wave stands still, a running one moves";

        c.ask(*arm);
        if (c.playsAgain)
            twin->playAnimation("wave", false);
        // The first pass after a play only starts the timers, as runFor notes.
        advance(0);
        Matrix4 first;
        for (int step = 0; step < 10; ++step) {
            advance(50);
            for (int bone = 0; bone < 3; ++bone)
                ASSERT_TRUE(samePose(poseOf(*arm, bone), poseOf(*twin, bone)))
                    << "bone " << bone << " at step " << step;
            if (step == 0)
                first = poseOf(*arm, 1);
        }
        EXPECT_FALSE(samePose(poseOf(*arm, 1), first)) << "the arm moves";
    }
}

// The wave's last keys are the rest pose. Frames whose length does not divide
// its two seconds end it on a tick that last computed a point short of them.
TEST_F(SkeletonAnimationTest, AWavePlayedOnceRestsInTheRestPoseAtAnyFrameRate)
{
    // Frame lengths that do not divide 2000 ms; 2500 ms of them passes the end in each case.
    for (unsigned int ms : {17u, 30u, 45u, 70u}) {
        SCOPED_TRACE(ms);
        std::unique_ptr<Skeleton> arm = wavingArm();
        for (const char* play : {"first play", "played again after its end"}) {
            SCOPED_TRACE(play);
            arm->playAnimation("wave", true);
            advance(0);
            for (unsigned int played = 0; played < 2500; played += ms)
                advance(ms);
            ASSERT_FALSE(arm->getCurrentAnimation()->isPlaying());
            for (int bone = 0; bone < 3; ++bone) {
                SCOPED_TRACE(bone);
                // The rest pose is the bind translation alone, with no rotation.
                const Vector3 bind = arm->getBone(bone)->baseMatrix.getPosition();
                expectMatrixNear(poseOf(*arm, bone), moved(bind.x, bind.y, bind.z));
            }
        }
    }
}

// Every play of the wave lists its three tweens with the tween manager once,
// and each of them says it is done at the end of each play that gets there.
TEST_F(SkeletonAnimationTest, EveryPlayOnceOfTheWaveEndsWithItsTweensDone)
{
    DoneCounter done;
    std::unique_ptr<Skeleton> arm = wavingArm();
    arm->playAnimation("wave", true);
    ASSERT_EQ(tweenCount(), 3u);
    for (Tween* tween : services->getTweenManager()->getTweens())
        tween->addEventListener(&done, Tween::TWEEN_DONE);

    // The first play above, a play after the end, and one restarted while
    // it plays.
    const std::function<void()> plays[] = {
        [] {},
        [&] { arm->playAnimation("wave", true); },
        [&] {
            arm->playAnimation("wave", true);
            frame(50);
            arm->playAnimationByIndex(0, true);
        },
    };
    advance(0);
    for (int play = 0; play < 3; ++play) {
        SCOPED_TRACE(play);
        plays[play]();
        EXPECT_EQ(tweenCount(), 3u) << "listed once each";
        // 50 frames of 60 ms make 3000 ms, well past the two-second end. That also gives the
        // manager enough frames to retire the ended tweens one at a time.
        for (int i = 0; i < 50; ++i)
            frame(60);
        // Three more done events per play, the restarted play included.
        EXPECT_EQ(done.count, 3 * (play + 1));
        EXPECT_EQ(tweenCount(), 0u) << "all retired";
    }
}

// A quarter second past the end of its one second, a track played once rests
// at the curve's end (x = 2) and a looping one has started again, whatever
// the play before.
TEST_F(SkeletonAnimationTest, EachPlayTakesItsOwnRepetition)
{
    const struct {
        const char* name;
        bool firstOnce, secondOnce;
    } cases[] = {
        {"looping, then once", false, true},
        {"once, then looping", true, false},
        {"once, then once", true, true},
        {"looping, then looping", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bone bone("b");
        BoneTrack track(&bone, 1);
        track.setCurve(BoneTrack::LOC_X, curveOf(rising));
        track.Play(c.firstOnce);
        runFor(250);
        // The second play starts while the first is under way; only its own once flag decides how
        // it ends.
        track.Play(c.secondOnce);
        for (int step = 0; step < 25; ++step)
            advance(50);
        ASSERT_EQ(track.getNumPathTweens(), 1) << "a later play makes no new tweens";
        // A looping track has wrapped back towards its start, so x is under 1.
        if (c.secondOnce)
            EXPECT_EQ(track.LocXVec.y, 2);
        else
            EXPECT_LT(track.LocXVec.y, 1);
    }
}

TEST_F(SkeletonAnimationTest, SpeedShortensTheTracks)
{
    Bone bone("b");
    BoneTrack track(&bone, 1);
    track.setCurve(BoneTrack::LOC_X, curveOf(rising));
    track.Play(false);
    // Set after Play and still applied to the running tween: 250 ms is half of the shortened
    // track, so x reads 1.
    track.setSpeed(2);
    runFor(250);
    EXPECT_NEAR(track.LocXVec.y, 1, 1e-6) << "a quarter second of a half-second track";
}

TEST_F(SkeletonAnimationTest, DeletingAPlayingSkeletonTakesItsTweensAndTimersAway)
{
    const size_t timersBefore = timerCount();
    auto* skeleton = new Skeleton(armSkeleton());
    AnimationBytes file;
    file.f32(1).u32(2).track(0, 4).rotation({{0, Quaternion()}, {1, quarterTurn}});
    file.bytes += wholeTrack();
    skeleton->addAnimation("a", file.save("a.anim"));
    skeleton->playAnimation("a", false);
    // One rotation tween for the root's four curves and one path tween for the LOC_X track, each
    // with its timer.
    EXPECT_EQ(tweenCount(), 2u);
    EXPECT_EQ(timerCount(), timersBefore + 2);
    runFor(100);
    // Deleted mid-play: both tweens and both timers must go with it, and the later advance must
    // not reach them.
    delete skeleton;
    EXPECT_EQ(tweenCount(), 0u);
    EXPECT_EQ(timerCount(), timersBefore);
    advance(100);
}

TEST_F(SkeletonAnimationTest, DeletingATrackOrTheCurrentAnimationLeavesItsOwner)
{
    Skeleton skeleton(armSkeleton());
    for (const char* name : {"a", "b"}) {
        AnimationBytes file;
        // Two tracks on bone 0 per animation, one tween each when played.
        file.f32(1).u32(2).bytes += wholeTrack() + wholeTrack();
        skeleton.addAnimation(name, file.save(std::string(name) + ".anim"));
    }
    SkeletonAnimation* a = skeleton.getAnimation("a");
    skeleton.playAnimation("a", false);
    runFor(100);
    // Deleting a track takes it out of its animation and its tween out of the manager.
    delete a->getBoneTrack(0);
    EXPECT_EQ(a->getNumBoneTracks(), 1);
    EXPECT_EQ(tweenCount(), 1u);
    advance(100);
    skeleton.Update();
    // Deleting the current animation clears the skeleton's current pointer and its entry, leaving
    // b at index 0.
    delete a;
    EXPECT_EQ(skeleton.getCurrentAnimation(), nullptr);
    EXPECT_EQ(skeleton.getNumAnimations(), 1);
    EXPECT_EQ(tweenCount(), 0u);
    advance(100);
    skeleton.Update();
    skeleton.playAnimationByIndex(0, false);
    EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("b"));
}

TEST_F(SkeletonAnimationTest, ATrackAddedElsewhereLeavesItsFirstAnimation)
{
    SkeletonAnimation first("first", 1);
    SkeletonAnimation second("second", 1);
    auto* track = new BoneTrack(nullptr, 1);
    first.addBoneTrack(track);
    // A repeated add and a null add change nothing.
    first.addBoneTrack(track);
    first.addBoneTrack(nullptr);
    EXPECT_EQ(first.getNumBoneTracks(), 1);
    // Adding to another animation moves the track, so the first no longer lists it.
    second.addBoneTrack(track);
    EXPECT_EQ(first.getNumBoneTracks(), 0);
    EXPECT_EQ(second.getNumBoneTracks(), 1);
    // A track with no target bone must still play and update.
    second.Play(true);
    second.Update();
}

TEST_F(SkeletonAnimationTest, SkeletonDeletedByATimerListenerInTheSameTimerPass)
{
    auto* skeleton = new Skeleton(armSkeleton());
    AnimationBytes file;
    file.f32(1).u32(1).bytes += wholeTrack();
    skeleton->addAnimation("a", file.save("a.anim"));
    // Registered before the tweens' timers, so it fires first in each pass.
    Timer timer(true, 1);
    SkeletonDeleter deleter;
    deleter.skeleton = skeleton;
    // The listener deletes the skeleton in the pass at +50 ms. The tweens it played are gone
    // before that pass reaches their timers.
    timer.addEventListener(&deleter, Timer::TIMER_ELAPSED);
    skeleton->playAnimation("a", false);
    advance(0);
    advance(50);
    EXPECT_EQ(deleter.skeleton, nullptr);
    EXPECT_EQ(tweenCount(), 0u);
    // A further pass fires the timer again with nothing left to delete.
    advance(50);
    // Detached here because deleter, declared after timer, is destroyed first.
    timer.removeEventListener(&deleter, Timer::TIMER_ELAPSED);
}
