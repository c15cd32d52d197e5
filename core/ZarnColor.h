// A colour {r, g, b, a}, four Numbers nominally from 0 to 1 and never clamped,
// opaque white by default. A plain value passed by value. The packed 32-bit
// form holds red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31.
// The int and packed constructors are explicit and take 0-255 bytes: write
// Number literals (1.0, not 1) for components, or Color(1, 1, 1, 1) means 1/255.
#pragma once

#include "ZarnGlobals.h"

namespace Zarnock {

class Color {
public:
    Color() = default;
    Color(Number newR, Number newG, Number newB, Number newA) : r(newR), g(newG), b(newB), a(newA)
    {
    }
    // Each byte divided by 255.
    explicit Color(int r, int g, int b, int a);
    explicit Color(unsigned int packed);
    explicit Color(const Color* other);

    void setColor(Number r, Number g, Number b, Number a);
    void setColor(const Color* other);
    // Bytes divided by 255; alpha unchanged.
    void setColorRGB(int r, int g, int b);
    void setColorRGBA(int r, int g, int b, int a);
    // The packed form: red from the lowest byte.
    void setColorHex(unsigned int packed);
    // Red from the top byte, green from bits 8-15, blue from bits 16-23;
    // alpha unchanged.
    void setColorHexRGB(unsigned int v);
    // Hue in degrees, saturation and value; alpha unchanged. A hue outside
    // [0, 360) is wrapped into it; a non-finite hue gives grey.
    void setColorHSV(Number h, Number s, Number v);
    // Blue, green, then red from the shared random generator; alpha 1.
    void Random();

    // The packed form of each component x 255 truncated towards zero,
    // keeping its low 8 bits; NaN and out-of-range values never trap.
    unsigned int getUint() const;
    Number getBrightness() const;
    Number getValue() const;
    Number getSaturation() const;
    Number getHue() const;

    static void RGBtoHSV(const Number& r, const Number& g, const Number& b, Number& h, Number& s,
                         Number& v);

    // Component-wise product: how an entity's colour combines with its parent's.
    Color operator*(const Color& other) const;

    Number r = 1;
    Number g = 1;
    Number b = 1;
    Number a = 1;
};

}  // namespace Zarnock
