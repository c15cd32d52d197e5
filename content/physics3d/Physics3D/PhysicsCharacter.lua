-- PhysicsCharacter: a physics entity walked by a kinematic character
-- controller (setWalkDirection, jump, onGround).
require "Physics3D/PhysicsSceneEntity"

PhysicsCharacter = class.bound("Physics3D", "PhysicsCharacter", PhysicsSceneEntity)

return PhysicsCharacter
