/*
 * Unit tests for QuaternionCurve, which takes four Bezier curves holding the w, x, y and z
 * components of its rotation keys and interpolates between those keys. The ComponentCurves helper
 * turns a list of whole quaternions into four such curves, one point per key, so most tests can
 * state their keys as rotations. The tests check where each key's handles and value come from,
 * interpolation by a parameter over the whole curve and by key index, behaviour at and past the
 * ends, the closed-curve wrap, empty or mismatched inputs, and recalcTangents on points set
 * directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ZarnBezierCurve.h"
#include "ZarnMathTesting.h"
#include "ZarnQuaternionCurve.h"

using namespace Zarnock;

namespace {

// Gives a rotation of the given degrees about +z, reordering the arguments into
// createFromAxisAngle's axis-first, angle-last form.
Quaternion aboutZ(Number degrees)
{
    Quaternion q;
    q.createFromAxisAngle(0, 0, 1, degrees);
    return q;
}

// Four component curves (w, x, y, z) whose points carry the keys in their
// y values, handles on the points.
struct ComponentCurves {
    explicit ComponentCurves(const std::vector<Quaternion>& keys)
    {
        // Key i is placed at x = i, so the points stay in order; each key's components go into the
        // y values.
        for (size_t i = 0; i < keys.size(); ++i) {
            const Number time = static_cast<Number>(i);
            w.addControlPoint2d(time, keys[i].w);
            x.addControlPoint2d(time, keys[i].x);
            y.addControlPoint2d(time, keys[i].y);
            z.addControlPoint2d(time, keys[i].z);
        }
    }

    // Passes the addresses of this object's own four curves in the w, x, y, z order the
    // QuaternionCurve constructor takes.
    QuaternionCurve build() { return QuaternionCurve(&w, &x, &y, &z); }

    BezierCurve w, x, y, z;
};

}  // namespace

TEST(QuaternionCurve, KeysComeFromTheYValuesOfEachComponentCurve)
{
    // Each curve gets one point whose three (x, y) pairs are the incoming handle, the point and
    // the outgoing handle, with c added to each y. Curve 2 (y) therefore contributes 12, 22 and 32
    // to the y components of incoming, key and outgoing.
    std::array<BezierCurve, 4> curves;  // w, x, y, z
    for (int c = 0; c < 4; ++c)
        curves[c].addControlPoint2dWithHandles(0, 10 + c, 1, 20 + c, 2, 30 + c);
    const QuaternionCurve curve(&curves[0], &curves[1], &curves[2], &curves[3]);
    ASSERT_EQ(curve.getNumKeys(), 1);
    const QuatTriple& key = curve.getKey(0);
    EXPECT_TRUE(quaternionsNear(key.incoming, Quaternion(10, 11, 12, 13), 0));
    EXPECT_TRUE(quaternionsNear(key.key, Quaternion(20, 21, 22, 23), 0));
    EXPECT_TRUE(quaternionsNear(key.outgoing, Quaternion(30, 31, 32, 33), 0));
}

TEST(QuaternionCurve, InterpolatesBetweenKeys)
{
    // With three keys the parameter from 0 to 1 spans two segments, so t = 0.5 lands exactly on
    // key 1 and t = 0.75 is halfway from 90° to 180°, which is 135°.
    ComponentCurves source({aboutZ(0), aboutZ(90), aboutZ(180)});
    const QuaternionCurve curve = source.build();
    ASSERT_EQ(curve.getNumKeys(), 3);
    struct Case {
        const char* name;
        Number t;
        Quaternion expected;
        Number tolerance;
    };
    const Case cases[] = {
        {"start is key 0", 0, aboutZ(0), 0},
        {"middle is key 1 exactly", 0.5, aboutZ(90), 0},
        {"three quarters is halfway from key 1 to key 2", 0.75, aboutZ(135), 1e-6},
        {"a quarter", 0.25, aboutZ(45), 1e-6},
        {"below 0 clamps", -2, aboutZ(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(quaternionsNear(curve.interpolate(c.t, true), c.expected, c.tolerance));
    }
}

TEST(QuaternionCurve, OpenCurveEndsOnItsLastKey)
{
    // First and last keys differ in every component.
    const Quaternion last(0.5, 0.5, 0.5, 0.5);
    ComponentCurves source({Quaternion(), aboutZ(60), last});
    const QuaternionCurve curve = source.build();
    for (Number t : {1.0, 1.5}) {
        SCOPED_TRACE(t);
        // Both t = 1 and t = 1.5 write "size" to standard error and still return the last key
        // exactly.
        testing::internal::CaptureStderr();
        const Quaternion end = curve.interpolate(t, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "size\n");
        EXPECT_TRUE(quaternionsNear(end, last, 0));
    }
    // The index form, given key 7 of only three, also returns the last key but writes nothing to
    // standard error.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(quaternionsNear(curve.interpolate(7u, 0.5, true), last, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(QuaternionCurve, LastKeySharingSomeComponentsStaysPut)
{
    // Not closed, yet not different in every component either.
    const Quaternion last = aboutZ(120);
    ComponentCurves source({Quaternion(), aboutZ(60), last});
    const QuaternionCurve curve = source.build();
    // aboutZ(120) shares x = 0 and y = 0 with the identity first key, and at index 2 every t
    // returns that last key unchanged, with nothing on standard error.
    testing::internal::CaptureStderr();
    for (Number t : {0.0, 0.5, 1.0})
        EXPECT_TRUE(quaternionsNear(curve.interpolate(2u, t, true), last, 0)) << t;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(QuaternionCurve, ClosedCurveWrapsToTheFirstKey)
{
    const Quaternion key = aboutZ(30);
    const Quaternion lastOutgoing = aboutZ(80);
    const Quaternion firstIncoming = aboutZ(100);
    std::array<BezierCurve, 4> curves;  // w, x, y, z
    // All x values are 0. Each call adds one point with handles to every component curve, taking
    // component c of the three quaternions as that point's incoming, key and outgoing y values.
    auto add = [&](const Quaternion& in, const Quaternion& at, const Quaternion& out) {
        const Number components[3][4] = {
            {in.w, in.x, in.y, in.z}, {at.w, at.x, at.y, at.z}, {out.w, out.x, out.y, out.z}};
        for (int c = 0; c < 4; ++c)
            curves[c].addControlPoint2dWithHandles(0, components[0][c], 0, components[1][c], 0,
                                                   components[2][c]);
    };
    add(firstIncoming, key, key);
    add(aboutZ(50), aboutZ(60), aboutZ(70));
    add(key, key, lastOutgoing);
    const QuaternionCurve curve(&curves[0], &curves[1], &curves[2], &curves[3]);

    // The first and last keys are equal, so the segment from index 2 runs back to key 0. It uses
    // the last key's outgoing handle and the first key's incoming handle, moves away from the key
    // at t = 0.5, and returns to it at t = 1.
    const Quaternion wrapped = curve.interpolate(2u, 0.5, true);
    EXPECT_TRUE(quaternionsNear(
        wrapped, Quaternion::Squad(0.5, key, lastOutgoing, firstIncoming, key, true), 0));
    EXPECT_FALSE(quaternionsNear(wrapped, key, 1e-3));
    EXPECT_TRUE(quaternionsNear(curve.interpolate(2u, 1, true), key, 0));
}

TEST(QuaternionCurve, MissingOrMismatchedCurves)
{
    BezierCurve none;
    // Curves with no points give no keys, and both interpolate forms then return the identity.
    const QuaternionCurve empty(&none, &none, &none, &none);
    EXPECT_EQ(empty.getNumKeys(), 0);
    EXPECT_TRUE(quaternionsNear(empty.interpolate(0.5, true), Quaternion(), 0));
    EXPECT_TRUE(quaternionsNear(empty.interpolate(3u, 0.5, false), Quaternion(), 0));

    BezierCurve one;
    one.addControlPoint2d(0, 1);
    const QuaternionCurve withNull(&one, nullptr, &one, &one);
    EXPECT_EQ(withNull.getNumKeys(), 0);

    // w has three points, x only two: only two keys can be built.
    ComponentCurves source({aboutZ(0), aboutZ(90), aboutZ(180)});
    // Every aboutZ key has x = 0, so shortX's zero y values agree with them. The two keys built
    // are therefore exactly aboutZ(0) and aboutZ(90), and t = 1 ends on the second.
    BezierCurve shortX;
    shortX.addControlPoint2d(0, 0);
    shortX.addControlPoint2d(1, 0);
    const QuaternionCurve mismatched(&source.w, &shortX, &source.y, &source.z);
    EXPECT_EQ(mismatched.getNumKeys(), 2);
    EXPECT_TRUE(quaternionsNear(mismatched.interpolate(1.0, true), aboutZ(90), 0));
}

TEST(QuaternionCurve, SingleKeyIsConstant)
{
    // One key gives the same rotation for every t, here with the flag false.
    ComponentCurves source({aboutZ(40)});
    const QuaternionCurve curve = source.build();
    for (Number t : {0.0, 0.3, 1.0})
        EXPECT_TRUE(quaternionsNear(curve.interpolate(t, false), aboutZ(40), 0)) << t;
}

TEST(QuaternionCurve, TangentsOfEvenSteps)
{
    // No keys means no tangentPoints, and recalcTangents then leaves tangents empty.
    ComponentCurves source({});
    QuaternionCurve curve = source.build();
    curve.recalcTangents();
    EXPECT_TRUE(curve.tangents.empty());

    // tangentPoints can be assigned directly. recalcTangents produces one tangent per point, here
    // 30° steps: the middle tangent is its point (30°), and each end lies a quarter step outside,
    // at −7.5° and 67.5°.
    curve.tangentPoints = {aboutZ(0), aboutZ(30), aboutZ(60)};
    curve.recalcTangents();
    ASSERT_EQ(curve.tangents.size(), 3u);
    // Even steps cancel in the middle; an open end leans a quarter of the way
    // back against its one neighbour.
    EXPECT_TRUE(quaternionsNear(curve.tangents[1], aboutZ(30), 1e-6));
    EXPECT_TRUE(quaternionsNear(curve.tangents[0], aboutZ(-7.5), 1e-6));
    EXPECT_TRUE(quaternionsNear(curve.tangents[2], aboutZ(67.5), 1e-6));

    // A closed loop takes the neighbour across the seam, here an even step.
    curve.tangentPoints = {aboutZ(0), aboutZ(30), aboutZ(-30), aboutZ(0)};
    curve.recalcTangents();
    ASSERT_EQ(curve.tangents.size(), 4u);
    EXPECT_TRUE(quaternionsNear(curve.tangents[0], aboutZ(0), 1e-6));
    EXPECT_TRUE(quaternionsNear(curve.tangents[3], aboutZ(0), 1e-6));
}
