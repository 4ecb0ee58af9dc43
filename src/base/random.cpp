#include "base/random.h"

#include <cassert>
#include <cstdlib>

namespace {

long drawCount = 0;  // draws since the generator's start

}  // namespace

float random2(float a, float b)
{
    drawCount++;
    // rand() * 2^-31: RAND_MAX is 2^31 - 1, so the factor stays below 1.
    return static_cast<float>(a + std::rand() * (static_cast<double>(b) - a) * 4.656612873077393e-10);
}

float gaussRandom(float a, float b, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; i++) sum += random2(a, b);
    return sum / n;
}

long randomDraws()
{
    return drawCount;
}

// Seed 1 is the sequence an unseeded generator draws.
void rewindRandom(long draws)
{
    assert(draws >= 0);
    std::srand(1);
    for (long i = 0; i < draws; i++) std::rand();
    drawCount = draws;
}
