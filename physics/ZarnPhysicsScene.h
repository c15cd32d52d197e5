// A collision scene whose world is a Bullet discrete dynamics world: physics
// children (rigid bodies, characters, vehicles) that it owns beside its plain
// collision children, stepped each frame in fixed sub-steps of 1/60 s, with a
// PhysicsSceneEvent (code PHYSICS_CONTACT) dispatched from the scene for every
// penetrating contact point after each sub-step. Listeners may remove bodies,
// delete entities or delete the scene: what they ask for during a step is
// carried out once Bullet has returned. Main thread.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "ZarnCollisionScene.h"
#include "ZarnEvent.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;

namespace Zarnock {

class PhysicsCharacter;
class PhysicsSceneEntity;
class PhysicsVehicle;

constexpr int PHYSICS_CONTACT = 0;

class PhysicsSceneEvent : public Event {
public:
    PhysicsSceneEvent();

    // The contact's two bodies; null for a character's ghost, a plain
    // collision child or a body of no physics child.
    PhysicsSceneEntity* entityA = nullptr;
    PhysicsSceneEntity* entityB = nullptr;
    Number appliedImpulse = 0;
    Vector3 positionOnA;
    Vector3 positionOnB;
    Vector3 worldNormalOnB;
};

class PhysicsScene : public CollisionScene {
public:
    // A value below 1 steps at most one sub-step per frame.
    explicit PhysicsScene(int maxSubSteps);
    // Frees every child and the world in an order that never reads freed
    // memory; from inside the scene's own step the step frees them.
    ~PhysicsScene() override;

    // The physics child (when there is one), then the collision scene's removal.
    void removeEntity(SceneEntity* entity) override;
    // simulate() with the core's elapsed time of the frame.
    void Update() override;

    // One frame of the given length (at most 1 s): children in, the step,
    // then the collision pass. Returns the sub-steps run; none from inside a
    // step of this scene.
    int simulate(Number seconds);

    // Null (logged) for a code that builds no rigid body: COLLISION_SHAPE_NONE,
    // the character's code and codes outside 0 .. 8; null for a null entity.
    PhysicsSceneEntity* trackPhysicsChild(SceneEntity* entity, int type = 0, Number mass = 0,
                                          Number friction = 1, Number restitution = 0,
                                          int group = 1);
    // Scene::addEntity, then trackPhysicsChild: a refused code leaves the
    // entity in the list without a body.
    PhysicsSceneEntity* addPhysicsChild(SceneEntity* entity, int type = 0, Number mass = 0,
                                        Number friction = 1, Number restitution = 0, int group = 1);
    // The entity's newest physics child leaves and is deleted, then the
    // collision scene's removal runs for the entity. Whatever leaves the
    // world wakes the bodies that touch it.
    void removePhysicsChild(SceneEntity* entity);
    PhysicsCharacter* addCharacterChild(SceneEntity* entity, Number mass, Number friction,
                                        Number stepHeight, int group = 1);
    // Scene::addEntity, then the vehicle; null (logged) for a mass of 0 or
    // less, which the suspension divides by, with the entity left listed.
    PhysicsVehicle* addVehicleChild(SceneEntity* entity, Number mass, Number friction,
                                    int group = 1);
    // Out of the world and the lists, not deleted: the caller owns it now.
    void removeCharacterChild(PhysicsCharacter* character);

    // The newest physics child that follows the entity, or null.
    PhysicsSceneEntity* getPhysicsEntityBySceneEntity(SceneEntity* entity) const;
    // The first physics child whose rigid body is the object, or null.
    PhysicsSceneEntity* getPhysicsEntityByCollisionObject(const btCollisionObject* object) const;

    // Wakes every body of the world, so sleeping ones take the new gravity.
    void setGravity(Vector3 gravity);
    void warpEntity(SceneEntity* entity, Vector3 position, bool resetRotation = false);
    void setVelocity(SceneEntity* entity, Vector3 velocity);

    // One event per contact point at a distance below 0. The points of the
    // whole world are gathered before the first is dispatched.
    void processWorldCollisions();

    btDiscreteDynamicsWorld* getPhysicsWorld() const { return physicsWorld; }

    // The fixed sub-step of the simulation.
    static constexpr float fixedTimeStep = 1.0f / 60.0f;

protected:
    // Physics children leave through their own kind's removal; during a step
    // whatever leaves is parked until Bullet returns.
    void releaseChild(CollisionSceneEntity* child) override;

private:
    struct Simulation;
    class Hold;

    void initPhysicsScene();
    bool isStepping() const;
    bool acceptsBody(const SceneEntity* entity, int type) const;
    void adopt(PhysicsSceneEntity* child);
    void detach(PhysicsSceneEntity* child);
    void dispatchContacts(std::vector<std::unique_ptr<PhysicsSceneEvent>> events);
    Number frameSeconds() const;

    int maxSubSteps = 0;
    btDiscreteDynamicsWorld* physicsWorld = nullptr;
    // In order of adding; each also stands in collisionChildren.
    std::vector<PhysicsSceneEntity*> physicsChildren;
    // The listed children by rigid body: the contact pass looks up both
    // bodies of every penetrating point.
    std::unordered_map<const btCollisionObject*, PhysicsSceneEntity*> childrenByBody;
    // Shared with a running step, which outlives a scene deleted inside it.
    std::shared_ptr<Simulation> simulation;
};

// The world's internal tick callback: the contact events of the sub-step
// that just ended, for the scene in the world's user info (none once the
// scene is gone).
void worldTickCallback(btDynamicsWorld* world, float timeStep);

}  // namespace Zarnock
