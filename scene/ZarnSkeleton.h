// The bone hierarchy that deforms a skinned scene mesh, read from a skeleton
// file: the bones in file order, the root bones under an invisible display
// entity with one line per parent-child pair, and the named animations read
// from animation files, one of which plays. The skeleton owns its bones, the
// display entity and lines, the labels it adds and its animations (an
// animation deleted on its own leaves the list); a scene mesh owns the
// skeleton it loads. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnColor.h"
#include "ZarnOwningList.h"
#include "ZarnSceneEntity.h"
#include "ZarnString.h"

namespace Zarnock {

class Bone;
class SceneLabel;
class SceneLine;
class SkeletonAnimation;

class Skeleton : public SceneEntity {
public:
    // No bones and no display entity.
    Skeleton();
    explicit Skeleton(const String& fileName);
    ~Skeleton() override;

    // Appends the file's bones; parent indexes count within this file. A file
    // that cannot be opened adds nothing, quietly. One that ends early adds
    // the bones read whole and is logged; a bone count larger than the file
    // adds nothing and is logged. A parent index naming no bone read from the
    // file, or one that would close a loop of parents, makes a root bone,
    // with a log line.
    void loadSkeleton(const String& fileName);

    // Reads an animation file into a new animation of that name, appended
    // even when the name is taken. A file that cannot be opened adds
    // nothing, quietly; one without a duration adds nothing and is logged.
    // Otherwise the tracks read whole are kept: a file that ends early, or a
    // count larger than the file, ends the reading with a log line. A track
    // whose bone index names no bone is read and dropped, with a log line.
    void addAnimation(const String& name, const String& fileName);
    // The first animation of that name, or null.
    SkeletonAnimation* getAnimation(const String& name) const;
    int getNumAnimations() const { return static_cast<int>(animations.getItems().size()); }
    // Makes the animation current and plays it from its start. Asking for
    // the current one with once false while it plays does nothing; once it
    // has ended or was stopped, it plays again. With once true it restarts.
    // The one it replaces is stopped where it is. An unknown name does
    // nothing.
    void playAnimation(const String& name, bool once);
    // The same for the animation at the index; outside the list, nothing.
    void playAnimationByIndex(int index, bool once);
    // Null once the current animation has died.
    SkeletonAnimation* getCurrentAnimation() const { return currentAnimation; }
    // Poses the bones from the current animation's tracks.
    void Update() override;

    int getNumBones() const { return static_cast<int>(bones.size()); }
    // Null outside 0 .. getNumBones() - 1.
    Bone* getBone(int index) const;
    // The first bone of that name, or null.
    Bone* getBoneByName(const String& name) const;
    // Shows or hides the bones and lines; nothing before a file is read.
    void bonesVisible(bool visible);
    // A name label on every bone, and one "Skeleton" label on the skeleton.
    void enableBoneLabels(const String& fontName, Number size, Number scale, Color labelColor);

private:
    void play(SkeletonAnimation* animation, bool once);
    // Records past `firstNew` keep parent indexes that name a bone of their
    // file and close no loop; the others become roots, each logged.
    void repairParents(size_t firstNew, const String& fileName);
    bool closesLoop(size_t firstNew, int bone) const;
    void linkBones(size_t firstNew);
    void addBoneLine(Bone* bone, Bone* parent);

    std::unique_ptr<SceneEntity> bonesEntity;
    std::vector<std::unique_ptr<Bone>> bones;
    std::vector<std::unique_ptr<SceneLine>> boneLines;
    std::vector<std::unique_ptr<SceneLabel>> labels;
    OwningList<SkeletonAnimation> animations;
    Link<SkeletonAnimation> currentAnimation;
};

}  // namespace Zarnock
