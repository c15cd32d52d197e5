// The game's collision scene: a CollisionScene that can say which level entity
// a tracked entity touches near that entity's centre. Every room owns one and
// the voxel level loader fills it. It owns what a CollisionScene owns; the
// callback lives on the stack for one query. Main thread.
#pragma once

#include <btBulletCollisionCommon.h>

#include "ZarnCollisionScene.h"
#include "ZarnVector3.h"

namespace Zarnock {

class SceneEntity;

class ExtCollisionScene : public CollisionScene {
public:
    ExtCollisionScene() = default;
    ~ExtCollisionScene() override = default;

    // Moves the entity's collision object to where the entity is drawn
    // (Entity::getWorldMatrix), then
    // returns the last touching entity whose box about where it is drawn,
    // shrunk by half a unit on every side and grown by the margin, holds that
    // place. The entity and a body that moves it stay where they are. Null
    // when none passes, and for an entity this scene does not track.
    SceneEntity* collidesWith(SceneEntity* entity, double margin);
};

// Bullet reports every contact point of the queried object here.
class FindOneCallback : public btCollisionWorld::ContactResultCallback {
public:
    // queried: the object under test, whose own reports are skipped.
    FindOneCallback(ExtCollisionScene* scene, Vector3 point, double margin,
                    const btCollisionObject* queried = nullptr);

    // Always 0. A contact counts for the second object Bullet passes; one
    // whose second object is the queried one, or untracked, is skipped.
    btScalar addSingleResult(btManifoldPoint& contact, const btCollisionObjectWrapper* first,
                             int firstPart, int firstIndex, const btCollisionObjectWrapper* second,
                             int secondPart, int secondIndex) override;

    ExtCollisionScene* scene = nullptr;
    Vector3 point;
    double margin = 0;
    SceneEntity* found = nullptr;
    const btCollisionObject* queried = nullptr;
};

}  // namespace Zarnock
