/*
 * Tests the colour type by building colours from bytes, floats, pointers and packed unsigned
 * values, and by packing them back with getUint. The packed tests pin truncation and byte wrapping
 * with worked values. Conversions to and from HSV are checked against known hues, wrapped and
 * degenerate ones, and round trips. The remaining tests cover the order in which Random draws its
 * components, brightness as the average of the channels, and the per-channel product including
 * alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "ZarnColor.h"

using namespace Zarnock;

namespace {

constexpr Number NaN = std::numeric_limits<Number>::quiet_NaN();

// Compares all four channels. A tolerance of 0 demands exact values.
void expectColor(const Color& actual, Number r, Number g, Number b, Number a, Number tolerance)
{
    EXPECT_NEAR(actual.r, r, tolerance);
    EXPECT_NEAR(actual.g, g, tolerance);
    EXPECT_NEAR(actual.b, b, tolerance);
    EXPECT_NEAR(actual.a, a, tolerance);
}

}  // namespace

// Byte and packed constructors must be asked for: a colour is never made
// from a stray unsigned, and Color(0) does not compile.
static_assert(!std::is_convertible_v<unsigned int, Color>);
static_assert(!std::is_convertible_v<const Color*, Color>);
// The unsigned constructor exists, but only for explicit construction, as the asserts above show.
static_assert(std::is_constructible_v<Color, unsigned int>);

TEST(Color, ByteConstructorsDivideBy255)
{
    // 51 / 255 = 0.2. Floating-point arguments are stored as given, and the default colour is
    // opaque white.
    expectColor(Color(255, 0, 51, 255), 1, 0, 0.2, 1, 1e-15);
    expectColor(Color(1.0, 1.0, 1.0, 1.0), 1, 1, 1, 1, 0);
    expectColor(Color(), 1, 1, 1, 1, 0);
    const Color source(0.1, 0.2, 0.3, 0.4);
    expectColor(Color(&source), 0.1, 0.2, 0.3, 0.4, 0);

    Color partial(0.5, 0.5, 0.5, 0.25);
    // Setting RGB alone keeps the existing alpha of 0.25.
    partial.setColorRGB(0, 255, 0);
    expectColor(partial, 0, 1, 0, 0.25, 0);
    partial.setColorRGBA(255, 255, 255, 0);
    expectColor(partial, 1, 1, 1, 0, 0);
}

TEST(Color, PackedForms)
{
    Color hex;
    // Alpha comes from the top byte (0x80 = 128), blue from the next byte (0xFF); green and red
    // are 0. The constructor reads the same layout.
    hex.setColorHex(0x80FF0000u);
    expectColor(hex, 0, 0, 1, 128 / 255.0, 1e-15);
    expectColor(Color(0x80FF0000u), 0, 0, 1, 128 / 255.0, 1e-15);

    // Red comes from the top byte here; alpha is kept.
    Color rgb(0.5, 0.5, 0.5, 0.25);
    // Red is read from bits 24 to 31, blue from 16 to 23 and green from 8 to 15; the low byte is
    // ignored. So 0x00FF8000 gives red 0, blue 1 and green 128 / 255.
    rgb.setColorHexRGB(0x00FF8000u);
    expectColor(rgb, 0, 128 / 255.0, 1, 0.25, 1e-15);
    rgb.setColorHexRGB(0x11000000u);
    expectColor(rgb, 0x11 / 255.0, 0, 0, 0.25, 1e-15);
}

TEST(Color, GetUintPacksTruncatedBytes)
{
    struct Case {
        const char* name;
        Color color;
        unsigned int expected;
    };
    // Each channel is times 255, truncated. 0.5 gives 127 (0x7F); -1 gives -255, whose low byte is
    // 0x01; 2 gives 510 (0x1FE), keeping FE; 1.5 gives 382 (0x17E), keeping 7E. Every NaN, huge or
    // infinite channel becomes 0 in its byte.
    const Case cases[] = {
        {"half truncates to 127", Color(1.0, 0.5, 0.0, 1.0), 0xFF007FFFu},
        {"white", Color(), 0xFFFFFFFFu},
        {"transparent black", Color(0.0, 0.0, 0.0, 0.0), 0u},
        {"a negative component keeps its low byte", Color(-1.0, 0.0, 0.0, 0.0), 0x00000001u},
        {"alpha above 1 wraps in its byte", Color(0.0, 0.0, 0.0, 2.0), 0xFE000000u},
        {"blue above 1 stays in its byte", Color(0.0, 0.0, 1.5, 0.0), 0x007E0000u},
        {"NaN packs as 0", Color(NaN, 1.0, NaN, NaN), 0x0000FF00u},
        {"huge and infinite values pack as 0", Color(1e300, -INFINITY, INFINITY, -1e300), 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.getUint(), c.expected);
    }
}

TEST(Color, PackedRoundTrip)
{
    // k / 255 * 255 truncates back to k for every byte.
    for (unsigned int packed : {0x00000000u, 0x12345678u, 0xFFFFFFFFu, 0x80FF7F01u}) {
        SCOPED_TRACE(packed);
        EXPECT_EQ(Color(packed).getUint(), packed);
    }
}

TEST(Color, RGBtoHSV)
{
    struct Case {
        const char* name;
        Number r, g, b;
        Number h, s, v;
    };
    // Hue in degrees, saturation and value from 0 to 1. For dim orange, the max is 0.4 and the
    // span is 0.4, so the hue is 60 × 0.2 / 0.4 = 30. A grey or black colour gets hue 0 and
    // saturation 0.
    const Case cases[] = {
        {"red", 1, 0, 0, 0, 1, 1},
        {"green", 0, 1, 0, 120, 1, 1},
        {"blue", 0, 0, 1, 240, 1, 1},
        {"magenta wraps below zero", 1, 0, 1, 300, 1, 1},
        {"grey has no hue", 0.5, 0.5, 0.5, 0, 0, 0.5},
        {"black", 0, 0, 0, 0, 0, 0},
        {"dim orange", 0.4, 0.2, 0, 30, 1, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 shows that each output is actually written.
        Number h = -1, s = -1, v = -1;
        Color::RGBtoHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-12);
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);

        const Color color(c.r, c.g, c.b, 1.0);
        EXPECT_NEAR(color.getHue(), c.h, 1e-12);
        EXPECT_NEAR(color.getSaturation(), c.s, 1e-12);
        // The value is compared exactly: it is the largest channel itself.
        EXPECT_EQ(color.getValue(), c.v);
    }
}

TEST(Color, RGBtoHSVAcceptsTheSameVariableInAndOut)
{
    Number r = 0, g = 0, b = 1;
    // The inputs and outputs alias, so the result is only right if every input is read before any
    // output is written.
    Color::RGBtoHSV(r, g, b, r, g, b);
    EXPECT_EQ(r, 240);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(b, 1);
}

TEST(Color, SetColorHSV)
{
    struct Case {
        const char* name;
        Number h, s, v;
        Number r, g, b;
        Number tolerance;
    };
    // For 359.9 the hue sits in the last sector, giving blue 1 - 59.9 / 60 = 0.1 / 60. -120 wraps
    // to 240, which is blue, and 780 wraps to 60, which is yellow at half value. The hue a hair
    // below zero must wrap to red, not leave the range. A NaN hue falls back to grey at the given
    // value.
    const Case cases[] = {
        {"green", 120, 1, 1, 0, 1, 0, 0},
        {"just below a full turn", 359.9, 1, 1, 1, 0, 0.1 / 60, 1e-12},
        {"no saturation is grey whatever the hue", 200, 0, 0.3, 0.3, 0.3, 0.3, 0},
        {"a full turn wraps to red", 360, 1, 1, 1, 0, 0, 0},
        {"a negative hue wraps", -120, 1, 1, 0, 0, 1, 0},
        {"several turns wrap", 720 + 60, 1, 0.5, 0.5, 0.5, 0, 0},
        {"a hue a hair below zero stays in range", -1e-20, 1, 1, 1, 0, 0, 0},
        {"NaN hue gives grey", NaN, 1, 0.7, 0.7, 0.7, 0.7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alpha 0.5 must survive setColorHSV unchanged.
        Color color(0.0, 0.0, 0.0, 0.5);
        color.setColorHSV(c.h, c.s, c.v);
        expectColor(color, c.r, c.g, c.b, 0.5, c.tolerance);
    }
}

TEST(Color, HSVRoundTrip)
{
    const Color samples[] = {Color(0.2, 0.4, 0.6, 1.0), Color(0.9, 0.1, 0.3, 1.0),
                             Color(0.5, 0.5, 0.1, 1.0), Color(0.05, 0.8, 0.75, 1.0)};
    for (const Color& sample : samples) {
        Number h, s, v;
        Color::RGBtoHSV(sample.r, sample.g, sample.b, h, s, v);
        Color back;
        back.setColorHSV(h, s, v);
        expectColor(back, sample.r, sample.g, sample.b, 1, 1e-12);
    }
}

TEST(Color, RandomDrawsBlueThenGreenThenRed)
{
    // Reseeding replays the same three draws, showing that Random takes blue first, then green,
    // then red, and sets alpha to 1.
    std::srand(1234);
    const Number first = randomUnit();
    const Number second = randomUnit();
    const Number third = randomUnit();
    std::srand(1234);
    Color color(0.0, 0.0, 0.0, 0.0);
    color.Random();
    expectColor(color, third, second, first, 1, 0);
    for (int i = 0; i < 100; ++i) {
        color.Random();
        EXPECT_GE(color.r, 0);
        EXPECT_LE(color.r, 1);
    }
}

TEST(Color, BrightnessAndProduct)
{
    // Brightness is the plain average: (0.3 + 0.6 + 0.9) / 3 = 0.6. The product multiplies each
    // channel, alpha included.
    EXPECT_NEAR(Color(0.3, 0.6, 0.9, 0.0).getBrightness(), 0.6, 1e-15);
    expectColor(Color(0.5, 1.0, 0.25, 1.0) * Color(0.5, 0.5, 1.0, 0.5), 0.25, 0.5, 0.25, 0.5, 0);
}
