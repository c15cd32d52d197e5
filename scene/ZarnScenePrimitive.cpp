#include "ZarnScenePrimitive.h"

#include <cmath>

#include "ZarnMesh.h"

namespace Zarnock {

int truncateToRange(Number value, int lowest, int highest)
{
    if (std::isnan(value))
        value = 0;
    if (value <= lowest)
        return lowest;
    if (value >= highest)
        return highest;
    return static_cast<int>(value);
}

namespace {

int divisions(Number value)
{
    return truncateToRange(value, 0, ScenePrimitive::MAX_PRIMITIVE_DIVISIONS);
}

}  // namespace

// The bounding box is set from the numbers as given, not measured from the
// mesh. It holds the shape, since collision shapes and the game's collision
// query go by it: the torus reaches its radius plus the tube's out from its
// centre, and the tube's radius above and below.
ScenePrimitive::ScenePrimitive(int type, Number p1, Number p2, Number p3, Number p4, Number)
    : SceneMesh(MESH_QUADS)
{
    switch (type) {
    case PRIMITIVE_BOX:
        mesh->createBox(p1, p2, p3);
        bBox = Vector3(p1, p2, p3);
        break;
    case PRIMITIVE_PLANE:
        mesh->createPlane(p1, p2);
        bBox = Vector3(p1, 0, p2);
        break;
    case PRIMITIVE_SPHERE:
        mesh->createSphere(p1, divisions(p2), divisions(p3));
        bBox = Vector3(2 * p1, 2 * p1, 2 * p1);
        break;
    case PRIMITIVE_CYLINDER:
        mesh->createCylinder(p1, p2, divisions(p3));
        bBox = Vector3(2 * p2, p1, 2 * p2);
        break;
    case PRIMITIVE_CONE:
        mesh->createCone(p1, p2, divisions(p3));
        bBox = Vector3(2 * p2, p1, 2 * p2);
        break;
    case PRIMITIVE_VPLANE:
        mesh->createVPlane(p1, p2);
        bBox = Vector3(p1, p2, 0);
        break;
    case PRIMITIVE_TORUS:
        mesh->createTorus(p1, p2, divisions(p3), divisions(p4));
        bBox = Vector3(2 * (p1 + p2), 2 * p2, 2 * (p1 + p2));
        break;
    default:
        break;
    }
}

ScenePrimitive::~ScenePrimitive() = default;

}  // namespace Zarnock
