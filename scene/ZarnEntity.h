// A node of the transform graph shared by 2D and 3D: local transform, render
// switches, colour, bounds, properties and an ordered list of children it
// does not own (nor its parent, mask or renderer). Links never dangle: an
// entity that dies is taken out of every list and pointer of the entities
// that refer to it. Links that would form a cycle are refused. Engine thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnColor.h"
#include "ZarnEntityProp.h"
#include "ZarnLifetime.h"
#include "ZarnMatrix4.h"
#include "ZarnQuaternion.h"
#include "ZarnRenderModes.h"
#include "ZarnString.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Renderer;

class Entity {
public:
    Entity();
    virtual ~Entity();
    // Other entities point at this one; a copy would hold links nobody keeps.
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Draws the entity itself, in its own space; the state is already set.
    virtual void Render() {}
    virtual void Update() {}
    // Draws this entity and its subtree with its renderer (nothing without one).
    virtual void transformAndRender();
    // The translation part of the local matrix.
    virtual Matrix4 buildPositionMatrix();
    // Runs between drawing the entity and drawing its children.
    virtual void adjustMatrixForChildren() {}

    // Hierarchy. addChild ignores null and refuses, with a log line, a child
    // that would become its own ancestor or be drawn inside itself.
    void addChild(Entity* child);
    void addEntity(Entity* child) { addChild(child); }
    // Every occurrence; the child keeps its parent link and lives on.
    void removeChild(Entity* child);
    Entity* getParentEntity() const { return parentEntity; }
    // Only the link: no child list changes. Refuses (logged) a cycle.
    void setParentEntity(Entity* parent);
    // The parent that draws it: the linked one while that one lists it among
    // its children, or else an entity that lists it (removeChild and
    // setParentEntity can leave a link to a parent that does not); null when
    // none does.
    Entity* getDrawingParent() const
    {
        if (listedByParent)
            return parentEntity;
        return timesListed > 0 ? findListingEntity() : nullptr;
    }
    unsigned int getNumChildren() const { return static_cast<unsigned int>(children.size()); }
    Entity* getChildAtIndex(unsigned int index) const;
    // This entity and every descendant.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return renderer; }
    void renderChildren();
    // Update() here, then the children depth first. Neither enabled nor
    // visible is consulted. An Update may delete entities, itself included.
    void doUpdates();
    void updateEntityMatrix();

    // Transform. Every setter marks the local matrix dirty.
    void setPosition(const Vector3& position);
    void setPosition(Number x, Number y, Number z);
    void setPositionX(Number x);
    void setPositionY(Number y);
    void setPositionZ(Number z);
    void Translate(const Vector3& offset);
    void Translate(Number x, Number y, Number z);
    Vector3 getPosition() const { return position; }
    void setScale(const Vector3& scale);
    void setScale(Number x, Number y, Number z);
    void setScaleX(Number x);
    void setScaleY(Number y);
    void setScaleZ(Number z);
    // Multiplies component-wise.
    void Scale(Number x, Number y, Number z);
    Vector3 getScale() const { return scale; }

    // Degrees. The setters and adders rebuild the quaternion from all three.
    void setPitch(Number degrees);
    void setYaw(Number degrees);
    void setRoll(Number degrees);
    void Pitch(Number degrees);
    void Yaw(Number degrees);
    void Roll(Number degrees);
    Number getPitch() const { return pitch; }
    Number getYaw() const { return yaw; }
    Number getRoll() const { return roll; }
    void rebuildRotation();
    // w first. Lasts until the next angle setter.
    void setRotationQuat(Number w, Number x, Number y, Number z);
    Quaternion getRotationQuat() const { return rotationQuat; }

    void dirtyMatrix(bool dirty);
    bool isMatrixDirty() const { return matrixDirty; }
    // scale x rotation x position, clearing the dirty mark; nothing while
    // the matrix is locked.
    void rebuildTransformMatrix();
    // Rebuilds it only when a setter has changed it since, as drawing does:
    // a matrix set whole stays. An entity held at a place in the world
    // (placeInWorld) takes its matrix from that place instead, against its
    // drawing parent as it stands now.
    void refreshTransformMatrix();
    // The cached local matrix as it stands; only rebuildTransformMatrix,
    // refreshTransformMatrix and setTransformByMatrixPure write it.
    const Matrix4& getTransformMatrix() const { return transformMatrix; }
    // Also ends a hold at a place in the world, until the next placeInWorld.
    void setTransformByMatrixPure(const Matrix4& matrix);
    // Position and angles from the matrix; its scale is not read.
    void setTransformByMatrix(const Matrix4& matrix);
    // A physics body owns its entity's matrix: while locked (once for every
    // lock not yet undone) no setter reaches the matrix but
    // setTransformByMatrixPure. The last unlock leaves the entity drawn where
    // it was put, until a setter changes it again.
    void lockMatrix();
    void unlockMatrix();
    bool isMatrixLocked() const { return physicsHold && physicsHold->matrixLocks > 0; }
    // A physics character moves the entity by its position while a physics
    // scene steps it: once for every such character not yet let go.
    void beginPhysicsMoves();
    void endPhysicsMoves();
    // Locked, or moved by a character: its place in the world is then
    // reckoned through the parent that draws it, not a parent link alone.
    bool isMovedByPhysics() const { return physicsHold != nullptr; }
    // Where a physics body puts the entity, a place in the world. While the
    // matrix is locked the entity is held there: its matrix is the place
    // taken into its drawing parent's space at once (and so are the
    // matrices of the entities held below it), and again at each refresh,
    // so a parent placed or moved later leaves it where it was put;
    // getWorldMatrix and getConcatenatedMatrix give the place itself.
    // Unlocked, the matrix is set from the place once, as
    // setTransformByMatrixPure sets it.
    void placeInWorld(const Matrix4& world);

    // Where the entity is in the world: its own matrix and its ancestors',
    // each brought up to date first (refreshTransformMatrix), or the place it
    // is held at. Up the parent links; for an entity moved by physics, where
    // it is drawn (getDrawnWorldMatrix). The scenes' readers go by this: the
    // camera's view, culling (Camera::canSee), lights, sounds, emitters,
    // look-at, scene lines, collision children and where a body warps.
    Matrix4 getWorldMatrix();
    Vector3 getWorldPosition();
    // Where the entity is drawn: as getWorldMatrix, but up the parents that
    // draw each (getDrawingParent), not a link alone. A body or a character
    // starts there, and a place in the world is taken into its parent's
    // space through it.
    Matrix4 getDrawnWorldMatrix();
    // A matrix in the world as this entity's own: taken into the space of
    // its drawing parent. Unchanged without one, or under one whose world
    // matrix has no inverse (a parent scaled to 0 draws nothing of it anyway).
    Matrix4 toParentSpace(const Matrix4& world);

    // World queries walk up the parent chain on every call and bring nothing
    // up to date on the way: the matrices as last built, which is what the
    // last draw used (or the place an entity is held at; from an entity
    // moved by physics, up the parents that draw each). Screens hit-test
    // their entities and place their root by getConcatenatedMatrix on
    // purpose, so that a click finds an entity where it was last drawn; it
    // is also the script's row.
    Matrix4 getConcatenatedMatrix() const;
    Matrix4 getConcatenatedRollMatrix() const;
    // Positions only: no rotation or scale of the ancestors.
    Vector3 getCombinedPosition() const;
    Vector3 getCompoundScale() const;
    Number getCombinedPitch() const;
    Number getCombinedYaw() const;
    Number getCombinedRoll() const;

    // Rows side, up and forward, forward pointing away from the target
    // (a point in the world) from where this entity is in the world.
    Matrix4 getLookAtMatrix(const Vector3& target, const Vector3& up);
    // The quaternion of getLookAtMatrix; the angles stay. A target at the
    // entity's own place, or an up along the view, leaves the rotation.
    void lookAt(const Vector3& target, const Vector3& up);
    // Looks at where the other is in the world; null is ignored.
    void lookAtEntity(Entity* other, const Vector3& up);

    // Appearance and bounds.
    void setColor(Number r, Number g, Number b, Number a);
    void setColor(Color color);
    // Components from 0 to 255.
    void setColorInt(int r, int g, int b, int a);
    // Multiplied by the parent's combined colour while the parent lets its
    // colour reach its children.
    Color getCombinedColor() const;
    void setBlendingMode(int mode);
    // The mask is drawn into the depth buffer before this entity, in the
    // parent's space, and prepared for it (off, depth only, at z -1).
    // Children added later inherit it as it then stands, and draw inside
    // this entity's mask without drawing it again. Null is ignored; a mask
    // that would draw this entity is refused with a log line.
    void setMask(Entity* mask);
    // For the whole subtree: masks restored, mask links cleared.
    void clearMask();
    Entity* getMaskEntity() const { return maskEntity; }
    // Radii are in the entity's own units, before its scale.
    void setBBoxRadius(Number radius);
    // The larger of bBoxRadius and every child's compound radius.
    Number getBBoxRadius();
    // How far this entity and the children it counts reach from its
    // parent's origin, in the parent's units: the distance to where its
    // matrix places it, plus its radius grown by its largest scale.
    Number getCompoundBBoxRadius();
    // How much the entity is enlarged at most where it is drawn: the largest
    // scale of its matrix times that of each ancestor's.
    Number getLargestWorldScale();
    void recalculateBBox() {}
    Vector3 getChildCenter() const { return childCenter; }
    // The first property of that name, or "null".
    String getEntityProp(const String& name) const;

    // Watches this entity's life, which ends when it is destroyed.
    LifetimeWatch watchLife() const { return lifetime.watch(); }

    String custEntityType;
    bool billboardMode = false;
    bool billboardRoll = false;
    bool alphaTest = false;
    bool backfaceCulled = true;
    bool renderWireframe = false;
    Color color;
    // A disabled entity and its subtree are not drawn (still updated).
    bool enabled = true;
    bool visible = true;
    bool depthWrite = true;
    bool depthTest = true;
    int blendingMode = BLENDING_NORMAL;
    bool colorAffectsChildren = true;
    bool visibilityAffectsChildren = true;
    bool depthOnly = false;
    // In file order; scene files append to it.
    std::vector<EntityProp> entityProps;
    Vector3 bBox;
    // Draws the geometry in world space: the parent chain is cancelled and
    // the entity's own transform is not applied.
    bool ignoreParentMatrix = false;
    bool isMask = false;

protected:
    std::vector<Entity*> children;
    Vector3 childCenter;
    Number bBoxRadius = 0;
    Vector3 position;
    Vector3 scale = Vector3(1, 1, 1);
    bool hasMask = false;
    bool matrixDirty = true;
    // Whether parentEntity lists it among its children.
    bool listedByParent = false;
    // Entries naming it in the children of other entities.
    int timesListed = 0;
    Matrix4 transformMatrix;
    // What a physics scene keeps in an entity it moves, from the first lock
    // or character to the last: other entities pay a pointer for it.
    struct PhysicsHold {
        int matrixLocks = 0;
        int characterMoves = 0;
        // The place in the world it is held at while its matrix is locked.
        std::optional<Matrix4> place;
    };
    std::unique_ptr<PhysicsHold> physicsHold;
    const Matrix4* getHeldPlace() const
    {
        return physicsHold && physicsHold->place ? &*physicsHold->place : nullptr;
    }
    Number positionScale = 1.0;
    Number pitch = 0;
    Number yaw = 0;
    Number roll = 0;
    Entity* parentEntity = nullptr;
    Quaternion rotationQuat;
    Entity* maskEntity = nullptr;
    Renderer* renderer = nullptr;

    // Runs visit(child) on every child in list order while the list may
    // change: an entry removed or deleted meanwhile is not visited again.
    // False when this entity itself was deleted, after which nothing of it
    // may be read.
    template <class Visit>
    bool visitChildren(Visit visit);

    // Links held to other entities, noted in their linkedFrom.
    void noteLinkTo(Entity* target);
    void dropLinkTo(Entity* target);
    // Drops every link this entity holds to a dying one; overrides drop
    // their own links noted in linkedFrom too.
    virtual void forgetLink(Entity* dying);

private:
    // Invisible with no child drawn either: such an entity takes no part in
    // the masks around it.
    bool drawsAnything() const;
    // False when this entity was deleted meanwhile.
    bool drawChildren();
    void applyRenderState();
    void restoreAfterDraw(int savedRenderMode);
    // Links the mask, unprepared; false for null, and, with a log line, for a
    // mask that would draw this entity.
    bool takeMask(Entity* mask);
    // Whether following children and masks from this entity reaches target.
    bool drawsEntity(const Entity* target) const;
    bool hasAncestor(const Entity* entity) const;
    void prepareAsMask();

    void setParentLink(Entity* parent);
    void setMaskLink(Entity* mask);

    // An entity that lists this one among its children, or null.
    Entity* findListingEntity() const;
    Matrix4 getDrawnConcatenatedMatrix() const;
    PhysicsHold& takePhysicsHold();
    void dropPhysicsHoldWhenUnused();
    // Entities held below keep their places when this one moves.
    void refreshHeldBelow();

    // Every entity holding a link to this one (as parent, child entry or
    // mask, or as a screen entity focused on it) stands here once per link,
    // so a dying entity can clear them all.
    friend class BackLinks<Entity, Entity>;
    BackLinks<Entity, Entity> linkedFrom;
    Lifetime lifetime;
};

template <class Visit>
bool Entity::visitChildren(Visit visit)
{
    // Most entities drawn are leaves: no watch to take for them.
    if (children.empty())
        return true;
    const LifetimeWatch self = lifetime.watch();
    for (size_t i = 0; i < children.size();) {
        Entity* child = children[i];
        visit(child);
        if (!self.alive())
            return false;
        // When the visited entry left the list, its successor now stands here.
        if (i < children.size() && children[i] == child)
            ++i;
    }
    return true;
}

}  // namespace Zarnock
