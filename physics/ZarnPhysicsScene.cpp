#include "ZarnPhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include "ZarnCore.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnSceneEntity.h"

namespace Zarnock {

namespace {

// What takes a child out of the world: its body, ghost or plain object, the
// action that drives it (controller or vehicle), and the child itself when
// it is to be deleted afterwards. A character the caller keeps may be
// deleted while its departure waits for a step to end: the character then
// leaves its ghost, controller and shape to the departure, which frees them
// once the ghost is out, without touching the character.
struct Departure {
    btCollisionObject* object = nullptr;
    btActionInterface* action = nullptr;
    CollisionSceneEntity* owned = nullptr;
    std::optional<LifetimeWatch> keptCharacter;
    btCollisionShape* keptShape = nullptr;
};

Departure departureOf(CollisionSceneEntity* child, bool deleteAfter)
{
    Departure departure;
    departure.object = child->collisionObject;
    departure.owned = deleteAfter ? child : nullptr;
    if (auto* character = dynamic_cast<PhysicsCharacter*>(child)) {
        departure.object = character->ghostObject;
        departure.action = character->controller;
        if (!deleteAfter) {
            departure.keptCharacter = character->watchLife();
            departure.keptShape = character->shape;
        }
    } else if (auto* body = dynamic_cast<PhysicsSceneEntity*>(child)) {
        departure.object = body->rigidBody;
        if (auto* vehicle = dynamic_cast<PhysicsVehicle*>(child))
            departure.action = vehicle->vehicle;
    }
    // Its entity may die before the child is deleted; nothing reads it then.
    if (deleteAfter)
        child->releaseEntity();
    return departure;
}

// What rested on the object wakes first, or it would sleep on in the air.
void leave(btDiscreteDynamicsWorld& world, const Departure& departure)
{
    if (departure.action)
        world.removeAction(departure.action);
    btCollisionObject* object = departure.object;
    if (object && object->getBroadphaseHandle()) {
        wakeObjectsTouching(&world, object);
        if (btRigidBody* body = btRigidBody::upcast(object))
            world.removeRigidBody(body);
        else
            world.removeCollisionObject(object);
    }
    delete departure.owned;
    // Their destructors are virtual: each goes as the kind Bullet made.
    if (departure.keptCharacter && !departure.keptCharacter->alive()) {
        delete departure.action;
        delete departure.object;
        delete departure.keptShape;
    }
}

template <typename List>
auto findLast(List& list, const SceneEntity* entity)
{
    const auto found = std::find_if(list.rbegin(), list.rend(), [entity](const auto* child) {
        return entity && child->getSceneEntity() == entity;
    });
    return found == list.rend() ? list.end() : std::prev(found.base());
}

template <typename List, typename T>
void eraseOne(List& list, const T* item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end())
        list.erase(found);
}

bool isFinitePositive(Number value)
{
    return value > 0 && std::isfinite(value);
}

}  // namespace

// The Bullet objects in the order they are built, so that they are destroyed
// in the reverse one: the world, the broadphase, the ghost-pair callback its
// pair cache holds, the solver, the dispatcher, the configuration. A step or
// a contact dispatch holds it (busy) while scripts may run; what leaves the
// world meanwhile waits here for the outermost hold to end.
struct PhysicsScene::Simulation {
    btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
    btCollisionDispatcher dispatcher{&configuration};
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghostPairCallback;
    btDbvtBroadphase broadphase;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<Departure> departures;
    int busy = 0;

    ~Simulation() { carryOutDepartures(); }

    void release(const Departure& departure)
    {
        if (busy > 0)
            departures.push_back(departure);
        else
            leave(world, departure);
    }

    void carryOutDepartures()
    {
        // Deleting a child runs no script, so nothing joins the list meanwhile.
        for (const Departure& departure : departures)
            leave(world, departure);
        departures.clear();
    }
};

// Keeps the simulation alive and busy for one step or dispatch; the last
// hold to end carries out the departures. Touches no scene, which may be gone.
class PhysicsScene::Hold {
public:
    explicit Hold(const std::shared_ptr<Simulation>& newHeld) : held(newHeld) { ++newHeld->busy; }
    ~Hold()
    {
        if (--held->busy == 0)
            held->carryOutDepartures();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    std::shared_ptr<Simulation> held;
};

void worldTickCallback(btDynamicsWorld* world, float)
{
    if (auto* scene = static_cast<PhysicsScene*>(world->getWorldUserInfo()))
        scene->processWorldCollisions();
}

PhysicsSceneEvent::PhysicsSceneEvent()
{
    eventType = "PhysicsSceneEvent";
}

PhysicsScene::PhysicsScene(int newMaxSubSteps) : CollisionScene(), maxSubSteps(newMaxSubSteps)
{
    initPhysicsScene();
}

void PhysicsScene::initPhysicsScene()
{
    simulation = std::make_shared<Simulation>();
    physicsWorld = &simulation->world;
    physicsWorld->setGravity(btVector3(0, -10, 0));
    physicsWorld->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(
        &simulation->ghostPairCallback);
    setCollisionWorld(physicsWorld);
    physicsWorld->setInternalTickCallback(worldTickCallback, this);
}

PhysicsScene::~PhysicsScene()
{
    // A step that is still running dispatches nothing more.
    physicsWorld->setWorldUserInfo(nullptr);
    for (CollisionSceneEntity* child : collisionChildren) {
        if (SceneEntity* entity = child->getSceneEntity())
            entity->unlinkScene(this);
        simulation->release(departureOf(child, true));
    }
    collisionChildren.clear();
    physicsChildren.clear();
    childrenByBody.clear();
    setCollisionWorld(nullptr);
    // The last holder frees the world: this scene, or the running step.
    simulation.reset();
}

bool PhysicsScene::isStepping() const
{
    return simulation->busy > 0;
}

Number PhysicsScene::frameSeconds() const
{
    const Core* core = CoreServices::getInstance()->getCore();
    return core ? core->getElapsed() : 0;
}

void PhysicsScene::Update()
{
    simulate(frameSeconds());
}

int PhysicsScene::simulate(Number seconds)
{
    // Bullet's step is not re-entrant.
    if (isStepping())
        return 0;
    for (PhysicsSceneEntity* child : physicsChildren)
        child->Update();
    const LifetimeWatch life = watch();
    const int mostSteps = std::max(1, maxSubSteps);
    int steps = 0;
    {
        const Hold hold(simulation);
        const Number frame = isFinitePositive(seconds) ? std::min<Number>(seconds, 1) : 0;
        // Bullet answers the sub-steps that fit, not those it ran.
        steps = std::min(mostSteps, simulation->world.stepSimulation(static_cast<btScalar>(frame),
                                                                     mostSteps, fixedTimeStep));
    }
    if (life.alive())
        CollisionScene::Update();
    return steps;
}

void PhysicsScene::processWorldCollisions()
{
    std::vector<std::unique_ptr<PhysicsSceneEvent>> events;
    btDispatcher* contacts = physicsWorld->getDispatcher();
    const int manifolds = contacts->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = contacts->getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (!(point.getDistance() < 0))
                continue;
            auto event = std::make_unique<PhysicsSceneEvent>();
            event->positionOnA = fromBullet(point.getPositionWorldOnA());
            event->positionOnB = fromBullet(point.getPositionWorldOnB());
            event->worldNormalOnB = fromBullet(point.m_normalWorldOnB);
            event->appliedImpulse = point.getAppliedImpulse();
            event->entityA = getPhysicsEntityByCollisionObject(manifold->getBody0());
            event->entityB = getPhysicsEntityByCollisionObject(manifold->getBody1());
            events.push_back(std::move(event));
        }
    }
    dispatchContacts(std::move(events));
}

// The children named by the events stay alive until the hold ends, even when
// a listener removes them; a listener that deletes the scene ends the loop.
void PhysicsScene::dispatchContacts(std::vector<std::unique_ptr<PhysicsSceneEvent>> events)
{
    const Hold hold(simulation);
    const LifetimeWatch life = watch();
    for (std::unique_ptr<PhysicsSceneEvent>& event : events) {
        dispatchEvent(event.release(), PHYSICS_CONTACT);
        if (!life.alive())
            return;
    }
}

bool PhysicsScene::acceptsBody(const SceneEntity* entity, int type) const
{
    if (!entity)
        return false;
    const bool buildsBody = type >= COLLISION_SHAPE_BOX && type <= COLLISION_SHAPE_CYLINDER &&
                            type != COLLISION_SHAPE_NONE && type != COLLISION_SHAPE_CHARACTER;
    if (!buildsBody)
        Logger::log("Collision shape type %d builds no rigid body; none is made\n", type);
    return buildsBody;
}

void PhysicsScene::adopt(PhysicsSceneEntity* child)
{
    physicsChildren.push_back(child);
    collisionChildren.push_back(child);
    if (child->rigidBody)
        childrenByBody[child->rigidBody] = child;
    child->joinWorld(physicsWorld);
    child->getSceneEntity()->linkScene(this);
}

void PhysicsScene::detach(PhysicsSceneEntity* child)
{
    eraseOne(physicsChildren, child);
    eraseOne(collisionChildren, child);
    childrenByBody.erase(child->rigidBody);
    child->leaveWorld();
}

PhysicsSceneEntity* PhysicsScene::trackPhysicsChild(SceneEntity* entity, int type, Number mass,
                                                    Number friction, Number restitution, int group)
{
    if (!acceptsBody(entity, type))
        return nullptr;
    auto* child = new PhysicsSceneEntity(entity, type, mass, friction, restitution);
    physicsWorld->addRigidBody(child->rigidBody, static_cast<short>(group), -1);
    adopt(child);
    return child;
}

PhysicsSceneEntity* PhysicsScene::addPhysicsChild(SceneEntity* entity, int type, Number mass,
                                                  Number friction, Number restitution, int group)
{
    Scene::addEntity(entity);
    return trackPhysicsChild(entity, type, mass, friction, restitution, group);
}

void PhysicsScene::removePhysicsChild(SceneEntity* entity)
{
    const auto found = findLast(physicsChildren, entity);
    if (found != physicsChildren.end()) {
        PhysicsSceneEntity* child = *found;
        detach(child);
        simulation->release(departureOf(child, true));
    }
    CollisionScene::removeEntity(entity);
}

void PhysicsScene::removeEntity(SceneEntity* entity)
{
    if (getPhysicsEntityBySceneEntity(entity))
        removePhysicsChild(entity);
    else
        CollisionScene::removeEntity(entity);
}

// The collision scene took the child out of collisionChildren already.
void PhysicsScene::releaseChild(CollisionSceneEntity* child)
{
    if (auto* body = dynamic_cast<PhysicsSceneEntity*>(child))
        detach(body);
    simulation->release(departureOf(child, true));
}

PhysicsCharacter* PhysicsScene::addCharacterChild(SceneEntity* entity, Number mass, Number friction,
                                                  Number stepHeight, int group)
{
    if (!entity)
        return nullptr;
    Scene::addEntity(entity);
    auto* character = new PhysicsCharacter(entity, mass, friction, stepHeight);
    physicsWorld->addCollisionObject(character->ghostObject, static_cast<short>(group), 3);
    physicsWorld->addAction(character->controller);
    physicsWorld->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
        character->ghostObject->getBroadphaseHandle(), physicsWorld->getDispatcher());
    character->controller->reset(physicsWorld);
    character->controller->setUseGhostSweepTest(false);
    adopt(character);
    return character;
}

PhysicsVehicle* PhysicsScene::addVehicleChild(SceneEntity* entity, Number mass, Number friction,
                                              int group)
{
    if (!entity)
        return nullptr;
    Scene::addEntity(entity);
    if (!(mass > 0)) {
        Logger::log("A vehicle needs a mass above 0; none is made\n");
        return nullptr;
    }
    auto* raycaster = new btDefaultVehicleRaycaster(physicsWorld);
    auto* vehicle = new PhysicsVehicle(entity, mass, friction, raycaster);
    vehicle->raycaster = raycaster;
    physicsWorld->addRigidBody(vehicle->rigidBody, static_cast<short>(group), 3);
    vehicle->vehicle = new btRaycastVehicle(vehicle->tuning, vehicle->rigidBody, raycaster);
    vehicle->rigidBody->setActivationState(DISABLE_DEACTIVATION);
    physicsWorld->addVehicle(vehicle->vehicle);
    vehicle->vehicle->setCoordinateSystem(0, 1, 2);
    vehicle->vehicle->resetSuspension();
    adopt(vehicle);
    return vehicle;
}

void PhysicsScene::removeCharacterChild(PhysicsCharacter* character)
{
    if (!character || std::find(physicsChildren.begin(), physicsChildren.end(), character) ==
                          physicsChildren.end())
        return;
    detach(character);
    simulation->release(departureOf(character, false));
    unlinkIfUnlisted(character->getSceneEntity());
}

PhysicsSceneEntity* PhysicsScene::getPhysicsEntityBySceneEntity(SceneEntity* entity) const
{
    const auto found = findLast(physicsChildren, entity);
    return found == physicsChildren.end() ? nullptr : *found;
}

PhysicsSceneEntity* PhysicsScene::getPhysicsEntityByCollisionObject(
    const btCollisionObject* object) const
{
    if (object) {
        const auto found = childrenByBody.find(object);
        return found == childrenByBody.end() ? nullptr : found->second;
    }
    // Only a child without a rigid body (a character) has a null one.
    const auto found =
        std::find_if(physicsChildren.begin(), physicsChildren.end(),
                     [](const PhysicsSceneEntity* child) { return !child->rigidBody; });
    return found == physicsChildren.end() ? nullptr : *found;
}

void PhysicsScene::setGravity(Vector3 gravity)
{
    // Woken first: Bullet hands the new gravity to awake bodies only, and a
    // sleeping body would keep the old one and its sleep.
    for (int i = 0; i < physicsWorld->getNumCollisionObjects(); ++i)
        physicsWorld->getCollisionObjectArray()[i]->activate();
    physicsWorld->setGravity(toBullet(gravity));
}

void PhysicsScene::warpEntity(SceneEntity* entity, Vector3 position, bool resetRotation)
{
    if (PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity))
        child->warpTo(position, resetRotation);
}

void PhysicsScene::setVelocity(SceneEntity* entity, Vector3 velocity)
{
    if (PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity))
        child->setVelocity(velocity);
}

}  // namespace Zarnock
