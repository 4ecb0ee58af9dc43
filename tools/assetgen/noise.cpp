#include "noise.h"

#include <cmath>
#include <initializer_list>

namespace assetgen {

uint32_t mixBits(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u;
    for (uint32_t v : {uint32_t(x), uint32_t(y), uint32_t(z)}) {
        h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h = mixBits(h);
    }
    return h;
}

float hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed)
{
    return float(hash3(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

float clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

static int wrap(int i, int period)
{
    if (period <= 0) return i;
    const int m = i % period;
    return m < 0 ? m + period : m;
}

static float fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float valueNoise(float x, float y, uint32_t seed, int periodX, int periodY)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = fade(x - fx), ty = fade(y - fy);
    const int x0 = wrap(ix, periodX), x1 = wrap(ix + 1, periodX);
    const int y0 = wrap(iy, periodY), y1 = wrap(iy + 1, periodY);
    const float a = hashUnit(x0, y0, 0, seed), b = hashUnit(x1, y0, 0, seed);
    const float c = hashUnit(x0, y1, 0, seed), d = hashUnit(x1, y1, 0, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int octaves, uint32_t seed, int periodX, int periodY)
{
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(x, y, seed + uint32_t(o) * 101u, periodX, periodY);
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        periodX *= 2;
        periodY *= 2;
    }
    return sum / total;
}

CellDistances cellNoise(float x, float y, int period, uint32_t seed)
{
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    float f1 = 1e9f, f2 = 1e9f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            const int hx = wrap(gx, period), hy = wrap(gy, period);
            const float px = float(gx) + 0.1f + 0.8f * hashUnit(hx, hy, 1, seed);
            const float py = float(gy) + 0.1f + 0.8f * hashUnit(hx, hy, 2, seed);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    }
    return {f1, f2};
}

}  // namespace assetgen
