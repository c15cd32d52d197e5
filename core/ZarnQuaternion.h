// A rotation as a quaternion {x, y, z, w}: (x, y, z) the vector part, w the
// scalar part, identity by default. A plain value passed by value. Note the
// scalar comes first in the four-number constructor and in set(). Slerp, Log,
// Exp and the matrix conversions narrow to single precision where noted.
#pragma once

#include "ZarnGlobals.h"
#include "ZarnMatrix4.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Quaternion {
public:
    Quaternion() = default;
    Quaternion(Number newW, Number newX, Number newY, Number newZ)
        : x(newX), y(newY), z(newZ), w(newW)
    {
    }

    void set(Number w, Number x, Number y, Number z);

    Number Dot(const Quaternion& q) const;
    // The squared length.
    Number Norm() const;
    // Scales to unit length and returns the squared length found before;
    // a zero quaternion becomes non-finite.
    Number normalize();

    Quaternion operator*(const Quaternion& q) const;
    Quaternion operator*(Number s) const;
    Quaternion operator+(const Quaternion& q) const;
    bool operator==(const Quaternion& q) const = default;

    // Conjugate over squared length; all zero (w included) for a zero quaternion.
    Quaternion Inverse() const;
    // The same without the zero test.
    Quaternion inverse() const;
    Quaternion Log() const;
    Quaternion Exp() const;

    // The rotation in the row-vector convention of Matrix4, no translation.
    Matrix4 createMatrix() const;
    // Angle in degrees about an axis that is used as given (not normalised).
    void createFromAxisAngle(Number ax, Number ay, Number az, Number degrees);
    // Angle in radians about an axis that is used as given (not normalised).
    void FromAngleAxis(const Number& radians, const Vector3& axis);
    // The rotation angle (radians) and unit axis; (1, 0, 0) with angle 0 for
    // a quaternion without a vector part.
    void ToAngleAxis(Number& angle, Vector3& axis) const;
    // Three angles in degrees.
    void fromAxes(Number a1, Number a2, Number a3);
    // Both read the upper 3 x 3 block. createFromMatrix inverts createMatrix;
    // setFromMatrix gives the conjugate rotation (that of the transposed block).
    void setFromMatrix(const Matrix4& m);
    void createFromMatrix(const Matrix4& m);
    // Kept for scripts; it has no effect.
    void lookAt(const Vector3& direction, const Vector3& up);

    // Approximate 1 / sqrt(v) by the single-precision bit trick and one
    // Newton step.
    Number InvSqrt(Number v) const;

    // Inputs are assumed to be unit quaternions.
    static Quaternion Slerp(Number t, const Quaternion& p, const Quaternion& q,
                            bool shortestPath = false);
    static Quaternion Squad(Number t, const Quaternion& p, const Quaternion& a, const Quaternion& b,
                            const Quaternion& q, bool shortestPath);

    Number x = 0;
    Number y = 0;
    Number z = 0;
    Number w = 1;

private:
    // createFromMatrix reads the block as given, setFromMatrix transposed.
    void setFromRotationBlock(const Matrix4& m, bool transposed);
};

Quaternion operator*(Number s, const Quaternion& q);

}  // namespace Zarnock
