// A 2D point or direction: screen coordinates, pointer positions, texture
// coordinates and sizes. A plain value of two Numbers, passed and returned by
// value; lengths narrow the squared sum to single precision before the root.
#pragma once

#include "ZarnGlobals.h"

namespace Zarnock {

class Vector2 {
public:
    Vector2() = default;
    Vector2(Number newX, Number newY) : x(newX), y(newY) {}

    void set(Number x, Number y);

    Number dot(const Vector2& v) const;
    // The z component of the 3D cross product, positive when v lies
    // counter-clockwise from this vector.
    Number crossProduct(const Vector2& v) const;
    Number length() const;
    Number distance(const Vector2& v) const;
    // Signed angle in radians from this vector to v, wrapped into
    // [-3.14159265, 3.14159265].
    Number angle(const Vector2& v) const;
    // Scales to unit length; a vector of length up to 1e-8 is left alone.
    void Normalize();

    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator*(Number s) const { return Vector2(x * s, y * s); }

    Number x = 0;
    Number y = 0;
};

}  // namespace Zarnock
