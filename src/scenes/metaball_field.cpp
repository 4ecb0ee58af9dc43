#include "scenes/metaball_field.h"

#include "base/exit.h"
#include "base/random.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <immintrin.h>

// AVX exists on x86 processors only; elsewhere (WebAssembly) the four-wide
// forms serve alone.
#if defined(__x86_64__) || defined(__i386__)
#define EIGHT_WIDE 1
#else
#define EIGHT_WIDE 0
#endif

namespace {

bool processorHasAvx()
{
#if EIGHT_WIDE
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

}  // namespace

bool Metaballs::wideRegisters = processorHasAvx();

namespace {

constexpr int maxBalls = 32;
constexpr int ballsAtStart = 20;
constexpr int meshVertices = 3000;
constexpr int meshTriangles = 1000;
// A voxel adds at most 15 indices, so a batch flushed past this mark never
// exceeds 2984 indices or vertices.
constexpr int flushMark = 2969;
// A voxel writes all 16 entries of its index row at once.
static_assert(flushMark + 16 <= 3 * meshTriangles, "a voxel's index row must fit after the flush mark");
constexpr float steering = 0.1f;   // acceleration toward the target
constexpr float topSpeed = 0.2f;
constexpr float topSpeedSquared = 0.04f;
constexpr float minDistanceSquared = 0.0001f;
// Where the weightless balls that pad the columns stand: far enough from the
// grid that no distance to them is 0.
constexpr float farAway = 1000.0f;
constexpr uint32_t noVertex = ~0u;

// A target coordinate, uniform in [-0.5, 0.5).
float targetCoordinate()
{
    return (2.0f * random2(0.0f, 1.0f) - 1.0f) * 0.5f;
}

Vector drawTarget()
{
    Vector t;
    t.x = targetCoordinate();
    t.y = targetCoordinate();
    t.z = targetCoordinate();
    return t;
}

// Keeps one coordinate inside [low, high]; a clamped coordinate stops the
// motion along its axis.
void keepInside(float& coordinate, float& speed, float low, float high)
{
    if (coordinate < low) {
        coordinate = low;
        speed = 0.0f;
    }
    if (coordinate > high) {
        coordinate = high;
        speed = 0.0f;
    }
}

}  // namespace

Metaballs::Metaballs(MeshBase* target)
    : threshold(100.0f), ballCount(ballsAtStart), neighborCount(0), neighborCapacity(32),
      neighborList(new GridVoxel[32]), gridSize(0), gridStep(0.0f), energyCache(nullptr),
      energyValid(nullptr), voxelState(nullptr), batchVertices(0), batchIndices(0), mesh(target)
{
    assert(mesh);
    std::memset(balls, 0, sizeof balls);
    for (int b = 0; b < ballsAtStart; b++) {
        Ball& ball = balls[b];
        ball.position = {0, 0, 0};
        ball.velocity = {0, 0, 0};
        ball.target = drawTarget();
        ball.timeLeft = random2(0.0f, 1.0f);
        ball.strength = 1.0f;
    }
    mesh->create(meshVertices, meshTriangles);
    batchSlot = new uint32_t[meshVertices];
    buildTables();
}

Metaballs::~Metaballs()
{
    delete[] neighborList;
    delete[] energyCache;
    delete[] energyValid;
    delete[] voxelState;
    delete[] edgeSlot;
    delete[] edgeVertices;
    delete[] gridCoordinate;
    delete[] batchSlot;
}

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

void Metaballs::checkSettings() const
{
    if (!(threshold > 0.0f)) FAIL("Metaballs: threshold %g must be above 0", threshold);
    if (ballCount < 0 || ballCount > maxBalls) FAIL("Metaballs: ball count %d must be 0 to %d", ballCount, maxBalls);
}

// A ball standing exactly on its target has no direction to steer in; it
// keeps its velocity for that step.
void Metaballs::Update(float dt)
{
    const float low = gridStep - 1.0f;
    const float high = 1.0f - gridStep;
    checkSettings();
    for (int b = 0; b < ballCount; b++) {
        Ball& ball = balls[b];
        ball.position += dt * ball.velocity;
        ball.timeLeft -= dt;
        if (ball.timeLeft < 0.0f) {
            ball.timeLeft = random2(0.0f, 1.0f);
            ball.target = drawTarget();
        }
        Vector d = ball.target - ball.position;
        float distance = length(d);
        if (distance > 0.0f) ball.velocity += d * (1.0f / distance) * steering * dt;
        float speedSquared = dot(ball.velocity, ball.velocity);
        if (speedSquared > topSpeedSquared) ball.velocity = ball.velocity * (topSpeed / std::sqrt(speedSquared));
        keepInside(ball.position.x, ball.velocity.x, low, high);
        keepInside(ball.position.y, ball.velocity.y, low, high);
        keepInside(ball.position.z, ball.velocity.z, low, high);
    }
}

void Metaballs::BallColumns::take(const Ball* source, int ballCount)
{
    assert(ballCount >= 0 && ballCount <= maxBalls);
    count = (ballCount + 3) & ~3;
    for (int b = 0; b < count; b++) {
        const bool real = b < ballCount;
        x[b] = real ? source[b].position.x : farAway;
        y[b] = real ? source[b].position.y : farAway;
        z[b] = real ? source[b].position.z : farAway;
        strength[b] = real ? source[b].strength : 0.0f;
        const float values[5] = {x[b], y[b], z[b], 2.0f * strength[b], strength[b]};
        for (int f = 0; f < 5; f++)
            for (int l = 0; l < 4; l++) splat[f][b][l] = values[f];
    }
}

namespace {

// Four floats that the compiler keeps in one vector register; arithmetic on
// them is the same IEEE arithmetic lane by lane.
typedef float Lanes __attribute__((vector_size(16)));
typedef float Lanes8 __attribute__((vector_size(32)));

float sumLanes(Lanes v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// Four consecutive floats.
Lanes load(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The positions of four vertices, one register per axis.
inline void loadPositions(const Vertex* v, __m128& x, __m128& y, __m128& z)
{
    __m128 r0 = _mm_loadu_ps(&v[0].position.x), r1 = _mm_loadu_ps(&v[1].position.x);
    __m128 r2 = _mm_loadu_ps(&v[2].position.x), r3 = _mm_loadu_ps(&v[3].position.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    x = r0;
    y = r1;
    z = r2;
}

// Gives four vertices the unit normals along the gradient sums that the
// lanes hold, the x axis where a sum is 0, and their sphere-map
// coordinates.
inline void storeNormals(Vertex* v, Lanes gx, Lanes gy, Lanes gz)
{
    const Lanes one = Lanes{} + 1.0f, zero = {}, half = Lanes{} + 0.5f;
    const Lanes len = Lanes(_mm_sqrt_ps(__m128(gx * gx + gy * gy + gz * gz)));
    const Lanes inv = one / len;
    const auto flat = len == zero;
    const Lanes ux = flat ? one : gx * inv;
    const Lanes uy = flat ? zero : gy * inv;
    const Lanes uz = flat ? zero : gz * inv;
    const Lanes tu = half * ux + half;
    const Lanes tv = -half * uy + half;
    // Back to one register per vertex: normal and u, then v.
    __m128 o0 = __m128(ux), o1 = __m128(uy), o2 = __m128(uz), o3 = __m128(tu);
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
    _mm_storeu_ps(&v[0].normal.x, o0);
    _mm_storeu_ps(&v[1].normal.x, o1);
    _mm_storeu_ps(&v[2].normal.x, o2);
    _mm_storeu_ps(&v[3].normal.x, o3);
    for (int l = 0; l < 4; l++) v[l].v = tv[l];
}

}  // namespace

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

// The sum over the balls of d * 2 * strength / |d|^4, d from the ball to p:
// the negated gradient of the field. Summed in lanes as field() is.
Vector Metaballs::BallColumns::gradientSum(Vector p) const
{
    Lanes nx = {0.0f, 0.0f, 0.0f, 0.0f}, ny = nx, nz = nx;
    for (int b = 0; b < count; b += 4) {
        Lanes dx = p.x - load(x + b);
        Lanes dy = p.y - load(y + b);
        Lanes dz = p.z - load(z + b);
        Lanes r2 = dx * dx + dy * dy + dz * dz;
        Lanes f = 2.0f * load(strength + b) / (r2 * r2);
        nx += dx * f;
        ny += dy * f;
        nz += dz * f;
    }
    return {sumLanes(nx), sumLanes(ny), sumLanes(nz)};
}

// Where the processor has them, eight vertices go to a register at a time,
// and the rest four at a time and one at a time. Every path sums each
// vertex's terms in the same order with the same IEEE operations, so they
// agree bit for bit.
void Metaballs::BallColumns::normals(Vertex* vertices, int count) const
{
    const int done = wideRegisters ? normalsEightWide(vertices, count) : 0;
    normalsFourWide(vertices + done, count - done);
}

#if EIGHT_WIDE
// normalsFourWide's sums with eight vertices to a register: lanes 0 to 3
// hold the vertices of the first group of four, lanes 4 to 7 the second.
// Compiled for AVX, which has no fused multiply-add, so every product is
// rounded before its sum as in the other paths.
__attribute__((target("avx"))) int Metaballs::BallColumns::normalsEightWide(Vertex* vertices, int count) const
{
    const Lanes8 zero = {};
    int first = 0;
    for (; first + 8 <= count; first += 8) {
        Vertex* v = vertices + first;
        __m128 x0, y0, z0, x1, y1, z1;
        loadPositions(v, x0, y0, z0);
        loadPositions(v + 4, x1, y1, z1);
        const Lanes8 px = Lanes8(_mm256_set_m128(x1, x0));
        const Lanes8 py = Lanes8(_mm256_set_m128(y1, y0));
        const Lanes8 pz = Lanes8(_mm256_set_m128(z1, z0));
        // Accumulators b mod 4 = 0 and 1 are summed side by side, then 2
        // and 3, and each two are added as they are done.
        Lanes8 pair[2][3];
        for (int p = 0; p < 2; p++) {
            Lanes8 ax = zero, ay = zero, az = zero, bx = zero, by = zero, bz = zero;
            for (int b = 2 * p; b < this->count; b += 4) {
                const Lanes8 dx = px - Lanes8(_mm256_broadcast_ss(&x[b]));
                const Lanes8 dy = py - Lanes8(_mm256_broadcast_ss(&y[b]));
                const Lanes8 dz = pz - Lanes8(_mm256_broadcast_ss(&z[b]));
                const Lanes8 d2 = dx * dx + dy * dy + dz * dz;
                const Lanes8 f = Lanes8(_mm256_broadcast_ss(&splat[3][b][0])) / (d2 * d2);
                ax += dx * f;
                ay += dy * f;
                az += dz * f;
                const Lanes8 ex = px - Lanes8(_mm256_broadcast_ss(&x[b + 1]));
                const Lanes8 ey = py - Lanes8(_mm256_broadcast_ss(&y[b + 1]));
                const Lanes8 ez = pz - Lanes8(_mm256_broadcast_ss(&z[b + 1]));
                const Lanes8 e2 = ex * ex + ey * ey + ez * ez;
                const Lanes8 g = Lanes8(_mm256_broadcast_ss(&splat[3][b + 1][0])) / (e2 * e2);
                bx += ex * g;
                by += ey * g;
                bz += ez * g;
            }
            pair[p][0] = ax + bx;
            pair[p][1] = ay + by;
            pair[p][2] = az + bz;
        }
        const Lanes8 gx = pair[0][0] + pair[1][0];
        const Lanes8 gy = pair[0][1] + pair[1][1];
        const Lanes8 gz = pair[0][2] + pair[1][2];
        storeNormals(v, Lanes(_mm256_castps256_ps128(__m256(gx))), Lanes(_mm256_castps256_ps128(__m256(gy))),
                     Lanes(_mm256_castps256_ps128(__m256(gz))));
        storeNormals(v + 4, Lanes(_mm256_extractf128_ps(__m256(gx), 1)), Lanes(_mm256_extractf128_ps(__m256(gy), 1)),
                     Lanes(_mm256_extractf128_ps(__m256(gz), 1)));
    }
    return first;
}

#else
// Never chosen without AVX: leaves every vertex to the four-wide form.
int Metaballs::BallColumns::normalsEightWide(Vertex*, int) const
{
    return 0;
}
#endif

// Lane l of a register holds vertex l of a group of four; the sums of each
// vertex are kept in four registers, ball b in register b mod 4, and added
// pairwise at the end, as gradientSum adds its lanes.
void Metaballs::BallColumns::normalsFourWide(Vertex* vertices, int count) const
{
    const Lanes zero = {};
    int first = 0;
    for (; first + 4 <= count; first += 4) {
        Vertex* v = vertices + first;
        __m128 x4, y4, z4;
        loadPositions(v, x4, y4, z4);
        const Lanes px = Lanes(x4), py = Lanes(y4), pz = Lanes(z4);
        // The register of the balls b = r mod 4 is summed whole before the
        // next one; the pairs are added as they are done.
        Lanes pair[2][3];
        for (int r = 0; r < 4; r++) {
            Lanes nx = zero, ny = zero, nz = zero;
            for (int b = r; b < this->count; b += 4) {
                const Lanes dx = px - load(splat[0][b]);
                const Lanes dy = py - load(splat[1][b]);
                const Lanes dz = pz - load(splat[2][b]);
                const Lanes d2 = dx * dx + dy * dy + dz * dz;
                const Lanes f = load(splat[3][b]) / (d2 * d2);
                nx += dx * f;
                ny += dy * f;
                nz += dz * f;
            }
            Lanes* sum = pair[r / 2];
            if (r % 2 == 0) {
                sum[0] = nx;
                sum[1] = ny;
                sum[2] = nz;
            } else {
                sum[0] += nx;
                sum[1] += ny;
                sum[2] += nz;
            }
        }
        const Lanes gx = pair[0][0] + pair[1][0];
        const Lanes gy = pair[0][1] + pair[1][1];
        const Lanes gz = pair[0][2] + pair[1][2];
        storeNormals(v, gx, gy, gz);
    }
    // The last few one at a time: a register of four would divide for the
    // empty lanes too.
    for (; first < count; first++) {
        Vertex& out = vertices[first];
        out.normal = normalize(gradientSum(out.position));
        out.u = 0.5f * out.normal.x + 0.5f;
        out.v = -0.5f * out.normal.y + 0.5f;
    }
}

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

inline int Metaballs::polygoniseVoxel(int x, int y, int z)
{
    const int base = x + (gridSize + 1) * (y + (gridSize + 1) * z);
    const float level = threshold;
    float e[8];
    int caseIndex = 0;
    for (int c = 0; c < 8; c++) {
        const int index = base + cornerOffset[c];
        e[c] = energyValid[index] ? energyCache[index]
                                  : computeGridPoint(index, x + cornerStep[c][0], y + cornerStep[c][1],
                                                     z + cornerStep[c][2]);
        if (e[c] > level) caseIndex |= 1 << c;
    }
    const CaseRow& row = caseRows[caseIndex];
    if (row.indexCount) emitTriangles(row, base, x, y, z, e);
    voxelState[x + gridSize * (y + gridSize * z)] = 1;
    if (batchIndices > flushMark) flushBatch();
    return caseIndex;
}

// The first half of polygoniseVoxel for the surface search: the corners,
// the case index and the voxel's state. Its voxels mostly straddle the
// surface and often bring a whole new face of four corners, so the missing
// corners are found without a branch per corner and computed together, and
// the case index comes from two compares of four corners each.
inline void Metaballs::classifyVoxel(int x, int y, int z, FollowedVoxel& v)
{
    const int side = gridSize + 1, layer = side * side;
    const int base = x + side * y + layer * z;
    // Corners 0 and 1, 3 and 2, 4 and 5, 7 and 6 are neighbours along x.
    const uint8_t* valid = energyValid + base;
    const unsigned missing = unsigned(valid[0] == 0) | unsigned(valid[1] == 0) << 1 |
                             unsigned(valid[layer + 1] == 0) << 2 | unsigned(valid[layer] == 0) << 3 |
                             unsigned(valid[side] == 0) << 4 | unsigned(valid[side + 1] == 0) << 5 |
                             unsigned(valid[side + layer + 1] == 0) << 6 | unsigned(valid[side + layer] == 0) << 7;
    if (missing) fillCorners(missing, base, x, y, z);
    const float* near = energyCache + base;
    const float* far = near + side;
    __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(near)),
                              reinterpret_cast<const __m64*>(near + layer));
    __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(far)),
                               reinterpret_cast<const __m64*>(far + layer));
    low = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 1, 0));
    high = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 3, 1, 0));
    const __m128 level = _mm_set1_ps(threshold);
    v.caseIndex = _mm_movemask_ps(_mm_cmpgt_ps(low, level)) | _mm_movemask_ps(_mm_cmpgt_ps(high, level)) << 4;
    _mm_store_ps(v.e, low);
    _mm_store_ps(v.e + 4, high);
    v.x = x;
    v.y = y;
    v.z = z;
    v.base = base;
    voxelState[x + gridSize * y + gridSize * gridSize * z] = 1;
}

// The second half: the voxel's triangles, and the flush.
inline void Metaballs::emitVoxel(const FollowedVoxel& v)
{
    const CaseRow& row = caseRows[v.caseIndex];
    if (row.indexCount) emitTriangles(row, v.base, v.x, v.y, v.z, v.e);
    if (batchIndices > flushMark) flushBatch();
}

int Metaballs::ComputeGridVoxel(int x, int y, int z)
{
    const int caseIndex = polygoniseVoxel(x, y, z);
    if (batchFilled != batchVertices) finishVertices();
    return caseIndex;
}

// Vertex k of the voxel is batch vertex batchVertices + k, as numbering the
// edges in the order the row first uses them gives. A vertex that a
// neighbouring voxel made this frame is named again; only a new one is
// placed. All 16 index entries are written: a batch starts a voxel with at
// most 2969 indices, so they stay within the mesh's 3000.
void Metaballs::emitTriangles(const CaseRow& row, int base, int x, int y, int z, const float* e)
{
    const int first = batchVertices;
    uint32_t* named = batchSlot + first;
    uint32_t* slots = edgeSlot + 3 * base;
    for (int k = 0; k < row.vertexCount; k++) {
        const int edge = row.edges[k];
        uint32_t& slot = slots[edgeSlotOffset[edge]];
        if (slot == noVertex) slot = placeEdgeVertex(edge, x, y, z, e);
        named[k] = slot;
    }
    int32_t* indices = mesh->indices + batchIndices;
    for (int n = 0; n < 16; n++) indices[n] = first + row.local[n];
    batchVertices = first + row.vertexCount;
    batchIndices += row.indexCount;
}

// The vertex lies at t = (threshold - e_a) / (e_b - e_a) from the edge's
// first corner a toward b. It is placed from corner a's world coordinates
// (edges run toward increasing coordinates), so it depends on the edge
// alone and the copy that a neighbour made serves as well. The step along
// the edge is added on all three axes, times 1 on the edge's own and 0 on
// the others, which leaves those exactly as they were.
inline uint32_t Metaballs::placeEdgeVertex(int edge, int x, int y, int z, const float* e)
{
    if (edgeVertexCount == edgeVertexCapacity) growEdgeVertices();
    const int a = cubeEdges[edge][0];
    const int b = cubeEdges[edge][1];
    const float along = gridStep * ((threshold - e[a]) / (e[b] - e[a]));
    const float* unit = edgeUnit[edge];
    Vector& p = edgeVertices[edgeVertexCount].position;
    p.x = gridCoordinate[x + cornerStep[a][0]] + unit[0] * along;
    p.y = gridCoordinate[y + cornerStep[a][1]] + unit[1] * along;
    p.z = gridCoordinate[z + cornerStep[a][2]] + unit[2] * along;
    return edgeVertexCount++;
}

void Metaballs::finishVertices()
{
    frameBalls.normals(edgeVertices + normalsDone, static_cast<int>(edgeVertexCount - normalsDone));
    normalsDone = edgeVertexCount;
    for (int k = batchFilled; k < batchVertices; k++) mesh->vertices[k] = edgeVertices[batchSlot[k]];
    batchFilled = batchVertices;
    mesh->vertexCount = batchVertices;
    mesh->indexCount = batchIndices;
}

void Metaballs::growEdgeVertices()
{
    const uint32_t capacity = edgeVertexCapacity ? 2 * edgeVertexCapacity : 1024;
    Vertex* grown = new Vertex[capacity];
    std::copy(edgeVertices, edgeVertices + edgeVertexCount, grown);
    delete[] edgeVertices;
    edgeVertices = grown;
    edgeVertexCapacity = capacity;
}

void Metaballs::flushBatch()
{
    finishVertices();
    mesh->render();
    batchVertices = batchIndices = batchFilled = 0;
    mesh->vertexCount = mesh->indexCount = 0;
}

void Metaballs::ComputeNormals(Vertex* v, int count)
{
    frameBalls.normals(v, count);
}

// Surface vertices never lie on a ball centre, so no term is clamped.
void Metaballs::ComputeNormal(Vertex* v)
{
    v->normal = normalize(frameBalls.gradientSum(v->position));
    v->u = 0.5f * v->normal.x + 0.5f;
    v->v = -0.5f * v->normal.y + 0.5f;
}

void Metaballs::AddNeighbor(int x, int y, int z)
{
    uint8_t& state = voxelState[x + gridSize * (y + gridSize * z)];
    if (state != 0) return;
    if (neighborCount == neighborCapacity) growNeighborList();
    neighborList[neighborCount++] = {x, y, z};
    state = 2;
}

void Metaballs::growNeighborList()
{
    GridVoxel* grown = new GridVoxel[2 * neighborCapacity];
    std::copy(neighborList, neighborList + neighborCount, grown);
    delete[] neighborList;
    neighborList = grown;
    neighborCapacity *= 2;
}

void Metaballs::AddNeighborsToList(int caseIndex, int x, int y, int z)
{
    const uint8_t bits = cubeNeighbors[caseIndex];
    if (bits & 1) AddNeighbor(x + 1, y, z);
    if (bits & 2) AddNeighbor(x - 1, y, z);
    if (bits & 4) AddNeighbor(x, y + 1, z);
    if (bits & 8) AddNeighbor(x, y - 1, z);
    if (bits & 16) AddNeighbor(x, y, z + 1);
    if (bits & 32) AddNeighbor(x, y, z - 1);
}

int Metaballs::ConvertWorldCoordinateToGridPoint(float w)
{
    return static_cast<int>((w + 1.0f) / gridStep + 0.5f);
}

float Metaballs::ConvertGridPointToWorldCoordinate(int i)
{
    return i * gridStep - 1.0f;
}

void Metaballs::BeginFrame()
{
    assert(gridSize > 0 && "SetGridSize comes first");
    checkSettings();
    batchVertices = batchIndices = batchFilled = 0;
    edgeVertexCount = normalsDone = 0;
    mesh->vertexCount = mesh->indexCount = 0;
    const size_t side = static_cast<size_t>(gridSize) + 1;
    std::memset(energyValid, 0, side * side * side);
    std::memset(voxelState, 0, static_cast<size_t>(gridSize) * gridSize * gridSize);
    frameBalls.take(balls, ballCount);
}

inline void Metaballs::queueVoxel(int x, int y, int z, int index)
{
    if (voxelState[index] != 0) return;
    if (neighborCount == neighborCapacity) growNeighborList();
    neighborList[neighborCount++] = {x, y, z};
    voxelState[index] = 2;
}

// Each of the six candidates is written to the top of the stack and kept
// only when its bit is set and the voxel is untouched, so no branch depends
// on the surface's shape. A candidate is written as four lanes, its three
// coordinates and a spare that lands on the next, still unused, entry. A
// candidate without its bit looks at the voxel's own state, which is done,
// so it never reads outside the grid. Near a full stack the plain pushes
// grow it as AddNeighbor does. The search keeps the stack's count in
// `count`, which this returns updated, and neighborCount is brought up to
// date when the search ends.
inline int Metaballs::queueNeighbors(int caseIndex, int x, int y, int z, int count)
{
    const unsigned bits = cubeNeighbors[caseIndex];
    if (count + 7 > neighborCapacity) {
        neighborCount = count;
        queueNeighborsNearFull(bits, x, y, z);
        return neighborCount;
    }
    static_assert(sizeof(GridVoxel) == 12, "a voxel is three coordinates");
    const __m128i here = _mm_setr_epi32(x, y, z, 0);
    const int32_t* step = neighborStep[bits];
    uint8_t* state = voxelState + (x + gridSize * y + gridSize * gridSize * z);
    GridVoxel* list = neighborList;
    // A candidate that is not queued marks `sink` instead of its voxel, so
    // the candidates that look at the voxel's own state do not wait for one
    // another's stores.
    uint8_t sink;
    const auto offer = [&](int d, __m128i move) {
        uint8_t* cell = state + step[d];
        const bool queued = *cell == 0;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count), _mm_add_epi32(here, move));
        count += queued;
        *(queued ? cell : &sink) = 2;
    };
    offer(0, _mm_setr_epi32(1, 0, 0, 0));
    offer(1, _mm_setr_epi32(-1, 0, 0, 0));
    offer(2, _mm_setr_epi32(0, 1, 0, 0));
    offer(3, _mm_setr_epi32(0, -1, 0, 0));
    offer(4, _mm_setr_epi32(0, 0, 1, 0));
    offer(5, _mm_setr_epi32(0, 0, -1, 0));
    return count;
}

__attribute__((noinline)) void Metaballs::queueNeighborsNearFull(unsigned bits, int x, int y, int z)
{
    const int row = gridSize, layer = gridSize * gridSize;
    const int index = x + row * y + layer * z;
    if (bits & 1) queueVoxel(x + 1, y, z, index + 1);
    if (bits & 2) queueVoxel(x - 1, y, z, index - 1);
    if (bits & 4) queueVoxel(x, y + 1, z, index + row);
    if (bits & 8) queueVoxel(x, y - 1, z, index - row);
    if (bits & 16) queueVoxel(x, y, z + 1, index + layer);
    if (bits & 32) queueVoxel(x, y, z - 1, index - layer);
}

// Voxels of the layer z = 0 have corners on the grid's outer face, which are
// outside, so the walk reaches the surface before it leaves the grid.
void Metaballs::polygoniseFrom(int x, int y, int z)
{
    for (;; z--) {
        assert(z >= 0);
        if (voxelState[x + gridSize * (y + gridSize * z)] == 1) return;
        int caseIndex = polygoniseVoxel(x, y, z);
        if (caseIndex == 255) continue;
        int count = queueNeighbors(caseIndex, x, y, z, neighborCount);
        // Each voxel's triangles are made after the next voxel's corners
        // have been asked for, so that work fills the wait for the field;
        // they are still made in the order of the voxels, so every batch is
        // the same.
        FollowedVoxel voxels[2];
        int current = 0;
        bool pending = false;
        while (count > 0) {
            const GridVoxel g = neighborList[--count];
            FollowedVoxel& v = voxels[current];
            classifyVoxel(g.x, g.y, g.z, v);
            if (pending) emitVoxel(voxels[current ^ 1]);
            pending = true;
            count = queueNeighbors(v.caseIndex, g.x, g.y, g.z, count);
            current ^= 1;
        }
        neighborCount = 0;
        if (pending) emitVoxel(voxels[current ^ 1]);
        return;
    }
}

void Metaballs::render()
{
    BeginFrame();
    for (int b = 0; b < ballCount; b++) {
        const Vector& p = balls[b].position;
        polygoniseFrom(ConvertWorldCoordinateToGridPoint(p.x), ConvertWorldCoordinateToGridPoint(p.y),
                       ConvertWorldCoordinateToGridPoint(p.z));
    }
    finishVertices();
    mesh->render();
}
