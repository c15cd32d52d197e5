/*
 * Draws a two-vertex line mesh, placed once from given ends or moved each update between two
 * target entities, and sets the renderer's line width before each draw.
 */
#include "ZarnScreenLine.h"

#include "ZarnRenderer.h"

namespace Zarnock {

ScreenLine::ScreenLine(Vector2* start, Vector2* end) : ScreenMesh(MESH_LINES)
{
    initMesh();
    // Only x and y are copied; z stays 0.
    if (start)
        startVertex->set(start->x, start->y, 0);
    if (end)
        endVertex->set(end->x, end->y, 0);
}

ScreenLine::ScreenLine(ScreenEntity* newTarget1, ScreenEntity* newTarget2)
    : ScreenMesh(MESH_LINES), target1(newTarget1), target2(newTarget2)
{
    initMesh();
}

ScreenLine::~ScreenLine() = default;

void ScreenLine::initMesh()
{
    auto* polygon = new Polygon();
    startVertex = polygon->addVertex(0, 0, 0, 0, 0);
    endVertex = polygon->addVertex(0, 0, 0, 1, 0);
    mesh->addPolygon(polygon);
    mesh->arrayDirty[POSITION_ARRAY] = true;
    mesh->arrayDirty[COLOR_ARRAY] = true;
    mesh->arrayDirty[TEXCOORD_ARRAY] = true;
}

void ScreenLine::Update()
{
    if (!target1 || !target2)
        return;
    const Vector3 p1 = target1->getPosition();
    const Vector3 p2 = target2->getPosition();
    // The start vertex stays at the origin, so the line stands at the first target; with targets
    // at (10, 20) and (40, 60) the end vertex becomes (30, 40).
    setPosition(p1.x, p1.y);
    endVertex->x = p2.x - p1.x;
    endVertex->y = p2.y - p1.y;
    mesh->arrayDirty[POSITION_ARRAY] = true;
}

void ScreenLine::Render()
{
    if (!renderer)
        return;
    // Line width is renderer state that shape outlines also set, so it is applied before every
    // draw.
    renderer->setLineSize(lineWidth);
    ScreenMesh::Render();
}

}  // namespace Zarnock
