// Rows of the curves and the noise generator.
#include "ZarnBezierCurve.h"
#include "ZarnLuaBinding.h"
#include "ZarnPerlin.h"
#include "ZarnQuaternionCurve.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

// Each class's block starts with its constructor row, then its method rows, then a delete_ row
// built from destructor<>. The bare class name is the constructor's entry, and ClassName_member is
// a bound member. QuaternionCurve is built from four BezierCurve handles, taken in that order.
// interpolate is wrapped in pick with the signature Quaternion(Number, bool) const, which names
// exactly one overload so its address can be taken. Perlin's constructor takes an int, two Numbers
// and an int. The closing null pair ends the table, so new rows go above it.
const Row curveRows[] = {
    {"BezierCurve", constructor<BezierCurve()>},
    {"BezierCurve_getControlPoint", method<&BezierCurve::getControlPoint>},
    {"BezierCurve_getNumControlPoints", method<&BezierCurve::getNumControlPoints>},
    {"BezierCurve_addControlPoint", method<&BezierCurve::addControlPoint>},
    {"BezierCurve_addControlPoint3dWithHandles",
     method<&BezierCurve::addControlPoint3dWithHandles>},
    {"BezierCurve_addControlPoint3d", method<&BezierCurve::addControlPoint3d>},
    {"BezierCurve_addControlPoint2dWithHandles",
     method<&BezierCurve::addControlPoint2dWithHandles>},
    {"BezierCurve_addControlPoint2d", method<&BezierCurve::addControlPoint2d>},
    {"BezierCurve_getHeightAt", method<&BezierCurve::getHeightAt>},
    {"BezierCurve_getPointAt", method<&BezierCurve::getPointAt>},
    {"BezierCurve_getPointBetween", method<&BezierCurve::getPointBetween>},
    {"BezierCurve_rebuildBuffers", method<&BezierCurve::rebuildBuffers>},
    {"delete_BezierCurve", destructor<BezierCurve>},

    {"QuaternionCurve",
     constructor<QuaternionCurve(BezierCurve*, BezierCurve*, BezierCurve*, BezierCurve*)>},
    {"QuaternionCurve_interpolate",
     method<pick<Quaternion(Number, bool) const>(&QuaternionCurve::interpolate)>},
    {"QuaternionCurve_generatePointsFromCurves",
     method<&QuaternionCurve::generatePointsFromCurves>},
    {"QuaternionCurve_recalcTangents", method<&QuaternionCurve::recalcTangents>},
    {"delete_QuaternionCurve", destructor<QuaternionCurve>},

    {"Perlin", constructor<Perlin(int, Number, Number, int)>},
    {"Perlin_Get", method<&Perlin::Get>},
    {"delete_Perlin", destructor<Perlin>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
