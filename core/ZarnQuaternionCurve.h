// A sequence of rotation keys with handles, built once from the y values of
// four BezierCurves (one per quaternion component), interpolated with
// Quaternion::Squad. The source curves are read in the constructor and
// neither kept nor owned.
#pragma once

#include <cassert>
#include <vector>

#include "ZarnGlobals.h"
#include "ZarnQuaternion.h"

namespace Zarnock {

class BezierCurve;

class QuatTriple {
public:
    Quaternion incoming;
    Quaternion key;
    Quaternion outgoing;
};

class QuaternionCurve {
public:
    QuaternionCurve(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                    BezierCurve* zCurve);
    virtual ~QuaternionCurve() = default;

    // Appends one key per control point that all four curves have; nothing
    // when a curve is missing.
    void generatePointsFromCurves(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                                  BezierCurve* zCurve);

    // t from 0 (first key) to 1 (last key), clamped; the identity without keys.
    Quaternion interpolate(Number t, bool shortestPath) const;
    // Between key fromIndex and the next; a curve whose first and last keys
    // are equal wraps from the last key to the first.
    Quaternion interpolate(unsigned int fromIndex, Number t, bool shortestPath) const;

    // Recomputes the tangent list from the tangent point list.
    void recalcTangents();

    int getNumKeys() const { return static_cast<int>(keys.size()); }
    const QuatTriple& getKey(int index) const
    {
        assert(index >= 0 && index < getNumKeys());
        return keys[index];
    }

    // Filled only by callers; nothing in the engine adds tangent points.
    std::vector<Quaternion> tangentPoints;
    std::vector<Quaternion> tangents;

private:
    std::vector<QuatTriple> keys;
};

}  // namespace Zarnock
