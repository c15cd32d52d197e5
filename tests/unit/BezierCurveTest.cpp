/*
 * Tests BezierCurve as the code below uses it. Points are read by their fraction of the curve's
 * length, and parameters are clamped to 0..1, with NaN reading the start. Handles bend a segment,
 * the add variants place an incoming handle, a point and an outgoing handle, and fewer than two
 * points give zero vectors. getHeightAt reads a table of y values sampled at hundredths, which is
 * rebuilt whenever a point is added. addLinePoints makes straight curves along x whose positions
 * are easy to predict.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZarnBezierCurve.h"
#include "ZarnMathTesting.h"

using namespace Zarnock;

namespace {

// Used as a parameter to check that NaN reads the start, for both points and heights.
constexpr Number NaN = std::numeric_limits<Number>::quiet_NaN();

// A straight line along x with every handle on its point.
void addLinePoints(BezierCurve& curve, std::initializer_list<Number> xs)
{
    // Points along x only, with y and z zero, so a fraction of the length maps straight onto x.
    for (Number x : xs)
        curve.addControlPoint3d(x, 0, 0);
}

}  // namespace

TEST(BezierCurve, TwoPointLineIsEvaluatedByArcLengthAndClamped)
{
    BezierCurve curve;
    addLinePoints(curve, {0, 10});
    struct Case {
        const char* name;
        Number a;
        Vector3 expected;
    };
    const Case cases[] = {
        {"start", 0, Vector3(0, 0, 0)},
        {"middle", 0.5, Vector3(5, 0, 0)},
        {"end", 1, Vector3(10, 0, 0)},
        {"below 0 clamps to the start", -1, Vector3(0, 0, 0)},
        {"above 1 clamps to the end", 2, Vector3(10, 0, 0)},
        {"NaN reads the start", NaN, Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one curve; SCOPED_TRACE names the case that fails.
        EXPECT_TRUE(vectorsNear(curve.getPointAt(c.a), c.expected, 1e-12));
    }
}

TEST(BezierCurve, DistancesFollowSegmentLengths)
{
    // Points 1 and 3 apart: the boundary sits at a quarter of the length, so
    // the middles of the segments are at 0.125 and 0.625.
    BezierCurve curve;
    addLinePoints(curve, {0, 1, 4});
    EXPECT_TRUE(vectorsNear(curve.getPointAt(0.25), Vector3(1, 0, 0), 1e-6));
    EXPECT_TRUE(vectorsNear(curve.getPointAt(0.125), Vector3(0.5, 0, 0), 1e-5));
    EXPECT_TRUE(vectorsNear(curve.getPointAt(0.625), Vector3(2.5, 0, 0), 1e-5));
}

TEST(BezierCurve, HandlesShapeTheSegment)
{
    BezierCurve curve;
    // Only the first point's outgoing handle and the second's incoming one
    // belong to the segment between them.
    curve.addControlPoint2dWithHandles(-100, -100, 0, 0, 0, 10);
    // Each triple reads as incoming handle, point, outgoing handle, the order that AddVariants
    // checks. The -100 and 100 handles lie outside the segment and do not change its shape.
    curve.addControlPoint2dWithHandles(10, 10, 10, 0, 100, 100);
    // The expected y of 7.5 is off the straight line y = x, which shows that the handles (0, 10)
    // and (10, 0) bend the curve.
    EXPECT_TRUE(vectorsNear(curve.getPointAt(0.5), Vector3(5, 7.5, 0), 1e-12));

    const BezierPoint* first = curve.getControlPoint(0);
    const BezierPoint* second = curve.getControlPoint(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The parameter of getPointBetween runs backwards.
    EXPECT_TRUE(vectorsNear(curve.getPointBetween(1, first, second), Vector3(0, 0, 0), 0));
    EXPECT_TRUE(vectorsNear(curve.getPointBetween(0, first, second), Vector3(10, 0, 0), 0));
    // A null second point gives the zero vector.
    EXPECT_TRUE(vectorsNear(curve.getPointBetween(0.5, first, nullptr), Vector3(), 0));
}

TEST(BezierCurve, AddVariantsPlaceHandlesAndPoints)
{
    BezierCurve curve;
    curve.addControlPoint(1, 2, 3, 4, 5, 6, 7, 8, 9);
    curve.addControlPoint3dWithHandles(9, 8, 7, 6, 5, 4, 3, 2, 1);
    curve.addControlPoint2d(-1, -2);
    EXPECT_EQ(curve.getNumControlPoints(), 3);
    // Index 3 is one past the end and 0xFFFFFFFF is far past it; both give null.
    EXPECT_EQ(curve.getControlPoint(3), nullptr);
    EXPECT_EQ(curve.getControlPoint(0xFFFFFFFFu), nullptr);

    const BezierPoint& full = *curve.getControlPoint(0);
    EXPECT_TRUE(vectorsNear(full.incoming, Vector3(1, 2, 3), 0));
    EXPECT_TRUE(vectorsNear(full.point, Vector3(4, 5, 6), 0));
    EXPECT_TRUE(vectorsNear(full.outgoing, Vector3(7, 8, 9), 0));
    const BezierPoint& flat = *curve.getControlPoint(2);
    // The 2d variant puts all three positions at (x, y, 0).
    for (const Vector3& v : {flat.incoming, flat.point, flat.outgoing})
        EXPECT_TRUE(vectorsNear(v, Vector3(-1, -2, 0), 0));
}

TEST(BezierCurve, FewerThanTwoPoints)
{
    BezierCurve empty;
    // Without two points, both readers give zeros.
    EXPECT_TRUE(vectorsNear(empty.getPointAt(0.5), Vector3(), 0));
    EXPECT_EQ(empty.getHeightAt(0.5), 0);
    EXPECT_EQ(empty.getControlPoint(0), nullptr);

    BezierCurve single;
    single.addControlPoint2d(3, 4);
    // Even a single point at (3, 4) reads as (0, 0, 0), not as that point.
    EXPECT_TRUE(vectorsNear(single.getPointAt(0), Vector3(), 0));
    EXPECT_EQ(single.getHeightAt(1), 0);
}

TEST(BezierCurve, HeightTableSamplesUpTo99Hundredths)
{
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(10, 10);
    // Per the test's name, the table's last entry is at parameter 0.99, so it stays below the
    // end's y of 10.
    const Number lastEntry = curve.getPointAt(0.99).y;
    ASSERT_LT(lastEntry, 10);
    EXPECT_EQ(curve.getHeightAt(1), lastEntry);
    EXPECT_EQ(curve.getHeightAt(0.999), lastEntry);
    EXPECT_EQ(curve.getHeightAt(7), lastEntry);
    // Parameters of 1 or more read that last entry; parameters of 0 or less, and NaN, read the
    // first. 0.505 reads the entry for 0.5, not the one for 0.51.
    EXPECT_EQ(curve.getHeightAt(0), 0);
    EXPECT_EQ(curve.getHeightAt(-3), 0);
    EXPECT_EQ(curve.getHeightAt(NaN), 0);
    EXPECT_EQ(curve.getHeightAt(0.505), curve.getPointAt(0.5).y);
}

TEST(BezierCurve, AddingAPointRebuildsTheHeightTable)
{
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(1, 0);
    EXPECT_EQ(curve.getHeightAt(0.5), 0);
    // Adding (1, 5) bends the curve up, and the table follows without an explicit rebuild: the
    // height at 0.5 becomes the curve's y there.
    curve.addControlPoint2d(1, 5);
    EXPECT_GT(curve.getHeightAt(0.5), 0);
    EXPECT_EQ(curve.getHeightAt(0.5), curve.getPointAt(0.5).y);

    BezierCurve rebuilt;
    rebuilt.addControlPoint2d(0, 2);
    rebuilt.addControlPoint2d(1, 4);
    // An explicit rebuildBuffers also leaves the table matching getPointAt.
    rebuilt.rebuildBuffers();
    EXPECT_EQ(rebuilt.getHeightAt(0.3), rebuilt.getPointAt(0.3).y);
}

TEST(BezierCurve, CoincidentPointsGiveTheirCommonPoint)
{
    struct Case {
        const char* name;
        std::initializer_list<Number> xs;
        Number a;
        Vector3 expected;
    };
    // Each case builds its own straight curve from xs; a zero-length segment in any position must
    // still give a finite point.
    const Case cases[] = {
        {"all in one place, middle", {2, 2, 2}, 0.5, Vector3(2, 0, 0)},
        {"all in one place, end", {2, 2}, 1, Vector3(2, 0, 0)},
        // The last segment has no length at all: it must not divide 0 by 0.
        {"repeated last point, end", {10, 0, 0}, 1, Vector3(0, 0, 0)},
        {"repeated first point, start", {0, 0, 10}, 0, Vector3(0, 0, 0)},
        {"repeated middle point", {0, 5, 5, 10}, 0.5, Vector3(5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BezierCurve curve;
        addLinePoints(curve, c.xs);
        EXPECT_TRUE(vectorsNear(curve.getPointAt(c.a), c.expected, 1e-9));
    }

    BezierCurve flat;
    flat.addControlPoint2d(1, 3);
    flat.addControlPoint2d(1, 3);
    // Two equal points make a curve of no length whose height is their common y of 3.
    EXPECT_NEAR(flat.getHeightAt(0.4), 3, 1e-12);
}
