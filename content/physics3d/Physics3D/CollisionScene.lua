-- CollisionScene: a scene whose entities take part in collision and ray tests
-- ("Physics3D" rows). It is a Scene too, so the engine's Scene rows serve it.
require "Zarnock"

CollisionScene = class.bound("Physics3D", "CollisionScene", Scene)

return CollisionScene
