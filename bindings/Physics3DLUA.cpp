// The "Physics3D" library: the rows of the collision scene and its entities,
// the physics scene, its contact event, rigid bodies, vehicles and
// characters. Scene-owned children leave through the scenes' removal rows,
// never through their delete rows.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "ZarnCollisionScene.h"
#include "ZarnLuaBinding.h"
#include "ZarnPhysicsScene.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnockLUA.h"

namespace Zarnock {

namespace {

using namespace bind;

// Rows for the collision scene and its entities, ended by the null pair. Each method row refuses
// slot 1 unless it is a non-null light userdata, and reads it as the address of the named class
// with no base conversion. It checks every required slot before converting any. Defaults<0, 1>
// makes the last two parameters of addCollisionChild and trackCollision optional. A slot that is
// left out, or that holds a value of the wrong kind, takes 0 and 1 instead and is not refused.
// Constructor rows push the new object's handle, and a delete row given a null handle does
// nothing.
const Row collisionRows[] = {
    {"CollisionScene", constructor<CollisionScene()>},
    // A new, empty world, leaving what was tracked in none; refused (logged)
    // on a physics scene.
    {"CollisionScene_initCollisionScene", method<&CollisionScene::initCollisionScene>},
    {"CollisionScene_Update", method<&CollisionScene::Update>},
    {"CollisionScene_removeEntity", method<&CollisionScene::removeEntity>},
    {"CollisionScene_getCollisionEntityByObject",
     method<&CollisionScene::getCollisionEntityByObject>},
    // The result records are the script's; no row reads or frees them.
    {"CollisionScene_getFirstEntityInRay", method<&CollisionScene::getFirstEntityInRay>},
    {"CollisionScene_enableCollision", method<&CollisionScene::enableCollision>},
    {"CollisionScene_getCollisionByScreenEntity",
     method<&CollisionScene::getCollisionByScreenEntity>},
    {"CollisionScene_testCollision", method<&CollisionScene::testCollision>},
    {"CollisionScene_testCollisionOnCollisionChild",
     method<&CollisionScene::testCollisionOnCollisionChild>},
    {"CollisionScene_testCollisionOnCollisionChild_Convex",
     method<&CollisionScene::testCollisionOnCollisionChild_Convex>},
    {"CollisionScene_addCollisionChild",
     method<&CollisionScene::addCollisionChild, Defaults<0, 1>>},
    {"CollisionScene_trackCollision", method<&CollisionScene::trackCollision, Defaults<0, 1>>},
    {"CollisionScene_removeCollision", method<&CollisionScene::removeCollision>},
    {"CollisionScene_adjustForCollision", method<&CollisionScene::adjustForCollision>},
    {"delete_CollisionScene", destructor<CollisionScene>},

    {"CollisionSceneEntity_get_lastPosition", getter<&CollisionSceneEntity::lastPosition>},
    // The flag the collision pass reads, also on a physics entity's handle.
    {"CollisionSceneEntity_get_enabled", getter<&CollisionSceneEntity::enabled>},
    {"CollisionSceneEntity_set_enabled", setter<&CollisionSceneEntity::enabled>},
    {"CollisionSceneEntity", constructor<CollisionSceneEntity(SceneEntity*, int)>},
    {"CollisionSceneEntity_getSceneEntity", method<&CollisionSceneEntity::getSceneEntity>},
    {"CollisionSceneEntity_getType", method<&CollisionSceneEntity::getType>},
    {"CollisionSceneEntity_Update", method<&CollisionSceneEntity::Update>},
    {"CollisionSceneEntity_getConvexShape", method<&CollisionSceneEntity::getConvexShape>},
    // The new shape is the script's; no row frees it.
    {"CollisionSceneEntity_createCollisionShape",
     method<&CollisionSceneEntity::createCollisionShape>},
    {"delete_CollisionSceneEntity", destructor<CollisionSceneEntity>},
    {nullptr, nullptr}};

// Rows for the physics scene, its contact event, entities, vehicles and characters, ended by the
// null pair. Defaults on addPhysicsChild and trackPhysicsChild make the last five parameters
// optional. A script that passes only the leading ones gets 0, 0.0, 1.0, 0.0 and 1. Real carries
// each double as its bits and gives it back exactly. Integer arguments are rounded to nearest with
// ties to even, then cut to 32 bits, so 2.5 arrives as 2. warpEntity's last argument defaults to
// false, and a value that is not a boolean also reads as false. addWheel's last five default to
// 20, 1, 4, 10000 and 0.5.
const Row physicsRows[] = {
    // Without a value at most one sub-step per frame.
    {"PhysicsScene", constructor<PhysicsScene(int), Defaults<0>>},
    {"PhysicsScene_Update", method<&PhysicsScene::Update>},
    {"PhysicsScene_removeEntity", method<&PhysicsScene::removeEntity>},
    {"PhysicsScene_processWorldCollisions", method<&PhysicsScene::processWorldCollisions>},
    {"PhysicsScene_getPhysicsEntityByCollisionObject",
     method<&PhysicsScene::getPhysicsEntityByCollisionObject>},
    {"PhysicsScene_removePhysicsChild", method<&PhysicsScene::removePhysicsChild>},
    {"PhysicsScene_getPhysicsEntityBySceneEntity",
     method<&PhysicsScene::getPhysicsEntityBySceneEntity>},
    {"PhysicsScene_addPhysicsChild",
     method<&PhysicsScene::addPhysicsChild, Defaults<0, Real(0), Real(1), Real(0), 1>>},
    {"PhysicsScene_trackPhysicsChild",
     method<&PhysicsScene::trackPhysicsChild, Defaults<0, Real(0), Real(1), Real(0), 1>>},
    {"PhysicsScene_addCharacterChild", method<&PhysicsScene::addCharacterChild, Defaults<1>>},
    {"PhysicsScene_removeCharacterChild", method<&PhysicsScene::removeCharacterChild>},
    {"PhysicsScene_setVelocity", method<&PhysicsScene::setVelocity>},
    {"PhysicsScene_warpEntity", method<&PhysicsScene::warpEntity, Defaults<false>>},
    {"PhysicsScene_addVehicleChild", method<&PhysicsScene::addVehicleChild, Defaults<1>>},
    {"PhysicsScene_setGravity", method<&PhysicsScene::setGravity>},
    {"delete_PhysicsScene", destructor<PhysicsScene>},

    {"PhysicsSceneEvent_get_appliedImpulse", getter<&PhysicsSceneEvent::appliedImpulse>},
    {"PhysicsSceneEvent_get_positionOnA", getter<&PhysicsSceneEvent::positionOnA>},
    {"PhysicsSceneEvent_get_positionOnB", getter<&PhysicsSceneEvent::positionOnB>},
    {"PhysicsSceneEvent_get_worldNormalOnB", getter<&PhysicsSceneEvent::worldNormalOnB>},
    {"PhysicsSceneEvent_set_appliedImpulse", setter<&PhysicsSceneEvent::appliedImpulse>},
    {"PhysicsSceneEvent", constructor<PhysicsSceneEvent()>},
    {"delete_PhysicsSceneEvent", destructor<PhysicsSceneEvent>},

    // The physics entity's own flag, which no scene reads.
    {"PhysicsSceneEntity_get_enabled", getter<&PhysicsSceneEntity::enabled>},
    {"PhysicsSceneEntity_set_enabled", setter<&PhysicsSceneEntity::enabled>},
    {"PhysicsSceneEntity",
     constructor<PhysicsSceneEntity(SceneEntity*, int, Number, Number, Number)>},
    {"PhysicsSceneEntity_Update", method<&PhysicsSceneEntity::Update>},
    {"PhysicsSceneEntity_getSceneEntity", method<&PhysicsSceneEntity::getSceneEntity>},
    {"PhysicsSceneEntity_setFriction", method<&PhysicsSceneEntity::setFriction>},
    {"PhysicsSceneEntity_getType", method<&PhysicsSceneEntity::getType>},
    {"PhysicsSceneEntity_setVelocity", method<&PhysicsSceneEntity::setVelocity>},
    {"PhysicsSceneEntity_warpTo", method<&PhysicsSceneEntity::warpTo>},
    {"delete_PhysicsSceneEntity", destructor<PhysicsSceneEntity>},

    {"PhysicsVehicle_get_tuning", getter<&PhysicsVehicle::tuning>},
    // The raycaster is type-tested and not kept.
    {"PhysicsVehicle",
     constructor<PhysicsVehicle(SceneEntity*, Number, Number, btDefaultVehicleRaycaster*)>},
    {"PhysicsVehicle_addWheel",
     method<&PhysicsVehicle::addWheel,
            Defaults<Real(20), Real(1), Real(4), Real(10000), Real(0.5)>>},
    {"PhysicsVehicle_applyEngineForce", method<&PhysicsVehicle::applyEngineForce>},
    {"PhysicsVehicle_setSteeringValue", method<&PhysicsVehicle::setSteeringValue>},
    {"PhysicsVehicle_setBrake", method<&PhysicsVehicle::setBrake>},
    {"PhysicsVehicle_warpVehicle", method<&PhysicsVehicle::warpVehicle>},
    {"PhysicsVehicle_Update", method<&PhysicsVehicle::Update>},
    {"delete_PhysicsVehicle", destructor<PhysicsVehicle>},

    {"PhysicsCharacter", constructor<PhysicsCharacter(SceneEntity*, Number, Number, Number)>},
    {"PhysicsCharacter_Update", method<&PhysicsCharacter::Update>},
    {"PhysicsCharacter_setWalkDirection", method<&PhysicsCharacter::setWalkDirection>},
    {"PhysicsCharacter_jump", method<&PhysicsCharacter::jump>},
    {"PhysicsCharacter_warpCharacter", method<&PhysicsCharacter::warpCharacter>},
    {"PhysicsCharacter_setJumpSpeed", method<&PhysicsCharacter::setJumpSpeed>},
    {"PhysicsCharacter_setFallSpeed", method<&PhysicsCharacter::setFallSpeed>},
    {"PhysicsCharacter_setMaxJumpHeight", method<&PhysicsCharacter::setMaxJumpHeight>},
    {"PhysicsCharacter_onGround", method<&PhysicsCharacter::onGround>},
    {"delete_PhysicsCharacter", destructor<PhysicsCharacter>},
    {nullptr, nullptr}};

// Both row tables, collision rows first, make up one library. Each table keeps its own null pair
// at the end.
constexpr RowTable physics3dLib[] = {collisionRows, physicsRows};

}  // namespace

// The "Physics3D" library over both row tables, shared by the Lua loader below.
ScriptLibrary physics3dLibrary()
{
    return {"Physics3D", physics3dLib};
}

// Lua's require finds a C module through a function named luaopen_ plus the module name, so this
// name must stay "Physics3D". It returns whatever openLibraryWithServices returns for this
// library.
int luaopen_Physics3D(lua_State* L)
{
    return openLibraryWithServices(L, physics3dLibrary());
}

}  // namespace Zarnock
