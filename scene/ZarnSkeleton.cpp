// The skeleton file: little-endian, no header. A uint32 bone count, then per
// bone: uint32 name length and the name's bytes, int32 has-parent flag (1: an
// int32 parent index follows), then float32s: position (3), scale (3),
// rotation (w, x, y, z), rest position (3), rest scale (3, unused), rest
// rotation (w, x, y, z).
#include "ZarnSkeleton.h"

#include <cstdlib>

#include "OSBasics.h"
#include "ZarnBone.h"
#include "ZarnGlobals.h"
#include "ZarnLogger.h"
#include "ZarnQuaternion.h"
#include "ZarnSceneFile.h"
#include "ZarnSceneLabel.h"
#include "ZarnSceneLine.h"
#include "ZarnSkeletonAnimation.h"

namespace Zarnock {

namespace {

constexpr int FLOATS_PER_BONE = 20;
// Name length, flag and the floats of a bone without name or parent index.
constexpr uint64_t MIN_BONE_BYTES = 8 + 4 * FLOATS_PER_BONE;

Quaternion quaternionAt(const Number* wxyz)
{
    return Quaternion(wxyz[0], wxyz[1], wxyz[2], wxyz[3]);
}

void setPose(Bone& bone, const Number* f)
{
    bone.setPosition(f[0], f[1], f[2]);
    const Quaternion rotation = quaternionAt(f + 6);
    bone.setRotationQuat(rotation.w, rotation.x, rotation.y, rotation.z);
    bone.setScale(f[3], f[4], f[5]);
    bone.rebuildTransformMatrix();
    bone.baseMatrix = bone.getTransformMatrix();
    bone.boneMatrix = bone.getTransformMatrix();
    // The rest scale, f[13] to f[15], is not used.
    bone.restMatrix = quaternionAt(f + 16).createMatrix();
    bone.restMatrix.setPosition(f[10], f[11], f[12]);
}

std::unique_ptr<Bone> readBone(BinaryFileReader& reader)
{
    uint32_t nameLength = 0;
    String name;
    int32_t hasParent = 0;
    if (!reader.readUInt32(nameLength) || !reader.readText(nameLength, name) ||
        !reader.readInt32(hasParent))
        return nullptr;
    auto bone = std::make_unique<Bone>(name);
    int32_t parent = -1;
    if (hasParent == 1 && !reader.readInt32(parent))
        return nullptr;
    bone->parentBoneId = parent;
    Number floats[FLOATS_PER_BONE];
    for (Number& value : floats) {
        if (!reader.readFloat(value))
            return nullptr;
    }
    setPose(*bone, floats);
    return bone;
}

// The records of the file up to the first that does not fit; false when one
// did not, or the count is larger than the file can hold.
bool readBones(OSFILE* file, std::vector<std::unique_ptr<Bone>>& read)
{
    BinaryFileReader reader(file);
    uint32_t count = 0;
    if (!reader.readUInt32(count) || !reader.fits(count, MIN_BONE_BYTES))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Bone> bone = readBone(reader);
        if (!bone)
            return false;
        read.push_back(std::move(bone));
    }
    return true;
}

// The C library's own draw modulo 32767, not the engine's 15-bit draw: with
// glibc's range up to 2^31 - 1 the two give different channels.
Number randomLineChannel()
{
    return std::rand() % 32767 / 32767.0;
}

// Three channels drawn blue first, then green, then red.
Color randomLineColor()
{
    const Number blue = randomLineChannel();
    const Number green = randomLineChannel();
    const Number red = randomLineChannel();
    return Color(red, green, blue, 1.0);
}

}  // namespace

Skeleton::Skeleton() = default;

Skeleton::Skeleton(const String& fileName)
{
    loadSkeleton(fileName);
}

// Animations first: their tracks drive the bones. Then labels and lines:
// they hang off the bones; the bones off the display entity.
Skeleton::~Skeleton()
{
    animations.clear();
    labels.clear();
    boneLines.clear();
    bones.clear();
    bonesEntity.reset();
}

void Skeleton::loadSkeleton(const String& fileName)
{
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file)
        return;
    if (!bonesEntity) {
        bonesEntity = std::make_unique<SceneEntity>();
        bonesEntity->visible = false;
        addChild(bonesEntity.get());
    }
    std::vector<std::unique_ptr<Bone>> read;
    const bool whole = readBones(file, read);
    OSBasics::close(file);
    if (!whole)
        Logger::log("Error reading skeleton file %s\n", fileName.c_str());
    const size_t firstNew = bones.size();
    for (auto& bone : read)
        bones.push_back(std::move(bone));
    repairParents(firstNew, fileName);
    linkBones(firstNew);
}

void Skeleton::repairParents(size_t firstNew, const String& fileName)
{
    const int count = static_cast<int>(bones.size() - firstNew);
    std::vector<bool> bad(count, false);
    for (int i = 0; i < count; ++i) {
        const int parent = bones[firstNew + i]->parentBoneId;
        bad[i] = parent != -1 && (parent < 0 || parent >= count || parent == i);
        if (bad[i])
            bones[firstNew + i]->parentBoneId = -1;
    }
    for (int i = 0; i < count; ++i) {
        if (closesLoop(firstNew, i)) {
            bones[firstNew + i]->parentBoneId = -1;
            bad[i] = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (bad[i])
            Logger::log("Bone %d of skeleton file %s has a bad parent index, made a root\n", i,
                        fileName.c_str());
    }
}

// Whether walking up from the bone's parent comes back to the bone; every
// index met is already known to lie within the file's bones.
bool Skeleton::closesLoop(size_t firstNew, int bone) const
{
    const size_t count = bones.size() - firstNew;
    int at = bones[firstNew + bone]->parentBoneId;
    for (size_t steps = 0; at != -1 && steps < count; ++steps) {
        if (at == bone)
            return true;
        at = bones[firstNew + at]->parentBoneId;
    }
    return false;
}

void Skeleton::linkBones(size_t firstNew)
{
    for (size_t i = firstNew; i < bones.size(); ++i) {
        Bone* bone = bones[i].get();
        if (bone->parentBoneId == -1) {
            bonesEntity->addChild(bone);
            continue;
        }
        Bone* parent = bones[firstNew + bone->parentBoneId].get();
        parent->addChildBone(bone);
        bone->setParentBone(parent);
        parent->addEntity(bone);
        addBoneLine(bone, parent);
    }
}

void Skeleton::addBoneLine(Bone* bone, Bone* parent)
{
    auto line = std::make_unique<SceneLine>(bone, parent);
    line->depthTest = false;
    line->setColor(randomLineColor());
    bonesEntity->addChild(line.get());
    boneLines.push_back(std::move(line));
}

Bone* Skeleton::getBone(int index) const
{
    return index >= 0 && index < getNumBones() ? bones[index].get() : nullptr;
}

Bone* Skeleton::getBoneByName(const String& name) const
{
    for (const auto& bone : bones) {
        if (bone->getName() == name)
            return bone.get();
    }
    return nullptr;
}

SkeletonAnimation* Skeleton::getAnimation(const String& name) const
{
    for (SkeletonAnimation* animation : animations.getItems()) {
        if (animation->getName() == name)
            return animation;
    }
    return nullptr;
}

void Skeleton::playAnimation(const String& name, bool once)
{
    if (SkeletonAnimation* animation = getAnimation(name))
        play(animation, once);
}

void Skeleton::playAnimationByIndex(int index, bool once)
{
    if (index >= 0 && index < getNumAnimations())
        play(animations.getItems()[index], once);
}

void Skeleton::play(SkeletonAnimation* animation, bool once)
{
    // A looping request leaves the current animation running where it is;
    // one that has come to its end or was stopped starts again.
    if (animation == currentAnimation && !once && animation->isPlaying())
        return;
    if (currentAnimation)
        currentAnimation->Stop();
    currentAnimation = animation;
    animation->Play(once);
}

void Skeleton::Update()
{
    if (currentAnimation)
        currentAnimation->Update();
}

void Skeleton::bonesVisible(bool newVisible)
{
    if (bonesEntity)
        bonesEntity->visible = newVisible;
}

void Skeleton::enableBoneLabels(const String& fontName, Number size, Number labelScale,
                                Color labelColor)
{
    for (const auto& bone : bones)
        bone->enableBoneLabel(fontName, size, labelScale, labelColor);
    auto label = std::make_unique<SceneLabel>(fontName, "Skeleton",
                                              SceneLabel::sizeFromNumber(size), labelScale, 0);
    label->setColor(labelColor);
    label->billboardMode = true;
    label->depthWrite = false;
    addChild(label.get());
    labels.push_back(std::move(label));
}

}  // namespace Zarnock
