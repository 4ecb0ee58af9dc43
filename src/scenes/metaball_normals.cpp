// The metaball surface's normals: the negated gradient of the field at each
// vertex, one vertex at a time or four and eight to a register, which agree
// bit for bit, and the sphere-map coordinates that follow from them.
#include "scenes/metaball_field.h"
#include "scenes/metaball_lanes.h"

#include <immintrin.h>

using metaball_lanes::Lanes;
using metaball_lanes::Lanes8;
using metaball_lanes::load;
using metaball_lanes::sumLanes;

namespace {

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
