#include "ZarnColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Zarnock {

namespace {

Number fromByte(int byte)
{
    return byte / 255.0;
}

Number byteOf(unsigned int packed, int shift)
{
    return fromByte(static_cast<int>((packed >> shift) & 0xFF));
}

// component x 255 truncated towards zero, keeping the low 8 bits, placed at
// `shift`. Goes through int64 so that negative, huge and NaN components stay
// defined: NaN and values beyond 2^62 (all multiples of 256) give 0.
unsigned int packedByte(Number component, int shift)
{
    const Number scaled = std::trunc(component * 255);
    if (!(std::fabs(scaled) < 0x1p62))
        return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
    return static_cast<unsigned int>(bits & 0xFF) << shift;
}

}  // namespace

Color::Color(int newR, int newG, int newB, int newA)
{
    setColorRGBA(newR, newG, newB, newA);
}

Color::Color(unsigned int packed)
{
    setColorHex(packed);
}

Color::Color(const Color* other)
{
    setColor(other);
}

void Color::setColor(Number newR, Number newG, Number newB, Number newA)
{
    this->r = newR;
    this->g = newG;
    this->b = newB;
    this->a = newA;
}

void Color::setColor(const Color* other)
{
    *this = *other;
}

void Color::setColorRGB(int newR, int newG, int newB)
{
    setColor(fromByte(newR), fromByte(newG), fromByte(newB), a);
}

void Color::setColorRGBA(int newR, int newG, int newB, int newA)
{
    setColor(fromByte(newR), fromByte(newG), fromByte(newB), fromByte(newA));
}

void Color::setColorHex(unsigned int packed)
{
    setColor(byteOf(packed, 0), byteOf(packed, 8), byteOf(packed, 16), byteOf(packed, 24));
}

void Color::setColorHexRGB(unsigned int v)
{
    setColor(byteOf(v, 24), byteOf(v, 8), byteOf(v, 16), a);
}

void Color::setColorHSV(Number h, Number s, Number v)
{
    if (s == 0 || !std::isfinite(h)) {
        setColor(v, v, v, a);
        return;
    }
    // Hues outside [0, 360) wrap into it; in-range hues pass unchanged.
    Number hue = std::fmod(h, 360.0);
    if (hue < 0)
        hue += 360;
    const Number sector = hue / 60;
    // hue + 360 can round up to 360 itself for a tiny negative hue.
    const int i = std::min(static_cast<int>(sector), 5);
    const Number f = sector - i;
    const Number p = v * (1 - s);
    const Number q = v * (1 - s * f);
    const Number t = v * (1 - s * (1 - f));
    switch (i) {
    case 0:
        setColor(v, t, p, a);
        break;
    case 1:
        setColor(q, v, p, a);
        break;
    case 2:
        setColor(p, v, t, a);
        break;
    case 3:
        setColor(p, q, v, a);
        break;
    case 4:
        setColor(t, p, v, a);
        break;
    default:
        setColor(v, p, q, a);
        break;
    }
}

void Color::Random()
{
    // Separate statements fix the draw order: blue, green, red.
    b = randomUnit();
    g = randomUnit();
    r = randomUnit();
    a = 1;
}

unsigned int Color::getUint() const
{
    return packedByte(r, 0) | packedByte(g, 8) | packedByte(b, 16) | packedByte(a, 24);
}

Number Color::getBrightness() const
{
    return (r + g + b) / 3;
}

Number Color::getValue() const
{
    return std::max({r, g, b});
}

Number Color::getSaturation() const
{
    Number h, s, v;
    RGBtoHSV(r, g, b, h, s, v);
    return s;
}

Number Color::getHue() const
{
    Number h, s, v;
    RGBtoHSV(r, g, b, h, s, v);
    return h;
}

void Color::RGBtoHSV(const Number& red, const Number& green, const Number& blue, Number& h,
                     Number& s, Number& v)
{
    // Copies, since a caller may pass the same variable as input and output.
    const Number r = red, g = green, b = blue;
    const Number max = std::max({r, g, b});
    const Number min = std::min({r, g, b});
    v = max;
    h = 0;
    s = 0;
    if (max == 0)
        return;
    const Number delta = max - min;
    s = delta / max;
    if (s == 0)
        return;
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = (b - r) / delta + 2;
    else
        h = (r - g) / delta + 4;
    h *= 60;
    if (h < 0)
        h += 360;
}

Color Color::operator*(const Color& other) const
{
    return Color(r * other.r, g * other.g, b * other.b, a * other.a);
}

}  // namespace Zarnock
