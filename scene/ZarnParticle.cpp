/*
 * Builds the drawing body of one particle and keeps its clock: a screen particle gets a textured
 * box, and a scene particle gets a scene mesh over either the caller's mesh or the one billboard
 * quad that every billboard shares. The body's lifetime is watched, so liveBody turns null once
 * the body is deleted elsewhere. Reset restarts the clock and draws new Perlin seeds.
 */
#include "ZarnParticle.h"

#include "ZarnLogger.h"
#include "ZarnMesh.h"
#include "ZarnSceneMesh.h"
#include "ZarnScreenShape.h"

namespace Zarnock {

namespace {

// The unit quad shifted by -0.5 in x and z but not in y: it stands on its
// origin, spanning 0 to 1 upwards.
Mesh* newBillboardMesh()
{
    auto* mesh = new Mesh(MESH_QUADS);
    auto* quad = new Polygon();
    quad->addVertex(-0.5, 1, -0.5, 0, 0);
    quad->addVertex(0.5, 1, -0.5, 1, 0);
    quad->addVertex(0.5, 0, -0.5, 1, 1);
    quad->addVertex(-0.5, 0, -0.5, 0, 1);
    mesh->addPolygon(quad);
    mesh->calculateNormals(true, 90);
    for (int arrayType : {POSITION_ARRAY, COLOR_ARRAY, NORMAL_ARRAY, TEXCOORD_ARRAY})
        mesh->arrayDirty[arrayType] = true;
    return mesh;
}

}  // namespace

Particle::Particle(int particleType, bool isScreenParticle, Material* material, Texture* texture,
                   Mesh* mesh)
{
    if (isScreenParticle)
        createScreenParticle(particleType, texture, mesh);
    else
        createSceneParticle(particleType, material, mesh);
    // With false, life goes to 0 and the three Perlin seeds are drawn.
    Reset(false);
}

int Particle::knownParticleType(int particleType)
{
    if (particleType == PARTICLE_BILLBOARD || particleType == PARTICLE_MESH)
        return particleType;
    Logger::log("Unknown particle type %d, drawn as a billboard\n", particleType);
    return PARTICLE_BILLBOARD;
}

size_t Particle::footprint(bool isScreenParticle)
{
    const size_t body = isScreenParticle ? sizeof(ScreenShape) : sizeof(SceneMesh);
    // The particle, its pointer in the emitter's list and its body, for either kind of body.
    return sizeof(Particle) + sizeof(Particle*) + body;
}

Mesh* Particle::billboardMesh()
{
    // Shared by every billboard of the run and never freed: bodies keep
    // pointing at it whoever dies first. It holds no GL object.
    static Mesh* const quad = newBillboardMesh();
    return quad;
}

void Particle::createScreenParticle(int, Texture* texture, Mesh*)
{
    auto* box = new ScreenShape(SHAPE_BOX, 10, 10, 0, 0);
    box->setTexture(texture);
    takeBody(box);
}

void Particle::createSceneParticle(int particleType, Material* material, Mesh* mesh)
{
    // A mesh body needs both the mesh type and a non-null mesh; otherwise the shared quad is used.
    const bool overMesh = knownParticleType(particleType) == PARTICLE_MESH && mesh;
    auto* body = new SceneMesh(overMesh ? mesh : billboardMesh());
    // The body never deletes its mesh: the quad is shared and the given mesh stays its owner's.
    body->ownsMesh = false;
    if (overMesh) {
        if (mesh->getMeshType() == MESH_TRIANGLES)
            body->cacheToVertexBuffer(true);
    } else {
        // Billboards skip depth writes and back-face culling.
        body->billboardMode = true;
        body->billboardRoll = true;
        body->depthWrite = false;
        body->backfaceCulled = false;
    }
    body->setMaterial(material);
    takeBody(body);
}

void Particle::takeBody(Entity* body)
{
    particleBody = body;
    bodyLife = body->watchLife();
}

Entity* Particle::liveBody() const
{
    return bodyLife.alive() ? particleBody : nullptr;
}

void Particle::Reset(bool continuous)
{
    // With continuous and life 1.3 over a lifespan of 1, life becomes 0.3; in any other case it
    // goes to 0.
    if (continuous && life > lifespan)
        life -= lifespan;
    else
        life = 0;
    perlinPosX = randomUnit();
    perlinPosY = randomUnit();
    perlinPosZ = randomUnit();
}

}  // namespace Zarnock
