#include "ZarnVector2.h"

#include <cmath>

#include "ZarnPrecision.h"

namespace Zarnock {

namespace {

// The wrap constants are the engine's own, slightly short of pi and 2 pi.
constexpr Number HALF_TURN = 3.14159265;
constexpr Number FULL_TURN = 6.2831853;
constexpr Number MIN_NORMALIZE_LENGTH = 1e-8;

}  // namespace

void Vector2::set(Number newX, Number newY)
{
    this->x = newX;
    this->y = newY;
}

Number Vector2::dot(const Vector2& v) const
{
    return x * v.x + y * v.y;
}

Number Vector2::crossProduct(const Vector2& v) const
{
    return x * v.y - y * v.x;
}

Number Vector2::length() const
{
    return sqrtOfSingle(x * x + y * y);
}

Number Vector2::distance(const Vector2& v) const
{
    return (*this - v).length();
}

Number Vector2::angle(const Vector2& v) const
{
    Number d = std::atan2(v.y, v.x) - std::atan2(y, x);
    while (d > HALF_TURN)
        d -= FULL_TURN;
    while (d < -HALF_TURN)
        d += FULL_TURN;
    return d;
}

void Vector2::Normalize()
{
    const Number len = length();
    if (len > MIN_NORMALIZE_LENGTH) {
        // Dividing keeps exact quotients exact: (3, 4) becomes (0.6, 0.8).
        x /= len;
        y /= len;
    }
}

}  // namespace Zarnock
