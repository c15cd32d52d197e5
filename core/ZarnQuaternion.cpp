/*
 * Quaternion arithmetic and rotation conversions, with Slerp and Squad built on them. Methods
 * either build a new value with the four-number constructor or overwrite this one through set;
 * both take the scalar w first. The inverses share conjugateOver, and Log and Exp share
 * scaleVectorPart. Square roots go through sqrtOfSingle, and Log, Exp and Slerp use float
 * trigonometry, so their results carry single-precision rounding. Squad is three Slerp calls.
 */
#include "ZarnQuaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ZarnPrecision.h"

namespace Zarnock {

namespace {

constexpr Number DEGREES_TO_RADIANS = 0.0174532925;
constexpr Number PI = 3.14159265;
// Above this |cos| Slerp blends linearly: the sines vanish.
constexpr Number SLERP_LINEAR_COS = 0.999;
// Below this |sin| Log and Exp leave the vector part as it is.
constexpr Number LOG_EXP_MIN_SIN = 0.001;
constexpr std::uint32_t INV_SQRT_MAGIC = 0x5F3759D5;

Quaternion dividedBy(const Quaternion& q, Number d)
{
    return Quaternion(q.w / d, q.x / d, q.y / d, q.z / d);
}

// The conjugate divided by n. With n as the squared length this is the inverse: (2,0,0,0) has n 4
// and gives (0.5,0,0,0).
Quaternion conjugateOver(const Quaternion& q, Number n)
{
    return dividedBy(Quaternion(q.w, -q.x, -q.y, -q.z), n);
}

// Log and Exp: unless |sine| is below LOG_EXP_MIN_SIN, each component c of
// the vector part becomes (c * mul) / div.
void scaleVectorPart(Quaternion& q, Number sine, Number mul, Number div)
{
    // For Log, mul/div is angle/sine, which turns a unit quaternion's vector part sin(a)·v into
    // a·v. For Exp the ratio is sine/angle. Near a zero sine the ratio tends to 1, so leaving the
    // vector part unchanged avoids dividing by almost nothing.
    if (std::fabs(sine) >= LOG_EXP_MIN_SIN) {
        q.x = q.x * mul / div;
        q.y = q.y * mul / div;
        q.z = q.z * mul / div;
    }
}

}  // namespace

void Quaternion::set(Number newW, Number newX, Number newY, Number newZ)
{
    this->w = newW;
    this->x = newX;
    this->y = newY;
    this->z = newZ;
}

Number Quaternion::Dot(const Quaternion& q) const
{
    return w * q.w + x * q.x + y * q.y + z * q.z;
}

Number Quaternion::Norm() const
{
    return w * w + x * x + y * y + z * z;
}

// Scales by the reciprocal root of the narrowed squared length. (0,3,0,4) has norm 25, becomes
// (0,0.6,0,0.8) and returns 25.
Number Quaternion::normalize()
{
    const Number n = Norm();
    *this = *this * (1 / sqrtOfSingle(n));
    return n;
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                      w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
}

Quaternion Quaternion::operator*(Number s) const
{
    return Quaternion(w * s, x * s, y * s, z * s);
}

Quaternion operator*(Number s, const Quaternion& q)
{
    return q * s;
}

Quaternion Quaternion::operator+(const Quaternion& q) const
{
    return Quaternion(w + q.w, x + q.x, y + q.y, z + q.z);
}

Quaternion Quaternion::Inverse() const
{
    const Number n = Norm();
    if (n > 0)
        return conjugateOver(*this, n);
    return Quaternion(0, 0, 0, 0);
}

Quaternion Quaternion::inverse() const
{
    return conjugateOver(*this, Norm());
}

// For a unit (cos a, sin a·v) this gives (0, a·v). If |w| is 1 or more, acos has no useful angle,
// so the vector part is copied as it is; (1,0,0,0) gives all zeros.
Quaternion Quaternion::Log() const
{
    Quaternion result(0, x, y, z);
    if (std::fabs(w) < 1) {
        const float angle = std::acos(toSingle(w));
        const float s = std::sin(angle);
        scaleVectorPart(result, s, angle, s);
    }
    return result;
}

// The vector part's length is taken as the angle: (0,π/2,0,0) gives about (0,1,0,0).
Quaternion Quaternion::Exp() const
{
    const Number angle = sqrtOfSingle(x * x + y * y + z * z);
    const float s = std::sin(toSingle(angle));
    Quaternion result(std::cos(toSingle(angle)), x, y, z);
    scaleVectorPart(result, s, s, angle);
    return result;
}

Matrix4 Quaternion::createMatrix() const
{
    Matrix4 m;
    m[0][0] = 1 - 2 * y * y - 2 * z * z;
    m[0][1] = 2 * x * y + 2 * w * z;
    m[0][2] = 2 * x * z - 2 * w * y;
    m[1][0] = 2 * x * y - 2 * w * z;
    m[1][1] = 1 - 2 * x * x - 2 * z * z;
    m[1][2] = 2 * y * z + 2 * w * x;
    m[2][0] = 2 * x * z + 2 * w * y;
    m[2][1] = 2 * y * z - 2 * w * x;
    m[2][2] = 1 - 2 * x * x - 2 * y * y;
    return m;
}

void Quaternion::createFromAxisAngle(Number ax, Number ay, Number az, Number degrees)
{
    // Degrees become a half angle in radians. 90 gives about 0.785, so w and the axis scale are
    // both about 0.707.
    const Number half = degrees / 180 * PI * 0.5;
    const Number s = std::sin(half);
    set(std::cos(half), ax * s, ay * s, az * s);
}

void Quaternion::FromAngleAxis(const Number& radians, const Vector3& axis)
{
    const Number s = std::sin(radians / 2);
    set(std::cos(radians / 2), axis.x * s, axis.y * s, axis.z * s);
}

void Quaternion::ToAngleAxis(Number& angle, Vector3& axis) const
{
    const Number lengthSquared = x * x + y * y + z * z;
    if (lengthSquared > 0) {
        // Clamped so that a slightly long quaternion still gives an angle.
        angle = 2 * std::acos(std::clamp(w, -1.0, 1.0));
        axis = Vector3(x, y, z) * InvSqrt(lengthSquared);
    } else {
        angle = 0;
        axis = Vector3(1, 0, 0);
    }
}

void Quaternion::fromAxes(Number a1, Number a2, Number a3)
{
    // Each angle is halved in radians before the sines and cosines. With a2 and a3 at zero, an a1
    // of 90 gives w ≈ 0.707, x ≈ 0.707 and y and z zero.
    const Number h1 = a1 * DEGREES_TO_RADIANS / 2;
    const Number h2 = a2 * DEGREES_TO_RADIANS / 2;
    const Number h3 = a3 * DEGREES_TO_RADIANS / 2;
    const Number c1 = std::cos(h1), s1 = std::sin(h1);
    const Number c2 = std::cos(h2), s2 = std::sin(h2);
    const Number c3 = std::cos(h3), s3 = std::sin(h3);
    set(c1 * c2 * c3 - s1 * s2 * s3, s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 + s1 * c2 * s3,
        c1 * c2 * s3 - s1 * s2 * c3);
}

void Quaternion::setFromMatrix(const Matrix4& m)
{
    setFromRotationBlock(m, true);
}

void Quaternion::createFromMatrix(const Matrix4& m)
{
    setFromRotationBlock(m, false);
}

void Quaternion::setFromRotationBlock(const Matrix4& matrix, bool transposed)
{
    auto m = [&](int r, int c) { return transposed ? matrix[c][r] : matrix[r][c]; };
    const Number trace = m(0, 0) + m(1, 1) + m(2, 2);
    // A positive trace makes r = sqrt(trace+1) equal to 2w. The identity has trace 3 and r 2, so w
    // is 1 and the off-diagonal differences give a zero vector part.
    if (trace > 0) {
        const Number r = sqrtOfSingle(trace + 1);
        const Number k = 0.5 / r;
        set(r / 2, (m(1, 2) - m(2, 1)) * k, (m(2, 0) - m(0, 2)) * k, (m(0, 1) - m(1, 0)) * k);
        return;
    }
    int i = 0;
    if (m(0, 0) < m(1, 1))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    // r >= 1 here: the largest diagonal element of a block with trace <= 0
    // leaves m(i,i) - m(j,j) - m(k,k) >= 0.
    const Number r = sqrtOfSingle(m(i, i) - m(j, j) - m(k, k) + 1);
    const Number f = 0.5 / r;
    // Index pointers let one formula fill x, y or z. Example: a 180-degree turn about x has
    // diagonal (1,-1,-1), so i is 0 and r is 2. That gives x 1, y and z 0, and w 0.
    Number* vector[3] = {&x, &y, &z};
    *vector[i] = r / 2;
    *vector[j] = (m(i, j) + m(j, i)) * f;
    *vector[k] = (m(i, k) + m(k, i)) * f;
    w = (m(j, k) - m(k, j)) * f;
}

void Quaternion::lookAt(const Vector3&, const Vector3&) {}

// A first estimate comes from the narrowed float's bits, shifted and subtracted from a fixed
// constant. One Newton step then refines it using the unnarrowed v.
Number Quaternion::InvSqrt(Number v) const
{
    const float narrowed = toSingle(v);
    std::int32_t bits;
    std::memcpy(&bits, &narrowed, sizeof bits);
    // Unsigned arithmetic: the subtraction wraps for negative inputs instead
    // of overflowing.
    const std::uint32_t estimateBits = INV_SQRT_MAGIC - static_cast<std::uint32_t>(bits >> 1);
    float estimate;
    std::memcpy(&estimate, &estimateBits, sizeof estimate);
    const Number guess = estimate;
    return guess * (1.5 - 0.5 * v * guess * guess);
}

Quaternion Quaternion::Slerp(Number t, const Quaternion& p, const Quaternion& q, bool shortestPath)
{
    // q and -q are the same rotation; flipping on a negative dot keeps the path under 180 degrees.
    Number cosine = p.Dot(q);
    Quaternion target = q;
    if (cosine < 0 && shortestPath) {
        cosine = -cosine;
        target = q * -1;
    }
    // The weights sin((1-t)θ)/sinθ and sin(tθ)/sinθ are 1 and 0 at t 0, giving p, and 0 and 1 at t
    // 1, giving the target.
    if (std::fabs(cosine) < SLERP_LINEAR_COS) {
        const Number sine = sqrtOfSingle(1 - cosine * cosine);
        const float theta = std::atan2(toSingle(sine), toSingle(cosine));
        const Number wp = std::sin(toSingle((1 - t) * theta)) / sine;
        const Number wq = std::sin(toSingle(t * theta)) / sine;
        return p * wp + target * wq;
    }
    const Quaternion blend = p * (1 - t) + target * t;
    const Number length = sqrtOfSingle(blend.Norm());
    // Exactly opposite ends blend to zero halfway; both are the same rotation.
    if (length == 0)
        return p;
    return dividedBy(blend, length);
}

Quaternion Quaternion::Squad(Number t, const Quaternion& p, const Quaternion& a,
                             const Quaternion& b, const Quaternion& q, bool shortestPath)
{
    // The outer parameter 2t(1-t) is 0 at both ends and 0.5 at t 0.5. The result therefore meets p
    // and q exactly and leans most toward the handle blend halfway.
    return Slerp(2 * t * (1 - t), Slerp(t, p, q, shortestPath), Slerp(t, a, b, shortestPath),
                 shortestPath);
}

}  // namespace Zarnock
