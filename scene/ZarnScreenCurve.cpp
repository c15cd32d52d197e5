#include "ZarnScreenCurve.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "ZarnBezierCurve.h"

namespace Zarnock {

namespace {

// The points are taken into one array before the polygon is built, so a
// count no memory can hold fails on that one request instead of growing the
// polygon vertex by vertex until memory runs out.
std::vector<Vector3> samplesOf(const BezierCurve* curve, int count)
{
    std::vector<Vector3> points;
    if (!curve || count <= 0)
        return points;
    points.reserve(static_cast<std::size_t>(count));
    const Number step = 1.0 / count;
    Number a = 1;
    for (int i = 0; i < count; i++) {
        points.push_back(curve->getPointAt(a));
        // Stepped by subtraction, so later samples carry its rounding.
        a -= step;
    }
    return points;
}

}  // namespace

ScreenCurve::ScreenCurve(BezierCurve* newCurve, int newNumVertices)
    : ScreenShape(SHAPE_POLYGON, 0, 0, 0, 0), curve(newCurve), numVertices(newNumVertices)
{
    mesh->setMeshType(MESH_TRIANGLE_FAN);
    auto samples = std::make_unique<Polygon>();
    for (const Vector3& point : samplesOf(newCurve, newNumVertices))
        samples->addVertex(point.x, point.y, 0);
    mesh->addPolygon(samples.release());
}

ScreenCurve::~ScreenCurve() = default;

}  // namespace Zarnock
