-- PhysicsSceneEntity: a rigid body a physics scene keeps for one of its scene
-- entities. Its handle also serves the CollisionSceneEntity rows.
require "Physics3D/CollisionSceneEntity"

PhysicsSceneEntity = class.bound("Physics3D", "PhysicsSceneEntity", CollisionSceneEntity)

return PhysicsSceneEntity
