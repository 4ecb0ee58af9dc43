#include "textures.h"

#include "noise.h"
#include "sphere_maps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

void setPixel(Image& img, int x, int y, Colour c, float alpha)
{
    float* p = img.at(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha;
}

namespace {

// Soft light shaft: u across (columns), v along (rows, 0 at the object).
// Brightest at the object, gone by v = 0.97, soft at both sides, with faint
// lengthwise rays. Alpha carries the brightness.
Image makeAlpha01()
{
    const int w = 128, h = 128;
    Image img(w, h, true);
    for (int y = 0; y < h; ++y) {
        const float v = (y + 0.5f) / h;
        const float along = std::pow(clamp01(1.0f - v / 0.96f), 1.7f);
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w;
            const float side = std::pow(float(std::sin(kPi * u)), 1.3f);
            const float rays = 0.7f + 0.3f * fbm(u * 6.0f, 0.5f + v * 0.7f, 3, 61u, 6, 0);
            const float i = 0.6f * side * rays * along;
            float* p = img.at(x, y);
            p[0] = i * 1.0f;
            p[1] = i * 0.9f;
            p[2] = i * 0.74f;
            p[3] = i;
        }
    }
    return img;
}

struct Point {
    float x, y;
};
using Stroke = std::vector<Point>;

// An elliptic arc from angle a0 to a1 (radians, counter-clockwise, y up).
void arc(Stroke& s, float cx, float cy, float rx, float ry, float a0, float a1, int steps)
{
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / float(steps);
        s.push_back({cx + rx * float(std::cos(a)), cy + ry * float(std::sin(a))});
    }
}

// Letter shapes as strokes in a box of width `width` and height 1 (y up,
// baseline 0); lower-case letters use x-height 0.62 and descend to -0.35.
struct Glyph {
    float width;
    std::vector<Stroke> strokes;
};

Glyph glyph(char c)
{
    const float pi = float(kPi);
    Glyph g{0.8f, {}};
    Stroke s;
    switch (c) {
    case 'V': g.strokes = {{{0, 1}, {0.4f, 0}, {0.8f, 1}}}; break;
    case 'O':
        arc(s, 0.42f, 0.5f, 0.42f, 0.5f, 0, 2 * pi, 48);
        g = {0.84f, {s}};
        break;
    case 'R':
        for (Point q : {Point{0, 0}, Point{0, 1}, Point{0.4f, 1}}) s.push_back(q);
        arc(s, 0.4f, 0.74f, 0.3f, 0.26f, pi / 2, -pi / 2, 20);
        s.push_back({0, 0.48f});
        g.strokes = {s, {{0.36f, 0.48f}, {0.74f, 0}}};
        break;
    case 'N': g.strokes = {{{0, 0}, {0, 1}, {0.74f, 0}, {0.74f, 1}}}; g.width = 0.74f; break;
    case 'E':
        g.strokes = {{{0.68f, 1}, {0, 1}, {0, 0}, {0.68f, 0}}, {{0, 0.5f}, {0.54f, 0.5f}}};
        g.width = 0.68f;
        break;
    case 'D':
        for (Point q : {Point{0.34f, 1}, Point{0, 1}, Point{0, 0}, Point{0.34f, 0}}) s.push_back(q);
        arc(s, 0.34f, 0.5f, 0.42f, 0.5f, -pi / 2, pi / 2, 28);
        g = {0.76f, {s}};
        break;
    case 'U':
        for (Point q : {Point{0, 1}, Point{0, 0.38f}}) s.push_back(q);
        arc(s, 0.36f, 0.38f, 0.36f, 0.38f, pi, 2 * pi, 24);
        s.push_back({0.72f, 1});
        g = {0.72f, {s}};
        break;
    case 'M': g.strokes = {{{0, 0}, {0, 1}, {0.42f, 0.3f}, {0.84f, 1}, {0.84f, 0}}}; g.width = 0.84f; break;
    case 'X': g.strokes = {{{0, 0}, {0.72f, 1}}, {{0, 1}, {0.72f, 0}}}; g.width = 0.72f; break;
    case 'b':
        arc(s, 0.3f, 0.31f, 0.3f, 0.31f, 0, 2 * pi, 32);
        g = {0.6f, {{{0, 1}, {0, 0}}, s}};
        break;
    case 'y': g = {0.6f, {{{0, 0.62f}, {0.3f, 0}}, {{0.6f, 0.62f}, {0.15f, -0.35f}}}}; break;
    default: g = {0.4f, {}}; break;  // space
    }
    return g;
}

struct Segment {
    Point a, b;
};

// Lays out `text` with its top-left corner at (x, y) in pixels, y down,
// letters `height` pixels tall, and returns the strokes as segments.
std::vector<Segment> layout(const char* text, float x, float y, float height, float gap)
{
    std::vector<Segment> out;
    for (const char* c = text; *c; ++c) {
        const Glyph g = glyph(*c);
        for (const Stroke& s : g.strokes)
            for (size_t i = 1; i < s.size(); ++i)
                out.push_back({{x + s[i - 1].x * height, y + (1 - s[i - 1].y) * height},
                               {x + s[i].x * height, y + (1 - s[i].y) * height}});
        x += g.width * height + gap;
    }
    return out;
}

float textWidth(const char* text, float height, float gap)
{
    float w = -gap;
    for (const char* c = text; *c; ++c) w += glyph(*c).width * height + gap;
    return w;
}

float distanceToSegments(const std::vector<Segment>& segs, float px, float py)
{
    float best = 1e9f;
    for (const Segment& s : segs) {
        const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
        const float l2 = dx * dx + dy * dy;
        float t = l2 > 0 ? ((px - s.a.x) * dx + (py - s.a.y) * dy) / l2 : 0.0f;
        t = clamp01(t);
        const float ex = s.a.x + t * dx - px, ey = s.a.y + t * dy - py;
        best = std::fmin(best, ex * ex + ey * ey);
    }
    return std::sqrt(best);
}

// The title, drawn additively over the opening scene: "VORNE" in thick
// strokes with a chrome gradient and a blue glow, "by DRUMVEX" below.
// The demo puts the first row at the top of the screen, so row 0 here is
// the top of the lettering. It draws the picture at the window's left edge,
// 512 x 256 pixels from a third of the window's height plus 100 down: in the
// lowest window, 480 high, rows 0 to 219 show. So the lettering begins 72
// pixels from the left edge, inside the margin that overscan and projectors
// cut, and it and its glow end above row 200.
Image makeTitle()
{
    const int w = 512, h = 256;
    Image img(w, h, false);
    // The title is drawn with texture row 0 at the top of the screen, so
    // its rows are stored top first.
    img.topFirst = true;
    const float inkLeft = 72;      // first column of lettering
    const float bigRim = 8.5f;     // the big strokes' ink reaches this far from their lines
    const float bigH = 82, bigGap = 18, smallH = 24, smallGap = 9;
    const float bigTop = 44, smallTop = bigTop + bigH + 26;
    const float bigLeft = inkLeft + bigRim, bigCentre = bigLeft + textWidth("VORNE", bigH, bigGap) / 2;
    const std::vector<Segment> big = layout("VORNE", bigLeft, bigTop, bigH, bigGap);
    const std::vector<Segment> small =
        layout("by DRUMVEX", bigCentre - textWidth("by DRUMVEX", smallH, smallGap) / 2, smallTop, smallH, smallGap);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float db = distanceToSegments(big, px, py);
            const float ds = distanceToSegments(small, px, py);
            const float coverBig = clamp01(6.5f - db + 0.5f);
            const float rimBig = clamp01(bigRim - db) - coverBig;
            const float coverSmall = clamp01(1.6f - ds + 0.5f);
            // Chrome: pale sky at the top of the letters, a dark band, warm below.
            const float t = (py - bigTop) / bigH;
            Colour chrome = t < 0.52f ? mix({1.0f, 1.0f, 1.0f}, {0.45f, 0.62f, 0.95f}, t / 0.52f)
                                      : mix({0.25f, 0.2f, 0.45f}, {1.0f, 0.78f, 0.5f}, (t - 0.52f) / 0.48f);
            Colour c = chrome * coverBig + Colour{0.3f, 0.6f, 1.0f} * (0.9f * rimBig);
            c = c + Colour{0.15f, 0.35f, 0.9f} * (0.55f * float(std::exp(-db / 9.0f)) * (1.0f - coverBig));
            c = c + Colour{0.85f, 0.9f, 1.0f} * coverSmall;
            c = c + Colour{0.2f, 0.45f, 1.0f} * (0.35f * float(std::exp(-ds / 4.0f)) * (1.0f - coverSmall));
            // Keep the border black: the texture repeats and is filtered.
            const float edge = smoothstep(0.0f, 6.0f, float(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y))));
            setPixel(img, x, y, c * edge);
        }
    }
    return img;
}

// Dark metal panels in a staggered pattern, with grooves, bevels, rivets and
// faint cyan light in the horizontal seams. Repeats in both directions.
Image makeDarkWall()
{
    const int size = 512, rowH = 128, panelW = 256;
    Image img(size, size, false);
    for (int y = 0; y < size; ++y) {
        const int row = y / rowH, ly = y % rowH;
        for (int x = 0; x < size; ++x) {
            const int shifted = (x + (row % 2) * (panelW / 2)) % size;
            const int col = shifted / panelW, lx = shifted % panelW;
            const float fx = lx + 0.5f, fy = ly + 0.5f;
            const float dEdge = std::fmin(std::fmin(fx, panelW - fx), std::fmin(fy, rowH - fy));
            const float tint = 0.85f + 0.3f * hashUnit(row, col, 0, 71u);
            const float grime = fbm(x / 64.0f, y / 64.0f, 5, 73u, size / 64, size / 64);
            const float fine = fbm(x / 8.0f, y / 8.0f, 3, 79u, size / 8, size / 8);
            Colour c = Colour{0.07f, 0.08f, 0.1f} * (tint * (0.4f + 1.1f * grime) * (0.9f + 0.2f * fine));
            // Bevel: lit from the top left, shaded at the bottom right.
            const float bevel = 1.0f - smoothstep(3.0f, 10.0f, dEdge);
            const bool litSide = (fy < rowH - fy && fy <= std::fmin(fx, panelW - fx)) || (fx < panelW - fx && fx <= std::fmin(fy, rowH - fy));
            c = c * (1.0f + (litSide ? 0.8f : -0.5f) * bevel);
            // Rivets near the panel corners.
            for (float rx : {14.0f, panelW - 14.0f})
                for (float ry : {14.0f, rowH - 14.0f}) {
                    const float d = std::sqrt((fx - rx) * (fx - rx) + (fy - ry) * (fy - ry));
                    const float body = 1.0f - smoothstep(3.0f, 4.2f, d);
                    const float shine = 1.0f - smoothstep(0.0f, 2.0f, std::sqrt((fx - rx + 1.2f) * (fx - rx + 1.2f) + (fy - ry + 1.2f) * (fy - ry + 1.2f)));
                    c = mix(c, Colour{0.16f, 0.17f, 0.2f} + Colour{0.3f, 0.32f, 0.35f} * shine, body);
                }
            // Grooves, with light in the horizontal ones.
            const float groove = 1.0f - smoothstep(2.0f, 3.0f, dEdge);
            c = c * (1.0f - 0.85f * groove);
            const float seamY = std::fmin(fy, rowH - fy);
            // Both panels beside a seam see the same light, also across the wrap.
            const int seam = (fy < rowH / 2 ? row : row + 1) % (size / rowH);
            const float pulse = smoothstep(0.3f, 0.7f, fbm(x / 64.0f, float(seam) * 3.0f, 3, 83u, size / 64, 0));
            const float light = (float(std::exp(-seamY * seamY / 1.5f)) + 0.25f * float(std::exp(-seamY / 5.0f))) * pulse;
            c = c + Colour{0.1f, 0.55f, 0.8f} * (0.7f * light);
            setPixel(img, x, y, c);
        }
    }
    return img;
}

// Glossy clay cells: raised orange cells with dark crevices, a baked-in
// highlight and fine speckle. Repeats in both directions.
Image makeBlobSkin()
{
    const int size = 256, cells = 8;
    const float scale = float(cells) / size;
    Image img(size, size, false);
    auto height = [&](float x, float y) {
        const CellDistances c = cellNoise(x * scale, y * scale, cells, 89u);
        return smoothstep(0.0f, 0.32f, c.f2 - c.f1) * (1.0f - 0.35f * c.f1);
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float hgt = height(fx, fy);
            const float slope = (height(fx - 1.0f, fy + 1.0f) - height(fx + 1.0f, fy - 1.0f)) * 6.0f;
            const float pores = cellNoise(fx * scale * 4.0f, fy * scale * 4.0f, cells * 4, 97u).f1;
            const float speck = fbm(fx / 8.0f, fy / 8.0f, 3, 101u, size / 8, size / 8);
            Colour c = mix({0.14f, 0.03f, 0.04f}, {0.86f, 0.36f, 0.1f}, hgt);
            c = mix(c, Colour{0.95f, 0.6f, 0.2f}, 0.35f * hgt * speck);
            c = c * (0.8f + 0.2f * smoothstep(0.05f, 0.4f, pores));
            c = c * (0.85f + 0.6f * slope);
            c = c + Colour{1.0f, 0.9f, 0.65f} * (0.5f * std::pow(clamp01(slope * 1.6f), 3.0f));
            setPixel(img, x, y, c);
        }
    }
    return img;
}

// Glowing ribbon: u across (columns), v along (rows). A white-hot core in
// the middle of u inside a blue glow, dark at both edges and both ends,
// broken along its length into bright stretches with dark gaps between.
// The stripes add up: two hundred of them over each other, and in the
// blurred frames up to three times more through the zoom blur's layers, so
// most of the ribbon is dark and its light sits in thin cores and short
// stretches that keep their shape in the sum.
Image makeRibbon()
{
    const int w = 128, h = 256;
    Image img(w, h, false);
    for (int y = 0; y < h; ++y) {
        const float v = (y + 0.5f) / h;
        const float ends = std::pow(clamp01(float(std::sin(kPi * v)) * 1.05f - 0.05f), 0.6f);
        const float pulse = 0.08f + 0.92f * smoothstep(0.4f, 0.7f, fbm(v * 8.0f, 0.5f, 3, 107u, 8, 0));
        const float wobble = 0.04f * (fbm(v * 5.0f, 3.5f, 2, 109u, 5, 0) - 0.5f);
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w;
            const float du = u - 0.5f - wobble;
            const float core = float(std::exp(-du * du / (2 * 0.035f * 0.035f)));
            const float glow = float(std::exp(-du * du / (2 * 0.14f * 0.14f)));
            const float side = std::pow(clamp01(float(std::sin(kPi * u)) * 1.05f - 0.05f), 0.8f);
            Colour c = Colour{0.85f, 0.95f, 1.0f} * core + Colour{0.08f, 0.35f, 0.95f} * (0.7f * glow);
            c = c * (side * ends * pulse);
            setPixel(img, x, y, c);
        }
    }
    return img;
}

}  // namespace

const std::vector<TextureAsset>& textureAssets()
{
    static const std::vector<TextureAsset> assets = {
        {"envmap.tga", makeEnvmap},         {"sphere.tga", makeSphere},
        {"waterenv.tga", makeWaterEnv},     {"alpha01.tga", makeAlpha01},
        {"vorne.tga", makeTitle},           {"darkwall.tga", makeDarkWall},
        {"metablobpcx.tga", makeBlobSkin},  {"enviroment04.tga", makeRibbon},
    };
    return assets;
}

}  // namespace assetgen
