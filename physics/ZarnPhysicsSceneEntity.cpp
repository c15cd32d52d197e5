#include "ZarnPhysicsSceneEntity.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include "ZarnLogger.h"
#include "ZarnSceneEntity.h"

namespace Zarnock {

namespace {

// The engine's row-vector matrix of a Bullet transform: row j is basis column
// j times the entity's scale on that axis, as Entity::rebuildTransformMatrix
// builds it, so a scaled entity keeps its size on screen.
Matrix4 matrixFromTransform(const btTransform& transform, const Vector3& scale)
{
    const btMatrix3x3& basis = transform.getBasis();
    const Number axisScale[3] = {scale.x, scale.y, scale.z};
    Matrix4 matrix;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            matrix[j][i] = basis[i][j] * axisScale[j];
        matrix[j][3] = 0;
    }
    const btVector3& origin = transform.getOrigin();
    matrix.setPosition(origin.x(), origin.y(), origin.z());
    return matrix;
}

// The body's transform is where the entity is in the world, at its own scale.
void follow(SceneEntity* entity, const btTransform& transform)
{
    if (entity)
        entity->placeInWorld(matrixFromTransform(transform, entity->getScale()));
}

// The wheels' entities that live.
template <typename Act>
void forEachWheelEntity(const std::vector<PhysicsVehicleWheelInfo>& wheels, Act act)
{
    for (const PhysicsVehicleWheelInfo& wheel : wheels) {
        if (SceneEntity* entity = wheel.liveWheelEntity())
            act(entity);
    }
}

// Where a body or a character starts: where its entity is drawn.
btTransform worldTransformOf(SceneEntity* entity)
{
    if (!entity)
        return btTransform::getIdentity();
    return CollisionSceneEntity::transformFromMatrix(entity->getDrawnWorldMatrix());
}

}  // namespace

void wakeObjectsTouching(btCollisionWorld* world, const btCollisionObject* object)
{
    if (!world || !object)
        return;
    btDispatcher* pairs = world->getDispatcher();
    for (int i = 0; i < pairs->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = pairs->getManifoldByIndexInternal(i);
        if (manifold->getBody0() == object)
            manifold->getBody1()->activate();
        else if (manifold->getBody1() == object)
            manifold->getBody0()->activate();
    }
}

// A character builds its own objects, from its own start.
PhysicsSceneEntity::PhysicsSceneEntity(SceneEntity* entity, int newType, Number newMass,
                                       Number friction, Number restitution)
    : CollisionSceneEntity(entity, newType), mass(newMass)
{
    if (newType == COLLISION_SHAPE_CHARACTER)
        return;
    btVector3 inertia(0, 0, 0);
    if (newMass != 0 && shape)
        shape->calculateLocalInertia(toBullet(newMass), inertia);
    auto* motionState = new btDefaultMotionState(worldTransformOf(entity));
    const btRigidBody::btRigidBodyConstructionInfo info(toBullet(newMass), motionState, shape,
                                                        inertia);
    rigidBody = new btRigidBody(info);
    rigidBody->setFriction(toBullet(friction));
    rigidBody->setRestitution(toBullet(restitution));
}

PhysicsSceneEntity::~PhysicsSceneEntity()
{
    PhysicsSceneEntity::releaseEntity();
    if (rigidBody)
        delete rigidBody->getMotionState();
    delete rigidBody;
}

void PhysicsSceneEntity::releaseEntity()
{
    leaveWorld();
    CollisionSceneEntity::releaseEntity();
}

void PhysicsSceneEntity::joinWorld(btCollisionWorld* newWorld)
{
    world = newWorld;
    holdEntities();
}

void PhysicsSceneEntity::leaveWorld()
{
    if (world)
        releaseEntities();
    world = nullptr;
}

// A character (no rigid body) moves its entity's position, a body its matrix.
void PhysicsSceneEntity::holdEntities()
{
    SceneEntity* entity = getSceneEntity();
    if (!entity)
        return;
    if (rigidBody)
        entity->lockMatrix();
    else
        entity->beginPhysicsMoves();
}

void PhysicsSceneEntity::releaseEntities()
{
    SceneEntity* entity = getSceneEntity();
    if (!entity)
        return;
    if (rigidBody)
        entity->unlockMatrix();
    else
        entity->endPhysicsMoves();
}

void PhysicsSceneEntity::Update()
{
    if (rigidBody)
        follow(getSceneEntity(), rigidBody->getWorldTransform());
}

void PhysicsSceneEntity::setFriction(Number friction)
{
    if (rigidBody)
        rigidBody->setFriction(toBullet(friction));
}

void PhysicsSceneEntity::setVelocity(Vector3 velocity)
{
    if (!rigidBody)
        return;
    rigidBody->setLinearVelocity(toBullet(velocity));
    // A body at rest sleeps, and a sleeping body ignores its velocity.
    rigidBody->activate();
}

// The rotation is read from the entity's matrix as it stands, not rebuilt.
void PhysicsSceneEntity::warpTo(Vector3 position, bool resetRotation)
{
    if (!rigidBody)
        return;
    btTransform transform = btTransform::getIdentity();
    SceneEntity* entity = getSceneEntity();
    if (!resetRotation && entity)
        transform = transformFromMatrix(entity->getWorldMatrix());
    transform.setOrigin(toBullet(position));
    wakeObjectsTouching(world, rigidBody);
    rigidBody->setCenterOfMassTransform(transform);
    // Woken, or a body warped off its rest would hang where it was put.
    rigidBody->activate();
    if (world)
        Update();
}

PhysicsCharacter::PhysicsCharacter(SceneEntity* entity, Number newMass, Number friction,
                                   Number stepHeight)
    : PhysicsSceneEntity(entity, COLLISION_SHAPE_CHARACTER, newMass, friction, 1),
      ghostObject(new btPairCachingGhostObject())
{
    const btTransform start = worldTransformOf(entity);
    ghostObject->setWorldTransform(start);
    if (shape)
        ghostObject->setCollisionShape(shape);
    ghostObject->setFriction(toBullet(friction));
    ghostObject->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    controller = new btKinematicCharacterController(ghostObject, convexShape, toBullet(stepHeight),
                                                    btVector3(0, 1, 0));
    // The controller turns the ghost from its own +z up to the up given,
    // which would lay the capsule on its side: it is placed again.
    ghostObject->setWorldTransform(start);
}

PhysicsCharacter::~PhysicsCharacter()
{
    if (ghostObject->getBroadphaseHandle()) {
        // The world still reads the ghost, its shape and the controller; a
        // removal held back until the step ends frees them after it.
        shape = nullptr;
        convexShape = nullptr;
        return;
    }
    delete controller;
    delete ghostObject;
}

void PhysicsCharacter::Update()
{
    SceneEntity* entity = getSceneEntity();
    if (!entity)
        return;
    Matrix4 place;
    const btVector3& origin = ghostObject->getWorldTransform().getOrigin();
    place.setPosition(origin.x(), origin.y(), origin.z());
    entity->setPosition(entity->toParentSpace(place).getPosition());
    entity->rebuildTransformMatrix();
    entity->dirtyMatrix(true);
}

void PhysicsCharacter::setWalkDirection(Vector3 direction)
{
    controller->setWalkDirection(toBullet(direction));
}

void PhysicsCharacter::jump()
{
    controller->jump();
}

void PhysicsCharacter::warpCharacter(Vector3 position)
{
    wakeObjectsTouching(world, ghostObject);
    controller->warp(toBullet(position));
    Update();
}

bool PhysicsCharacter::onGround() const
{
    return controller->onGround();
}

void PhysicsCharacter::setMaxJumpHeight(Number height)
{
    controller->setMaxJumpHeight(toBullet(height));
}

void PhysicsCharacter::setFallSpeed(Number speed)
{
    controller->setFallSpeed(toBullet(speed));
}

void PhysicsCharacter::setJumpSpeed(Number speed)
{
    controller->setJumpSpeed(toBullet(speed));
}

PhysicsVehicle::PhysicsVehicle(SceneEntity* entity, Number newMass, Number friction,
                               btDefaultVehicleRaycaster*)
    : PhysicsSceneEntity(entity, COLLISION_SHAPE_BOX, newMass, friction, 1)
{
}

// The base's destructor lets go of the chassis entity; the wheels are this
// part's to let go of while it still knows them.
PhysicsVehicle::~PhysicsVehicle()
{
    if (world)
        releaseWheels();
    delete vehicle;
    delete raycaster;
}

void PhysicsVehicle::releaseEntity()
{
    PhysicsSceneEntity::releaseEntity();
    for (PhysicsVehicleWheelInfo& wheel : wheels)
        wheel.wheelEntity = nullptr;
}

void PhysicsVehicle::holdEntities()
{
    forEachWheelEntity(wheels, [](SceneEntity* wheel) { wheel->lockMatrix(); });
    PhysicsSceneEntity::holdEntities();
}

void PhysicsVehicle::releaseEntities()
{
    releaseWheels();
    PhysicsSceneEntity::releaseEntities();
}

void PhysicsVehicle::releaseWheels()
{
    forEachWheelEntity(wheels, [](SceneEntity* wheel) { wheel->unlockMatrix(); });
}

void PhysicsVehicle::Update()
{
    for (const PhysicsVehicleWheelInfo& wheel : wheels) {
        // From the body's own transform, which the chassis entity follows:
        // the motion state's interpolated one lags a sub-step behind it.
        vehicle->updateWheelTransform(wheel.wheelIndex, false);
        follow(wheel.liveWheelEntity(), vehicle->getWheelTransformWS(wheel.wheelIndex));
    }
    PhysicsSceneEntity::Update();
}

void PhysicsVehicle::addWheel(SceneEntity* wheelEntity, Vector3 connectionPoint,
                              Vector3 wheelDirection, Vector3 wheelAxle,
                              Number suspensionRestLength, Number wheelRadius, bool isFrontWheel,
                              Number suspensionStiffness, Number suspensionDamping,
                              Number suspensionCompression, Number wheelFriction,
                              Number rollInfluence)
{
    if (!vehicle) {
        Logger::log("A vehicle outside a physics scene takes no wheels\n");
        return;
    }
    const int index = static_cast<int>(wheels.size());
    vehicle->addWheel(toBullet(connectionPoint), toBullet(wheelDirection), toBullet(wheelAxle),
                      toBullet(suspensionRestLength), toBullet(wheelRadius), tuning, isFrontWheel);
    btWheelInfo& info = vehicle->getWheelInfo(index);
    info.m_suspensionStiffness = toBullet(suspensionStiffness);
    info.m_wheelsDampingRelaxation = toBullet(suspensionDamping);
    info.m_wheelsDampingCompression = toBullet(suspensionCompression);
    info.m_frictionSlip = toBullet(wheelFriction);
    info.m_rollInfluence = toBullet(rollInfluence);
    const LifetimeWatch wheelLife = wheelEntity ? wheelEntity->watchLife() : LifetimeWatch();
    wheels.push_back({index, wheelEntity, wheelLife});
    if (world && wheelEntity)
        wheelEntity->lockMatrix();
}

bool PhysicsVehicle::hasWheel(unsigned int wheelIndex) const
{
    return vehicle && wheelIndex < wheels.size();
}

void PhysicsVehicle::applyEngineForce(Number force, unsigned int wheelIndex)
{
    if (hasWheel(wheelIndex))
        vehicle->applyEngineForce(toBullet(force), static_cast<int>(wheelIndex));
}

void PhysicsVehicle::setSteeringValue(Number value, unsigned int wheelIndex)
{
    if (hasWheel(wheelIndex))
        vehicle->setSteeringValue(toBullet(value), static_cast<int>(wheelIndex));
}

void PhysicsVehicle::setBrake(Number value, unsigned int wheelIndex)
{
    if (hasWheel(wheelIndex))
        vehicle->setBrake(toBullet(value), static_cast<int>(wheelIndex));
}

void PhysicsVehicle::warpVehicle(Vector3 position)
{
    btTransform transform = btTransform::getIdentity();
    transform.setOrigin(toBullet(position));
    wakeObjectsTouching(world, rigidBody);
    rigidBody->setCenterOfMassTransform(transform);
    rigidBody->setLinearVelocity(btVector3(0, 0, 0));
    rigidBody->setAngularVelocity(btVector3(0, 0, 0));
    if (world)
        Update();
}

}  // namespace Zarnock
