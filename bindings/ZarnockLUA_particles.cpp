// Rows of particles and the scene and screen particle emitters. An emitter's
// handle is its entity part; getEmitter hands out the emitter part, which no
// row takes.
#include "ZarnLuaBinding.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

namespace {

// Slots 1 to 10 required; the particle mesh and the emitter's own mesh are
// optional.
template <class Emitter, class Holder, class EmitterMesh>
using EmitterSignature = Emitter(String, Holder*, int, int, Number, unsigned int, Vector3, Vector3,
                                 Vector3, Vector3, Mesh*, EmitterMesh*);

}  // namespace

// Particle is built from an int, a bool, a Material, a Texture and a Mesh handle, in that order.
// Its velVector, dirVector and deviation have getter rows only, while life, lifespan,
// brightnessDeviation and the three perlinPos fields can be read and written. Both emitter
// constructors use EmitterSignature, one with Scene and SceneMesh and the other with Screen and
// ScreenMesh, so the two share one argument order. Defaults<nullptr, nullptr> fills the last two
// slots. A script passing ten arguments builds an emitter with a null particle mesh and a null
// emitter mesh. One passing eleven gets the particle mesh it gave and a null emitter mesh. Only
// the scene emitter has a respawnSceneParticles row; otherwise the two emitters bind the same
// members. The null pair ends the table.
const Row particleRows[] = {
    {"Particle_get_velVector", getter<&Particle::velVector>},
    {"Particle_get_dirVector", getter<&Particle::dirVector>},
    {"Particle_get_deviation", getter<&Particle::deviation>},
    {"Particle_get_life", getter<&Particle::life>},
    {"Particle_get_lifespan", getter<&Particle::lifespan>},
    {"Particle_get_brightnessDeviation", getter<&Particle::brightnessDeviation>},
    {"Particle_get_perlinPosX", getter<&Particle::perlinPosX>},
    {"Particle_get_perlinPosY", getter<&Particle::perlinPosY>},
    {"Particle_get_perlinPosZ", getter<&Particle::perlinPosZ>},
    {"Particle_set_life", setter<&Particle::life>},
    {"Particle_set_lifespan", setter<&Particle::lifespan>},
    {"Particle_set_brightnessDeviation", setter<&Particle::brightnessDeviation>},
    {"Particle_set_perlinPosX", setter<&Particle::perlinPosX>},
    {"Particle_set_perlinPosY", setter<&Particle::perlinPosY>},
    {"Particle_set_perlinPosZ", setter<&Particle::perlinPosZ>},
    {"Particle", constructor<Particle(int, bool, Material*, Texture*, Mesh*)>},
    {"Particle_Reset", method<&Particle::Reset>},
    {"Particle_createSceneParticle", method<&Particle::createSceneParticle>},
    {"Particle_createScreenParticle", method<&Particle::createScreenParticle>},
    // The particle only: its body lives on, in its scene when it was in one.
    {"delete_Particle", destructor<Particle>},

    {"SceneParticleEmitter", constructor<EmitterSignature<SceneParticleEmitter, Scene, SceneMesh>,
                                         Defaults<nullptr, nullptr>>},
    {"SceneParticleEmitter_getEmitter", method<&SceneParticleEmitter::getEmitter>},
    {"SceneParticleEmitter_respawnSceneParticles",
     method<&SceneParticleEmitter::respawnSceneParticles>},
    {"SceneParticleEmitter_addParticleBody", method<&SceneParticleEmitter::addParticleBody>},
    {"SceneParticleEmitter_getBaseMatrix", method<&SceneParticleEmitter::getBaseMatrix>},
    {"SceneParticleEmitter_Update", method<&SceneParticleEmitter::Update>},
    {"SceneParticleEmitter_dispatchTriggerCompleteEvent",
     method<&SceneParticleEmitter::dispatchTriggerCompleteEvent>},
    {"delete_SceneParticleEmitter", destructor<SceneParticleEmitter>},

    {"ScreenParticleEmitter",
     constructor<EmitterSignature<ScreenParticleEmitter, Screen, ScreenMesh>,
                 Defaults<nullptr, nullptr>>},
    {"ScreenParticleEmitter_getEmitter", method<&ScreenParticleEmitter::getEmitter>},
    {"ScreenParticleEmitter_dispatchTriggerCompleteEvent",
     method<&ScreenParticleEmitter::dispatchTriggerCompleteEvent>},
    {"ScreenParticleEmitter_addParticleBody", method<&ScreenParticleEmitter::addParticleBody>},
    {"ScreenParticleEmitter_getBaseMatrix", method<&ScreenParticleEmitter::getBaseMatrix>},
    {"ScreenParticleEmitter_Update", method<&ScreenParticleEmitter::Update>},
    {"delete_ScreenParticleEmitter", destructor<ScreenParticleEmitter>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
