/*
 * Turns four Bezier curves into rotation keys with handles and evaluates them with Squad. The
 * constructor reads the control points once into keys, and both interpolate overloads only read
 * keys. recalcTangents works on tangentPoints and tangents alone and never touches keys.
 */
#include "ZarnQuaternionCurve.h"

#include <algorithm>

#include "ZarnBezierCurve.h"
#include "ZarnLogger.h"

namespace Zarnock {

namespace {

bool differsInEveryComponent(const Quaternion& a, const Quaternion& b)
{
    return a.x != b.x && a.y != b.y && a.z != b.z && a.w != b.w;
}

// Only y values are used: each curve's height gives one component, scalar first.
Quaternion quaternionFromHeights(const Vector3& w, const Vector3& x, const Vector3& y,
                                 const Vector3& z)
{
    return Quaternion(w.y, x.y, y.y, z.y);
}

}  // namespace

QuaternionCurve::QuaternionCurve(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                                 BezierCurve* zCurve)
{
    generatePointsFromCurves(wCurve, xCurve, yCurve, zCurve);
}

void QuaternionCurve::generatePointsFromCurves(BezierCurve* wCurve, BezierCurve* xCurve,
                                               BezierCurve* yCurve, BezierCurve* zCurve)
{
    if (!wCurve || !xCurve || !yCurve || !zCurve)
        return;
    // Scripts can hand over curves of different lengths: only the points all
    // four have make keys.
    const int count = std::min({wCurve->getNumControlPoints(), xCurve->getNumControlPoints(),
                                yCurve->getNumControlPoints(), zCurve->getNumControlPoints()});
    for (int i = 0; i < count; ++i) {
        const BezierPoint& w = *wCurve->getControlPoint(i);
        const BezierPoint& x = *xCurve->getControlPoint(i);
        const BezierPoint& y = *yCurve->getControlPoint(i);
        const BezierPoint& z = *zCurve->getControlPoint(i);
        QuatTriple triple;
        triple.incoming = quaternionFromHeights(w.incoming, x.incoming, y.incoming, z.incoming);
        triple.key = quaternionFromHeights(w.point, x.point, y.point, z.point);
        triple.outgoing = quaternionFromHeights(w.outgoing, x.outgoing, y.outgoing, z.outgoing);
        keys.push_back(triple);
    }
}

Quaternion QuaternionCurve::interpolate(Number t, bool shortestPath) const
{
    if (keys.empty())
        return Quaternion();
    // Example: with 5 keys and t 0.6, s is 2.4, so index is 2 and local t is 0.4. A t of 1 gives
    // index 4 and local 0, and the overload then returns the last key.
    const Number s = (keys.size() - 1) * clampUnit(t);
    const unsigned int index = static_cast<unsigned int>(s);
    return interpolate(index, s - index, shortestPath);
}

Quaternion QuaternionCurve::interpolate(unsigned int fromIndex, Number t, bool shortestPath) const
{
    if (keys.empty())
        return Quaternion();
    const size_t last = keys.size() - 1;
    if (fromIndex < last) {
        const QuatTriple& from = keys[fromIndex];
        const QuatTriple& to = keys[fromIndex + 1];
        // Exact ends return the key itself rather than a Squad result.
        if (t == 0)
            return from.key;
        if (t == 1)
            return to.key;
        return Quaternion::Squad(t, from.key, from.outgoing, to.incoming, to.key, shortestPath);
    }
    // At (or past) the last key there is no next key. A closed curve, whose
    // first key equals its last, wraps to the first; anything else stays on
    // the last key.
    const QuatTriple& lastKey = keys[last];
    const QuatTriple& firstKey = keys.front();
    if (fromIndex > last)
        return lastKey.key;
    // Keys that differ in every component mark an open curve; this is logged and the last key
    // returned.
    if (differsInEveryComponent(firstKey.key, lastKey.key)) {
        Logger::log("size\n");
        return lastKey.key;
    }
    if (firstKey.key == lastKey.key && t != 0 && t != 1)
        return Quaternion::Squad(t, lastKey.key, lastKey.outgoing, firstKey.incoming, firstKey.key,
                                 shortestPath);
    return lastKey.key;
}

void QuaternionCurve::recalcTangents()
{
    const size_t count = tangentPoints.size();
    if (count < 2)
        return;
    tangents.resize(count);
    const std::vector<Quaternion>& p = tangentPoints;
    const bool closed = p.front() == p.back();
    for (size_t i = 0; i < count; ++i) {
        // An open curve reuses its own point at each end. A closed one skips the duplicated end:
        // with 5 points, point 0 takes 3 as previous and point 4 takes 1 as next. i - 1 wraps at i
        // 0 but is replaced before use.
        size_t next = i + 1;
        size_t previous = i - 1;
        if (i == 0) {
            previous = closed ? count - 2 : 0;
        } else if (i == count - 1) {
            next = closed ? 1 : i;
        }
        // The tangent is the point times Exp of -1/4 the summed Logs of the relative rotations to
        // both neighbours.
        const Quaternion inverse = p[i].Inverse();
        const Quaternion part1 = (inverse * p[next]).Log();
        const Quaternion part2 = (inverse * p[previous]).Log();
        tangents[i] = p[i] * (-0.25 * (part1 + part2)).Exp();
    }
}

}  // namespace Zarnock
