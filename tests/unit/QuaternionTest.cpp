/*
 * Unit tests for Quaternion. They cover the scalar-first constructor, the Hamilton product, both
 * inverse methods, normalize, conversions to and from axis-angle, Euler angles and matrices, Log
 * and Exp, Slerp and Squad. The anonymous-namespace helpers build rotations from degrees and an
 * axis, transpose a Matrix4 and conjugate a quaternion, so the matrix tests can compare
 * createFromMatrix, setFromMatrix and the transpose against one another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ZarnMathTesting.h"
#include "ZarnMatrix4.h"
#include "ZarnQuaternion.h"

using namespace Zarnock;

namespace {

// The cosine and sine of 45°, the w and z of a quarter turn about z.
constexpr Number HALF_SQRT2 = 0.70710678118654752;

// Degrees first, then the axis, which is passed on unnormalised.
Quaternion aboutAxis(Number degrees, Number ax, Number ay, Number az)
{
    Quaternion q;
    q.createFromAxisAngle(ax, ay, az, degrees);
    return q;
}

// Swaps rows and columns through m[c][r]; it is used to show that setFromMatrix reads a matrix as
// createFromMatrix reads its transpose.
Matrix4 transposed(const Matrix4& m)
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            t[r][c] = m[c][r];
    }
    return t;
}

// Negates the vector part; for a unit quaternion this is the inverse rotation.
Quaternion conjugate(const Quaternion& q)
{
    return Quaternion(q.w, -q.x, -q.y, -q.z);
}

}  // namespace

TEST(Quaternion, ConstructorTakesTheScalarFirst)
{
    const Quaternion q(1, 0, 0, 0);
    EXPECT_TRUE(quaternionsNear(q, Quaternion(), 0));
    EXPECT_EQ(Quaternion().w, 1);
    // The scalar comes first: Quaternion(4, 1, 2, 3) has w = 4 and x = 1.
    const Quaternion r(4, 1, 2, 3);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.w, 4);
}

TEST(Quaternion, HamiltonProduct)
{
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    EXPECT_TRUE(quaternionsNear(i * j, k, 0));
    // The product does not commute: j * i is the negative of i * j.
    EXPECT_TRUE(quaternionsNear(j * i, k * -1, 0));
    EXPECT_TRUE(quaternionsNear(j * k, i, 0));
    EXPECT_TRUE(quaternionsNear(i * i, Quaternion(-1, 0, 0, 0), 0));
    const Quaternion q(0.3, -1.2, 2.5, 0.7);
    EXPECT_TRUE(quaternionsNear(Quaternion() * q, q, 0));
    EXPECT_TRUE(quaternionsNear(2 * q, q + q, 0));
}

TEST(Quaternion, InverseCases)
{
    const Quaternion samples[] = {Quaternion(1, 2, 3, 4), aboutAxis(73, 0, 1, 0),
                                  Quaternion(0, 0, 0, -0.5)};
    for (const Quaternion& q : samples) {
        SCOPED_TRACE(describe(q));
        // Inverse undoes q within 1e-14, and inverse agrees with it exactly, for a non-unit, a
        // unit and a pure-vector sample.
        EXPECT_TRUE(quaternionsNear(q * q.Inverse(), Quaternion(), 1e-14));
        EXPECT_TRUE(quaternionsNear(q.inverse(), q.Inverse(), 0));
    }
    // They part on the zero quaternion: Inverse returns zero, while inverse gives a w that is not
    // finite.
    EXPECT_TRUE(quaternionsNear(Quaternion(0, 0, 0, 0).Inverse(), Quaternion(0, 0, 0, 0), 0));
    EXPECT_FALSE(std::isfinite(Quaternion(0, 0, 0, 0).inverse().w));
}

TEST(Quaternion, NormalizeReturnsTheSquaredLengthFoundBefore)
{
    Quaternion q(4, 0, 0, 3);
    // 4² + 3² = 25 is returned, and q is then scaled to (0.8, 0, 0, 0.6).
    EXPECT_EQ(q.normalize(), 25);
    EXPECT_TRUE(quaternionsNear(q, Quaternion(0.8, 0, 0, 0.6), 1e-15));
    EXPECT_EQ(q.Norm(), q.Dot(q));
}

TEST(Quaternion, AxisAngleAndMatrix)
{
    const Quaternion q = aboutAxis(90, 0, 0, 1);
    // 90° about z gives w = z = √2/2.
    EXPECT_TRUE(quaternionsNear(q, Quaternion(HALF_SQRT2, 0, 0, HALF_SQRT2), 1e-8));

    const Matrix4 m = q.createMatrix();
    // The matrix turns the x axis into the y axis and has no translation.
    EXPECT_TRUE(vectorsNear(m * Vector3(1, 0, 0), Vector3(0, 1, 0), 1e-8));
    EXPECT_TRUE(vectorsNear(m.getPosition(), Vector3(0, 0, 0), 0));

    Quaternion created;
    created.createFromMatrix(m);
    EXPECT_TRUE(quaternionsNear(created, q, 1e-7));
    Quaternion set;
    set.setFromMatrix(m);
    // setFromMatrix of the same matrix gives the conjugate, with z negated, while createFromMatrix
    // gives q back.
    EXPECT_TRUE(quaternionsNear(set, Quaternion(HALF_SQRT2, 0, 0, -HALF_SQRT2), 1e-7));
}

TEST(Quaternion, MatrixOfAProductComposesInRowVectorOrder)
{
    const Quaternion first = aboutAxis(40, 1, 0, 0);
    const Quaternion second = aboutAxis(-65, 0, 1, 0);
    // second * first rotates by first, then by second.
    const Matrix4 expected = first.createMatrix() * second.createMatrix();
    const Matrix4 actual = (second * first).createMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.ml[i], expected.ml[i], 1e-12) << "element " << i;
}

TEST(Quaternion, MatrixConversionsCoverEveryBranch)
{
    struct Case {
        const char* name;
        Quaternion q;
    };
    // A 30° turn keeps the trace positive. A 170° turn about one axis makes that axis's diagonal
    // entry the largest. A half turn about (1, 1, 0)/√2 makes the trace −1, with the x and y
    // diagonal entries tied.
    const Case cases[] = {
        {"positive trace",
         aboutAxis(30, 1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0))},
        {"x largest", aboutAxis(170, 1, 0, 0)},
        {"y largest", aboutAxis(170, 0, 1, 0)},
        {"z largest", aboutAxis(170, 0, 0, 1)},
        {"half turn about a diagonal", aboutAxis(180, HALF_SQRT2, HALF_SQRT2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion unit = c.q;
        // normalize comes first, so each matrix is built from a unit quaternion.
        unit.normalize();
        const Matrix4 m = unit.createMatrix();
        Quaternion created;
        created.createFromMatrix(m);
        EXPECT_TRUE(sameRotation(created, unit, 1e-6));
        Quaternion set;
        set.setFromMatrix(m);
        EXPECT_TRUE(sameRotation(set, conjugate(unit), 1e-6));
        Quaternion fromTransposed;
        fromTransposed.createFromMatrix(transposed(m));
        // Tolerance 0: setFromMatrix and createFromMatrix of the transpose give identical
        // components.
        EXPECT_TRUE(quaternionsNear(set, fromTransposed, 0));
    }
}

TEST(Quaternion, CreateFromZeroMatrixTakesTheXBranch)
{
    // Every diagonal entry is 0 and so is the trace, and createFromMatrix returns (0, 0.5, 0, 0).
    Matrix4 zero;
    for (Number& element : zero.ml)
        element = 0;
    Quaternion q;
    q.createFromMatrix(zero);
    EXPECT_TRUE(quaternionsNear(q, Quaternion(0, 0.5, 0, 0), 0));
}

TEST(Quaternion, EulerAxesMatchAxisAngles)
{
    struct Case {
        const char* name;
        Number a1, a2, a3;
        Quaternion expected;
    };
    const Case cases[] = {
        {"first angle is about x", 90, 0, 0, aboutAxis(90, 1, 0, 0)},
        {"second angle is about y", 0, 60, 0, aboutAxis(60, 0, 1, 0)},
        {"third angle is about z", 0, 0, -45, aboutAxis(-45, 0, 0, 1)},
        {"none", 0, 0, 0, Quaternion()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion q;
        // fromAxes takes degrees, and each angle on its own matches a turn about x, y or z in
        // turn.
        q.fromAxes(c.a1, c.a2, c.a3);
        EXPECT_TRUE(quaternionsNear(q, c.expected, 1e-8));
    }
}

TEST(Quaternion, FromAngleAxisUsesTheAxisAsGiven)
{
    Quaternion q;
    // The angle is in radians and the axis is not normalised: π about (0, 2, 0) gives w = cos(π/2)
    // = 0 and y = 2·sin(π/2) = 2.
    q.FromAngleAxis(M_PI, Vector3(0, 2, 0));
    EXPECT_TRUE(quaternionsNear(q, Quaternion(0, 0, 2, 0), 1e-15));
}

TEST(Quaternion, ToAngleAxis)
{
    struct Case {
        const char* name;
        Quaternion q;
        Number angle;
        Vector3 axis;
    };
    const Case cases[] = {
        {"quarter turn about z", aboutAxis(90, 0, 0, 1), M_PI / 2, Vector3(0, 0, 1)},
        {"no vector part", Quaternion(), 0, Vector3(1, 0, 0)},
        {"w just past 1 still gives an angle", Quaternion(1 + 1e-12, 1e-3, 0, 0), 0,
         Vector3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at −1 shows that ToAngleAxis writes the angle, even for the identity, whose
        // axis is (1, 0, 0).
        Number angle = -1;
        Vector3 axis;
        c.q.ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-7);
        // The axis comes from the single-precision InvSqrt approximation.
        EXPECT_TRUE(vectorsNear(axis, c.axis, 2e-3));
    }
}

TEST(Quaternion, InvSqrtApproximatesTheReciprocalRoot)
{
    for (Number v : {0.25, 1.0, 2.0, 100.0, 12345.0}) {
        SCOPED_TRACE(v);
        // A relative error within 2e-3 over a range from 0.25 to 12345.
        EXPECT_NEAR(Quaternion().InvSqrt(v) * std::sqrt(v), 1, 2e-3);
    }
}

TEST(Quaternion, LogAndExp)
{
    // Log of the identity is zero. Exp of any pure scalar, here 7 or −3, gives the identity, so w
    // plays no part.
    EXPECT_TRUE(quaternionsNear(Quaternion().Log(), Quaternion(0, 0, 0, 0), 0));
    EXPECT_TRUE(quaternionsNear(Quaternion(7, 0, 0, 0).Exp(), Quaternion(), 0));
    EXPECT_TRUE(quaternionsNear(Quaternion(-3, 0, 0, 0).Exp(), Quaternion(), 0));

    const Quaternion q = aboutAxis(100, 0, 1, 0);
    const Quaternion log = q.Log();
    EXPECT_EQ(log.w, 0);
    // The logarithm of a unit quaternion is half the angle about the axis.
    EXPECT_NEAR(log.y, 50 * M_PI / 180, 1e-6);
    EXPECT_TRUE(quaternionsNear(log.Exp(), q, 1e-6));
}

TEST(Quaternion, SlerpEndsAndMiddle)
{
    const Quaternion p = aboutAxis(0, 0, 0, 1);
    const Quaternion q = aboutAxis(90, 0, 0, 1);
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(0, p, q), p, 1e-6));
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(1, p, q), q, 1e-6));
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(0.5, p, q), aboutAxis(45, 0, 0, 1), 1e-6));
    // A quarter of the way from 0° to 90° is 22.5°.
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(0.25, p, q), aboutAxis(22.5, 0, 0, 1), 1e-6));
}

TEST(Quaternion, SlerpOfEqualEndsIsLinearAndNormalised)
{
    const Quaternion p(2, 0, 0, 0);
    // Equal ends of length 2 give the identity, so the result is normalised.
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(0.3, p, p), Quaternion(), 1e-15));
}

TEST(Quaternion, SlerpShortestPathNegatesAnObtuseEnd)
{
    // p.q = -0.5.
    const Quaternion p;
    const Quaternion q(-0.5, 0, 0, std::sqrt(0.75));
    ASSERT_NEAR(p.Dot(q), -0.5, 1e-15);
    // With the flag true, Slerp takes the shorter arc by heading for −q. False, or the default,
    // heads for q itself.
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(1, p, q, true), q * -1, 1e-6));
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(1, p, q, false), q, 1e-6));
    EXPECT_TRUE(quaternionsNear(Quaternion::Slerp(1, p, q), q, 1e-6));
    const Quaternion shortMiddle = Quaternion::Slerp(0.5, p, q, true);
    EXPECT_GT(shortMiddle.Dot(q * -1), shortMiddle.Dot(q));
}

TEST(Quaternion, SlerpBetweenOppositeEndsStaysFinite)
{
    const Quaternion p = aboutAxis(40, 1, 0, 0);
    const Quaternion opposite = p * -1;
    // p and −p are the same rotation, and Slerp between them without the shortest-path flag
    // returns p exactly at t = 0.5 and the same rotation at t = 0.2.
    const Quaternion middle = Quaternion::Slerp(0.5, p, opposite, false);
    EXPECT_TRUE(quaternionsNear(middle, p, 0));
    EXPECT_TRUE(sameRotation(Quaternion::Slerp(0.2, p, opposite, false), p, 1e-6));
}

TEST(Quaternion, SquadEnds)
{
    const Quaternion p = aboutAxis(10, 0, 1, 0);
    const Quaternion a = aboutAxis(50, 1, 0, 0);
    const Quaternion b = aboutAxis(-30, 0, 0, 1);
    const Quaternion q = aboutAxis(120, 0, 1, 0);
    EXPECT_TRUE(quaternionsNear(Quaternion::Squad(0, p, a, b, q, false), p, 1e-6));
    EXPECT_TRUE(quaternionsNear(Quaternion::Squad(1, p, a, b, q, false), q, 1e-6));
    // With the handles on the keys it is a plain Slerp.
    EXPECT_TRUE(quaternionsNear(Quaternion::Squad(0.3, p, p, q, q, true),
                                Quaternion::Slerp(0.3, p, q, true), 1e-6));
}
