// Particle emitters. ParticleEmitter holds the logic: a pool of particles born
// in an axis-aligned box around the emitter's world position, moved every
// frame by velocity, gravity and an optional Perlin wander, and reborn when
// their life ends (continuous) or when triggered. It owns its particles, their
// bodies, its frame timer and its noise. SceneParticleEmitter and
// ScreenParticleEmitter put it behind an entity (the entity part first, at
// the object's address, as script handles need) whose world transform is the
// frame of births; the bodies go into the emitter's scene or screen as
// top-level entities. Bodies deleted by others (their scene or screen, a
// script) are skipped from then on, and a scene or screen that has died takes
// no more bodies, so an emitter may outlive either. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "ZarnBezierCurve.h"
#include "ZarnMatrix4.h"
#include "ZarnSceneEntity.h"
#include "ZarnScreenEntity.h"
#include "ZarnString.h"
#include "ZarnTextureUse.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Entity;
class Material;
class Mesh;
class Particle;
class Perlin;
class Scene;
class SceneMesh;
class Screen;
class ScreenMesh;
class Texture;
class Timer;

enum EmitterType : int {
    EMITTER_CONTINUOUS = 0,
    EMITTER_TRIGGERED = 1,
};

class ParticleEmitter {
public:
    // Seconds; a lifespan at or below 0 (or NaN) is held to this.
    static constexpr Number MIN_LIFESPAN = 0.001;

    // Makes no particles: the entity's constructor calls createParticles, so
    // that its addParticleBody is the one in force. Draws the noise seed.
    ParticleEmitter(const String& textureFile, Mesh* particleMesh, int particleType,
                    int emitterType, Number lifespan, unsigned int particleCount, Vector3 direction,
                    Vector3 gravity, Vector3 deviation, Vector3 emitterRadius);
    // Deletes the bodies still alive (which leave their scene or screen), the
    // particles, the timer and the noise.
    virtual ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    virtual void dispatchTriggerCompleteEvent() = 0;
    virtual void addParticleBody(Entity*) {}
    // The emitter's world matrix.
    virtual Matrix4 getBaseMatrix() = 0;

    // Takes the material (scene) or texture (screen), makes numParticles
    // particles at random ages, placed, then runs one update. A count whose
    // memory cannot be had makes none (logged).
    void createParticles();
    // New particles are added and shown; extra ones are hidden and no longer
    // updated. A negative count, or one whose memory cannot be had, changes
    // nothing (logged).
    void setParticleCount(int count);
    void resetParticle(Particle* particle);
    // One frame, of the length the timer measured between its last updates.
    void updateEmitter();
    // Rebirth of every particle in use, when emitting.
    void Trigger();

    // Turned on, the particles in use take random ages.
    void enableEmitter(bool on);
    bool emitterEnabled() const { return emitting; }
    // All ages 0 (on), or random (off).
    void setAllAtOnce(bool on);
    void enablePerlin(bool on) { perlinEnabled = on; }
    void setPerlinModSize(Number size) { perlinModSize = size; }
    void setRotationSpeed(Number degreesPerSecond) { rotationSpeed = degreesPerSecond; }
    void setEmitterRadius(Vector3 radius) { emitterRadius = radius; }
    // On every body in the list.
    void setParticleVisibility(bool on);
    void setAlphaTest(bool on);
    void setDepthWrite(bool on);
    void setDepthTest(bool on);
    void setBillboardMode(bool on);
    void setParticleBlendingMode(int mode);

    int getNumParticles() const { return numParticles; }
    const std::vector<Particle*>& getParticles() const { return particles; }
    Timer* getEmitterTimer() const { return emitterTimer.get(); }

    Number speedMod = 1.0;
    Number brightnessDeviationAmount = 0;
    Vector3 deviation;
    Vector3 dirVector;
    Vector3 gravVector;
    Number lifespan = 1;
    bool rotationFollowsPath = false;
    BezierCurve scaleCurve;
    BezierCurve colorCurveR;
    BezierCurve colorCurveG;
    BezierCurve colorCurveB;
    BezierCurve colorCurveA;
    bool useColorCurves = false;
    bool useScaleCurves = false;

protected:
    bool isScreenEmitter = false;
    Mesh* particleMesh = nullptr;
    bool allAtOnce = false;
    int emitterType = EMITTER_CONTINUOUS;
    int particleType = 0;
    Material* particleMaterial = nullptr;
    // Held for the particles made later (setParticleCount).
    TextureUse particleTexture;
    // The material name of a scene emitter, the texture file of a screen one.
    String textureFile;
    bool emitting = true;
    Vector3 emitterRadius;
    Number perlinModSize = 0.002;
    std::unique_ptr<Perlin> perlinGenerator;
    bool perlinEnabled = false;
    Number rotationSpeed = 100;
    int numParticles = 0;
    std::vector<Particle*> particles;
    std::unique_ptr<Timer> emitterTimer;

private:
    // False (logged) when the memory for the particles still to be made up
    // to count cannot be had.
    bool reserveParticles(int count);
    // A particle with the emitter's direction, deviation and lifespan.
    Particle* newParticle();
    void moveParticle(Particle* particle, Number dt);
    void orientBody(Entity* body, const Vector3& motion, Number dt);
    Number perlinMotion(Number t, Number seed, Number dt);
    template <class Visit>
    void forEachBody(Visit visit);
};

// The entity side both emitters share: Base (SceneEntity or ScreenEntity)
// first, the emitter second. Holder is the scene or screen taking the bodies,
// which may die first; EmitterMesh the kind of the mesh kept and not used.
template <class Base, class Holder, class EmitterMesh>
class ParticleEmitterEntity : public Base, public ParticleEmitter {
public:
    // textureFile is the material name of a scene emitter (an unregistered
    // one leaves the particles without a material) and the texture file of a
    // screen emitter (one that does not read gives the default texture).
    ParticleEmitterEntity(const String& textureFile, Holder* holder, int particleType,
                          int emitterType, Number lifespan, unsigned int particleCount,
                          Vector3 direction, Vector3 gravity, Vector3 deviation,
                          Vector3 emitterRadius, Mesh* particleMesh = nullptr,
                          EmitterMesh* emitterMesh = nullptr);

    void Update() override;
    // An entity of the Base kind goes into the scene or screen; anything
    // else is ignored.
    void addParticleBody(Entity* body) override;
    // Where the emitter is drawn (Entity::getWorldMatrix).
    Matrix4 getBaseMatrix() override;
    // Event code 0 from the entity's dispatcher; nothing in the engine calls it.
    void dispatchTriggerCompleteEvent() override;
    ParticleEmitter* getEmitter() { return this; }

    EmitterMesh* emitterMesh = nullptr;

protected:
    // Null once the scene or screen has been destroyed.
    Holder* liveHolder() const;
    // The living holder forgets every body in one pass; each body's own
    // destructor would otherwise scan the holder's lists.
    void handBodiesToHolder();

private:
    Holder* holder = nullptr;
    LifetimeWatch holderLife;
};

class SceneParticleEmitter : public ParticleEmitterEntity<SceneEntity, Scene, SceneMesh> {
public:
    using ParticleEmitterEntity::ParticleEmitterEntity;
    // The scene forgets every body in one pass before they die, each of
    // which would otherwise scan the scene's lists.
    ~SceneParticleEmitter() override;

    // Every body taken out of the scene and added again, every particle
    // reborn at a random age, then one update.
    void respawnSceneParticles();
};

// Particles move in x and y only and spin about z.
class ScreenParticleEmitter : public ParticleEmitterEntity<ScreenEntity, Screen, ScreenMesh> {
public:
    using ParticleEmitterEntity::ParticleEmitterEntity;
    // The screen forgets every body in one pass before they die, each of
    // which would otherwise scan the screen's list.
    ~ScreenParticleEmitter() override;
};

}  // namespace Zarnock
