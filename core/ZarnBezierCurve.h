// A piecewise cubic Bezier path through control points with handles,
// evaluated by normalised arc length. Its y values, sampled into a 100-entry
// height table, also serve as a one-dimensional curve of a parameter (particle
// colour and size, animation channels). The curve owns its control points;
// pointers from getControlPoint stay valid while the curve lives.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "ZarnGlobals.h"
#include "ZarnVector3.h"

namespace Zarnock {

class BezierPoint {
public:
    Vector3 incoming;
    Vector3 point;
    Vector3 outgoing;
};

// a clamped to [0, 1]; NaN becomes 0 so that it can index a table.
Number clampUnit(Number a);

class BezierCurve {
public:
    BezierCurve() = default;
    virtual ~BezierCurve() = default;

    void addControlPoint(Number ix, Number iy, Number iz, Number px, Number py, Number pz,
                         Number ox, Number oy, Number oz);
    void addControlPoint3dWithHandles(Number ix, Number iy, Number iz, Number px, Number py,
                                      Number pz, Number ox, Number oy, Number oz);
    void addControlPoint3d(Number x, Number y, Number z);
    void addControlPoint2dWithHandles(Number ix, Number iy, Number px, Number py, Number ox,
                                      Number oy);
    void addControlPoint2d(Number x, Number y);

    int getNumControlPoints() const;
    // Null when index is not below the count.
    BezierPoint* getControlPoint(unsigned int index);

    // The cubic from p1 to p2; the parameter runs backwards: a = 1 gives
    // p1's point, a = 0 gives p2's. (0, 0, 0) when either point is null.
    Vector3 getPointBetween(Number a, const BezierPoint* p1, const BezierPoint* p2) const;
    // The point at normalised arc length a (clamped to [0, 1]); (0, 0, 0)
    // with fewer than two points.
    Vector3 getPointAt(Number a) const;

    void rebuildBuffers();
    // The y value at a (clamped to [0, 1]) from the height table, rebuilt
    // first when points were added since the last read. Called per particle
    // per frame, so it stays a clamp, a flag test and one table read.
    Number getHeightAt(Number a);

    static constexpr int HEIGHT_TABLE_SIZE = 100;

private:
    void recalculateDistances();
    Number segmentLength(const BezierPoint& from, const BezierPoint& to) const;

    std::vector<std::unique_ptr<BezierPoint>> controlPoints;
    // Arc length from the first point to each control point, and the same
    // normalised to [0, 1].
    std::vector<Number> cumulativeLengths;
    std::vector<Number> distances;
    std::array<Number, HEIGHT_TABLE_SIZE> heights{};
    bool buffersDirty = false;
};

}  // namespace Zarnock
