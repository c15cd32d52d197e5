// A filled polygon sampled from a Bezier curve, drawn as a fan (with the
// shape's outline when its stroke is on). The samples form the mesh's second
// polygon, after the shape's own empty one. The curve is not owned and not
// read after construction. Engine thread.
#pragma once

#include "ZarnScreenShape.h"

namespace Zarnock {

class BezierCurve;

class ScreenCurve : public ScreenShape {
public:
    // numVertices points from the curve's end (a = 1) in steps of 1 / n
    // towards its start, which is not sampled. A null curve or n <= 0 gives
    // an empty polygon.
    ScreenCurve(BezierCurve* curve, int numVertices);
    ~ScreenCurve() override;

    BezierCurve* getCurve() const { return curve; }
    Number getNumVertices() const { return numVertices; }

protected:
    BezierCurve* curve = nullptr;
    Number numVertices = 0;
};

}  // namespace Zarnock
