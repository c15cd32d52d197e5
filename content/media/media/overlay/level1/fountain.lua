-- content/media/media/overlay/level1/fountain.lua
-- fountain: a particle emitter of the first level, a fountain of small
-- textured boxes that circles above the floor. The room's onLoad starts it,
-- onUpdate moves it and onClose stops it, while the room's scene still lives.
local fountain = {}

local emitter
local spark

-- Where the fountain stands at frame `tick`: a circle round the floor's middle.
local function place(tick)
    local angle = tick * 0.04
    Zarncore.Entity_setPosition(emitter, 2 + 1.2 * math.sin(angle), 2.2,
                                1.5 + 1.2 * math.cos(angle))
end

function fountain.start(scene)
    if scene == nil or emitter ~= nil then
        return
    end
    -- One small box that every particle draws; the emitter does not own it.
    spark = Zarncore.Mesh(0)
    Zarncore.Mesh_createBox(spark, 0.16, 0.16, 0.16)
    local up = Zarncore.Vector3(0, 2.6, 0)
    local gravity = Zarncore.Vector3(0, 3, 0)
    local spread = Zarncore.Vector3(1.2, 0.6, 1.2)
    local nozzle = Zarncore.Vector3(0.2, 0, 0.2)
    -- Mesh particles of a continuous emitter, 60 of them living 1.6 seconds.
    emitter = Zarncore.SceneParticleEmitter("CubeMaterial", scene, 1, 0, 1.6, 60,
                                            up, gravity, spread, nozzle, spark)
    for _, vector in ipairs({up, gravity, spread, nozzle}) do
        Zarncore.delete_Vector3(vector)
    end
    Zarncore.Scene_addEntity(scene, emitter)
    -- The emitter gave birth to its particles where it was made, at the
    -- origin: placed, it gives them a new birth where it now stands.
    place(0)
    Zarncore.SceneParticleEmitter_respawnSceneParticles(emitter)
end

function fountain.update(tick)
    if emitter ~= nil then
        place(tick)
    end
end

-- The emitter takes its particles out of the scene; the shared box goes last.
function fountain.stop()
    if emitter ~= nil then
        Zarncore.delete_SceneParticleEmitter(emitter)
        Zarncore.delete_Mesh(spark)
        emitter = nil
        spark = nil
    end
end

return fountain
