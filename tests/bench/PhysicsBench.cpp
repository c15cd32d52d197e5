// What the physics scene adds to Bullet: 1,000 boxes falling in a 10 x 10 x
// 10 stack onto a static floor, stepped one 1/60 s frame at a time through
// the engine (children in, the step with its contact events, the collision
// pass that writes every body back to its entity) and, in the same run and
// the same iterations, the same world built and stepped with Bullet alone.
// The "ratio" counter is engine time over Bullet time. Not a test: run it by
// hand and compare a change against the run before it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "BenchClock.h"
#include "FakeRenderer.h"
#include "ScopedCoreServices.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnPhysicsScene.h"
#include "ZarnSceneEntity.h"

using namespace Zarnock;

namespace {

constexpr int STACK_SIDE = 10;
constexpr float FRAME = 1.0f / 60.0f;
constexpr float FLOOR_SIDE = 40;

// Box centres of the stack, a little apart so that it starts untouched.
std::vector<btVector3> boxPlaces()
{
    std::vector<btVector3> places;
    for (int x = 0; x < STACK_SIDE; ++x)
        for (int y = 0; y < STACK_SIDE; ++y)
            for (int z = 0; z < STACK_SIDE; ++z)
                places.emplace_back(x * 1.1f - 5, 2 + y * 1.1f, z * 1.1f - 5);
    return places;
}

// The engine's scene: a static floor and one box body per place, each
// following a scene entity of its own.
class EngineWorld {
public:
    EngineWorld()
    {
        floor.bBox = Vector3(FLOOR_SIDE, 1, FLOOR_SIDE);
        scene.trackPhysicsChild(&floor);
        for (const btVector3& place : boxPlaces()) {
            boxes.push_back(std::make_unique<SceneEntity>());
            SceneEntity* box = boxes.back().get();
            box->bBox = Vector3(1, 1, 1);
            box->setPosition(place.x(), place.y(), place.z());
            scene.trackPhysicsChild(box, COLLISION_SHAPE_BOX, 1, 1, 0);
        }
    }

    void frame() { scene.simulate(FRAME); }

private:
    SceneEntity floor;
    std::vector<std::unique_ptr<SceneEntity>> boxes;
    PhysicsScene scene{1};
};

// The same world with Bullet alone: the same kinds of objects, shapes,
// masses, friction and gravity, stepped the same way.
class BulletWorld {
public:
    BulletWorld()
    {
        world.setGravity(btVector3(0, -10, 0));
        addBody(&floorShape, 0, btVector3(0, 0, 0));
        for (const btVector3& place : boxPlaces())
            addBody(&boxShape, 1, place);
    }

    ~BulletWorld()
    {
        for (const auto& body : bodies)
            world.removeRigidBody(body.get());
    }

    void frame() { world.stepSimulation(FRAME, 1, FRAME); }

private:
    void addBody(btBoxShape* shape, float mass, const btVector3& place)
    {
        btVector3 inertia(0, 0, 0);
        if (mass != 0)
            shape->calculateLocalInertia(mass, inertia);
        motionStates.push_back(std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), place)));
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(
            mass, motionStates.back().get(), shape, inertia)));
        bodies.back()->setFriction(1);
        bodies.back()->setRestitution(0);
        world.addRigidBody(bodies.back().get(), 1, -1);
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btSequentialImpulseConstraintSolver solver;
    btDbvtBroadphase broadphase;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(FLOOR_SIDE / 2, 0.5f, FLOOR_SIDE / 2)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> motionStates;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

template <typename World>
double secondsOfFrame(World& world)
{
    const auto start = std::chrono::steady_clock::now();
    world.frame();
    return secondsSince(start);
}

// Both worlds take the same frame in every iteration, so both have fallen,
// collided and come to rest equally far whenever they are compared.
void BM_FallingBoxesThroughTheEngineAgainstBullet(benchmark::State& state)
{
    FakeRenderer renderer;
    ScopedCoreServices services(&renderer);
    EngineWorld engine;
    BulletWorld bullet;
    double engineSeconds = 0;
    double bulletSeconds = 0;
    for (auto _ : state) {
        engineSeconds += secondsOfFrame(engine);
        bulletSeconds += secondsOfFrame(bullet);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineSeconds * 1000 / frames;
    state.counters["bullet_ms"] = bulletSeconds * 1000 / frames;
    state.counters["ratio"] = bulletSeconds > 0 ? engineSeconds / bulletSeconds : 0;
}
BENCHMARK(BM_FallingBoxesThroughTheEngineAgainstBullet)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
