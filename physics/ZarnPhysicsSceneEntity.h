// The physics children of a physics scene: a rigid body built from the
// collision entity's shape (PhysicsSceneEntity), a capsule carried by Bullet's
// kinematic character controller over a ghost object (PhysicsCharacter), and
// a box chassis driven by Bullet's raycast vehicle (PhysicsVehicle). Each owns
// its Bullet objects and frees them only once they have left the world; the
// physics scene that adds one owns it. Main thread.
#pragma once

#include <vector>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "ZarnCollisionSceneEntity.h"
#include "ZarnLifetime.h"

class btCollisionObject;
class btCollisionWorld;
class btDefaultVehicleRaycaster;
class btKinematicCharacterController;
class btPairCachingGhostObject;
class btRigidBody;

namespace Zarnock {

// Wakes whatever shares a contact manifold of the world with the object.
// Bullet keeps the contacts of sleeping pairs but wakes nothing when one
// side leaves or moves, so this runs before a body goes or is warped.
void wakeObjectsTouching(btCollisionWorld* world, const btCollisionObject* object);

class PhysicsSceneEntity : public CollisionSceneEntity {
public:
    // A character (type COLLISION_SHAPE_CHARACTER) gets no rigid body; any
    // other type one of the given mass, static when the mass is 0.
    PhysicsSceneEntity(SceneEntity* entity, int type, Number mass, Number friction,
                       Number restitution);
    // The rigid body and its motion state, then the base's.
    ~PhysicsSceneEntity() override;

    // The body's transform with the entity's own scale put back becomes the
    // entity's place in the world (Entity::placeInWorld): held there while
    // a physics scene steps the body. Its position fields stay as they were.
    void Update() override;
    // Leaves the world first (leaveWorld).
    void releaseEntity() override;
    // A body does; a character follows its parents.
    bool placesEntityInWorld() const override { return rigidBody != nullptr; }

    // A physics scene lists the child from joinWorld to leaveWorld. Only
    // meanwhile is anything stepped and placed, so only meanwhile does a body
    // hold its entity's matrix (Entity::lockMatrix), a vehicle its wheels'
    // too, and a character its entity's moves (Entity::beginPhysicsMoves).
    void joinWorld(btCollisionWorld* newWorld);
    void leaveWorld();

    // The rigid-body operations do nothing without a rigid body.
    void setFriction(Number friction);
    // Both wake a body that sleeps at rest.
    void setVelocity(Vector3 velocity);
    // Velocities stay; without resetRotation the entity's current rotation.
    // What rested on the body at its old place wakes too. A body that a
    // scene steps puts its entity at the new place at once (Update).
    void warpTo(Vector3 position, bool resetRotation);

    // The scripts' own flag; the scenes read the base's.
    bool enabled = true;
    btRigidBody* rigidBody = nullptr;
    Number mass = 0;
    // The world of the physics scene that lists it, or null: the warps wake
    // what touches the child there.
    btCollisionWorld* world = nullptr;

protected:
    // Takes or lets go of the entities the child moves while a scene steps
    // it: the entity's matrix for a body, its moves for a character.
    virtual void holdEntities();
    virtual void releaseEntities();
};

class PhysicsCharacter : public PhysicsSceneEntity {
public:
    PhysicsCharacter(SceneEntity* entity, Number mass, Number friction, Number stepHeight);
    // Frees the controller, the ghost and the shape, except while the ghost
    // is still in a world, which reads them: a removal that a running step
    // holds back frees them once the ghost is out (it watches this life).
    ~PhysicsCharacter() override;

    // The entity's position follows the ghost, in the space of its drawing
    // parent (Entity::toParentSpace); its rotation never changes.
    void Update() override;

    // A displacement per simulation sub-step.
    void setWalkDirection(Vector3 direction);
    void jump();
    // Moves the ghost and, at once, the entity; what rested on it wakes.
    void warpCharacter(Vector3 position);
    bool onGround() const;
    void setMaxJumpHeight(Number height);
    void setFallSpeed(Number speed);
    void setJumpSpeed(Number speed);

    LifetimeWatch watchLife() const { return lifetime.watch(); }

    btKinematicCharacterController* controller = nullptr;
    btPairCachingGhostObject* ghostObject = nullptr;

private:
    Lifetime lifetime;
};

struct PhysicsVehicleWheelInfo {
    // The entity, or null once it has been deleted.
    SceneEntity* liveWheelEntity() const { return wheelLife.alive() ? wheelEntity : nullptr; }

    // The wheel's index in the Bullet vehicle.
    int wheelIndex = 0;
    // Not owned: a script may delete it while the vehicle drives on.
    SceneEntity* wheelEntity = nullptr;
    LifetimeWatch wheelLife;
};

class PhysicsVehicle : public PhysicsSceneEntity {
public:
    // The raycaster is not kept: the physics scene builds the Bullet vehicle.
    PhysicsVehicle(SceneEntity* entity, Number mass, Number friction,
                   btDefaultVehicleRaycaster* raycaster);
    // The wheels, the Bullet vehicle and its raycaster, then the base's.
    ~PhysicsVehicle() override;

    // Wheel entities (null or deleted ones skipped), then the chassis entity.
    void Update() override;
    // The wheels are let go as well.
    void releaseEntity() override;

    // Without a Bullet vehicle (one made outside a physics scene) the wheel
    // operations do nothing; a wheel index not below the count is ignored.
    void addWheel(SceneEntity* wheelEntity, Vector3 connectionPoint, Vector3 wheelDirection,
                  Vector3 wheelAxle, Number suspensionRestLength, Number wheelRadius,
                  bool isFrontWheel, Number suspensionStiffness = 20, Number suspensionDamping = 1,
                  Number suspensionCompression = 4, Number wheelFriction = 10000,
                  Number rollInfluence = 0.5);
    void applyEngineForce(Number force, unsigned int wheelIndex);
    void setSteeringValue(Number value, unsigned int wheelIndex);
    void setBrake(Number value, unsigned int wheelIndex);
    // The chassis at the position, unturned and at rest; what rested on it
    // wakes. A vehicle that a scene steps places its entities at once.
    void warpVehicle(Vector3 position);

    // Bullet's defaults: 5.88, 0.83, 0.88, 500 cm, 10.5, 6000.
    btRaycastVehicle::btVehicleTuning tuning;
    btRaycastVehicle* vehicle = nullptr;
    std::vector<PhysicsVehicleWheelInfo> wheels;
    // Owned once the physics scene has built the vehicle over it.
    btDefaultVehicleRaycaster* raycaster = nullptr;

protected:
    void holdEntities() override;
    void releaseEntities() override;

private:
    bool hasWheel(unsigned int wheelIndex) const;
    void releaseWheels();
};

}  // namespace Zarnock
