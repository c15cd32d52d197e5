#include "ZarnCollisionScene.h"

#include <algorithm>
#include <cassert>
#include <functional>

#include <btBulletCollisionCommon.h>

#include "ZarnCollisionSceneEntity.h"
#include "ZarnLogger.h"
#include "ZarnSceneEntity.h"

namespace Zarnock {

namespace {

constexpr btScalar worldBound = 1000;

template <typename Match>
CollisionSceneEntity* findFirst(const std::vector<CollisionSceneEntity*>& list, Match match)
{
    const auto found = std::find_if(list.begin(), list.end(), match);
    return found == list.end() ? nullptr : *found;
}

// Matches the collision entities that follow the scene entity; null follows nothing.
auto follows(const SceneEntity* entity)
{
    return [entity](const CollisionSceneEntity* child) {
        return entity && child->getSceneEntity() == entity;
    };
}

template <typename Which>
void updateEnabled(const std::vector<CollisionSceneEntity*>& children, Which which)
{
    for (CollisionSceneEntity* child : children) {
        if (child->enabled && which(child))
            child->Update();
    }
}

bool joins(const btPersistentManifold* manifold, const btCollisionObject* first,
           const btCollisionObject* second)
{
    return manifold->getBody0() == first && manifold->getBody1() == second;
}

}  // namespace

CollisionScene::CollisionScene() : Scene()
{
    initCollisionScene();
}

CollisionScene::CollisionScene(bool newVirtualScene, int broadphaseHandles)
    : Scene(newVirtualScene), maxBroadphaseHandles(broadphaseHandles)
{
    // btAxisSweep3 counts its handles in 16 bits and keeps one for itself.
    assert(broadphaseHandles > 1 && broadphaseHandles <= defaultBroadphaseHandles);
    initCollisionScene();
}

// Bullet's world reads every object it still lists when it is destroyed, so
// the objects leave it before anything is freed.
CollisionScene::~CollisionScene()
{
    takeObjectsOut(collisionWorld);
    // Tracked entities live on and must not call back into this scene.
    for (CollisionSceneEntity* child : collisionChildren) {
        if (SceneEntity* entity = child->getSceneEntity())
            entity->unlinkScene(this);
        delete child;
    }
    collisionChildren.clear();
    freeCollisionSet();
}

void CollisionScene::initCollisionScene()
{
    if (ownWorld && collisionWorld != ownWorld.get()) {
        Logger::log("This scene runs its own world; the collision world is kept\n");
        return;
    }
    // Tracked entities stay listed; their objects leave the old world before
    // it is freed, so they collide no more and removal finds them in no world.
    takeObjectsOut(ownWorld.get());
    freeCollisionSet();
    const btDefaultCollisionConstructionInfo info;
    collisionConfiguration = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfiguration.get());
    broadphase = std::make_unique<btAxisSweep3>(btVector3(-worldBound, -worldBound, -worldBound),
                                                btVector3(worldBound, worldBound, worldBound),
                                                maxBroadphaseHandles, nullptr, false);
    ownWorld = std::make_unique<btCollisionWorld>(dispatcher.get(), broadphase.get(),
                                                  collisionConfiguration.get());
    collisionWorld = ownWorld.get();
}

void CollisionScene::setCollisionWorld(btCollisionWorld* world)
{
    collisionWorld = world ? world : ownWorld.get();
}

// The world first: its destruction uses the broadphase and the dispatcher.
void CollisionScene::freeCollisionSet()
{
    ownWorld.reset();
    broadphase.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
}

void CollisionScene::takeObjectsOut(btCollisionWorld* world)
{
    if (!world)
        return;
    while (const int count = world->getNumCollisionObjects())
        world->removeCollisionObject(world->getCollisionObjectArray()[count - 1]);
}

bool CollisionScene::isInWorld(const btCollisionObject* object) const
{
    const int index = object->getWorldArrayIndex();
    return index >= 0 && index < collisionWorld->getNumCollisionObjects() &&
           collisionWorld->getCollisionObjectArray()[index] == object;
}

// Past its capacity the sweep-and-prune broadphase would hand out its own
// sentinel handle and corrupt itself without a word.
bool CollisionScene::hasRoomForObject() const
{
    return collisionWorld->getBroadphase() != broadphase.get() ||
           collisionWorld->getNumCollisionObjects() < maxCollisionObjects();
}

CollisionSceneEntity* CollisionScene::trackCollision(SceneEntity* entity, int type, int group)
{
    if (!entity)
        return nullptr;
    if (!hasRoomForObject()) {
        // A large level would say it again for every box past the limit.
        if (!fullWorldLogged)
            Logger::log("The collision world holds %d objects; no more are tracked\n",
                        maxCollisionObjects());
        fullWorldLogged = true;
        return nullptr;
    }
    auto* child = new CollisionSceneEntity(entity, type);
    // Bullet sizes an object by its shape; without one it stays out.
    if (child->shape)
        collisionWorld->addCollisionObject(child->collisionObject, static_cast<short>(group), -1);
    else
        Logger::log("Collision shape type %d builds no shape; kept out of the world\n", type);
    collisionChildren.push_back(child);
    // Listed or not, the entity's death must reach this scene.
    entity->linkScene(this);
    return child;
}

CollisionSceneEntity* CollisionScene::addCollisionChild(SceneEntity* entity, int type, int group)
{
    Scene::addEntity(entity);
    return trackCollision(entity, type, group);
}

std::vector<CollisionSceneEntity*>::iterator CollisionScene::findFollower(const SceneEntity* entity)
{
    return std::find_if(collisionChildren.begin(), collisionChildren.end(), follows(entity));
}

void CollisionScene::removeCollision(SceneEntity* entity)
{
    const auto found = findFollower(entity);
    if (found == collisionChildren.end())
        return;
    CollisionSceneEntity* child = *found;
    collisionChildren.erase(found);
    releaseChild(child);
    unlinkIfUnlisted(entity);
}

void CollisionScene::releaseChild(CollisionSceneEntity* child)
{
    if (isInWorld(child->collisionObject))
        collisionWorld->removeCollisionObject(child->collisionObject);
    delete child;
}

bool CollisionScene::keepsEntity(const SceneEntity* entity) const
{
    return std::any_of(collisionChildren.begin(), collisionChildren.end(), follows(entity));
}

void CollisionScene::dropKeptEntity(SceneEntity* entity)
{
    while (keepsEntity(entity))
        removeCollision(entity);
}

void CollisionScene::removeEntity(SceneEntity* entity)
{
    removeCollision(entity);
    Scene::removeEntity(entity);
}

void CollisionScene::enableCollision(SceneEntity* entity, bool newEnabled)
{
    if (CollisionSceneEntity* child = getCollisionByScreenEntity(entity))
        child->enabled = newEnabled;
}

CollisionSceneEntity* CollisionScene::getCollisionByScreenEntity(SceneEntity* entity) const
{
    return findFirst(collisionChildren, follows(entity));
}

CollisionSceneEntity* CollisionScene::getCollisionEntityByObject(
    const btCollisionObject* object) const
{
    return findFirst(collisionChildren, [object](const CollisionSceneEntity* child) {
        return object && child->collisionObject == object;
    });
}

void CollisionScene::Update()
{
    // The bodies lead: they put their entities at places of their own. What
    // follows its entity (a character, a plain child) reads where the
    // entity's parents are, which a body of this pass may place.
    const auto leads = [](const CollisionSceneEntity* child) {
        return child->placesEntityInWorld();
    };
    updateEnabled(collisionChildren, leads);
    updateEnabled(collisionChildren, std::not_fn(leads));
    collisionWorld->performDiscreteCollisionDetection();
    for (CollisionSceneEntity* child : collisionChildren) {
        SceneEntity* entity = child->getSceneEntity();
        if (child->enabled && entity)
            child->lastPosition = entity->getPosition();
    }
}

CollisionResult CollisionScene::sumContacts(const CollisionSceneEntity* a,
                                            const CollisionSceneEntity* b, bool orientedToA) const
{
    CollisionResult result;
    if (!a || !b)
        return result;
    Vector3 normalSum;
    Number distanceSum = 0;
    int count = 0;
    btDispatcher* pairs = collisionWorld->getDispatcher();
    for (int i = 0; i < pairs->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = pairs->getManifoldByIndexInternal(i);
        const bool aFirst = joins(manifold, a->collisionObject, b->collisionObject);
        if (!aFirst && !joins(manifold, b->collisionObject, a->collisionObject))
            continue;
        if (manifold->getNumContacts() == 0)
            continue;
        result.collided = true;
        // Bullet's normal points from the second body towards the first.
        const Number side = orientedToA && aFirst ? -1 : 1;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > 0)
                continue;
            normalSum = normalSum + fromBullet(point.m_normalWorldOnB) * side;
            distanceSum += point.getDistance();
            ++count;
        }
    }
    if (count != 0) {
        result.contactNormal = normalSum * (1.0 / count);
        result.contactDistance = distanceSum / count;
    }
    return result;
}

CollisionResult CollisionScene::testCollision(SceneEntity* a, SceneEntity* b) const
{
    return testCollisionOnCollisionChild_Convex(getCollisionByScreenEntity(a),
                                                getCollisionByScreenEntity(b));
}

CollisionResult CollisionScene::testCollisionOnCollisionChild(CollisionSceneEntity* a,
                                                              CollisionSceneEntity* b) const
{
    return testCollisionOnCollisionChild_Convex(a, b);
}

CollisionResult CollisionScene::testCollisionOnCollisionChild_Convex(CollisionSceneEntity* a,
                                                                     CollisionSceneEntity* b) const
{
    return sumContacts(a, b, false);
}

// Every test reads the same manifolds: the collision objects move only in
// the next collision pass, so the translations of several contacts add up.
void CollisionScene::adjustForCollision(CollisionSceneEntity* entity)
{
    SceneEntity* moved = entity ? entity->getSceneEntity() : nullptr;
    if (!moved)
        return;
    for (const CollisionSceneEntity* other : collisionChildren) {
        if (other == entity)
            continue;
        const CollisionResult contact = sumContacts(entity, other, true);
        if (contact.collided)
            moved->Translate(contact.contactNormal * contact.contactDistance);
    }
}

RayTestResult CollisionScene::getFirstEntityInRay(const Vector3& from, const Vector3& to) const
{
    RayTestResult result;
    const btVector3 start = toBullet(from);
    const btVector3 end = toBullet(to);
    btCollisionWorld::ClosestRayResultCallback callback(start, end);
    collisionWorld->rayTest(start, end, callback);
    if (!callback.hasHit())
        return result;
    // Only the closest object counts, even when it is none of ours.
    if (const CollisionSceneEntity* hit = getCollisionEntityByObject(callback.m_collisionObject)) {
        result.hitEntity = hit->getSceneEntity();
        result.hitNormal = fromBullet(callback.m_hitNormalWorld);
        result.hitPosition = fromBullet(callback.m_hitPointWorld);
    }
    return result;
}

}  // namespace Zarnock
