// The metaball field on its grid: the grid's coordinates, and the field at
// its points from the sums over the balls, computed at most once a frame,
// four at a time where the surface search asks for a voxel's corners.
#include "scenes/metaball_field.h"
#include "scenes/metaball_lanes.h"

#include <cassert>
#include <immintrin.h>

using metaball_lanes::Lanes;
using metaball_lanes::Lanes8;
using metaball_lanes::load;
using metaball_lanes::sumLanes;

namespace {

constexpr float minDistanceSquared = 0.0001f;

}  // namespace

void Metaballs::SetGridSize(int n)
{
    assert(n > 0 && !energyCache && "the grid is sized once");
    gridStep = 2.0f / n;
    gridSize = n;
    const size_t points = static_cast<size_t>(n + 1) * (n + 1) * (n + 1);
    const size_t voxels = static_cast<size_t>(n) * n * n;
    energyCache = new float[points];
    energyValid = new uint8_t[points];
    voxelState = new uint8_t[voxels];
    edgeSlot = new uint32_t[3 * points];
    gridCoordinate = new float[n + 1];
    for (int i = 0; i <= n; i++) gridCoordinate[i] = ConvertGridPointToWorldCoordinate(i);
    const int side = n + 1;
    for (int c = 0; c < 8; c++) {
        for (int axis = 0; axis < 3; axis++) cornerStep[c][axis] = static_cast<int>(cubeVertices[c][axis]);
        cornerOffset[c] = cornerStep[c][0] + side * (cornerStep[c][1] + side * cornerStep[c][2]);
    }
    const int neighborOffset[6] = {1, -1, n, -n, n * n, -n * n};
    for (int bits = 0; bits < 64; bits++)
        for (int d = 0; d < 6; d++) neighborStep[bits][d] = (bits >> d) & 1 ? neighborOffset[d] : 0;
    for (int e = 0; e < 12; e++) {
        const int a = cubeEdges[e][0], b = cubeEdges[e][1];
        int axis = 0;
        while (cubeVertices[b][axis] == cubeVertices[a][axis]) axis++;
        for (int u = 0; u < 3; u++) edgeUnit[e][u] = u == axis ? 1.0f : 0.0f;
        edgeSlotOffset[e] = 3 * cornerOffset[a] + axis;
    }
}

int Metaballs::ConvertWorldCoordinateToGridPoint(float w)
{
    return static_cast<int>((w + 1.0f) / gridStep + 0.5f);
}

float Metaballs::ConvertGridPointToWorldCoordinate(int i)
{
    return i * gridStep - 1.0f;
}

// The sum runs in four lanes, ball b in lane b mod 4, which are added
// pairwise at the end.
float Metaballs::BallColumns::field(float px, float py, float pz) const
{
    const Lanes floor = {minDistanceSquared, minDistanceSquared, minDistanceSquared, minDistanceSquared};
    Lanes sum = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int b = 0; b < count; b += 4) {
        Lanes dx = px - load(x + b);
        Lanes dy = py - load(y + b);
        Lanes dz = pz - load(z + b);
        Lanes d2 = dx * dx + dy * dy + dz * dz;
        d2 = d2 > floor ? d2 : floor;
        sum += load(strength + b) / d2;
    }
    return sumLanes(sum);
}

// field() at four points, one to a lane: each lane's sum runs over the balls
// in field()'s order, ball b in accumulator b mod 4, and the accumulators are
// added pairwise at the end as field() adds its lanes.
__m128 Metaballs::BallColumns::fieldFourWide(__m128 x4, __m128 y4, __m128 z4) const
{
    const Lanes px = Lanes(x4), py = Lanes(y4), pz = Lanes(z4);
    const Lanes floor = Lanes{} + minDistanceSquared;
    Lanes sum[4] = {};
    for (int b = 0; b < count; b += 4) {
        for (int r = 0; r < 4; r++) {
            const Lanes dx = px - load(splat[0][b + r]);
            const Lanes dy = py - load(splat[1][b + r]);
            const Lanes dz = pz - load(splat[2][b + r]);
            const Lanes d2 = Lanes(_mm_max_ps(__m128(dx * dx + dy * dy + dz * dz), __m128(floor)));
            sum[r] += load(splat[4][b + r]) / d2;
        }
    }
    return __m128((sum[0] + sum[1]) + (sum[2] + sum[3]));
}

#if EIGHT_WIDE
// fieldFourWide with two accumulators to a register: lanes 0 to 3 hold the
// four points' sums of ball b, lanes 4 to 7 those of ball b + 1, which the
// ball columns hold side by side.
__attribute__((target("avx"))) __m128 Metaballs::BallColumns::fieldEightWide(__m128 x4, __m128 y4, __m128 z4) const
{
    const Lanes8 floor = Lanes8{} + minDistanceSquared;
    const Lanes8 px = Lanes8(_mm256_set_m128(x4, x4));
    const Lanes8 py = Lanes8(_mm256_set_m128(y4, y4));
    const Lanes8 pz = Lanes8(_mm256_set_m128(z4, z4));
    Lanes8 sum[2] = {};
    for (int b = 0; b < count; b += 4) {
        for (int h = 0; h < 2; h++) {
            const int ball = b + 2 * h;
            const Lanes8 dx = px - Lanes8(_mm256_loadu_ps(splat[0][ball]));
            const Lanes8 dy = py - Lanes8(_mm256_loadu_ps(splat[1][ball]));
            const Lanes8 dz = pz - Lanes8(_mm256_loadu_ps(splat[2][ball]));
            const Lanes8 d2 = Lanes8(_mm256_max_ps(__m256(dx * dx + dy * dy + dz * dz), __m256(floor)));
            sum[h] += Lanes8(_mm256_loadu_ps(splat[4][ball])) / d2;
        }
    }
    const Lanes first = Lanes(_mm256_castps256_ps128(__m256(sum[0]))) + Lanes(_mm256_extractf128_ps(__m256(sum[0]), 1));
    const Lanes second = Lanes(_mm256_castps256_ps128(__m256(sum[1]))) + Lanes(_mm256_extractf128_ps(__m256(sum[1]), 1));
    return __m128(first + second);
}

#else
// Never chosen without AVX.
__m128 Metaballs::BallColumns::fieldEightWide(__m128 x4, __m128 y4, __m128 z4) const
{
    return fieldFourWide(x4, y4, z4);
}
#endif

float Metaballs::ComputeEnergy(float x, float y, float z)
{
    BallColumns now;
    now.take(balls, ballCount);
    return now.field(x, y, z);
}

float Metaballs::ComputeGridPointEnergy(int i, int j, int k)
{
    const int index = i + (gridSize + 1) * (j + (gridSize + 1) * k);
    if (energyValid[index]) return energyCache[index];
    return computeGridPoint(index, i, j, k);
}

inline bool Metaballs::insideGrid(int i, int j, int k) const
{
    const unsigned last = static_cast<unsigned>(gridSize);
    return unsigned(i - 1) < last - 1 && unsigned(j - 1) < last - 1 && unsigned(k - 1) < last - 1;
}

inline void Metaballs::keepGridPoint(int index, float energy)
{
    energyCache[index] = energy;
    energyValid[index] = 1;
    uint32_t* slots = edgeSlot + 3 * index;
    slots[0] = slots[1] = slots[2] = noVertex;
}

// Kept out of the voxel loop: inlined there, it made the full scan slower.
__attribute__((noinline)) float Metaballs::computeGridPoint(int index, int i, int j, int k)
{
    const float energy =
        insideGrid(i, j, k) ? frameBalls.field(gridCoordinate[i], gridCoordinate[j], gridCoordinate[k]) : 0.0f;
    keepGridPoint(index, energy);
    return energy;
}

// Four corners of voxel (x, y, z), its lowest at `base`, at once, one to a
// lane. Each lane picks its corner's coordinates from the voxel's two
// values per axis by the corner's offset bits. A corner listed twice is
// computed and stored twice alike, so a short list needs no branch.
void Metaballs::computeGridPoints(const int32_t* corner, int base, int x, int y, int z)
{
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(corner));
    const __m128i one = _mm_set1_epi32(1);
    // Corner offsets: x is set for corners 1, 2, 5 and 6, y for 4 to 7, z
    // for 2, 3, 6 and 7.
    const __m128i xStep = _mm_and_si128(_mm_xor_si128(c, _mm_srli_epi32(c, 1)), one);
    const __m128i yStep = _mm_and_si128(_mm_srli_epi32(c, 2), one);
    const __m128i zStep = _mm_and_si128(_mm_srli_epi32(c, 1), one);
    const float* g = gridCoordinate;
    const auto pick = [](__m128i step, float low, float high) {
        const __m128 far = _mm_castsi128_ps(_mm_sub_epi32(_mm_setzero_si128(), step));
        return _mm_or_ps(_mm_and_ps(far, _mm_set1_ps(high)), _mm_andnot_ps(far, _mm_set1_ps(low)));
    };
    const __m128 px = pick(xStep, g[x], g[x + 1]);
    const __m128 py = pick(yStep, g[y], g[y + 1]);
    const __m128 pz = pick(zStep, g[z], g[z + 1]);
    const __m128 field = wideRegisters ? frameBalls.fieldEightWide(px, py, pz) : frameBalls.fieldFourWide(px, py, pz);
    // Points on the grid's outer faces, index 0 or N on some axis, hold 0.
    const __m128i zero = _mm_setzero_si128(), last = _mm_set1_epi32(gridSize);
    const __m128i i = _mm_add_epi32(_mm_set1_epi32(x), xStep);
    const __m128i j = _mm_add_epi32(_mm_set1_epi32(y), yStep);
    const __m128i k = _mm_add_epi32(_mm_set1_epi32(z), zStep);
    const __m128i inside = _mm_and_si128(
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(i, zero), _mm_cmplt_epi32(i, last)),
                      _mm_and_si128(_mm_cmpgt_epi32(j, zero), _mm_cmplt_epi32(j, last))),
        _mm_and_si128(_mm_cmpgt_epi32(k, zero), _mm_cmplt_epi32(k, last)));
    alignas(16) float energy[4];
    _mm_store_ps(energy, _mm_and_ps(field, _mm_castsi128_ps(inside)));
    for (int l = 0; l < 4; l++) keepGridPoint(base + cornerOffset[corner[l]], energy[l]);
}

// The corners of voxel (x, y, z) that `missing` names, bit c for corner c,
// four at a time: one call, two for a walk's first voxel. Kept out of the
// search loop: inlined there, it made the search slower.
__attribute__((noinline)) void Metaballs::fillCorners(unsigned missing, int base, int x, int y, int z)
{
    const CornerGroups& list = cornerGroups[missing];
    computeGridPoints(list.corner[0], base, x, y, z);
    if (list.groups > 1) computeGridPoints(list.corner[1], base, x, y, z);
}
