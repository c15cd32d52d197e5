// One scene entity's stand-in in a Bullet collision world: a collision object
// whose shape is built once from the entity's bounding box, scale or mesh and
// whose transform follows the entity. Owns its shape and collision object,
// never the scene entity, which it watches: an entity that dies first is
// never read again. The collision scene that tracks it owns it. Main thread.
#pragma once

#include <LinearMath/btScalar.h>
#include <LinearMath/btTransform.h>

#include "ZarnLifetime.h"
#include "ZarnMatrix4.h"
#include "ZarnVector3.h"

static_assert(sizeof(btScalar) == 4, "Bullet must be the single-precision build");

class btCollisionObject;
class btCollisionShape;
class btConvexShape;

namespace Zarnock {

class SceneEntity;

// Values go to Bullet in single precision and come back widened.
inline btScalar toBullet(Number value)
{
    return static_cast<btScalar>(value);
}
inline btVector3 toBullet(const Vector3& v)
{
    return btVector3(static_cast<btScalar>(v.x), static_cast<btScalar>(v.y),
                     static_cast<btScalar>(v.z));
}
inline Vector3 fromBullet(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}

// Shape type codes; sizes come from the entity's bounding box.
constexpr int COLLISION_SHAPE_BOX = 0;
constexpr int COLLISION_SHAPE_NONE = 1;
constexpr int COLLISION_SHAPE_SPHERE = 2;
constexpr int COLLISION_SHAPE_MESH = 3;
// Also marks a character in a physics scene.
constexpr int COLLISION_SHAPE_CHARACTER = 4;
constexpr int COLLISION_SHAPE_CAPSULE = 5;
constexpr int COLLISION_SHAPE_PLANE = 6;
constexpr int COLLISION_SHAPE_CONE = 7;
constexpr int COLLISION_SHAPE_CYLINDER = 8;

class CollisionSceneEntity {
public:
    // A null entity gives an object without a shape that never moves.
    CollisionSceneEntity(SceneEntity* entity, int type);
    // The shape, then the collision object; the scene entity lives on.
    virtual ~CollisionSceneEntity();
    CollisionSceneEntity(const CollisionSceneEntity&) = delete;
    CollisionSceneEntity& operator=(const CollisionSceneEntity&) = delete;

    // Copies where the scene entity is drawn (Entity::getWorldMatrix) into
    // the collision object.
    virtual void Update();
    // Lets go of the scene entity, which is not read afterwards.
    virtual void releaseEntity() { sceneEntity = nullptr; }
    // Whether Update puts the entity at a place in the world of its own
    // (Entity::placeInWorld), reading no other entity, rather than
    // following where the entity and its parents are.
    virtual bool placesEntityInWorld() const { return false; }

    // A new shape by the type code, owned by the caller; null for the codes
    // that build none and for a null entity.
    btCollisionShape* createCollisionShape(SceneEntity* entity, int type) const;

    // The scene entity, or null once it has been let go or has died.
    SceneEntity* getSceneEntity() const { return sceneEntityLife.alive() ? sceneEntity : nullptr; }
    int getType() const { return type; }
    btConvexShape* getConvexShape() const { return convexShape; }

    // The engine's row-vector matrix as a Bullet transform: basis column j is
    // matrix row j with its length (the scale) divided out, since Bullet
    // inverts a basis by transposing it; the shape carries the scale.
    static btTransform transformFromMatrix(const Matrix4& matrix);

    btCollisionObject* collisionObject = nullptr;
    // The entity's local position after the last collision pass that moved it.
    Vector3 lastPosition;
    // Only enabled entities follow their scene entity in the collision pass.
    bool enabled = true;
    btCollisionShape* shape = nullptr;
    btConvexShape* convexShape = nullptr;
    int type = COLLISION_SHAPE_BOX;

private:
    SceneEntity* sceneEntity = nullptr;
    LifetimeWatch sceneEntityLife;

    // Not virtual: the constructor places the object with it too.
    void followEntity();
};

}  // namespace Zarnock
