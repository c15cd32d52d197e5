// The engine's narrowing points. Squared lengths are narrowed to float before
// their square root, and Slerp, Log, Exp and Euler extraction use float
// trigonometry; these roundings are part of the results. Numbers that become
// ints (pixels, sizes) are truncated here, where a value no int can hold gets
// one defined answer instead of the undefined conversion.
#pragma once

#include <climits>
#include <cmath>

#include "ZarnGlobals.h"

namespace Zarnock {

inline float toSingle(Number v)
{
    return static_cast<float>(v);
}

// sqrt of v narrowed to single precision; the root itself stays double.
inline Number sqrtOfSingle(Number v)
{
    return std::sqrt(static_cast<Number>(toSingle(v)));
}

// Whether truncating v toward zero gives an int: false for NaN, the
// infinities and everything beyond the int range.
inline bool fitsInt(Number v)
{
    return v > INT_MIN - 1.0 && v < INT_MAX + 1.0;
}

// Truncation toward zero held to the int range; NaN gives 0.
inline int truncateToInt(Number v)
{
    if (fitsInt(v))
        return static_cast<int>(v);
    if (std::isnan(v))
        return 0;
    return v < 0 ? INT_MIN : INT_MAX;
}

}  // namespace Zarnock
