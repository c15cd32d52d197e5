/*
 * Builds one line-type mesh holding a single two-vertex polygon, and on each Render rewrites both
 * vertices from the followed entities or the stored points. It then flags the positions for upload
 * and draws through the services' renderer with no texture bound.
 */
#include "ZarnSceneLine.h"

#include "ZarnCoreServices.h"
#include "ZarnMesh.h"
#include "ZarnRenderer.h"

namespace Zarnock {

namespace {

// Both vertices start at the origin and Render overwrites them before every draw, so only the
// mesh's shape matters here: one polygon with two vertices, drawn as lines.
Mesh* newLineMesh()
{
    auto* mesh = new Mesh(MESH_LINES);
    auto* polygon = new Polygon();
    polygon->addVertex(0, 0, 0);
    polygon->addVertex(0, 0, 0);
    mesh->addPolygon(polygon);
    return mesh;
}

}  // namespace

SceneLine::SceneLine(SceneEntity* newEntity1, SceneEntity* newEntity2)
    : mesh(newLineMesh()),
      entity1(newEntity1),
      entity2(newEntity2),
      entity1Life(newEntity1 ? newEntity1->watchLife() : LifetimeWatch()),
      entity2Life(newEntity2 ? newEntity2->watchLife() : LifetimeWatch())
{
    ignoreParentMatrix = true;
}

SceneLine::SceneLine(const Vector3& newStart, const Vector3& newEnd)
    : mesh(newLineMesh()), start(newStart), end(newEnd)
{
    ignoreParentMatrix = true;
}

SceneLine::~SceneLine()
{
    delete mesh;
}

void SceneLine::Render()
{
    // A deleted entity counts as none: its address may hold another object.
    const bool following = entity1Life.alive() && entity2Life.alive();
    // Both watches must be alive to follow. If either entity is gone, both ends switch to start
    // and end, not only the dead entity's end.
    const Vector3 p1 = following ? entity1->getWorldPosition() : start;
    const Vector3 p2 = following ? entity2->getWorldPosition() : end;
    // Polygon 0 always exists, since newLineMesh adds exactly one and nothing here removes it.
    Polygon* segment = mesh->getPolygon(0);
    segment->getVertex(0)->set(p1.x, p1.y, p1.z);
    segment->getVertex(1)->set(p2.x, p2.y, p2.z);
    // Flags the position array to be pushed again from the vertices just set, since they change
    // every frame.
    mesh->arrayDirty[POSITION_ARRAY] = true;

    // No colour array: the line takes the colour the entity pass set.
    Renderer* activeRenderer = CoreServices::getInstance()->getRenderer();
    activeRenderer->setTexture(nullptr);
    for (int arrayType : {POSITION_ARRAY, TEXCOORD_ARRAY, NORMAL_ARRAY})
        activeRenderer->pushDataArrayForMesh(mesh, arrayType);
    activeRenderer->drawArrays(mesh->getMeshType());
}

}  // namespace Zarnock
