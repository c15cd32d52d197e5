/*
 * Runs a pool of particles for one emitter. createParticles loads the texture or material,
 * reserves memory for the whole count, then makes each particle, hands its body to the holder and
 * gives it a random starting life. updateEmitter moves the first numParticles particles by the
 * timer's elapsed time, applying gravity, Perlin drift, rotation and the color and scale curves,
 * and resets a continuous particle once it outlives its lifespan. ParticleEmitterEntity ties this
 * to a scene or screen whose lifetime it watches, and its destructors pass the bodies to the
 * holder before the base destructor deletes them.
 */
#include "ZarnParticleEmitter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "ZarnCoreServices.h"
#include "ZarnEvent.h"
#include "ZarnLogger.h"
#include "ZarnMaterial.h"
#include "ZarnMaterialManager.h"
#include "ZarnParticle.h"
#include "ZarnPerlin.h"
#include "ZarnResource.h"
#include "ZarnResourceManager.h"
#include "ZarnScene.h"
#include "ZarnScreen.h"
#include "ZarnTimer.h"

namespace Zarnock {

namespace {

// NaN fails the comparison and is held too.
Number heldLifespan(Number lifespan)
{
    // A lifespan of 0 or below becomes MIN_LIFESPAN.
    return lifespan > ParticleEmitter::MIN_LIFESPAN ? lifespan : ParticleEmitter::MIN_LIFESPAN;
}

// A count a script handed over as unsigned: above INT_MAX it was negative.
int checkedCount(long long count)
{
    // Refused counts are logged and reported as -1.
    if (count < 0) {
        Logger::log("Particle count %lld refused\n", count);
        return -1;
    }
    return static_cast<int>(count);
}

int constructorCount(unsigned int count)
{
    // Reinterprets the upper half of the unsigned range: 4294967295 becomes -1 and is refused.
    const long long signedCount = count > INT_MAX ? static_cast<long long>(count) - (1LL << 32)
                                                  : static_cast<long long>(count);
    // The constructor turns a refused count into 0 particles.
    return std::max(checkedCount(signedCount), 0);
}

// Whether a block of that size can be had now; it is given back at once.
// operator new is called directly: the compiler may drop the allocation of an
// unused new-expression and take it as granted.
bool canAllocate(size_t bytes)
{
    void* block = ::operator new(bytes, std::nothrow);
    if (!block)
        return false;
    ::operator delete(block);
    return true;
}

// Offset of one axis of the birth box.
Number boxOffset(Number size, Number u)
{
    // Centred on 0: a size of 4 gives -2 at u 0, 0 at u 0.5 and 2 at u 1.
    return size * (u - 0.5);
}

}  // namespace

ParticleEmitter::ParticleEmitter(const String& newTextureFile, Mesh* newParticleMesh,
                                 int newParticleType, int newEmitterType, Number newLifespan,
                                 unsigned int particleCount, Vector3 direction, Vector3 gravity,
                                 Vector3 newDeviation, Vector3 newEmitterRadius)
    : deviation(newDeviation),
      dirVector(direction),
      gravVector(gravity),
      lifespan(heldLifespan(newLifespan)),
      particleMesh(newParticleMesh),
      emitterType(newEmitterType),
      particleType(newParticleType),
      textureFile(newTextureFile),
      emitterRadius(newEmitterRadius),
      // The seed is the C library's whole draw, not the 15-bit one.
      perlinGenerator(std::make_unique<Perlin>(3, 5.0, 1.0, std::rand())),
      numParticles(constructorCount(particleCount)),
      emitterTimer(std::make_unique<Timer>(true, 1))
{
}

ParticleEmitter::~ParticleEmitter()
{
    // A body's own destructor takes it out of its scene or screen.
    for (Particle* particle : particles) {
        // The body goes first, while the particle can still tell whether it is alive; liveBody
        // gives null for one already deleted.
        delete particle->liveBody();
        delete particle;
    }
}

void ParticleEmitter::createParticles()
{
    CoreServices* services = CoreServices::getInstance();
    // A screen emitter loads textureFile as a texture; a scene emitter looks it up as a material
    // resource.
    if (isScreenEmitter) {
        if (MaterialManager* manager = services->getMaterialManager())
            particleTexture = manager->createTextureFromFile(textureFile, false, true);
    } else {
        particleType = Particle::knownParticleType(particleType);
        particleMaterial = static_cast<Material*>(
            services->getResourceManager()->getResource(RES_MATERIAL, textureFile));
    }
    // If the memory is refused, no particles are made.
    if (!reserveParticles(numParticles))
        numParticles = 0;
    for (int i = 0; i < numParticles; ++i) {
        Particle* particle = newParticle();
        particles.push_back(particle);
        addParticleBody(particle->particleBody);
        resetParticle(particle);
        // Random lives spread the particles over one lifespan rather than starting them together.
        particle->life = lifespan * randomUnit();
    }
    // Gives the new particles their first motion right away.
    updateEmitter();
}

Particle* ParticleEmitter::newParticle()
{
    auto* particle = new Particle(particleType, isScreenEmitter, particleMaterial, particleTexture,
                                  particleMesh);
    particle->velVector = dirVector;
    particle->dirVector = dirVector;
    particle->deviation = deviation;
    particle->lifespan = lifespan;
    return particle;
}

// The memory of the particles still to be made is asked for in one block
// before any is made: a count that cannot be had is refused with a line,
// where making the particles one by one would end the program part-way.
bool ParticleEmitter::reserveParticles(int count)
{
    const size_t wanted = static_cast<size_t>(count);
    // Keeping or shrinking the count needs no new memory.
    if (wanted <= particles.size())
        return true;
    // Only the missing particles are counted: 100 wanted with 40 made asks for 60 footprints.
    const size_t bytes = (wanted - particles.size()) * Particle::footprint(isScreenEmitter);
    if (!canAllocate(bytes)) {
        Logger::log("Particle count %d refused: not enough memory\n", count);
        return false;
    }
    particles.reserve(wanted);
    return true;
}

void ParticleEmitter::setParticleCount(int count)
{
    // Negative counts are logged and ignored.
    count = checkedCount(count);
    if (count < 0 || !reserveParticles(count))
        return;
    // Only grows the list; shrinking keeps the particles and hides their bodies.
    while (particles.size() < static_cast<size_t>(count)) {
        Particle* particle = newParticle();
        particle->life = lifespan * randomUnit();
        particles.push_back(particle);
        addParticleBody(particle->particleBody);
    }
    numParticles = count;
    // With a count of 3 and 5 particles, bodies 0 to 2 are shown and 3 and 4 hidden.
    for (size_t i = 0; i < particles.size(); ++i) {
        if (Entity* body = particles[i]->liveBody())
            body->visible = i < static_cast<size_t>(count);
    }
}

void ParticleEmitter::resetParticle(Particle* particle)
{
    // Syncs with the emitter's current lifespan.
    particle->lifespan = lifespan;
    const Matrix4 base = getBaseMatrix();
    // The draws go z, y, x for the box, then x, y, z for the deviation.
    Vector3 offset;
    offset.z = boxOffset(emitterRadius.z, randomUnit());
    offset.y = boxOffset(emitterRadius.y, randomUnit());
    offset.x = boxOffset(emitterRadius.x, randomUnit());
    // Triggered particles restart at 0; others keep the time they overran.
    particle->Reset(emitterType != EMITTER_TRIGGERED);

    Vector3 velocity = particle->dirVector;
    velocity.x += boxOffset(deviation.x, randomUnit());
    velocity.y += boxOffset(deviation.y, randomUnit());
    velocity.z += boxOffset(deviation.z, randomUnit());
    // With u from 0 to 1 this runs from 1 + a to 1 - a: an amount of 0.2 gives 0.8 to 1.2.
    particle->brightnessDeviation =
        1 - (2 * brightnessDeviationAmount * randomUnit() - brightnessDeviationAmount);
    // Through the 3 x 3 part, scale included.
    particle->velVector = base.rotateVector(velocity);

    Entity* body = particle->liveBody();
    if (!body)
        return;
    // The offset is added unrotated: the birth box stays aligned with the
    // axes of the space the body lives in.
    body->setTransformByMatrix(base);
    body->Translate(offset);
    // Rebuilt at once so the body's matrix is current before the next world query.
    body->rebuildTransformMatrix();
    // The curves are read at 0, the start of life.
    if (useScaleCurves) {
        const Number size = scaleCurve.getHeightAt(0);
        body->setScale(size, size, size);
    }
    if (useColorCurves) {
        body->setColor(colorCurveR.getHeightAt(0), colorCurveG.getHeightAt(0),
                       colorCurveB.getHeightAt(0), colorCurveA.getHeightAt(0));
    }
}

void ParticleEmitter::updateEmitter()
{
    const Number dt = emitterTimer->getElapsedf();
    // Particles past numParticles stay where they are.
    const size_t inUse = std::min(particles.size(), static_cast<size_t>(numParticles));
    for (size_t i = 0; i < inUse; ++i)
        moveParticle(particles[i], dt);
}

void ParticleEmitter::moveParticle(Particle* particle, Number dt)
{
    // Held here as well: a particle's own lifespan may have been set to 0.
    const Number span = heldLifespan(particle->lifespan);
    // s is taken before life advances: life 0.5 over a span of 2 samples the curves at 0.25.
    const Number s = particle->life / span;
    particle->life += dt;
    // Gravity is subtracted, and moves the particle within this frame.
    particle->velVector = particle->velVector - (gravVector * dt) * speedMod;
    Vector3 motion = (particle->velVector * dt) * speedMod;
    if (perlinEnabled) {
        const Number t = particle->life / span;
        motion.x += perlinMotion(t, particle->perlinPosX, dt);
        motion.y += perlinMotion(t, particle->perlinPosY, dt);
        motion.z += perlinMotion(t, particle->perlinPosZ, dt);
    }
    // Screen particles move only in x and y.
    if (isScreenEmitter)
        motion.z = 0;

    if (Entity* body = particle->liveBody()) {
        body->Translate(motion);
        orientBody(body, motion, dt);
        if (useColorCurves) {
            const Number b = particle->brightnessDeviation;
            body->setColor(colorCurveR.getHeightAt(s) * b, colorCurveG.getHeightAt(s) * b,
                           colorCurveB.getHeightAt(s) * b, colorCurveA.getHeightAt(s) * b);
        }
        if (useScaleCurves) {
            const Number size = scaleCurve.getHeightAt(s);
            body->setScale(size, size, size);
        }
    }
    // Compared with the particle's own lifespan, and only while emitting a continuous emitter.
    if (particle->life > particle->lifespan && emitting && emitterType == EMITTER_CONTINUOUS)
        resetParticle(particle);
}

Number ParticleEmitter::perlinMotion(Number t, Number seed, Number dt)
{
    Number point[2] = {t, seed};
    // Noise is sampled at the point (t, seed), scaled by perlinModSize, dt and speedMod.
    return perlinGenerator->perlin_noise_2D(point) * perlinModSize * dt * speedMod;
}

void ParticleEmitter::orientBody(Entity* body, const Vector3& motion, Number dt)
{
    // Without path following, the same degrees are added to each turned axis.
    const Number degrees = dt * rotationSpeed;
    if (rotationFollowsPath) {
        // lookAt leaves the rotation when there is no motion or the motion
        // runs along the up vector.
        body->lookAt(body->getWorldPosition() + motion, Vector3(1, 0, 0));
    } else if (isScreenEmitter) {
        body->Roll(degrees);
    } else {
        body->Roll(degrees);
        body->Pitch(degrees);
        body->Yaw(degrees);
    }
}

void ParticleEmitter::Trigger()
{
    // Resets every particle in use at once; nothing happens while not emitting.
    if (!emitting)
        return;
    const size_t inUse = std::min(particles.size(), static_cast<size_t>(numParticles));
    for (size_t i = 0; i < inUse; ++i)
        resetParticle(particles[i]);
}

void ParticleEmitter::enableEmitter(bool on)
{
    emitting = on;
    if (!on)
        return;
    const size_t inUse = std::min(particles.size(), static_cast<size_t>(numParticles));
    // New random lives on enabling, so the particles do not all reset together.
    for (size_t i = 0; i < inUse; ++i)
        particles[i]->life = lifespan * randomUnit();
}

void ParticleEmitter::setAllAtOnce(bool on)
{
    allAtOnce = on;
    // Applies to every particle, hidden ones included: all at 0, or random lives.
    for (Particle* particle : particles)
        particle->life = allAtOnce ? 0 : particle->lifespan * randomUnit();
}

template <class Visit>
void ParticleEmitter::forEachBody(Visit visit)
{
    // Bodies deleted elsewhere are skipped.
    for (Particle* particle : particles) {
        if (Entity* body = particle->liveBody())
            visit(*body);
    }
}

void ParticleEmitter::setParticleVisibility(bool on)
{
    forEachBody([on](Entity& body) { body.visible = on; });
}

void ParticleEmitter::setAlphaTest(bool on)
{
    forEachBody([on](Entity& body) { body.alphaTest = on; });
}

void ParticleEmitter::setDepthWrite(bool on)
{
    forEachBody([on](Entity& body) { body.depthWrite = on; });
}

void ParticleEmitter::setDepthTest(bool on)
{
    forEachBody([on](Entity& body) { body.depthTest = on; });
}

void ParticleEmitter::setBillboardMode(bool on)
{
    forEachBody([on](Entity& body) { body.billboardMode = on; });
}

void ParticleEmitter::setParticleBlendingMode(int mode)
{
    forEachBody([mode](Entity& body) { body.setBlendingMode(mode); });
}

// The kinds of the two emitters' holders and bodies.
namespace {

// The overload is chosen by the holder's type: scenes add entities, screens add children.
void addToHolder(Scene* scene, SceneEntity* body)
{
    scene->addEntity(body);
}
void addToHolder(Screen* screen, ScreenEntity* body)
{
    screen->addChild(body);
}

}  // namespace

template <class Base, class Holder, class EmitterMesh>
ParticleEmitterEntity<Base, Holder, EmitterMesh>::ParticleEmitterEntity(
    const String& newTextureFile, Holder* newHolder, int newParticleType, int newEmitterType,
    Number newLifespan, unsigned int particleCount, Vector3 direction, Vector3 gravity,
    Vector3 newDeviation, Vector3 newEmitterRadius, Mesh* newParticleMesh,
    EmitterMesh* newEmitterMesh)
    : ParticleEmitter(newTextureFile, newParticleMesh, newParticleType, newEmitterType, newLifespan,
                      particleCount, direction, gravity, newDeviation, newEmitterRadius),
      emitterMesh(newEmitterMesh),
      holder(newHolder),
      holderLife(newHolder ? newHolder->watch() : LifetimeWatch())
{
    // Must be set before createParticles, which branches on it.
    isScreenEmitter = std::is_same_v<Base, ScreenEntity>;
    createParticles();
}

template <class Base, class Holder, class EmitterMesh>
void ParticleEmitterEntity<Base, Holder, EmitterMesh>::Update()
{
    updateEmitter();
}

template <class Base, class Holder, class EmitterMesh>
void ParticleEmitterEntity<Base, Holder, EmitterMesh>::addParticleBody(Entity* body)
{
    Holder* live = liveHolder();
    // The cast drops a body of the other kind, and a null body gives null.
    auto* entity = dynamic_cast<Base*>(body);
    if (live && entity)
        addToHolder(live, entity);
}

template <class Base, class Holder, class EmitterMesh>
Matrix4 ParticleEmitterEntity<Base, Holder, EmitterMesh>::getBaseMatrix()
{
    // New particles are born from the emitter's world matrix.
    return this->getWorldMatrix();
}

template <class Base, class Holder, class EmitterMesh>
void ParticleEmitterEntity<Base, Holder, EmitterMesh>::dispatchTriggerCompleteEvent()
{
    this->dispatchEvent(new Event(0), 0);
}

template <class Base, class Holder, class EmitterMesh>
Holder* ParticleEmitterEntity<Base, Holder, EmitterMesh>::liveHolder() const
{
    // A deleted holder reads as null, so bodies are no longer handed to it.
    return holderLife.alive() ? holder : nullptr;
}

template <class Base, class Holder, class EmitterMesh>
void ParticleEmitterEntity<Base, Holder, EmitterMesh>::handBodiesToHolder()
{
    Holder* living = liveHolder();
    if (!living)
        return;
    std::vector<Base*> bodies;
    for (Particle* particle : particles) {
        if (auto* body = dynamic_cast<Base*>(particle->liveBody()))
            bodies.push_back(body);
    }
    // Runs while the bodies still exist, ahead of the base destructor that deletes them.
    living->forgetEntities(bodies);
}

template class ParticleEmitterEntity<SceneEntity, Scene, SceneMesh>;
template class ParticleEmitterEntity<ScreenEntity, Screen, ScreenMesh>;

SceneParticleEmitter::~SceneParticleEmitter()
{
    // Derived destructors run before ParticleEmitter's, which deletes the bodies.
    handBodiesToHolder();
}

ScreenParticleEmitter::~ScreenParticleEmitter()
{
    handBodiesToHolder();
}

void SceneParticleEmitter::respawnSceneParticles()
{
    for (Particle* particle : particles) {
        auto* body = dynamic_cast<SceneEntity*>(particle->liveBody());
        // Each body leaves the scene and is added again, then gets a fresh reset and a random
        // life.
        if (Scene* scene = liveHolder(); scene && body)
            scene->removeEntity(body);
        addParticleBody(body);
        resetParticle(particle);
        particle->life = lifespan * randomUnit();
    }
    updateEmitter();
}

}  // namespace Zarnock
