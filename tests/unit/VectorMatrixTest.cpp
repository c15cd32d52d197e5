/*
 * Unit tests for the engine's vector and matrix maths: lengths, normalising, cross and dot
 * products, signed 2D angles, row-vector matrix transforms and products, inverses, Euler angles,
 * and a rectangle's zero start. The helpers in the anonymous namespace build scale and rotation
 * matrices from a default Matrix4 and check a matrix against the identity within a tolerance. Many
 * expectations are exact rather than near. They pin the engine's own rounding, such as the float
 * narrowing inside length() and the shortened constants in angle(), so a more accurate
 * implementation would also fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZarnMathTesting.h"
#include "ZarnMatrix4.h"
#include "ZarnRectangle.h"
#include "ZarnVector2.h"
#include "ZarnVector3.h"

using namespace Zarnock;

namespace {

// Writes s on the first three diagonal elements of a default matrix;
// SetScaleOverwritesOnlyTheDiagonal shows setScale leaves every other element as it was.
Matrix4 uniformScale(Number s)
{
    Matrix4 m;
    m.setScale(Vector3(s, s, s));
    return m;
}

// Row-vector convention: row 0 is where the x axis goes.
Matrix4 rotationAboutZ(Number degrees)
{
    // Degrees to radians. 90 gives pi / 2, whose cosine is about 6e-17 rather than 0, which is why
    // products with these matrices are compared within 1e-15.
    const Number a = degrees * M_PI / 180;
    Matrix4 m;
    // Row 0 becomes (cos a, sin a), so 90 degrees sends x to y, a counter-clockwise turn seen from
    // +z.
    m[0][0] = std::cos(a);
    m[0][1] = std::sin(a);
    m[1][0] = -std::sin(a);
    m[1][1] = std::cos(a);
    return m;
}

// Row 1 is where the y axis goes, so 90 degrees sends y to z; rows 0 and 3 keep their defaults.
Matrix4 rotationAboutX(Number degrees)
{
    const Number a = degrees * M_PI / 180;
    Matrix4 m;
    m[1][1] = std::cos(a);
    m[1][2] = std::sin(a);
    m[2][1] = -std::sin(a);
    m[2][2] = std::cos(a);
    return m;
}

// Reports the first element found out of tolerance. The test is written as !(difference <=
// tolerance) so that a NaN element, which fails every comparison, counts as a mismatch instead of
// passing.
testing::AssertionResult isIdentity(const Matrix4& m, Number tolerance)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const Number expected = r == c ? 1 : 0;
            if (!(std::fabs(m[r][c] - expected) <= tolerance))
                return testing::AssertionFailure()
                       << "element (" << r << ", " << c << ") is " << m[r][c];
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace

TEST(Vector, LengthNarrowsTheSquaredSumBeforeTheRoot)
{
    const Vector3 v(0.1, 0.2, 0.3);
    const Number sum = 0.1 * 0.1 + 0.2 * 0.2 + 0.3 * 0.3;
    // The squared sum is rounded to float and widened back before the root, which is the behaviour
    // this test pins on length().
    const Number narrowedRoot = std::sqrt(static_cast<Number>(static_cast<float>(sum)));
    // Guards the test itself: if narrowing did not change the root, the next expectation could not
    // tell the two ways apart.
    ASSERT_NE(narrowedRoot, std::sqrt(sum));
    EXPECT_EQ(v.length(), narrowedRoot);
    EXPECT_EQ(Vector2(0.1, 0.2).length(),
              std::sqrt(static_cast<Number>(static_cast<float>(0.1 * 0.1 + 0.2 * 0.2))));
    EXPECT_EQ(Vector3(1, 2, 3).distance(Vector3(1.1, 2.2, 3.3)), v.length());
    // Exact because 3 * 3 + 4 * 4 = 25 survives float narrowing and its root is exactly 5.
    EXPECT_EQ(Vector2(4, 6).distance(Vector2(1, 2)), 5);
}

// All the non-trivial cases have length 5, so the squared length 25 is exact and each component
// can be compared with EXPECT_EQ against a quotient such as 3 / 5.
TEST(Vector, NormalizeCases)
{
    struct Case {
        const char* name;
        Vector3 input;
        Vector3 expected;
    };
    const Case cases[] = {
        {"zero stays zero", Vector3(0, 0, 0), Vector3(0, 0, 0)},
        {"length at most 1e-8 is left alone", Vector3(1e-9, 0, 0), Vector3(1e-9, 0, 0)},
        {"exact squared length gives exact components", Vector3(3, 4, 0), Vector3(0.6, 0.8, 0)},
        {"exact quotients in every component", Vector3(0, 3, 4), Vector3(0, 0.6, 0.8)},
        {"exact quotients in z", Vector3(4, 0, 3), Vector3(0.8, 0, 0.6)},
        {"negative components", Vector3(0, -5, 0), Vector3(0, -1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 v = c.input;
        v.Normalize();
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);

        // The flat cases double as Vector2 cases.
        if (c.input.z != 0)
            continue;
        Vector2 flat(c.input.x, c.input.y);
        flat.Normalize();
        EXPECT_EQ(flat.x, c.expected.x);
        EXPECT_EQ(flat.y, c.expected.y);
    }
}

TEST(Vector, NormalizeOfANonExactLengthGivesUnitLength)
{
    // The length sqrt(14) is not exact, so the normalised length is only near 1 (the narrowing in
    // length() costs more than double precision), while y / x keeps its ratio of 2 because both
    // components are divided by the same length.
    Vector3 v(1, 2, 3);
    v.Normalize();
    EXPECT_NEAR(v.length(), 1, 1e-7);
    EXPECT_NEAR(v.y / v.x, 2, 1e-12);
}

TEST(Vector, CrossProducts)
{
    EXPECT_TRUE(vectorsNear(Vector3(1, 0, 0).crossProduct(Vector3(0, 1, 0)), Vector3(0, 0, 1), 0));
    EXPECT_TRUE(vectorsNear(Vector3(0, 1, 0).crossProduct(Vector3(1, 0, 0)), Vector3(0, 0, -1), 0));
    // (3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5) = (-3, 6, -3).
    EXPECT_TRUE(
        vectorsNear(Vector3(2, 3, 4).crossProduct(Vector3(5, 6, 7)), Vector3(-3, 6, -3), 0));
    // The Vector2 cross product is the scalar x1 * y2 - y1 * x2, so swapping the operands flips
    // its sign. The dot product below is 4 - 10 + 18 = 12.
    EXPECT_EQ(Vector2(1, 0).crossProduct(Vector2(0, 1)), 1);
    EXPECT_EQ(Vector2(0, 1).crossProduct(Vector2(1, 0)), -1);
    EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, -5, 6)), 12);
}

TEST(Vector2, AngleIsSignedAndWrapped)
{
    struct Case {
        const char* name;
        Vector2 from;
        Vector2 to;
        Number expected;
        Number tolerance;
    };
    // Counter-clockwise turns are positive. Across the negative x axis the raw difference is near
    // -2 pi and gets wrapped, and 6.2831853 is about 7e-9 short of 2 pi, which is why those cases
    // allow 1e-8.
    const Case cases[] = {
        {"quarter turn counter-clockwise", Vector2(1, 0), Vector2(0, 1), M_PI / 2, 1e-12},
        {"quarter turn clockwise", Vector2(0, 1), Vector2(1, 0), -M_PI / 2, 1e-12},
        {"clockwise below the x axis", Vector2(1, 0), Vector2(0, -1), -M_PI / 2, 1e-12},
        {"across the negative x axis wraps", Vector2(-1, 0.0001), Vector2(-1, -0.0001), 0.0002,
         1e-8},
        {"across the other way", Vector2(-1, -0.0001), Vector2(-1, 0.0001), -0.0002, 1e-8},
        // pi exceeds the bound 3.14159265, so one 6.2831853 comes off.
        {"half turn uses the engine's constants", Vector2(1, 0), Vector2(-1, 0), M_PI - 6.2831853,
         1e-15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.from.angle(c.to), c.expected, c.tolerance);
    }
}

TEST(Matrix4, TransformsRowVectorsWithTheTranslationInRowThree)
{
    Matrix4 m;
    // A default matrix leaves a point unchanged. setPosition writes elements 12 to 14, the start
    // of row 3, which a row vector (x, y, z, 1) picks up as an added offset.
    EXPECT_TRUE(vectorsNear(m * Vector3(1, 2, 3), Vector3(1, 2, 3), 0));
    m.setPosition(5, 6, 7);
    EXPECT_EQ(m.ml[12], 5);
    EXPECT_EQ(m.ml[13], 6);
    EXPECT_EQ(m.ml[14], 7);
    EXPECT_TRUE(vectorsNear(m * Vector3(1, 2, 3), Vector3(6, 8, 10), 0));
    // rotateVector applies only the upper 3 x 3 part, so the translation is ignored.
    EXPECT_TRUE(vectorsNear(m.rotateVector(Vector3(1, 2, 3)), Vector3(1, 2, 3), 0));

    // The left operand acts first: x turns to (0, 1, 0), then moves by (1, 0, 0) to (1, 1, 0).
    const Matrix4 turned = rotationAboutZ(90) * translation(1, 0, 0);
    EXPECT_TRUE(vectorsNear(turned * Vector3(1, 0, 0), Vector3(1, 1, 0), 1e-15));
    EXPECT_TRUE(vectorsNear(turned.rotateVector(Vector3(1, 0, 0)), Vector3(0, 1, 0), 1e-15));
}

TEST(Matrix4, ConstructorCopiesInIndexOrder)
{
    Number elements[16];
    for (int i = 0; i < 16; ++i)
        elements[i] = i;
    // Elements are copied row-major: index 11 is row 2 column 3, and 12 to 14 are row 3, which
    // getPosition reads.
    const Matrix4 m(elements);
    EXPECT_EQ(m[2][3], 11);
    EXPECT_EQ(m[3][0], 12);
    EXPECT_TRUE(vectorsNear(m.getPosition(), Vector3(12, 13, 14), 0));
}

TEST(Matrix4, ProductAppliesTheLeftOperandFirst)
{
    const Matrix4 a = translation(1, 0, 0);
    const Matrix4 b = uniformScale(2);
    // a * b translates the origin to (1, 0, 0) and then doubles it to (2, 0, 0). b * a scales the
    // origin, which stays put, and then translates it to (1, 0, 0).
    EXPECT_TRUE(vectorsNear((a * b) * Vector3(0, 0, 0), Vector3(2, 0, 0), 0));
    EXPECT_TRUE(vectorsNear((b * a) * Vector3(0, 0, 0), Vector3(1, 0, 0), 0));

    const Vector3 p(0.5, -2, 3);
    // Equal to applying rotationAboutX(30) first and rotationAboutZ(-70) last.
    const Matrix4 c = rotationAboutX(30) * translation(4, 5, 6) * rotationAboutZ(-70);
    EXPECT_TRUE(vectorsNear(
        c * p, rotationAboutZ(-70) * (translation(4, 5, 6) * (rotationAboutX(30) * p)), 1e-12));
}

TEST(Matrix4, IdentityResetsEveryElement)
{
    Matrix4 m = rotationAboutX(40) * translation(1, 2, 3);
    // Dirties an element outside the rotation and translation blocks too, so identity() must reset
    // all sixteen elements.
    m[0][3] = 9;
    m.identity();
    EXPECT_TRUE(isIdentity(m, 0));
}

TEST(Matrix4, SetScaleOverwritesOnlyTheDiagonal)
{
    Matrix4 m = rotationAboutZ(30);
    const Matrix4 before = m;
    // Diagonal elements 0 to 2 become 2, 3 and 4, which is r + 2 below. The rotation's
    // off-diagonal terms and element (3, 3) keep their values.
    m.setScale(Vector3(2, 3, 4));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "element " << r << ", " << c);
            if (r == c && r < 3)
                EXPECT_EQ(m[r][c], r + 2);
            else
                EXPECT_EQ(m[r][c], before[r][c]);
        }
    }
}

TEST(Matrix4, InverseUndoesAnyInvertibleMatrix)
{
    // Column 3 is nonzero, so this matrix is projective and needs a general inverse rather than an
    // affine one.
    const Number projective[16] = {2, 0, 1, 0.5, 1, 3, 0, 0.25, 0, 1, 4, 0.1, 1, 2, 3, 1};
    const Matrix4 matrices[] = {
        Matrix4(projective),
        rotationAboutX(25) * uniformScale(3) * translation(-4, 2, 9),
        translation(1, 2, 3),
    };
    for (const Matrix4& m : matrices) {
        // Both orders are checked, so the inverse must be two-sided.
        EXPECT_TRUE(isIdentity(m.inverse() * m, 1e-12));
        EXPECT_TRUE(isIdentity(m * m.inverse(), 1e-12));
    }
}

TEST(Matrix4, InverseOfASingularMatrixIsNotFiniteAndDoesNotFail)
{
    Matrix4 m;
    // A zero row makes the determinant 0. The call must still return, leaving at least one element
    // infinite or NaN.
    m[1][0] = m[1][1] = m[1][2] = m[1][3] = 0;
    const Matrix4 inverse = m.inverse();
    bool anyNonFinite = false;
    for (Number element : inverse.ml)
        anyNonFinite = anyNonFinite || !std::isfinite(element);
    EXPECT_TRUE(anyNonFinite);
}

TEST(Matrix4, InverseAffineReadsTheTranslationFromColumnThree)
{
    Matrix4 columnTranslation;
    // Translation stored in column 3, the layout inverseAffine reads.
    columnTranslation[0][3] = 2;
    columnTranslation[1][3] = -3;
    columnTranslation[2][3] = 5;
    const Matrix4 inverse = columnTranslation.inverseAffine();
    EXPECT_EQ(inverse[0][3], -2);
    EXPECT_EQ(inverse[1][3], 3);
    EXPECT_EQ(inverse[2][3], -5);
    EXPECT_EQ(inverse[3][3], 1);

    // An engine transform keeps its translation in row 3, which is dropped.
    EXPECT_TRUE(isIdentity(translation(2, -3, 5).inverseAffine(), 0));

    // Scale 4 with an x offset of 8 inverts to scale 0.25 and offset -8 * 0.25 = -2.
    Matrix4 scaled = uniformScale(4);
    scaled[0][3] = 8;
    const Matrix4 scaledInverse = scaled.inverseAffine();
    EXPECT_EQ(scaledInverse[0][0], 0.25);
    EXPECT_EQ(scaledInverse[0][3], -2);
}

TEST(Matrix4, EulerAngles)
{
    struct Case {
        const char* name;
        Matrix4 matrix;
        Number ax, ay, az;
    };
    Matrix4 gimbal;
    gimbal[0][2] = 1;
    gimbal[1][0] = 0;
    gimbal[1][1] = 1;
    Matrix4 pastOne;
    // Just over 1, outside the domain of asin. The expected 90 degrees requires the value to be
    // clamped first.
    pastOne[0][2] = 1 + std::numeric_limits<Number>::epsilon();
    const Case cases[] = {
        {"identity", Matrix4(), -0.0, 0, 0},
        {"gimbal lock takes y from asin", gimbal, -0.0, 90, 0},
        {"rounding past 1 still reads 90 degrees", pastOne, -0.0, 90, 0},
        // The x angle comes out negated and below zero.
        {"30 degrees about x", rotationAboutX(30), -330, 0, 0},
        {"-30 degrees about x", rotationAboutX(-30), -30, 0, 0},
        {"30 degrees about z", rotationAboutZ(30), -0.0, 0, 330},
        {"-45 degrees about z", rotationAboutZ(-45), -0.0, 0, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start at 1, so an angle the getter failed to write would show up as a
        // mismatch.
        Number ax = 1, ay = 1, az = 1;
        c.matrix.getEulerAngles(&ax, &ay, &az);
        EXPECT_NEAR(ax, c.ax, 1e-4);
        EXPECT_NEAR(ay, c.ay, 1e-4);
        EXPECT_NEAR(az, c.az, 1e-4);
        // EXPECT_NEAR cannot tell -0.0 from 0, so the sign of x is checked on its own. In every
        // case y and z must come out non-negative.
        EXPECT_EQ(std::signbit(ax), std::signbit(c.ax));
        EXPECT_FALSE(std::signbit(ay));
        EXPECT_FALSE(std::signbit(az));
    }
}

TEST(Rectangle, StartsAtZero)
{
    // Both a default-initialised and a value-initialised Rectangle must have all four fields at 0.
    const Rectangle defaulted;
    const Rectangle valueInitialised{};
    for (const Rectangle& r : {defaulted, valueInitialised}) {
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.w, 0);
        EXPECT_EQ(r.h, 0);
    }
}
