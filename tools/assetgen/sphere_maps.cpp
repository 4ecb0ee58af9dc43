#include "sphere_maps.h"

#include "textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {
namespace {

struct Dir {
    double x, y, z;
};

double dot(Dir a, Dir b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Dir normalised(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

// A highlight around direction `l`: a sharp core plus a wide soft halo.
float spot(Dir d, Dir l, double coreSharpness, double haloSharpness, float halo)
{
    const double c = dot(d, l);
    if (c <= 0.0) return 0.0f;
    return float(std::pow(c, coreSharpness) + halo * std::pow(c, haloSharpness));
}

// Elevation above the horizon and azimuth around the up axis, in radians;
// azimuth 0 looks along +z (behind the viewer of a sphere map).
double elevation(Dir d) { return std::asin(std::fmax(-1.0, std::fmin(1.0, d.y))); }
double azimuth(Dir d) { return std::atan2(d.x, d.z); }

// A soft-edged rectangular light panel in azimuth/elevation.
float panel(Dir d, double az0, double az1, double el0, double el1, double soft)
{
    const double az = azimuth(d), el = elevation(d);
    return smoothstep(float(az0 - soft), float(az0 + soft), float(az))
        * (1.0f - smoothstep(float(az1 - soft), float(az1 + soft), float(az)))
        * smoothstep(float(el0 - soft), float(el0 + soft), float(el))
        * (1.0f - smoothstep(float(el1 - soft), float(el1 + soft), float(el)));
}

using Environment = std::function<Colour(Dir)>;

// An environment sampled once on a grid of azimuth and elevation, read back
// with bilinear filtering: the prefilter averages it over many directions
// per texel, which the environments themselves are too slow for.
class DirectionTable {
public:
    DirectionTable(const Environment& env, int width, int height)
        : width_(width), height_(height), cells_(size_t(width) * height)
    {
        for (int j = 0; j < height; ++j) {
            const double el = (j + 0.5) / height * kPi - kPi / 2;
            for (int i = 0; i < width; ++i) {
                const double az = (i + 0.5) / width * 2 * kPi - kPi;
                cells_[size_t(j) * width + i] =
                    env({std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)});
            }
        }
    }

    Colour at(Dir d) const
    {
        const double u = (azimuth(d) + kPi) / (2 * kPi) * width_ - 0.5;
        const double v = std::fmax(0.0, std::fmin(height_ - 1.0, (elevation(d) + kPi / 2) / kPi * height_ - 0.5));
        const int i0 = int(std::floor(u)), j0 = std::min(int(v), height_ - 2);
        const float fu = float(u - i0), fv = float(v - j0);
        const int ia = (i0 + width_) % width_, ib = (i0 + 1 + width_) % width_;
        const Colour lower = mix(cell(ia, j0), cell(ib, j0), fu), upper = mix(cell(ia, j0 + 1), cell(ib, j0 + 1), fu);
        return mix(lower, upper, fv);
    }

private:
    Colour cell(int i, int j) const { return cells_[size_t(j) * width_ + i]; }
    int width_, height_;
    std::vector<Colour> cells_;
};

// Offsets of a round Gaussian of unit deviation, spread evenly (a golden-angle
// spiral whose radii follow the distribution), the same on every run.
struct Offset {
    double x, y;
};
std::vector<Offset> gaussianOffsets(int count)
{
    std::vector<Offset> offsets;
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        const double r = std::sqrt(-2.0 * std::log(1.0 - (i + 0.5) / count));
        offsets.push_back({r * std::cos(i * golden), r * std::sin(i * golden)});
    }
    return offsets;
}

float luma(Colour c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Colour less its grey of the same luma, and how far that lies from grey.
Colour chromaOf(Colour c)
{
    const float y = luma(c);
    return c - Colour{y, y, y};
}
float length(Colour c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b); }

// How much of the environment a sphere map holds at each radius of its disc.
// The environment is blurred by `centre` radians in the middle of the disc
// and, from radius `from` outwards, more and more, up to `rim` radians at the
// edge; across the disc's radii the blur is `across` times that. Towards the
// rim one direction (straight ahead) is spread round a whole circle, and
// the reflections that look there (the tunnel's walls, the edges of
// rounded surfaces) slide along the radii by more than a frame can show
// without mipmaps.
struct Prefilter {
    double centre, rim, from, power, across;
    double spreadAt(double radius) const
    {
        return centre + (rim - centre) * std::pow(double(smoothstep(float(from), 1.0f, float(radius))), power);
    }
};

// The table averaged over a Gaussian of `spread` radians round `d` along
// the disc's radius (towards straight ahead, -z) and `across` times that
// across it. The mean keeps the samples' mean saturation: averaging a hot
// horizon with a cold sea gives their blend of light in a colour of its
// own, not grey.
Colour blurred(const DirectionTable& table, Dir d, double spread, double across, const std::vector<Offset>& offsets)
{
    const double ahead = -d.z;  // cosine of the angle to straight ahead
    Dir side = std::fabs(d.y) < 0.9 ? normalised(d.z, 0.0, -d.x) : normalised(0.0, -d.z, d.y);
    if (std::fabs(ahead) < 0.999) side = normalised(-ahead * d.x, -ahead * d.y, -1.0 - ahead * d.z);
    const Dir up = {d.y * side.z - d.z * side.y, d.z * side.x - d.x * side.z, d.x * side.y - d.y * side.x};
    Colour sum;
    float saturation = 0.0f;
    for (const Offset& o : offsets) {
        const double a = spread * o.x, b = spread * across * o.y;
        const Colour c = table.at(normalised(d.x + a * side.x + b * up.x, d.y + a * side.y + b * up.y, d.z + a * side.z + b * up.z));
        saturation += length(chromaOf(c));
        sum = sum + c;
    }
    const float n = float(offsets.size());
    const Colour mean = sum * (1.0f / n), chroma = chromaOf(mean);
    const float have = length(chroma);
    if (have < 1e-6f) return mean;
    const float y = luma(mean);
    return Colour{y, y, y} + chroma * (saturation / n / have);
}

// The environment as a mirrored ball sees it, for OpenGL's sphere mapping:
// texel (s, t) shows the direction reflected by the ball normal
// (2s - 1, 2t - 1, nz), blurred as `prefilter` says. Row 0 is t = 0, the
// bottom of the ball. Outside the disc the rim colour carries on,
// multiplied by `outsideFade`(radius).
Image sphereMap(int size, const Environment& env, const Prefilter& prefilter,
                const std::function<float(double)>& outsideFade)
{
    const DirectionTable table(env, 2048, 1024);
    // A narrow blur needs fewer directions to average than a wide one.
    const std::vector<Offset> narrow = gaussianOffsets(12), wide = gaussianOffsets(48);
    const int ss = 2;  // samples per pixel side
    Image img(size, size, false);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Colour sum;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    double x = (px + (sx + 0.5) / ss) / size * 2.0 - 1.0;
                    double y = (py + (sy + 0.5) / ss) / size * 2.0 - 1.0;
                    const double r = std::sqrt(x * x + y * y);
                    float weight = 1.0f;
                    if (r > 0.995) {
                        weight = outsideFade(r);
                        x *= 0.995 / r;
                        y *= 0.995 / r;
                    }
                    const double nz = std::sqrt(std::fmax(0.0, 1.0 - x * x - y * y));
                    const Dir d = normalised(2.0 * nz * x, 2.0 * nz * y, 2.0 * nz * nz - 1.0);
                    const double spread = prefilter.spreadAt(r);
                    sum = sum + blurred(table, d, spread, prefilter.across, spread < 0.03 ? narrow : wide) * weight;
                }
            }
            setPixel(img, px, py, sum * (1.0f / (ss * ss)));
        }
    }
    return img;
}

// A sea below the horizon, `horizon` coloured there and darkening to `deep`
// straight down (the gradient raised to `fall`), with glints of `glint`
// where noise, stretched by perspective towards the horizon, peaks.
struct Sea {
    Colour horizon, deep;
    float fall;
    double lift, stretchX, stretchZ;  // the perspective's offset and the noise's scale across and along
    uint32_t seed;
    float glintFrom, glintTo, glintAmount;
    Colour glint;
};

Colour seaBelow(Dir d, const Sea& s)
{
    const float down = float(std::fmax(0.0, -elevation(d)) / (kPi / 2));
    Colour c = mix(s.horizon, s.deep, std::pow(down, s.fall));
    if (d.y < 0.0) {
        const double k = 1.0 / (-d.y + s.lift);
        const float n = fbm(float(d.x * k * s.stretchX), float(d.z * k * s.stretchZ), 4, s.seed);
        c = c + s.glint * (smoothstep(s.glintFrom, s.glintTo, n) * s.glintAmount * (1.0f - down));
    }
    return c;
}

// Sea and sky joined at a horizon `edge` radians soft, with a bright line
// of `glow` and `width` radians along it.
Colour horizon(Dir d, Colour sea, Colour sky, float edge, Colour glow, double width)
{
    const double el = elevation(d);
    return mix(sea, sky, smoothstep(-edge, edge, float(el))) + glow * float(std::exp(-(el / width) * (el / width)));
}

// Chrome studio: a deep blue sky over a dark floor with a reflective grid,
// a bright horizon line, three soft-box lights and a small hard sun.
Colour studio(Dir d)
{
    const double el = elevation(d);
    const float up = float(std::fmax(0.0, el) / (kPi / 2));
    const float down = float(std::fmax(0.0, -el) / (kPi / 2));
    Colour sky = mix({0.82f, 0.86f, 0.94f}, {0.07f, 0.12f, 0.32f}, std::pow(up, 0.45f));
    if (d.y > 0.0) {
        // Thin high cloud, so that the sky of the chrome is not a flat gradient.
        const double k = 1.0 / (d.y + 0.2);
        const float n = fbm(float(d.x * k * 2.0 + 4.0), float(d.z * k * 0.8 + 9.0), 5, 23u);
        sky = sky + Colour{0.5f, 0.55f, 0.65f} * (0.35f * smoothstep(0.45f, 0.8f, n) * (1.0f - up));
    }
    Colour floor = mix({0.30f, 0.26f, 0.24f}, {0.015f, 0.015f, 0.02f}, std::pow(down, 0.35f));
    if (d.y < -0.02) {
        // Floor tiles seen in perspective: faint lines that swim on a moving surface.
        const double fx = d.x / -d.y * 2.0, fz = d.z / -d.y * 2.0;
        const double gx = std::fabs(fx - std::floor(fx) - 0.5), gz = std::fabs(fz - std::floor(fz) - 0.5);
        const float line = smoothstep(0.44f, 0.49f, float(std::fmax(gx, gz)));
        floor = floor + Colour{0.16f, 0.15f, 0.14f} * (line * float(std::fmin(1.0, -d.y * 4.0)));
    }
    Colour c = horizon(d, floor, sky, 0.012f, Colour{1.0f, 0.97f, 0.92f} * 0.7f, 0.025);
    c = c + Colour{0.95f, 0.97f, 1.0f} * (1.4f * panel(d, -0.9, 0.9, 0.95, 1.25, 0.03));
    c = c + Colour{1.0f, 0.82f, 0.62f} * (1.3f * panel(d, -2.15, -1.75, 0.06, 0.9, 0.04));
    c = c + Colour{0.7f, 0.85f, 1.0f} * (1.2f * panel(d, 1.15, 1.45, 0.12, 0.7, 0.04));
    const Dir sun = normalised(-0.35, 0.55, 0.75);
    c = c + Colour{1.0f, 0.96f, 0.88f} * (2.5f * spot(d, sun, 3000.0, 60.0, 0.15f));
    return c;
}

// Sunset over a dark sea: hot horizon, magenta and indigo sky with streaky
// clouds, a warm key light behind the viewer and a cyan rim light ahead.
Colour sunset(Dir d)
{
    const double el = elevation(d);
    const float up = float(std::fmax(0.0, el) / (kPi / 2));
    Colour sky = up < 0.25f ? mix({1.0f, 0.52f, 0.16f}, {0.66f, 0.17f, 0.45f}, up / 0.25f)
                            : mix({0.66f, 0.17f, 0.45f}, {0.05f, 0.03f, 0.20f}, std::pow((up - 0.25f) / 0.75f, 0.7f));
    if (d.y > 0.0) {
        const double k = 1.0 / (d.y + 0.12);
        const float n = fbm(float(d.x * k * 1.2 + 11.0), float(d.z * k * 5.0 + 7.0), 5, 17u);
        const float cloud = smoothstep(0.48f, 0.72f, n) * float(std::fmin(1.0, d.y * 6.0 + 0.3));
        sky = mix(sky, mix(Colour{1.0f, 0.62f, 0.42f}, Colour{0.45f, 0.12f, 0.35f}, up), cloud * 0.8f);
    }
    const Colour sea = seaBelow(d, {{0.16f, 0.06f, 0.16f}, {0.01f, 0.01f, 0.05f}, 0.4f, 0.05, 3.0, 12.0, 29u, 0.62f, 0.8f,
                                    0.5f, {0.9f, 0.45f, 0.2f}});
    Colour c = horizon(d, sea, sky, 0.01f, Colour{1.0f, 0.7f, 0.35f} * 0.6f, 0.05);
    const Dir key = normalised(-0.45, 0.5, 0.75);
    c = c + Colour{1.0f, 0.93f, 0.75f} * (2.2f * spot(d, key, 900.0, 25.0, 0.2f));
    const Dir rim = normalised(0.55, -0.15, -0.82);
    c = c + Colour{0.25f, 0.8f, 1.0f} * (0.9f * spot(d, rim, 40.0, 6.0, 0.25f));
    return c;
}

// Bright day over the sea: azure sky with white clouds, a high sun behind
// the viewer (seen near the middle of the disc, where the water looks) and
// a glittering blue-green sea.
Colour seaSky(Dir d)
{
    const double el = elevation(d);
    const float up = float(std::fmax(0.0, el) / (kPi / 2));
    Colour sky = mix({0.5f, 0.7f, 0.9f}, {0.03f, 0.16f, 0.5f}, std::pow(up, 0.5f));
    if (d.y > 0.0) {
        const double k = 1.0 / (d.y + 0.1);
        const float n = fbm(float(d.x * k * 1.6 + 3.0), float(d.z * k * 1.6 + 5.0), 6, 41u);
        const float cloud = smoothstep(0.5f, 0.68f, n) * float(std::fmin(1.0, d.y * 5.0 + 0.2));
        const float shade = smoothstep(0.5f, 0.8f, n);
        sky = mix(sky, mix(Colour{0.92f, 0.94f, 0.97f}, Colour{0.42f, 0.5f, 0.64f}, shade), cloud);
    }
    const Colour sea = seaBelow(d, {{0.1f, 0.42f, 0.52f}, {0.0f, 0.05f, 0.13f}, 0.5f, 0.04, 4.0, 9.0, 53u, 0.6f, 0.85f,
                                    0.45f, {0.6f, 0.9f, 1.0f}});
    Colour c = horizon(d, sea, sky, 0.008f, Colour{0.85f, 0.95f, 1.0f} * 0.3f, 0.03);
    const Dir sun = normalised(0.18, 0.30, 0.94);
    c = c + Colour{1.0f, 0.95f, 0.8f} * (3.0f * spot(d, sun, 2500.0, 120.0, 0.25f));
    c = c + Colour{1.0f, 0.85f, 0.6f} * (0.15f * spot(d, sun, 6.0, 6.0, 0.0f));
    return c;
}

// Blurred to the width of a texel where the light-volume object looks.
const Prefilter studioFilter = {0.004, 0.004, 1.0, 1.0, 1.0};
// Sharp in the middle, where the metaballs face the viewer, and soft from
// half the radius on, along the radii most: the tunnel's walls look at the
// outer disc almost alone, and their reflections race along the radii.
const Prefilter sunsetFilter = {0.005, 1.0, 0.5, 0.6, 0.3};
// The water's reflections move a few texels a frame: no detail finer than that.
const Prefilter seaFilter = {0.02, 0.02, 1.0, 1.0, 1.0};

// The first planes add five copies of this picture, weighted by their fades
// (together about 3.2 where all five overlap), so its alpha tones it down
// the brighter it is: the sum of the copies keeps its clouds and its sun's
// glow instead of turning white. The water draws it opaque, where alpha
// plays no part.
float planesAlpha(Colour c)
{
    const float brightest = std::fmin(1.0f, std::fmax(c.r, std::fmax(c.g, c.b)));
    return 1.0f / (1.0f + 1.8f * brightest);
}

float noFade(double) { return 1.0f; }

}  // namespace

Image makeEnvmap()
{
    return sphereMap(256, studio, studioFilter, noFade);
}

Image makeSphere()
{
    return sphereMap(256, sunset, sunsetFilter, noFade);
}

Image makeWaterEnv()
{
    // Seen flat on the planes as well, so the disc ends in a short soft fade.
    const Image opaque =
        sphereMap(512, seaSky, seaFilter, [](double r) { return 1.0f - smoothstep(1.0f, 1.1f, float(r)); });
    Image img(opaque.width, opaque.height, true);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const float* p = opaque.at(x, y);
            const Colour c = {p[0], p[1], p[2]};
            setPixel(img, x, y, c, planesAlpha(c));
        }
    return img;
}

}  // namespace assetgen
