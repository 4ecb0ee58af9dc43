#include "scenes/interference.h"

#include "assets/mesh.h"
#include "assets/render_state.h"
#include "base/gl.h"
#include "base/frame.h"
#include "scenes/scene_camera.h"

#include <algorithm>
#include <cassert>
#include <cmath>

const Interference waterSettings = [] {
    Interference w;
    w.sizeX = 64;
    w.sizeY = 64;
    w.waveSpeed = 20.0f;
    w.waveFreqX = 11.3f;
    w.waveFreqY = 12.0f;
    w.waveAmp = 0.25f;
    w.rippleSpeed = 10.0f;
    w.rippleFreq = 18.3f;
    w.rippleAmp = 0.3f;
    return w;
}();

const InterferenceTunnel tunnelSettings = [] {
    InterferenceTunnel w;
    w.sizeX = 64;
    w.sizeY = 64;
    w.waveSpeed = 60.0f;
    w.waveFreqX = 4.0f;
    w.waveFreqY = 27.0f;
    w.waveAmp = 0.5f;
    w.rippleSpeed = 35.0f;
    w.rippleFreq = 11.0f;
    w.rippleAmp = 0.5f;
    return w;
}();

namespace {

// Columns are processed in blocks so that the per-column tables live on the
// stack whatever the grid size; no frame allocates.
constexpr int columnBlock = 128;

// Terms of one plane wave that depend only on its phase a: sin a, and the
// gradient factor freq * amp * cos a.
struct WaveTerm {
    double sine;
    double grad;
};

WaveTerm waveTerm(double a, float freqTimesAmp)
{
    return {std::sin(a), freqTimesAmp * std::cos(a)};
}

// The first plane wave and the ripple coordinate of each column of a block.
struct Columns {
    float x[columnBlock];       // ripple coordinate across the row
    double sine[columnBlock];   // sin a1
    double grad[columnBlock];   // waveFreqX * waveAmp * cos a1
};

// The wave sum along one row of a block: height and the two components of
// the surface gradient, scaled as the shading wants them.
struct RowSamples {
    float h[columnBlock];
    float gx[columnBlock];
    float gy[columnBlock];
};

// sqrt(x^2 + y^2) rounded once to float, without the library call; the same
// arithmetic as the C library's hypotf for finite arguments. It is 0 only
// when x and y are both 0.
inline float hypot(float x, float y)
{
    return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// The ripple centred at the origin of (x, y) plus the two plane waves.
struct Ripple {
    float freq, amp, waveAmp;  // rippleFreq, rippleAmp, waveAmp
    float phase;               // t * rippleSpeed
    float gradScale;           // rippleFreq * rippleAmp

    // Samples the columns of a block at ripple coordinate y, the row's
    // second plane wave w2. The passes keep the square roots and divisions
    // apart from the library sines, so the compiler vectorises them. At the
    // centre (r = 0, hence x = y = 0) the ripple's gradient has no direction:
    // k stays finite there and its share, x * cos(phi) * k, is 0.
    void sampleRow(const Columns& cols, int count, float y, WaveTerm w2, RowSamples& out) const
    {
        float phi[columnBlock], k[columnBlock], sinPhi[columnBlock], cosPhi[columnBlock];
        for (int c = 0; c < count; c++) {
            float r = hypot(cols.x[c], y);
            phi[c] = r * freq + phase;
            k[c] = gradScale / (r > 0.0f ? r : 1.0f);
        }
        for (int c = 0; c < count; c++) {
            sinPhi[c] = std::sin(phi[c]);
            cosPhi[c] = std::cos(phi[c]);
        }
        for (int c = 0; c < count; c++) {
            out.h[c] = static_cast<float>(waveAmp * (cols.sine[c] + w2.sine) + amp * sinPhi[c]);
            out.gx[c] = static_cast<float>(-0.2 * (cols.grad[c] + cols.x[c] * cosPhi[c] * k[c]));
            out.gy[c] = static_cast<float>(-0.2 * (w2.grad + y * cosPhi[c] * k[c]));
        }
    }
};

template <typename Surface>
Ripple rippleOf(const Surface& w, float t)
{
    return {w.rippleFreq, w.rippleAmp, w.waveAmp, t * w.rippleSpeed, w.rippleFreq * w.rippleAmp};
}

// (gx, gy, 1) scaled to unit length.
Vector unitNormal(float gx, float gy)
{
    float len = std::sqrt(gx * gx + gy * gy + 1.0f);
    return {gx / len, gy / len, 1.0f / len};
}

// Phase offsets and ripple centre of the water at time t, blended by |sin t|
// between their settings at 0 and at 1.
struct WaterBlend {
    float p1, p2;  // phase offsets of the two plane waves
    float x0, y0;  // ripple centre in normalised grid coordinates
};

WaterBlend waterBlend(float t)
{
    float s = static_cast<float>(std::fabs(std::sin(static_cast<double>(t))));
    float m = 1.0f - s;
    return {static_cast<float>(0.1 * m - 0.2 * s), static_cast<float>(0.4 * m - 0.2 * s),
            static_cast<float>(0.5 * m + 0.9 * s), static_cast<float>(0.6 * m + 0.1 * s)};
}

Material* loadEnvironmentMaterial(const char* path)
{
    Material* material = loadMaterial(path, 0);
    material->sphereMap = 1;
    return material;
}

// Clears to (0, 0, blue), sets the square perspective and a camera at
// (0, 0, eyeZ) looking at the origin, and runs draw with the model-view
// matrix pushed.
template <typename Draw>
void drawWithCamera(float blue, double eyeZ, Draw draw)
{
    SR::clear(0.0f, 0.0f, blue, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    pushSceneCamera();
    gluLookAt(0.0, 0.0, eyeZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    draw();
    glPopMatrix();
}

struct InterferenceScene {
    Interference water;
    InterferenceTunnel tunnel;
    Mesh* meshWater = nullptr;  // the water grid, sphere-mapped "data/waterenv.tga"
    Mesh* mesh = nullptr;       // the tunnel tube, sphere-mapped "data/sphere.tga"
    // The meshes' materials, kept until the process ends (after inter_exit too).
    Material* waterMaterial = nullptr;
    Material* tunnelMaterial = nullptr;
};

InterferenceScene scene;

}  // namespace

void Interference::init(MeshBase* m)
{
    assert(sizeX >= 2 && sizeY >= 2);
    const int nx = sizeX, ny = sizeY;
    m->create(nx * ny, 2 * (nx - 1) * (ny - 1));
    const float du = 1.0f / nx, dv = 1.0f / ny;
    float v = -0.5f;
    for (int i = 0; i < ny; i++) {
        float u = -0.5f;
        for (int j = 0; j < nx; j++) {
            m->addVertex({10.0f * u, 10.0f * v, 0.0f}, {0.0f, 1.0f, 0.0f}, u + 0.5f, v + 0.5f);
            u += du;
        }
        v += dv;
    }
    for (int i = 0; i < ny - 1; i++) {
        for (int j = 0; j < nx - 1; j++) {
            int a = i * nx + j, b = a + 1, c = a + nx, d = c + 1;
            m->addTriangle(d, c, a);
            m->addTriangle(a, b, d);
        }
    }
    surface = m;
}

// Rows outer, columns inner, so the vertex array is written in order. The
// running sums give every row the same column values, so everything that
// depends only on the column (and the time) is computed once per block of
// columns, everything that depends only on the row once per row and block.
void Interference::update(float t)
{
    const int nx = sizeX, ny = sizeY;
    const WaterBlend blend = waterBlend(t);
    const Ripple ripple = rippleOf(*this, t);
    const double wavePhase = static_cast<double>(t) * waveSpeed;
    const float gradX = waveFreqX * waveAmp, gradY = waveFreqY * waveAmp;
    const float stepX = 1.0f / nx, stepY = 1.0f / ny;
    const float stepWx = waveFreqX / nx, stepWy = waveFreqY / ny;
    Vertex* vertices = surface->vertices;

    float X = -blend.x0, wx = 0.0f;
    for (int j0 = 0; j0 < nx; j0 += columnBlock) {
        const int count = std::min(columnBlock, nx - j0);
        Columns cols;
        for (int c = 0; c < count; c++) {
            const WaveTerm w1 = waveTerm(wx + wavePhase + blend.p1, gradX);
            cols.x[c] = X;
            cols.sine[c] = w1.sine;
            cols.grad[c] = w1.grad;
            X += stepX;
            wx += stepWx;
        }
        float Y = -blend.y0, wy = 0.0f;
        for (int i = 0; i < ny; i++) {
            RowSamples s;
            ripple.sampleRow(cols, count, Y, waveTerm(wy + wavePhase + blend.p2, gradY), s);
            Vertex* row = vertices + i * nx + j0;
            for (int c = 0; c < count; c++) {
                row[c].position.z = s.h[c];
                row[c].normal = unitNormal(s.gx[c], s.gy[c]);
            }
            Y += stepY;
            wy += stepWy;
        }
    }
}

void Interference::render(float t)
{
    update(t);
    surface->render();
}

void InterferenceTunnel::init(MeshBase* m)
{
    assert(sizeX >= 2 && sizeY >= 2);
    const int nx = sizeX, ny = sizeY;
    m->create(nx * ny, 2 * (nx - 1) * (ny - 1));
    const float da = static_cast<float>(2.0 * M_PI / nx), ds = 1.0f / nx, dw = 1.0f / ny;
    float w = -0.5f;
    for (int i = 0; i < ny; i++) {
        float a = 0.0f, s = 0.0f;
        for (int j = 0; j < nx; j++) {
            m->addVertex({10.0f * std::cos(a), 10.0f * std::sin(a), 100.0f * w},
                         {0.0f, 1.0f, 0.0f}, s, w + 0.5f);
            a += da;
            s += ds;
        }
        w += dw;
    }
    for (int i = 0; i < ny - 1; i++) {
        for (int j = 0; j < nx - 1; j++) {
            int a = i * nx + j, b = a + 1, c = a + nx, d = c + 1;
            m->addTriangle(a, c, d);
            m->addTriangle(b, a, d);
        }
    }
    surface = m;
}

// Rings outer, columns inner, so the vertex array is written in order. The
// angle terms and the first wave depend only on the column, the second wave
// only on the ring; each is computed once per block of columns or per ring.
void InterferenceTunnel::update(float t)
{
    const int nx = sizeX, ny = sizeY;
    const Ripple ripple = rippleOf(*this, t);
    const double wavePhase = static_cast<double>(t) * waveSpeed;
    const float gradX = waveFreqX * waveAmp, gradY = waveFreqY * waveAmp;
    const float stepLambda = 1.0f / (nx - 1), stepMu = waveFreqX / (nx - 1);
    const float stepY = 1.0f / ny, stepWy = waveFreqY / ny;
    Vertex* vertices = surface->vertices;

    float lambda = -0.5f, mu = 0.0f;
    for (int j0 = 0; j0 < nx; j0 += columnBlock) {
        const int count = std::min(columnBlock, nx - j0);
        Columns cols;  // x holds sin(theta), the ripple coordinate around the tube
        float cosTheta[columnBlock];
        for (int c = 0; c < count; c++) {
            float theta = static_cast<float>(2.0 * M_PI * lambda);
            cols.x[c] = std::sin(theta);
            cosTheta[c] = std::cos(theta);
            const WaveTerm w1 = waveTerm(wavePhase + std::sin(2.0 * M_PI * mu) + 0.1, gradX);
            cols.sine[c] = w1.sine;
            cols.grad[c] = w1.grad;
            lambda += stepLambda;
            mu += stepMu;
        }
        float Y = -0.6f, wy = 0.0f;
        for (int i = 0; i < ny; i++) {
            RowSamples s;
            ripple.sampleRow(cols, count, Y, waveTerm(wy + wavePhase + 0.4, gradY), s);
            Vertex* ring = vertices + i * nx + j0;
            for (int c = 0; c < count; c++) {
                const float S = cols.x[c], C = cosTheta[c];
                const Vector e = unitNormal(s.gx[c], s.gy[c]);
                const float radius = 10.0f - 2.0f * s.h[c];
                ring[c].position.x = C * radius;
                ring[c].position.y = S * radius;
                ring[c].normal = {C * e.x + S * e.y, C * e.y - S * e.x, e.z};
            }
            Y += stepY;
            wy += stepWy;
        }
    }
}

void InterferenceTunnel::render(float t)
{
    update(t);
    surface->render();
}

void inter_load()
{
    scene.mesh = new Mesh;
    scene.mesh->material = scene.tunnelMaterial = loadEnvironmentMaterial("data/sphere.tga");
    scene.meshWater = new Mesh;
    scene.meshWater->material = scene.waterMaterial = loadEnvironmentMaterial("data/waterenv.tga");
    scene.water = waterSettings;
    scene.water.init(scene.meshWater);
    scene.tunnel = tunnelSettings;
    scene.tunnel.init(scene.mesh);
}

void inter_water_render()
{
    const float t = timer_float * 0.075f;
    drawWithCamera(0.0f, 4.1, [t] { scene.water.render(t); });
}

void inter_tunnel_render()
{
    const float t = timer_float * 0.1f;
    drawWithCamera(0.01f, 4.0, [t] { scene.tunnel.render(t); });
}

void inter_exit()
{
    deleteMesh(scene.mesh);
    deleteMesh(scene.meshWater);
}
