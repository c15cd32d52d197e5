// Seeded gradient noise with octaves. The tables are filled on the first noise
// request, after reseeding the process-wide C generator with the seed, so other
// users of that generator continue from the reseeded sequence; the values
// depend on the C library's rand().
#pragma once

#include <array>
#include <vector>

#include "ZarnGlobals.h"

namespace Zarnock {

class Perlin {
public:
    Perlin(int octaves, Number frequency, Number amplitude, int seed);

    Number Get(Number x, Number y);
    // The octave sum; vec is scaled by the frequency and doubled per octave.
    Number perlin_noise_2D(Number vec[2]);

    // One octave of gradient noise; zero at the integer lattice points.
    Number noise1(Number x);
    Number noise2(Number vec[2]);
    Number noise3(Number vec[3]);

    // Divide by the length in place; a zero vector is left as it is.
    static void normalize2(Number v[2]);
    static void normalize3(Number v[3]);

    // Fills the tables from the C generator's current sequence.
    void init();

private:
    void ensureTables();

    int octaves = 0;
    Number frequency = 0;
    Number amplitude = 0;
    int seed = 0;
    bool firstUse = true;

    std::vector<int> permutation;
    std::vector<Number> gradient1;
    std::vector<std::array<Number, 2>> gradient2;
    std::vector<std::array<Number, 3>> gradient3;
};

}  // namespace Zarnock
