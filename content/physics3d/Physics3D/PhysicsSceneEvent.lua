-- PhysicsSceneEvent: one contact point of a physics step, valid only while
-- the listener that received it runs.
require "Zarnock"

PhysicsSceneEvent = class.bound("Physics3D", "PhysicsSceneEvent", Event)

return PhysicsSceneEvent
