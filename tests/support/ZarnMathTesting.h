// GoogleTest comparisons of the engine's math values within a tolerance, with
// readable failure messages, and the matrices tests build from. Header-only.
#pragma once

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "ZarnMatrix4.h"
#include "ZarnQuaternion.h"
#include "ZarnVector3.h"

namespace Zarnock {

// A default-constructed Matrix4 with only its position set to (x, y, z) through setPosition.
inline Matrix4 translation(Number x, Number y, Number z)
{
    Matrix4 m;
    m.setPosition(x, y, z);
    return m;
}

inline std::string describe(const Vector3& v)
{
    std::ostringstream text;
    // Seventeen significant digits tell apart any two different doubles, so a failure never prints
    // two values that look equal.
    text.precision(17);
    text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

inline std::string describe(const Quaternion& q)
{
    std::ostringstream text;
    text.precision(17);
    // The fields print in the order x, y, z, then w.
    text << "(x " << q.x << ", y " << q.y << ", z " << q.z << ", w " << q.w << ")";
    return text.str();
}

inline testing::AssertionResult vectorsNear(const Vector3& actual, const Vector3& expected,
                                            Number tolerance)
{
    // Each component is compared on its own, so the tolerance bounds the largest component
    // difference, not the distance. A NaN component always fails.
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << describe(actual) << " is not within " << tolerance << " of " << describe(expected);
}

inline testing::AssertionResult quaternionsNear(const Quaternion& actual,
                                                const Quaternion& expected, Number tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance &&
        std::fabs(actual.w - expected.w) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << describe(actual) << " is not within " << tolerance << " of " << describe(expected);
}

inline std::string describe(const Matrix4& m)
{
    std::ostringstream text;
    text.precision(17);
    for (int i = 0; i < 16; ++i)
        text << (i == 0 ? "[" : i % 4 == 0 ? "; " : " ") << m.ml[i];
    text << "]";
    return text.str();
}

inline testing::AssertionResult matricesNear(const Matrix4& actual, const Matrix4& expected,
                                             Number tolerance)
{
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN on either side counts as a difference; the message
        // names the first index that fails.
        if (!(std::fabs(actual.ml[i] - expected.ml[i]) <= tolerance))
            return testing::AssertionFailure() << describe(actual) << " differs from "
                                               << describe(expected) << " at element " << i;
    }
    return testing::AssertionSuccess();
}

// q and -q are the same rotation.
inline testing::AssertionResult sameRotation(const Quaternion& actual, const Quaternion& expected,
                                             Number tolerance)
{
    // Multiplying expected by -1 gives the sign-flipped quaternion. Both tries use the same
    // per-component tolerance, so a quaternion with w 1 matches one with w -1 when x, y and z are
    // all zero.
    if (quaternionsNear(actual, expected, tolerance) ||
        quaternionsNear(actual, expected * -1, tolerance))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << describe(actual) << " is not the rotation "
                                       << describe(expected) << " (tolerance " << tolerance << ")";
}

}  // namespace Zarnock
