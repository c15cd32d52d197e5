#include "ZarnScreenCurve.h"

namespace Zarnock {

ScreenCurve::ScreenCurve(BezierCurve* curve, int numVertices)
    : ScreenShape(SHAPE_POLYGON, 0, 0, 0, 0), curve(curve), numVertices(numVertices)
{
    mesh->setMeshType(MESH_TRIANGLE_FAN);
    auto* samples = new Polygon();
    const Number step = 1.0 / numVertices;
    Number a = 1;
    for (int i = 0; curve && i < numVertices; i++) {
        const Vector3 point = curve->getPointAt(a);
        samples->addVertex(point.x, point.y, 0);
        // Stepped by subtraction, so later samples carry its rounding.
        a -= step;
    }
    mesh->addPolygon(samples);
}

ScreenCurve::~ScreenCurve() = default;

}  // namespace Zarnock
