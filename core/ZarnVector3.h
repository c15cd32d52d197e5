// A 3D point or direction: positions, scales, normals, Euler angles. A plain
// value of three Numbers, passed and returned by value; it is also the base
// of the mesh vertex, whose position it holds, so it has no virtual members.
#pragma once

#include "ZarnGlobals.h"

namespace Zarnock {

class Vector3 {
public:
    Vector3() = default;
    Vector3(Number newX, Number newY, Number newZ) : x(newX), y(newY), z(newZ) {}

    void set(Number x, Number y, Number z);

    Number dot(const Vector3& v) const;
    // The right-handed cross product this x v.
    Vector3 crossProduct(const Vector3& v) const;
    // sqrt of the squared length narrowed to single precision.
    Number length() const;
    Number distance(const Vector3& v) const;
    // Scales to unit length; a vector of length up to 1e-8 is left alone.
    void Normalize();

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator*(Number s) const { return Vector3(x * s, y * s, z * s); }

    Number x = 0;
    Number y = 0;
    Number z = 0;
};

}  // namespace Zarnock
