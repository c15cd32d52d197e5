#include "ZarnBezierCurve.h"

#include <algorithm>

namespace Zarnock {

namespace {

// Chords sampled per segment when measuring its arc length.
constexpr int SEGMENT_SAMPLES = 100;
constexpr Number SAMPLE_STEP = 0.01;

}  // namespace

Number clampUnit(Number a)
{
    if (!(a >= 0))
        return 0;
    return a > 1 ? 1 : a;
}

void BezierCurve::addControlPoint(Number ix, Number iy, Number iz, Number px, Number py, Number pz,
                                  Number ox, Number oy, Number oz)
{
    auto added = std::make_unique<BezierPoint>();
    added->incoming = Vector3(ix, iy, iz);
    added->point = Vector3(px, py, pz);
    added->outgoing = Vector3(ox, oy, oz);
    controlPoints.push_back(std::move(added));
    recalculateDistances();
    buffersDirty = true;
}

void BezierCurve::addControlPoint3dWithHandles(Number ix, Number iy, Number iz, Number px,
                                               Number py, Number pz, Number ox, Number oy,
                                               Number oz)
{
    addControlPoint(ix, iy, iz, px, py, pz, ox, oy, oz);
}

void BezierCurve::addControlPoint3d(Number x, Number y, Number z)
{
    addControlPoint(x, y, z, x, y, z, x, y, z);
}

void BezierCurve::addControlPoint2dWithHandles(Number ix, Number iy, Number px, Number py,
                                               Number ox, Number oy)
{
    addControlPoint(ix, iy, 0, px, py, 0, ox, oy, 0);
}

void BezierCurve::addControlPoint2d(Number x, Number y)
{
    addControlPoint(x, y, 0, x, y, 0, x, y, 0);
}

int BezierCurve::getNumControlPoints() const
{
    return static_cast<int>(controlPoints.size());
}

BezierPoint* BezierCurve::getControlPoint(unsigned int index)
{
    return index < controlPoints.size() ? controlPoints[index].get() : nullptr;
}

Vector3 BezierCurve::getPointBetween(Number a, const BezierPoint* p1, const BezierPoint* p2) const
{
    if (!p1 || !p2)
        return Vector3();
    const Number b = 1 - a;
    return p1->point * (a * a * a) + p1->outgoing * (3 * a * a * b) +
           p2->incoming * (3 * a * b * b) + p2->point * (b * b * b);
}

Vector3 BezierCurve::getPointAt(Number a) const
{
    a = clampUnit(a);
    Vector3 result;
    if (controlPoints.size() < 2)
        return result;
    // Every segment that holds a is evaluated, so at a shared boundary the
    // later one wins. Zero-length segments are skipped: they hold a single
    // distance and would divide 0 by 0.
    for (size_t i = 1; i < controlPoints.size(); ++i) {
        const Number start = distances[i - 1];
        const Number end = distances[i];
        if (start <= a && a <= end && start != end) {
            const Number along = (a - start) / (end - start);
            result = getPointBetween(1 - along, controlPoints[i - 1].get(), controlPoints[i].get());
        }
    }
    return result;
}

void BezierCurve::rebuildBuffers()
{
    for (int i = 0; i < HEIGHT_TABLE_SIZE; ++i)
        heights[i] = getPointAt(i / static_cast<Number>(HEIGHT_TABLE_SIZE)).y;
    buffersDirty = false;
}

Number BezierCurve::getHeightAt(Number a)
{
    a = clampUnit(a);
    if (buffersDirty)
        rebuildBuffers();
    // a = 1 would index one past the table; it reads the last entry.
    const int index = std::min(static_cast<int>(a * HEIGHT_TABLE_SIZE), HEIGHT_TABLE_SIZE - 1);
    return heights[index];
}

Number BezierCurve::segmentLength(const BezierPoint& from, const BezierPoint& to) const
{
    // The sampled parameter accumulates in steps and never reaches 1.
    Vector3 last = getPointBetween(0, &from, &to);
    Number length = 0;
    Number a = 0;
    for (int i = 0; i < SEGMENT_SAMPLES; ++i) {
        const Vector3 sample = getPointBetween(a, &from, &to);
        length += (sample - last).length();
        last = sample;
        a += SAMPLE_STEP;
    }
    return length;
}

void BezierCurve::recalculateDistances()
{
    const size_t count = controlPoints.size();
    if (count < 2) {
        cumulativeLengths.assign(count, 0.0);
        distances.assign(count, 0.0);
        return;
    }
    // Earlier segments do not change, so only the new one is measured; the
    // running total is summed in the same order as a full recomputation.
    cumulativeLengths.push_back(
        cumulativeLengths.back() +
        segmentLength(*controlPoints[count - 2], *controlPoints[count - 1]));
    const Number total = cumulativeLengths.back();
    distances.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Points all in one place have no length to share: spread them evenly
        // so that getPointAt still finds their common point.
        distances[i] =
            total == 0 ? static_cast<Number>(i) / (count - 1) : cumulativeLengths[i] / total;
    }
}

}  // namespace Zarnock
