// A 3D scene with a Bullet collision world beside its entity list. Each
// tracked scene entity gets a CollisionSceneEntity that the scene owns (never
// the scene entity); an entity that dies takes its collision entities along,
// listed or not. Update moves the enabled collision entities to their
// entities and runs collision detection; the pair tests and the push-out read
// the contact manifolds that pass left behind. Owns its Bullet objects. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnScene.h"
#include "ZarnVector3.h"

class btAxisSweep3;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionWorld;
class btDefaultCollisionConfiguration;

namespace Zarnock {

class CollisionSceneEntity;
class SceneEntity;

struct CollisionResult {
    // Some manifold of the pair holds a contact point.
    bool collided = false;
    // Averages over the points at distance 0 or less; the normal is Bullet's
    // normal on the manifold's second body.
    Vector3 contactNormal;
    Number contactDistance = 0;
    bool hasNewPosition = false;
    Vector3 newPosition;
};

struct RayTestResult {
    SceneEntity* hitEntity = nullptr;
    Vector3 hitNormal;
    Vector3 hitPosition;
};

class CollisionScene : public Scene {
public:
    CollisionScene();
    // Fewer broadphase handles make a world that fills with fewer objects.
    explicit CollisionScene(bool virtualScene, int broadphaseHandles = defaultBroadphaseHandles);
    ~CollisionScene() override;
    CollisionScene(const CollisionScene&) = delete;
    CollisionScene& operator=(const CollisionScene&) = delete;

    // The entity's collision entity, if any, then the entity leaves the list.
    void removeEntity(SceneEntity* entity) override;
    // The collision pass: move (children that place their entity in the
    // world first, then the rest, each in tracking order), detect, note
    // positions.
    void Update() override;
    // Scene::addEntity, then trackCollision.
    virtual CollisionSceneEntity* addCollisionChild(SceneEntity* entity, int type = 0,
                                                    int group = 1);

    // A fresh, empty configuration, dispatcher, broadphase and world in place
    // of the current ones. Collision entities already tracked stay listed
    // but are in no world: they collide no more and can still be removed. A
    // scene that runs a world of its own (a physics scene) logs and keeps it.
    void initCollisionScene();
    // Null for a null entity, or when the broadphase is full (logged the first
    // time in the scene's life). A code that builds no shape gives a
    // collision entity kept out of the world.
    CollisionSceneEntity* trackCollision(SceneEntity* entity, int type = 0, int group = 1);
    // The entity's first collision entity leaves the world and is deleted.
    void removeCollision(SceneEntity* entity);
    void enableCollision(SceneEntity* entity, bool enabled);

    // First match in tracking order, or null. Takes a scene entity.
    CollisionSceneEntity* getCollisionByScreenEntity(SceneEntity* entity) const;
    CollisionSceneEntity* getCollisionEntityByObject(const btCollisionObject* object) const;

    // Read from the manifolds of the last collision pass; symmetric in a, b.
    CollisionResult testCollision(SceneEntity* a, SceneEntity* b) const;
    CollisionResult testCollisionOnCollisionChild(CollisionSceneEntity* a,
                                                  CollisionSceneEntity* b) const;
    CollisionResult testCollisionOnCollisionChild_Convex(CollisionSceneEntity* a,
                                                         CollisionSceneEntity* b) const;
    // Translates the entity's scene entity out of every body it touches.
    void adjustForCollision(CollisionSceneEntity* entity);
    // The closest object on the segment, when it is one of this scene's.
    RayTestResult getFirstEntityInRay(const Vector3& from, const Vector3& to) const;

    static constexpr int defaultBroadphaseHandles = 16384;
    // Every broadphase that initCollisionScene builds has this many handles.
    const int maxBroadphaseHandles = defaultBroadphaseHandles;
    // btAxisSweep3 keeps one of its handles for itself.
    int maxCollisionObjects() const { return maxBroadphaseHandles - 1; }

protected:
    // Owned, in tracking order; an entity tracked twice stands here twice.
    std::vector<CollisionSceneEntity*> collisionChildren;
    // The world every operation uses. A derived scene may point it at a world
    // of its own (setCollisionWorld); it owns that world and points this back
    // at the scene's own world (null) before it dies.
    btCollisionWorld* collisionWorld = nullptr;
    void setCollisionWorld(btCollisionWorld* world);

    // A collision entity that removal took out of collisionChildren leaves
    // the world and is deleted; a derived scene may route its own kinds.
    virtual void releaseChild(CollisionSceneEntity* child);
    bool isInWorld(const btCollisionObject* object) const;

    // An entity is kept while a collision entity follows it; a dying one
    // takes all of them along.
    bool keepsEntity(const SceneEntity* entity) const override;
    void dropKeptEntity(SceneEntity* entity) override;

private:
    // Sums the pair's contact points. When orientedToA, each normal is turned
    // to point from a into the other body, whichever body Bullet made a.
    CollisionResult sumContacts(const CollisionSceneEntity* a, const CollisionSceneEntity* b,
                                bool orientedToA) const;
    bool hasRoomForObject() const;
    void takeObjectsOut(btCollisionWorld* world);
    void freeCollisionSet();
    std::vector<CollisionSceneEntity*>::iterator findFollower(const SceneEntity* entity);

    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btAxisSweep3> broadphase;
    std::unique_ptr<btCollisionWorld> ownWorld;
    bool fullWorldLogged = false;
};

}  // namespace Zarnock
