#include "ZarnPerlin.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace Zarnock {

namespace {

constexpr int TABLE_SIZE = 1024;
constexpr int TABLE_MASK = TABLE_SIZE - 1;
// The table, its copy, and two more entries.
constexpr int TABLE_ENTRIES = TABLE_SIZE + TABLE_SIZE + 2;
// Added to every coordinate so that ordinary negative inputs stay positive.
constexpr Number COORDINATE_OFFSET = 4096;

// One coordinate split into its two lattice cells (already masked to the
// table) and its offsets from them.
struct LatticeCoordinate {
    int b0 = 0;
    int b1 = 0;
    Number r0 = 0;
    Number r1 = 0;
};

LatticeCoordinate latticeOf(Number v)
{
    LatticeCoordinate c;
    const Number u = v + COORDINATE_OFFSET;
    // Non-finite input counts as a lattice point rather than reaching an
    // undefined conversion.
    if (!std::isfinite(u)) {
        c.b1 = 1;
        c.r1 = -1;
        return c;
    }
    const Number whole = std::trunc(u);
    // Reduced before the conversion, so that far coordinates stay defined;
    // the masked cell is the same as masking the truncated integer.
    const int cell = static_cast<int>(std::fmod(whole, TABLE_SIZE));
    c.b0 = cell & TABLE_MASK;
    c.b1 = (cell + 1) & TABLE_MASK;
    c.r0 = u - whole;
    c.r1 = c.r0 - 1;
    return c;
}

// The table entries of a cell's four corners in x and y: bXY, with X and Y
// 0 for the lower lattice cell and 1 for the upper one.
struct CornerHashes {
    int b00 = 0;
    int b10 = 0;
    int b01 = 0;
    int b11 = 0;
};

CornerHashes cornerHashes(const std::vector<int>& permutation, const LatticeCoordinate& cx,
                          const LatticeCoordinate& cy)
{
    const int i = permutation[cx.b0];
    const int j = permutation[cx.b1];
    return {permutation[i + cy.b0], permutation[j + cy.b0], permutation[i + cy.b1],
            permutation[j + cy.b1]};
}

Number fade(Number r)
{
    return r * r * (3 - 2 * r);
}

Number lerp(Number s, Number a, Number b)
{
    return a + s * (b - a);
}

// A draw in [-1, 1) with 1/1024 steps. randomDraw keeps rand()'s low 15
// bits, so its remainders by 2048 and 1024 are rand()'s own.
Number randomGradientComponent()
{
    return (randomDraw() % 2048 - 1024) / 1024.0;
}

}  // namespace

Perlin::Perlin(int newOctaves, Number newFrequency, Number newAmplitude, int newSeed)
    : octaves(newOctaves), frequency(newFrequency), amplitude(newAmplitude), seed(newSeed)
{
}

Number Perlin::Get(Number x, Number y)
{
    Number vec[2] = {x, y};
    return perlin_noise_2D(vec);
}

Number Perlin::perlin_noise_2D(Number vec[2])
{
    ensureTables();
    vec[0] *= frequency;
    vec[1] *= frequency;
    Number result = 0;
    Number amp = amplitude;
    for (int i = 0; i < octaves; ++i) {
        result += noise2(vec) * amp;
        vec[0] *= 2;
        vec[1] *= 2;
        amp *= 0.5;
    }
    return result;
}

Number Perlin::noise1(Number x)
{
    ensureTables();
    const LatticeCoordinate c = latticeOf(x);
    const Number u = c.r0 * gradient1[permutation[c.b0]];
    const Number v = c.r1 * gradient1[permutation[c.b1]];
    return lerp(fade(c.r0), u, v);
}

Number Perlin::noise2(Number vec[2])
{
    ensureTables();
    const LatticeCoordinate cx = latticeOf(vec[0]);
    const LatticeCoordinate cy = latticeOf(vec[1]);
    const auto [b00, b10, b01, b11] = cornerHashes(permutation, cx, cy);
    auto corner = [&](int b, Number rx, Number ry) {
        return rx * gradient2[b][0] + ry * gradient2[b][1];
    };
    const Number sx = fade(cx.r0);
    const Number a = lerp(sx, corner(b00, cx.r0, cy.r0), corner(b10, cx.r1, cy.r0));
    const Number b = lerp(sx, corner(b01, cx.r0, cy.r1), corner(b11, cx.r1, cy.r1));
    return lerp(fade(cy.r0), a, b);
}

Number Perlin::noise3(Number vec[3])
{
    ensureTables();
    const LatticeCoordinate cx = latticeOf(vec[0]);
    const LatticeCoordinate cy = latticeOf(vec[1]);
    const LatticeCoordinate cz = latticeOf(vec[2]);
    // A named struct, not structured bindings: the lambda below captures it.
    const CornerHashes h = cornerHashes(permutation, cx, cy);
    auto corner = [&](int b, Number rx, Number ry, Number rz) {
        return rx * gradient3[b][0] + ry * gradient3[b][1] + rz * gradient3[b][2];
    };
    const Number sx = fade(cx.r0);
    const Number sy = fade(cy.r0);
    auto layer = [&](int bz, Number rz) {
        const Number a =
            lerp(sx, corner(h.b00 + bz, cx.r0, cy.r0, rz), corner(h.b10 + bz, cx.r1, cy.r0, rz));
        const Number b =
            lerp(sx, corner(h.b01 + bz, cx.r0, cy.r1, rz), corner(h.b11 + bz, cx.r1, cy.r1, rz));
        return lerp(sy, a, b);
    };
    return lerp(fade(cz.r0), layer(cz.b0, cz.r0), layer(cz.b1, cz.r1));
}

void Perlin::normalize2(Number v[2])
{
    const Number length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // A zero gradient (two zero draws) would otherwise turn the noise NaN.
    if (length == 0)
        return;
    v[0] /= length;
    v[1] /= length;
}

void Perlin::normalize3(Number v[3])
{
    const Number length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0)
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void Perlin::init()
{
    permutation.assign(TABLE_ENTRIES, 0);
    gradient1.assign(TABLE_ENTRIES, 0.0);
    gradient2.assign(TABLE_ENTRIES, {0.0, 0.0});
    gradient3.assign(TABLE_ENTRIES, {0.0, 0.0, 0.0});
    // The draw order is fixed: g1, g2.x, g2.y, g3.x, g3.y, g3.z per entry.
    for (int i = 0; i < TABLE_SIZE; ++i) {
        permutation[i] = i;
        gradient1[i] = randomGradientComponent();
        for (Number& component : gradient2[i])
            component = randomGradientComponent();
        normalize2(gradient2[i].data());
        for (Number& component : gradient3[i])
            component = randomGradientComponent();
        normalize3(gradient3[i].data());
    }
    for (int i = TABLE_SIZE - 1; i > 0; --i)
        std::swap(permutation[i], permutation[randomDraw() % TABLE_SIZE]);
    // The copy runs two entries past the table so that a cell index plus a
    // permutation value (at most 2046) stays inside.
    for (int i = 0; i < TABLE_SIZE + 2; ++i) {
        permutation[TABLE_SIZE + i] = permutation[i];
        gradient1[TABLE_SIZE + i] = gradient1[i];
        gradient2[TABLE_SIZE + i] = gradient2[i];
        gradient3[TABLE_SIZE + i] = gradient3[i];
    }
}

void Perlin::ensureTables()
{
    if (!firstUse)
        return;
    std::srand(static_cast<unsigned int>(seed));
    firstUse = false;
    init();
}

}  // namespace Zarnock
