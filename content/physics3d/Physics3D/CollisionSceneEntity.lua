-- CollisionSceneEntity: the collision shape a collision scene keeps for one of
-- its scene entities, and the shape codes that choose it.
require "class"

CollisionSceneEntity = class.bound("Physics3D", "CollisionSceneEntity")

COLLISION_SHAPE_BOX = 0
COLLISION_SHAPE_NONE = 1
COLLISION_SHAPE_SPHERE = 2
COLLISION_SHAPE_MESH = 3
COLLISION_SHAPE_CHARACTER = 4
COLLISION_SHAPE_CAPSULE = 5
COLLISION_SHAPE_PLANE = 6
COLLISION_SHAPE_CONE = 7
COLLISION_SHAPE_CYLINDER = 8

return CollisionSceneEntity
