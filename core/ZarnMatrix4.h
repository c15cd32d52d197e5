// A 4 x 4 transform of sixteen Numbers, row-major: element (r, c) is ml[4r + c],
// also reachable as matrix[r][c]. Points are row vectors (p' = p x M), so the
// translation sits in row 3 and A * B applies A first. The memory order is the
// column-major array OpenGL's matrix calls take: hand `ml` over untransposed.
#pragma once

#include "ZarnGlobals.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Matrix4 {
public:
    Matrix4() = default;
    // Copies sixteen Numbers in index order.
    explicit Matrix4(const Number* elements);

    Number* operator[](int row) { return ml + 4 * row; }
    const Number* operator[](int row) const { return ml + 4 * row; }

    void identity();

    void setPosition(Number x, Number y, Number z);
    Vector3 getPosition() const { return Vector3(ml[12], ml[13], ml[14]); }
    // Overwrites the three diagonal elements; nothing else changes.
    void setScale(const Vector3& scale);

    // v through the upper 3 x 3 block only (no translation).
    Vector3 rotateVector(const Vector3& v) const;
    // The point v transformed, translation included; no division by w.
    Vector3 operator*(const Vector3& v) const;
    Matrix4 operator*(const Matrix4& other) const;

    // The general inverse (adjugate over determinant). A singular matrix
    // gives non-finite elements.
    Matrix4 inverse() const;
    // Inverse of an affine matrix whose translation stands in column 3, not
    // row 3: on an engine transform it drops the translation. Reached only
    // from scripts; engine code uses inverse().
    Matrix4 inverseAffine() const;

    // Angles in degrees read from the rotation part: ay and az in [0, 360),
    // ax in (-360, 0] (the x angle comes out negated).
    void getEulerAngles(Number* ax, Number* ay, Number* az) const;

    // Element by element: a matrix holding NaN equals none.
    bool operator==(const Matrix4&) const = default;

    Number ml[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace Zarnock
