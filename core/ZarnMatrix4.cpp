#include "ZarnMatrix4.h"

#include <algorithm>
#include <cmath>

#include "ZarnPrecision.h"

namespace Zarnock {

namespace {

constexpr Number RADIANS_TO_DEGREES = 57.2957795;
// Below this |cos(y)| the x and z angles are inseparable (gimbal lock).
constexpr Number GIMBAL_LOCK_COS = 0.005;

// Determinant of the 3 x 3 block left when `row` and `col` are struck out.
Number minorOf(const Matrix4& m, int row, int col)
{
    int r[3];
    int c[3];
    for (int i = 0, nr = 0, nc = 0; i < 4; ++i) {
        if (i != row)
            r[nr++] = i;
        if (i != col)
            c[nc++] = i;
    }
    return m[r[0]][c[0]] * (m[r[1]][c[1]] * m[r[2]][c[2]] - m[r[1]][c[2]] * m[r[2]][c[1]]) -
           m[r[0]][c[1]] * (m[r[1]][c[0]] * m[r[2]][c[2]] - m[r[1]][c[2]] * m[r[2]][c[0]]) +
           m[r[0]][c[2]] * (m[r[1]][c[0]] * m[r[2]][c[1]] - m[r[1]][c[1]] * m[r[2]][c[0]]);
}

Number cofactorOf(const Matrix4& m, int row, int col)
{
    const Number minor = minorOf(m, row, col);
    return (row + col) % 2 == 0 ? minor : -minor;
}

// Element (i, j) of the adjugate of the upper 3 x 3 block, by cyclic indices.
Number adjugate3(const Matrix4& m, int i, int j)
{
    const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    return m[j1][i1] * m[j2][i2] - m[j1][i2] * m[j2][i1];
}

// Negative angles move up by one turn; the absolute value turns -0 into 0.
Number toPositiveDegrees(Number degrees)
{
    return degrees < 0 ? std::fabs(degrees + 360) : std::fabs(degrees);
}

}  // namespace

Matrix4::Matrix4(const Number* elements)
{
    std::copy(elements, elements + 16, ml);
}

void Matrix4::identity()
{
    std::fill(ml, ml + 16, 0.0);
    ml[0] = ml[5] = ml[10] = ml[15] = 1;
}

void Matrix4::setPosition(Number x, Number y, Number z)
{
    ml[12] = x;
    ml[13] = y;
    ml[14] = z;
}

void Matrix4::setScale(const Vector3& scale)
{
    ml[0] = scale.x;
    ml[5] = scale.y;
    ml[10] = scale.z;
}

Vector3 Matrix4::rotateVector(const Vector3& v) const
{
    const Matrix4& m = *this;
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

Vector3 Matrix4::operator*(const Vector3& v) const
{
    const Matrix4& m = *this;
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]);
}

Matrix4 Matrix4::operator*(const Matrix4& other) const
{
    const Matrix4& a = *this;
    Matrix4 product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            product[r][c] = a[r][0] * other[0][c] + a[r][1] * other[1][c] + a[r][2] * other[2][c] +
                            a[r][3] * other[3][c];
    }
    return product;
}

Matrix4 Matrix4::inverse() const
{
    const Matrix4& m = *this;
    Number det = 0;
    for (int c = 0; c < 4; ++c)
        det += m[0][c] * cofactorOf(m, 0, c);
    // No singular test: a zero determinant gives non-finite elements.
    const Number invDet = 1 / det;
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result[r][c] = cofactorOf(m, c, r) * invDet;
    }
    return result;
}

Matrix4 Matrix4::inverseAffine() const
{
    const Matrix4& m = *this;
    const Number det =
        m[0][0] * adjugate3(m, 0, 0) + m[0][1] * adjugate3(m, 1, 0) + m[0][2] * adjugate3(m, 2, 0);
    const Number invDet = 1 / det;
    Matrix4 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            result[r][c] = adjugate3(m, r, c) * invDet;
    }
    // The translation is read from column 3 and written back there.
    for (int r = 0; r < 3; ++r)
        result[r][3] = -(result[r][0] * m[0][3] + result[r][1] * m[1][3] + result[r][2] * m[2][3]);
    return result;
}

void Matrix4::getEulerAngles(Number* ax, Number* ay, Number* az) const
{
    const Matrix4& m = *this;
    // Products of rotations can push |m[0][2]| a rounding step past 1, where
    // asin would give NaN; the clamp changes no in-range result.
    const Number yRad = std::asin(std::clamp(m[0][2], -1.0, 1.0));
    const float cy = std::cos(toSingle(yRad));
    Number rz;
    if (std::fabs(cy) > GIMBAL_LOCK_COS) {
        const Number rx =
            std::atan2(toSingle(-m[1][2] / cy), toSingle(m[2][2] / cy)) * RADIANS_TO_DEGREES;
        rz = std::atan2(toSingle(-m[0][1] / cy), toSingle(m[0][0] / cy)) * RADIANS_TO_DEGREES;
        *ax = -toPositiveDegrees(rx);
    } else {
        rz = std::atan2(toSingle(m[1][0]), toSingle(m[1][1])) * RADIANS_TO_DEGREES;
        *ax = -0.0;
    }
    *ay = toPositiveDegrees(yRad * RADIANS_TO_DEGREES);
    *az = toPositiveDegrees(rz);
}

}  // namespace Zarnock
