/*
 * Component-wise dot, cross, length and distance for Vector3, plus in-place normalization that
 * skips near-zero vectors.
 */
#include "ZarnVector3.h"

#include "ZarnPrecision.h"

namespace Zarnock {

namespace {

// At or below this length Normalize leaves the vector unchanged, so a zero vector is never divided
// by zero.
constexpr Number MIN_NORMALIZE_LENGTH = 1e-8;

}  // namespace

void Vector3::set(Number newX, Number newY, Number newZ)
{
    this->x = newX;
    this->y = newY;
    this->z = newZ;
}

Number Vector3::dot(const Vector3& v) const
{
    return x * v.x + y * v.y + z * v.z;
}

Vector3 Vector3::crossProduct(const Vector3& v) const
{
    // Example: (1, 0, 0) x (0, 1, 0) gives (0*0 - 0*1, 0*0 - 1*0, 1*1 - 0*0) = (0, 0, 1).
    return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

Number Vector3::length() const
{
    return sqrtOfSingle(x * x + y * y + z * z);
}

Number Vector3::distance(const Vector3& v) const
{
    // Goes through length(), so distances share its single-precision narrowing.
    return (*this - v).length();
}

void Vector3::Normalize()
{
    const Number len = length();
    if (len > MIN_NORMALIZE_LENGTH) {
        // Dividing keeps exact quotients exact: (3, 4) becomes (0.6, 0.8).
        x /= len;
        y /= len;
        z /= len;
    }
}

}  // namespace Zarnock
