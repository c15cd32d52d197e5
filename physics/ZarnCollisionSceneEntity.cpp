#include "ZarnCollisionSceneEntity.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "ZarnLogger.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnSceneMesh.h"
#include "ZarnVertex.h"

namespace Zarnock {

namespace {

btBoxShape* newBox(const Vector3& size)
{
    return new btBoxShape(toBullet(size * 0.5));
}

// A mirrored entity is as large as an unmirrored one.
Vector3 absolute(const Vector3& v)
{
    return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// Every vertex of every polygon, unscaled and with duplicates; the bounds are
// computed once at the end instead of after every point.
btCollisionShape* newHull(SceneEntity* entity)
{
    const auto* sceneMesh = dynamic_cast<SceneMesh*>(entity);
    if (!sceneMesh) {
        Logger::log("Tried to make a mesh collision object from a non-mesh\n");
        return newBox(entity->bBox);
    }
    auto* hull = new btConvexHullShape(nullptr, 0, sizeof(btVector3));
    if (const Mesh* mesh = sceneMesh->getMesh()) {
        for (unsigned int p = 0; p < mesh->getPolygonCount(); ++p) {
            const Polygon* polygon = mesh->getPolygon(p);
            for (unsigned int v = 0; polygon && v < polygon->getVertexCount(); ++v)
                hull->addPoint(toBullet(*polygon->getVertex(v)), false);
        }
    }
    hull->recalcLocalAabb();
    return hull;
}

// Divides the scale out of one basis column; a zero column stays zero.
Vector3 unitAxis(const Number* row)
{
    const Number length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (length == 0 || !std::isfinite(length))
        return Vector3(row[0], row[1], row[2]);
    return Vector3(row[0] / length, row[1] / length, row[2] / length);
}

}  // namespace

CollisionSceneEntity::CollisionSceneEntity(SceneEntity* entity, int newType)
    : collisionObject(new btCollisionObject()),
      type(newType),
      sceneEntity(entity),
      sceneEntityLife(entity ? entity->watchLife() : LifetimeWatch())
{
    if (entity)
        lastPosition = entity->getPosition();
    // Placed where the entity stands already: a world that takes many objects
    // at one spot would pair each of them with every other.
    followEntity();
    shape = createCollisionShape(entity, newType);
    if (shape) {
        collisionObject->setCollisionShape(shape);
        convexShape = dynamic_cast<btConvexShape*>(shape);
    }
}

CollisionSceneEntity::~CollisionSceneEntity()
{
    delete shape;
    delete collisionObject;
}

void CollisionSceneEntity::Update()
{
    followEntity();
}

void CollisionSceneEntity::followEntity()
{
    if (SceneEntity* entity = getSceneEntity())
        collisionObject->setWorldTransform(transformFromMatrix(entity->getWorldMatrix()));
}

// Only the box and the sphere follow the entity's scale.
btCollisionShape* CollisionSceneEntity::createCollisionShape(SceneEntity* entity, int newType) const
{
    if (!entity)
        return nullptr;
    const Vector3 box = entity->bBox;
    const Vector3 scale = absolute(entity->getScale());
    const Number maxScale = std::max({scale.x, scale.y, scale.z});
    switch (newType) {
    case COLLISION_SHAPE_BOX:
        return newBox(Vector3(scale.x * box.x, scale.y * box.y, scale.z * box.z));
    case COLLISION_SHAPE_SPHERE:
        return new btSphereShape(toBullet(box.x / 2 * maxScale));
    case COLLISION_SHAPE_MESH:
        return newHull(entity);
    case COLLISION_SHAPE_CHARACTER:
    case COLLISION_SHAPE_CAPSULE:
        // Bullet's height runs between the two hemisphere centres.
        return new btCapsuleShape(toBullet(box.x / 2), toBullet(box.y / 2));
    case COLLISION_SHAPE_PLANE:
        return new btBoxShape(btVector3(toBullet(box.x / 2), toBullet(0.05), toBullet(box.z / 2)));
    case COLLISION_SHAPE_CONE:
        return new btConeShape(toBullet(std::max(box.x, box.z) / 2), toBullet(box.y));
    case COLLISION_SHAPE_CYLINDER:
        return new btCylinderShape(toBullet(box * 0.5));
    default:
        return nullptr;
    }
}

btTransform CollisionSceneEntity::transformFromMatrix(const Matrix4& matrix)
{
    const Vector3 c0 = unitAxis(matrix[0]);
    const Vector3 c1 = unitAxis(matrix[1]);
    const Vector3 c2 = unitAxis(matrix[2]);
    const btMatrix3x3 basis(toBullet(c0.x), toBullet(c1.x), toBullet(c2.x), toBullet(c0.y),
                            toBullet(c1.y), toBullet(c2.y), toBullet(c0.z), toBullet(c1.z),
                            toBullet(c2.z));
    return btTransform(basis, toBullet(matrix.getPosition()));
}

}  // namespace Zarnock
