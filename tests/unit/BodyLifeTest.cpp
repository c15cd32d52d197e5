// A physics child (a body, a vehicle, a character) and its entity, ended in
// every order, with or without a physics scene: nothing of the entity is
// read or written once it has gone, whatever rows the script still calls on
// the child (a plain collision entity of no scene neither); and only a child
// that a physics scene steps holds the entity's matrix, so the setters of
// one that no scene steps move it. No GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "SceneTestRig.h"
#include "ZarnMathTesting.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"

using namespace Zarnock;

namespace {

constexpr Number FRAME = 1.0 / 60;

enum class Kind { body, vehicle, character };
// Who holds the child: the script that made it with its constructor, a
// physics scene, or the script again once the scene has taken it out.
enum class Holder { script, scene, takenOut };
enum class End { entity, child, scene };

// The enumerators' names, in their order.
constexpr const char* KIND_NAMES[] = {"body", "vehicle", "character"};
constexpr const char* HOLDER_NAMES[] = {"of no scene", "in a scene", "taken out of its scene"};
constexpr const char* END_NAMES[] = {"entity", "child", "scene"};

template <typename Enum, size_t N>
const char* nameOf(Enum value, const char* const (&names)[N])
{
    return names[static_cast<size_t>(value)];
}

bool sameMatrix(const Matrix4& a, const Matrix4& b)
{
    return std::equal(std::begin(a.ml), std::end(a.ml), std::begin(b.ml));
}

// An entity in storage of the test's own. When it dies a stranger takes the
// storage, as the allocator hands freed memory on, with a place, a turn and a
// lock of its own: whatever still reaches the dead entity shows on the
// stranger, in a plain build as under the sanitizers.
class EntityStorage {
public:
    EntityStorage() : entity(new (bytes) SceneEntity()) {}
    ~EntityStorage() { std::destroy_at(entity); }
    EntityStorage(const EntityStorage&) = delete;
    EntityStorage& operator=(const EntityStorage&) = delete;

    // The entity, while it lives.
    SceneEntity* live() const { return dead ? nullptr : entity; }

    void kill()
    {
        std::destroy_at(entity);
        entity = new (bytes) SceneEntity();
        entity->setPosition(5, 5, 5);
        entity->setYaw(90);
        entity->rebuildTransformMatrix();
        entity->lockMatrix();
        strangerMatrix = entity->getTransformMatrix();
        dead = true;
    }

    testing::AssertionResult strangerUntouched() const
    {
        if (!vectorsNear(entity->getPosition(), Vector3(5, 5, 5), 0))
            return testing::AssertionFailure() << "a setter reached the stranger";
        if (!sameMatrix(entity->getTransformMatrix(), strangerMatrix))
            return testing::AssertionFailure() << "the stranger's matrix was written";
        if (!entity->isMatrixLocked())
            return testing::AssertionFailure() << "the stranger's lock was undone";
        entity->unlockMatrix();
        const bool lockedAgain = entity->isMatrixLocked();
        entity->lockMatrix();
        if (lockedAgain)
            return testing::AssertionFailure() << "the stranger was locked";
        return testing::AssertionSuccess();
    }

private:
    alignas(SceneEntity) unsigned char bytes[sizeof(SceneEntity)];
    SceneEntity* entity;
    Matrix4 strangerMatrix;
    bool dead = false;
};

PhysicsSceneEntity* makeChild(Kind kind, Holder holder, PhysicsScene* scene, SceneEntity* entity)
{
    if (holder == Holder::script) {
        switch (kind) {
        case Kind::body:
            return new PhysicsSceneEntity(entity, COLLISION_SHAPE_BOX, 1, 1, 0);
        case Kind::vehicle:
            return new PhysicsVehicle(entity, 10, 1, nullptr);
        case Kind::character:
            return new PhysicsCharacter(entity, 1, 1, 0.3);
        }
    }
    switch (kind) {
    case Kind::body:
        return scene->trackPhysicsChild(entity, COLLISION_SHAPE_BOX, 1);
    case Kind::vehicle:
        return scene->addVehicleChild(entity, 10, 1);
    case Kind::character:
        break;
    }
    PhysicsCharacter* character = scene->addCharacterChild(entity, 1, 1, 0.3);
    if (holder == Holder::takenOut)
        scene->removeCharacterChild(character);
    return character;
}

// Every row of the child's kind that reads or moves its entity.
void callRows(Kind kind, PhysicsSceneEntity* child)
{
    child->Update();
    child->warpTo(Vector3(1, 2, 3), false);
    if (kind == Kind::vehicle)
        static_cast<PhysicsVehicle*>(child)->warpVehicle(Vector3(1, 2, 3));
    if (kind == Kind::character) {
        auto* character = static_cast<PhysicsCharacter*>(child);
        character->warpCharacter(Vector3(1, 2, 3));
        character->setWalkDirection(Vector3(0.1, 0, 0));
        character->jump();
        character->onGround();
    }
}

struct EndCase {
    Kind kind;
    Holder holder;
    std::vector<End> order;

    std::string name() const
    {
        std::string text =
            std::string(nameOf(kind, KIND_NAMES)) + " " + nameOf(holder, HOLDER_NAMES) + ", ends:";
        for (const End end : order)
            text += std::string(" ") + nameOf(end, END_NAMES);
        return text;
    }
};

std::vector<EndCase> everyEndCase()
{
    std::vector<EndCase> cases;
    for (const Kind kind : {Kind::body, Kind::vehicle, Kind::character}) {
        for (const Holder holder : {Holder::script, Holder::scene, Holder::takenOut}) {
            if (holder == Holder::takenOut && kind != Kind::character)
                continue;
            std::vector<End> order = {End::child, End::entity, End::scene};
            if (holder == Holder::script)
                order.pop_back();
            std::sort(order.begin(), order.end());
            do
                cases.push_back({kind, holder, order});
            while (std::next_permutation(order.begin(), order.end()));
        }
    }
    return cases;
}

}  // namespace

class BodyLifeTest : public SceneTestRig {};

// Between the ends the script calls every row on the child it still holds,
// and a scene still there steps; once the entity has gone nothing reaches
// its storage, and a child still held has no entity.
TEST_F(BodyLifeTest, NoChildTouchesAnEntityThatHasGoneInAnyOrderOfTheirEnds)
{
    for (const EndCase& c : everyEndCase()) {
        SCOPED_TRACE(c.name());
        std::unique_ptr<PhysicsScene> scene;
        if (c.holder != Holder::script)
            scene = std::make_unique<PhysicsScene>(0);
        EntityStorage storage;
        SceneEntity* entity = storage.live();
        entity->bBox = Vector3(1, 2, 1);
        entity->setPosition(0, 3, 0);
        PhysicsSceneEntity* child = makeChild(c.kind, c.holder, scene.get(), entity);
        ASSERT_NE(child, nullptr);
        const bool scriptHolds = c.holder != Holder::scene;
        const auto step = [&] {
            if (child && scriptHolds)
                callRows(c.kind, child);
            if (scene)
                scene->simulate(FRAME);
        };
        // Only a body or a vehicle that a scene steps holds the matrix, and
        // only a child a scene steps keeps anything in the entity.
        const auto checkHold = [&] {
            const bool stepped = child && scene && c.holder == Holder::scene;
            EXPECT_EQ(entity->isMatrixLocked(), stepped && c.kind != Kind::character);
            EXPECT_EQ(entity->isMovedByPhysics(), stepped);
        };
        step();
        checkHold();
        for (const End end : c.order) {
            SCOPED_TRACE(std::string("after the end of the ") + nameOf(end, END_NAMES));
            switch (end) {
            case End::entity:
                storage.kill();
                if (!scriptHolds)
                    child = nullptr;
                break;
            case End::child:
                if (child && scriptHolds)
                    delete child;
                else if (child)
                    scene->removePhysicsChild(entity);
                child = nullptr;
                break;
            case End::scene:
                scene.reset();
                if (!scriptHolds)
                    child = nullptr;
                break;
            }
            step();
            if (storage.live()) {
                checkHold();
                continue;
            }
            EXPECT_TRUE(storage.strangerUntouched());
            if (child) {
                EXPECT_EQ(child->getSceneEntity(), nullptr);
            }
        }
    }
}

// Nothing steps a child of no scene: its entity follows its own setters.
TEST_F(BodyLifeTest, AChildOfNoSceneLeavesItsEntityToItsSetters)
{
    for (const Kind kind : {Kind::body, Kind::vehicle, Kind::character}) {
        SCOPED_TRACE(nameOf(kind, KIND_NAMES));
        SceneEntity entity;
        entity.bBox = Vector3(1, 2, 1);
        entity.setPosition(0, 1, 0);
        const std::unique_ptr<PhysicsSceneEntity> child(
            makeChild(kind, Holder::script, nullptr, &entity));
        entity.setPosition(3, 1, 0);
        entity.setYaw(90);
        entity.updateEntityMatrix();
        EXPECT_TRUE(vectorsNear(entity.getConcatenatedMatrix().getPosition(), Vector3(3, 1, 0), 0));
        EXPECT_NEAR(entity.getConcatenatedMatrix()[2][0], 1, 1e-6) << "turned by its yaw";
    }
}

// A plain collision entity of no scene follows its entity until the entity
// dies, and then reads nothing of the stranger in its storage.
TEST_F(BodyLifeTest, ACollisionEntityOfNoSceneReadsNoEntityThatHasGone)
{
    EntityStorage storage;
    storage.live()->bBox = Vector3(1, 1, 1);
    storage.live()->setPosition(0, 3, 0);
    CollisionSceneEntity follower(storage.live(), COLLISION_SHAPE_BOX);
    storage.kill();
    follower.Update();
    EXPECT_TRUE(vectorsNear(fromBullet(follower.collisionObject->getWorldTransform().getOrigin()),
                            Vector3(0, 3, 0), 0));
    EXPECT_EQ(follower.getSceneEntity(), nullptr);
    EXPECT_TRUE(storage.strangerUntouched());
}
