/*
 * Skeleton joints drawn as a small debug box, with optional name labels. Each matrix getter goes
 * through composeUp, which multiplies the chosen local matrix up the parent chain on every call.
 * Labels are added as child entities and owned by the bone.
 */
#include "ZarnBone.h"

#include "ZarnCoreServices.h"
#include "ZarnMesh.h"
#include "ZarnRenderer.h"
#include "ZarnSceneLabel.h"

namespace Zarnock {

namespace {

constexpr Number BONE_BOX_SIZE = 0.2;

}  // namespace

Bone::Bone(const String& newName) : boneMesh(new Mesh(MESH_QUADS)), name(newName)
{
    // With depth test off, the bone's box shows through the mesh it sits in.
    depthTest = false;
    boneMesh->createBox(BONE_BOX_SIZE, BONE_BOX_SIZE, BONE_BOX_SIZE);
}

// The labels are our children; deleting them unlinks them from this bone.
Bone::~Bone()
{
    labels.clear();
    delete boneMesh;
}

Bone* Bone::getChildBone(unsigned int index) const
{
    if (childBones.empty())
        return nullptr;
    // With three children, index 7 gives the third.
    return index < childBones.size() ? childBones[index] : childBones.back();
}

Matrix4 Bone::composeUp(Matrix4 Bone::*local) const
{
    if (!parentBone)
        return this->*local;
    // For C under B under A this is C.local * B.local * A.local.
    return this->*local * parentBone->composeUp(local);
}

Matrix4 Bone::getBoneMatrix() const
{
    return composeUp(&Bone::boneMatrix);
}

Matrix4 Bone::getFinalMatrix() const
{
    return composeUp(&Bone::boneMatrix);
}

Matrix4 Bone::getFullRestMatrix() const
{
    return composeUp(&Bone::restMatrix);
}

Matrix4 Bone::getFullBaseMatrix() const
{
    return composeUp(&Bone::baseMatrix);
}

Matrix4 Bone::getParentRestMatrix() const
{
    return parentBone ? parentBone->getFullRestMatrix() : Matrix4();
}

void Bone::enableBoneLabel(const String& fontName, Number size, Number labelScale, Color labelColor)
{
    // The label text is the bone's name.
    auto label = std::make_unique<SceneLabel>(fontName, name, SceneLabel::sizeFromNumber(size),
                                              labelScale, 0);
    label->setColor(labelColor);
    label->billboardMode = true;
    label->depthTest = false;
    // As a child entity, the label follows the bone; the unique_ptr in labels owns it.
    addEntity(label.get());
    labels.push_back(std::move(label));
}

void Bone::Render()
{
    // The box draws only once the entity has a renderer.
    if (!renderer)
        return;
    // The box is drawn without a texture.
    CoreServices::getInstance()->getRenderer()->setTexture(nullptr);
    for (int arrayType : {POSITION_ARRAY, TEXCOORD_ARRAY, NORMAL_ARRAY})
        renderer->pushDataArrayForMesh(boneMesh, arrayType);
    // Draws with the box mesh's own type, MESH_QUADS.
    renderer->drawArrays(boneMesh->getMeshType());
}

}  // namespace Zarnock
