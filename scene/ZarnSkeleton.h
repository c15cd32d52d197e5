// The bone hierarchy that deforms a skinned scene mesh, read from a skeleton
// file: the bones in file order, the root bones under an invisible display
// entity with one line per parent-child pair. The skeleton owns its bones,
// the display entity and lines, and the labels it adds; a scene mesh owns the
// skeleton it loads. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnColor.h"
#include "ZarnSceneEntity.h"
#include "ZarnString.h"

namespace Zarnock {

class Bone;
class SceneLabel;
class SceneLine;

class Skeleton : public SceneEntity {
public:
    // No bones and no display entity.
    Skeleton();
    explicit Skeleton(const String& fileName);
    ~Skeleton() override;

    // Appends the file's bones; parent indexes count within this file. A file
    // that cannot be opened adds nothing, quietly; one that ends early or
    // holds a count larger than itself adds nothing and is logged. A parent
    // index naming no bone of the file, or one that would close a loop of
    // parents, makes a root bone.
    void loadSkeleton(const String& fileName);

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
    // Records past `firstNew` keep parent indexes that name a bone of their
    // file and close no loop; the others become roots.
    void repairParents(size_t firstNew);
    bool closesLoop(size_t firstNew, int bone) const;
    void linkBones(size_t firstNew);
    void addBoneLine(Bone* bone, Bone* parent);

    std::unique_ptr<SceneEntity> bonesEntity;
    std::vector<std::unique_ptr<Bone>> bones;
    std::vector<std::unique_ptr<SceneLine>> boneLines;
    std::vector<std::unique_ptr<SceneLabel>> labels;
};

}  // namespace Zarnock
