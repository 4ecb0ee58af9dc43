// A literal transcription of the two wave displacements, one vertex at a
// time in the order the formulas are written, with every sine, cosine and
// hypotenuse evaluated at each vertex. The scene's update hoists the row,
// column and time terms out of its inner loop; the tests use this version as
// the oracle that it must match bit for bit, the benchmark as the baseline.
#pragma once
#include "scenes/interference.h"

#include <cmath>
#include <vector>

// A surface built into a plain MeshBase, which draws nothing, so the wave
// math runs without a GL context.
template <typename Surface>
struct Grid {
    MeshBase mesh;
    Surface wave;
    explicit Grid(const Surface& settings) : wave(settings) { wave.init(&mesh); }
    ~Grid() { mesh.destroy(); }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    Vertex& at(int i, int j) { return mesh.vertices[i * wave.sizeX + j]; }
    std::vector<Vertex> snapshot() const
    {
        return std::vector<Vertex>(mesh.vertices, mesh.vertices + mesh.vertexCount);
    }
};

namespace reference {

inline void update(Interference& w, float t)
{
    const int nx = w.sizeX, ny = w.sizeY;
    float s = static_cast<float>(std::fabs(std::sin(static_cast<double>(t))));
    float m = 1.0f - s;
    float p1 = static_cast<float>(0.1 * m - 0.2 * s);
    float p2 = static_cast<float>(0.4 * m - 0.2 * s);
    float x0 = static_cast<float>(0.5 * m + 0.9 * s);
    float y0 = static_cast<float>(0.6 * m + 0.1 * s);

    float Y = -y0, wy = 0.0f;
    for (int i = 0; i < ny; i++) {
        float X = -x0, wx = 0.0f;
        for (int j = 0; j < nx; j++) {
            float r = std::hypot(X, Y);
            float phi = r * w.rippleFreq + t * w.rippleSpeed;
            double a1 = wx + static_cast<double>(t) * w.waveSpeed + p1;
            double a2 = wy + static_cast<double>(t) * w.waveSpeed + p2;
            float h = static_cast<float>(w.waveAmp * (std::sin(a1) + std::sin(a2)) +
                                         w.rippleAmp * std::sin(phi));
            float k = r > 0.0f ? w.rippleFreq * w.rippleAmp / r : 0.0f;
            float gx = static_cast<float>(
                -0.2 * (w.waveFreqX * w.waveAmp * std::cos(a1) + X * std::cos(phi) * k));
            float gy = static_cast<float>(
                -0.2 * (w.waveFreqY * w.waveAmp * std::cos(a2) + Y * std::cos(phi) * k));
            float len = std::sqrt(gx * gx + gy * gy + 1.0f);
            Vertex& vertex = w.surface->vertices[i * nx + j];
            vertex.position.z = h;
            vertex.normal = {gx / len, gy / len, 1.0f / len};
            X += 1.0f / nx;
            wx += w.waveFreqX / nx;
        }
        Y += 1.0f / ny;
        wy += w.waveFreqY / ny;
    }
}

inline void update(InterferenceTunnel& w, float t)
{
    const int nx = w.sizeX, ny = w.sizeY;
    float lambda = -0.5f, mu = 0.0f;
    for (int j = 0; j < nx; j++) {
        float theta = static_cast<float>(2.0 * M_PI * lambda);
        float S = std::sin(theta), C = std::cos(theta);
        double q = std::sin(2.0 * M_PI * mu);
        float Y = -0.6f, wy = 0.0f;
        for (int i = 0; i < ny; i++) {
            float r = std::hypot(S, Y);
            float phi = r * w.rippleFreq + t * w.rippleSpeed;
            float k = r > 0.0f ? w.rippleFreq * w.rippleAmp / r : 0.0f;
            double a1 = static_cast<double>(t) * w.waveSpeed + q + 0.1;
            double a2 = wy + static_cast<double>(t) * w.waveSpeed + 0.4;
            float h = static_cast<float>(w.waveAmp * (std::sin(a1) + std::sin(a2)) +
                                         w.rippleAmp * std::sin(phi));
            float gx = static_cast<float>(
                -0.2 * (w.waveFreqX * w.waveAmp * std::cos(a1) + S * std::cos(phi) * k));
            float gy = static_cast<float>(
                -0.2 * (w.waveFreqY * w.waveAmp * std::cos(a2) + Y * std::cos(phi) * k));
            float len = std::sqrt(gx * gx + gy * gy + 1.0f);
            float ex = gx / len, ey = gy / len, ez = 1.0f / len;
            float R = 10.0f - 2.0f * h;
            Vertex& vertex = w.surface->vertices[i * nx + j];
            vertex.position.x = C * R;
            vertex.position.y = S * R;
            vertex.normal = {C * ex + S * ey, C * ey - S * ex, ez};
            Y += 1.0f / ny;
            wy += w.waveFreqY / ny;
        }
        lambda += 1.0f / (nx - 1);
        mu += w.waveFreqX / (nx - 1);
    }
}

}  // namespace reference
