// The engine's single-precision narrowing points. Squared lengths are narrowed
// to float before their square root, and Slerp, Log, Exp and Euler extraction
// use float trigonometry; these roundings are part of the results.
#pragma once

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

}  // namespace Zarnock
