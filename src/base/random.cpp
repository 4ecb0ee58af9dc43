#include "base/random.h"

#include <cstdlib>

float random2(float a, float b)
{
    // rand() * 2^-31: RAND_MAX is 2^31 - 1, so the factor stays below 1.
    return static_cast<float>(a + std::rand() * (static_cast<double>(b) - a) * 4.656612873077393e-10);
}

float gaussRandom(float a, float b, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; i++) sum += random2(a, b);
    return sum / n;
}
