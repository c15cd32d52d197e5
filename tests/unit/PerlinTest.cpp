/*
 * Checks the Perlin noise generator through its public calls. Two generators with the same seed
 * give equal samples, and a different seed gives different ones. The gradient tables are filled
 * from `std::rand` on the first request, after reseeding with the seed, and never again. Noise is
 * zero on integer lattice points and repeats every 1024 cells even at huge coordinates. Octaves
 * sum with halving amplitude at doubling frequency, and normalizing a zero vector leaves it zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ZarnPerlin.h"

using namespace Zarnock;

namespace {

// Draws init() takes: six gradient components for each of 1024 entries, then
// 1023 swaps.
constexpr int DRAWS_PER_TABLE_FILL = 6 * 1024 + 1023;

// Samples 40 points along a slanted line in a fixed order, so two generators can be compared
// element by element.
std::vector<Number> sampleGrid(Perlin& perlin)
{
    std::vector<Number> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(perlin.Get(i * 0.37 - 5, i * 0.61 + 2));
    return values;
}

}  // namespace

TEST(Perlin, SameSeedGivesTheSameNoise)
{
    Perlin first(3, 2.0, 1.0, 77);
    Perlin second(3, 2.0, 1.0, 77);
    const std::vector<Number> a = sampleGrid(first);
    const std::vector<Number> b = sampleGrid(second);
    EXPECT_EQ(a, b);

    Perlin other(3, 2.0, 1.0, 78);
    EXPECT_NE(sampleGrid(other), a);
}

TEST(Perlin, TablesAreFilledOnFirstUseFromTheReseededGenerator)
{
    // Construction must draw nothing from the global generator: the value after `srand(5)` is
    // unchanged.
    std::srand(5);
    const int untouched = std::rand();
    std::srand(5);
    Perlin perlin(1, 1.0, 1.0, 31);
    EXPECT_EQ(std::rand(), untouched);

    // Replays the fill: reseed with the generator's seed 31 and skip exactly the table's draws.
    // The first `Get` must leave the generator at the same place.
    std::srand(31);
    for (int i = 0; i < DRAWS_PER_TABLE_FILL; ++i)
        std::rand();
    const int afterFill = std::rand();
    perlin.Get(0.5, 0.5);
    EXPECT_EQ(std::rand(), afterFill);

    // Later requests draw nothing more.
    std::srand(9);
    const int next = std::rand();
    std::srand(9);
    perlin.Get(1.5, 2.5);
    EXPECT_EQ(std::rand(), next);
}

// Gradient noise is zero on integer coordinates, including doubles far beyond any integer type.
TEST(Perlin, LatticePointsAreZero)
{
    struct Case {
        const char* name;
        Number x, y;
    };
    const Case cases[] = {
        {"origin", 0, 0},          {"positive", 3, 7},
        {"negative", -2, -9},      {"below the coordinate offset", -5000, 12},
        {"far away", 1e12, -1e12}, {"beyond any integer type", 1e30, -1e300},
    };
    Perlin perlin(1, 1.0, 1.0, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(perlin.Get(c.x, c.y), 0);
        // Reuses x as the third coordinate, so the 3D point also lies on the lattice.
        Number point[3] = {c.x, c.y, c.x};
        EXPECT_EQ(perlin.noise3(point), 0);
        EXPECT_EQ(perlin.noise1(c.y), 0);
    }
}

TEST(Perlin, NoiseRepeatsEvery1024CellsEvenFarAway)
{
    struct Case {
        const char* name;
        Number x;
        Number shift;
    };
    const Case cases[] = {
        {"near", 100.5, 1024 * 3},
        {"beyond 32-bit cells", 100.5, 0x1p40},
        {"negative beyond 32-bit cells", -5000.5, -0x1p40},
        {"far beyond 64-bit cells", 0.75, 0x1p70},
    };
    Perlin perlin(1, 1.0, 1.0, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Number near = perlin.Get(c.x, 0.25);
        // A non-zero sample keeps the later equality from passing trivially at a lattice point.
        ASSERT_NE(near, 0);
        // Far past 2^53 the fraction is lost: only the cell matters.
        const Number farX = c.x + c.shift;
        // Adding 2^70 to 0.75 rounds away the fraction, giving an integer x. The expected value is
        // then the noise at trunc(0.75) = 0, which is a lattice value. Below 2^53, as with 2^40 +
        // 100.5, the fraction survives and the sample must equal the near one.
        const Number expected =
            farX - std::trunc(farX) == 0 ? perlin.Get(std::trunc(c.x), 0.25) : near;
        EXPECT_EQ(perlin.Get(farX, 0.25), expected);
    }
}

TEST(Perlin, NoiseIsBoundedFiniteAndSmooth)
{
    Perlin perlin(1, 1.0, 1.0, 12);
    bool anyNonZero = false;
    for (int i = 0; i < 400; ++i) {
        Number p[3] = {i * 0.173 - 30, i * 0.291 + 4000, i * -0.057};
        const Number values[] = {perlin.noise1(p[0]), perlin.noise2(p), perlin.noise3(p)};
        for (Number v : values) {
            ASSERT_TRUE(std::isfinite(v));
            EXPECT_LE(std::fabs(v), 1.5);
            anyNonZero = anyNonZero || v != 0;
        }
        // A step of 1e-7 in x may move `noise2` by at most 1e-5.
        Number q[2] = {p[0] + 1e-7, p[1]};
        EXPECT_NEAR(perlin.noise2(q), values[1], 1e-5);
    }
    EXPECT_TRUE(anyNonZero);

    // An infinite coordinate must still yield a finite value.
    Number infinite[2] = {std::numeric_limits<Number>::infinity(), 0.5};
    EXPECT_TRUE(std::isfinite(perlin.noise2(infinite)));
}

TEST(Perlin, OctavesSumHalvingAmplitudesAtDoublingFrequencies)
{
    Perlin perlin(3, 1.5, 2.0, 8);
    Number vec[2] = {0.3, 0.7};
    const Number sum = perlin.perlin_noise_2D(vec);
    // `perlin_noise_2D` scales `vec` in place: by the frequency 1.5, then doubled once per octave,
    // so 3 octaves leave it times 12.
    EXPECT_EQ(vec[0], 0.3 * 1.5 * 8);
    EXPECT_EQ(vec[1], 0.7 * 1.5 * 8);

    Number octave1[2] = {0.3 * 1.5, 0.7 * 1.5};
    Number octave2[2] = {octave1[0] * 2, octave1[1] * 2};
    Number octave3[2] = {octave2[0] * 2, octave2[1] * 2};
    // Amplitude 2.0 halves each octave: 2, 1, 0.5.
    const Number expected =
        perlin.noise2(octave1) * 2.0 + perlin.noise2(octave2) * 1.0 + perlin.noise2(octave3) * 0.5;
    EXPECT_EQ(sum, expected);

    // Zero octaves sum to 0, yet the frequency scaling (0.25 × 3 = 0.75) still applies.
    Perlin silent(0, 3.0, 1.0, 8);
    Number scaled[2] = {0.25, -1};
    EXPECT_EQ(silent.perlin_noise_2D(scaled), 0);
    EXPECT_EQ(scaled[0], 0.75);
    EXPECT_EQ(scaled[1], -3);
}

TEST(Perlin, AmplitudeScalesTheResult)
{
    Perlin unit(2, 1.0, 1.0, 21);
    const std::vector<Number> base = sampleGrid(unit);
    Perlin doubled(2, 1.0, 2.0, 21);
    const std::vector<Number> twice = sampleGrid(doubled);
    for (size_t i = 0; i < base.size(); ++i)
        EXPECT_EQ(twice[i], 2 * base[i]) << i;
}

TEST(Perlin, NormalizeLeavesZeroVectorsAlone)
{
    // A zero vector stays zero rather than being divided by its zero length.
    Number zero2[2] = {0, 0};
    Perlin::normalize2(zero2);
    EXPECT_EQ(zero2[0], 0);
    EXPECT_EQ(zero2[1], 0);
    Number zero3[3] = {0, 0, 0};
    Perlin::normalize3(zero3);
    EXPECT_EQ(zero3[2], 0);

    Number v2[2] = {3, 4};
    Perlin::normalize2(v2);
    EXPECT_DOUBLE_EQ(v2[0], 0.6);
    // Length of (2, 3, 6) is 7.
    Number v3[3] = {2, 3, 6};
    Perlin::normalize3(v3);
    EXPECT_DOUBLE_EQ(v3[2], 6.0 / 7);
}
