#include "ZarnScreenCurve.h"

#include "ZarnBezierCurve.h"

namespace Zarnock {

ScreenCurve::ScreenCurve(BezierCurve* newCurve, int newNumVertices)
    : ScreenShape(SHAPE_POLYGON, 0, 0, 0, 0), curve(newCurve), numVertices(newNumVertices)
{
    mesh->setMeshType(MESH_TRIANGLE_FAN);
    auto* samples = new Polygon();
    const Number step = 1.0 / newNumVertices;
    Number a = 1;
    for (int i = 0; newCurve && i < newNumVertices; i++) {
        const Vector3 point = newCurve->getPointAt(a);
        samples->addVertex(point.x, point.y, 0);
        // Stepped by subtraction, so later samples carry its rounding.
        a -= step;
    }
    mesh->addPolygon(samples);
}

ScreenCurve::~ScreenCurve() = default;

}  // namespace Zarnock
