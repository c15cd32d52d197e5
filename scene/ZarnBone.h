// One joint of a skeleton: a scene entity with a name, a place in the bone
// hierarchy (kept apart from the entity hierarchy) and three local matrices,
// composed up the parent chain on every call. Its parent and child bones
// belong to the skeleton; the bone owns its debug box and the name labels it
// adds. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnMatrix4.h"
#include "ZarnSceneEntity.h"
#include "ZarnString.h"

namespace Zarnock {

class Mesh;
class SceneLabel;

class Bone : public SceneEntity {
public:
    explicit Bone(const String& name);
    ~Bone() override;

    const String& getName() const { return name; }
    // Each link is one-way: neither call touches the other bone.
    void setParentBone(Bone* bone) { parentBone = bone; }
    Bone* getParentBone() const { return parentBone; }
    void addChildBone(Bone* bone) { childBones.push_back(bone); }
    unsigned int getNumChildBones() const { return static_cast<unsigned int>(childBones.size()); }
    // An index past the end gives the last child; null without children.
    Bone* getChildBone(unsigned int index) const;

    void setBoneMatrix(const Matrix4& matrix) { boneMatrix = matrix; }
    void setRestMatrix(const Matrix4& matrix) { restMatrix = matrix; }
    void setBaseMatrix(const Matrix4& matrix) { baseMatrix = matrix; }
    Matrix4 getRestMatrix() const { return restMatrix; }
    Matrix4 getBaseMatrix() const { return baseMatrix; }

    // Relative to the skeleton root: the bone's own matrix first, then each
    // ancestor's outwards. getBoneMatrix and getFinalMatrix are the same.
    Matrix4 getBoneMatrix() const;
    Matrix4 getFinalMatrix() const;
    Matrix4 getFullRestMatrix() const;
    Matrix4 getFullBaseMatrix() const;
    // The identity for a root bone.
    Matrix4 getParentRestMatrix() const;

    // Adds another billboard label with the bone's name, without depth test.
    void enableBoneLabel(const String& fontName, Number size, Number scale, Color color);

    void Render() override;

    // Index of the parent's record in the skeleton file; -1 for a root bone.
    int parentBoneId = -1;
    Matrix4 boneMatrix;
    Matrix4 restMatrix;
    Matrix4 baseMatrix;

private:
    // The local matrix picked by `local`, times the same composition of the
    // parent; the local matrix alone for a root bone.
    Matrix4 composeUp(Matrix4 Bone::*local) const;

    Mesh* boneMesh = nullptr;
    Bone* parentBone = nullptr;
    std::vector<Bone*> childBones;
    String name;
    std::vector<std::unique_ptr<SceneLabel>> labels;
};

}  // namespace Zarnock
