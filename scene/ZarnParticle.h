// One particle of an emitter: its motion state and the body entity that draws
// it, a scene mesh over a shared mesh or a small textured screen box. The
// particle never owns its body: the emitter (or whoever made the particle)
// places the body in a scene or screen and deletes it. Main thread.
#pragma once

#include <cstddef>
#include <memory>

#include "ZarnGlobals.h"
#include "ZarnLifetime.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Entity;
class Material;
class Mesh;
class Texture;

enum ParticleType : int {
    PARTICLE_BILLBOARD = 0,
    PARTICLE_MESH = 1,
};

class Particle {
public:
    // Makes the body (a screen box, or a scene billboard or mesh), then draws
    // the three Perlin seeds. The lifespan starts at 1 second.
    Particle(int particleType, bool isScreenParticle, Material* material, Texture* texture,
             Mesh* mesh);

    // A 10 x 10 box with the texture; type and mesh are not used.
    void createScreenParticle(int particleType, Texture* texture, Mesh* mesh);
    // A billboard over the shared quad, or a scene mesh over the given mesh,
    // which stays its owner's (a missing mesh makes a billboard, and so does
    // an unknown type, with a log line). A null material draws without one.
    void createSceneParticle(int particleType, Material* material, Mesh* mesh);
    // A continuous particle keeps the time it lived past its lifespan.
    void Reset(bool continuous);

    // The body, or null once it has been deleted (by its scene or screen, or
    // by a script).
    Entity* liveBody() const;

    // The type itself when it is a billboard or a mesh; any other type is
    // logged and taken as a billboard.
    static int knownParticleType(int particleType);
    // The bytes of one particle with its body and its place in a list: what
    // an emitter asks for before it makes many.
    static size_t footprint(bool isScreenParticle);
    // The quad every billboard particle draws: made on first use, kept for
    // the rest of the run.
    static Mesh* billboardMesh();

    Entity* particleBody = nullptr;
    Vector3 velVector;
    Vector3 dirVector;
    Vector3 deviation;
    Number life = 0;
    Number lifespan = 1;
    Number brightnessDeviation = 1;
    Number perlinPosX = 0;
    Number perlinPosY = 0;
    Number perlinPosZ = 0;

private:
    void takeBody(Entity* body);

    LifetimeWatch bodyLife;
};

}  // namespace Zarnock
