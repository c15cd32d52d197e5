/*
 * Finds the level entity that a tracked entity touches. collidesWith first moves the entity's
 * collision object to where the entity is now, then runs a Bullet contact test with a
 * FindOneCallback made for this one query. The callback skips the queried object and untracked
 * objects, and keeps a contact only when the query point lies inside that entity's adjusted box.
 * The scene reads the callback's result once contactTest returns.
 */
#include "physics.h"

#include <cmath>

#include "ZarnCollisionSceneEntity.h"
#include "ZarnSceneEntity.h"

namespace Zarnock {

namespace {

// Within half the extent, plus 0.5, minus 1, plus the margin, in that order.
bool withinBound(Number offset, Number extent, double margin)
{
    // Example: with extent 4 and margin 0.25 the bound is 2 + 0.5 - 1 + 0.25 = 1.75; with extent 1
    // and margin 0 it is 0, so only an exact centre passes.
    return std::fabs(offset) <= extent / 2.0 + 0.5 - 1 + margin;
}

}  // namespace

SceneEntity* ExtCollisionScene::collidesWith(SceneEntity* entity, double margin)
{
    CollisionSceneEntity* tracked = getCollisionByScreenEntity(entity);
    // contactTest sizes the query by the object's shape.
    if (!tracked || !tracked->collisionObject->getCollisionShape())
        return nullptr;
    // Set before Update, so the contact test uses the entity's current place rather than where the
    // object was last synced.
    tracked->lastPosition = entity->getPosition();
    tracked->Update();
    // The point is the same world position that each candidate's box is centred against.
    FindOneCallback callback(this, entity->getWorldPosition(), margin, tracked->collisionObject);
    collisionWorld->contactTest(tracked->collisionObject, callback);
    return callback.found;
}

FindOneCallback::FindOneCallback(ExtCollisionScene* newScene, Vector3 newPoint, double newMargin,
                                 const btCollisionObject* newQueried)
    : scene(newScene), point(newPoint), margin(newMargin), queried(newQueried)
{
}

btScalar FindOneCallback::addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int,
                                          int, const btCollisionObjectWrapper* second, int, int)
{
    const btCollisionObject* other = second->getCollisionObject();
    if (other == queried)
        return 0;
    const CollisionSceneEntity* tracked = scene->getCollisionEntityByObject(other);
    SceneEntity* entity = tracked ? tracked->getSceneEntity() : nullptr;
    if (!entity)
        return 0;
    const Vector3 p = entity->getWorldPosition();
    const Vector3& b = entity->bBox;
    // All three axes must pass, and each passing contact overwrites the last one, so the last to
    // pass is returned.
    if (withinBound(point.x - p.x, b.x, margin) && withinBound(point.y - p.y, b.y, margin) &&
        withinBound(point.z - p.z, b.z, margin))
        found = entity;
    return 0;
}

}  // namespace Zarnock
