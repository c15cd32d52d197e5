#include "ZarnSceneLine.h"

#include "ZarnCoreServices.h"
#include "ZarnMesh.h"

namespace Zarnock {

namespace {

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

SceneLine::SceneLine(SceneEntity* entity1, SceneEntity* entity2)
    : mesh(newLineMesh()), entity1(entity1), entity2(entity2)
{
    ignoreParentMatrix = true;
}

SceneLine::SceneLine(const Vector3& start, const Vector3& end)
    : mesh(newLineMesh()), start(start), end(end)
{
    ignoreParentMatrix = true;
}

SceneLine::~SceneLine() { delete mesh; }

void SceneLine::Render()
{
    const bool following = entity1 && entity2;
    const Vector3 p1 = following ? entity1->getConcatenatedMatrix().getPosition() : start;
    const Vector3 p2 = following ? entity2->getConcatenatedMatrix().getPosition() : end;
    Polygon* segment = mesh->getPolygon(0);
    segment->getVertex(0)->set(p1.x, p1.y, p1.z);
    segment->getVertex(1)->set(p2.x, p2.y, p2.z);
    mesh->arrayDirty[POSITION_ARRAY] = true;

    // No colour array: the line takes the colour the entity pass set.
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    renderer->setTexture(nullptr);
    for (int arrayType : {POSITION_ARRAY, TEXCOORD_ARRAY, NORMAL_ARRAY})
        renderer->pushDataArrayForMesh(mesh, arrayType);
    renderer->drawArrays(mesh->getMeshType());
}

}  // namespace Zarnock
