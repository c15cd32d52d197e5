-- PhysicsScene: a collision scene that also steps rigid bodies, characters and
-- vehicles, and sends a PhysicsSceneEvent with the code PHYSICS_CONTACT for
-- every contact point (listen with Zarnock.listen(scene.__ptr, PHYSICS_CONTACT, f)).
require "Physics3D/CollisionScene"

PhysicsScene = class.bound("Physics3D", "PhysicsScene", CollisionScene)

PHYSICS_CONTACT = 0

return PhysicsScene
