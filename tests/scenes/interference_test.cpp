#include "scenes/interference.h"

#include "base/gl.h"
#include "core/timeline.h"
#include "interference_reference.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <typename Surface>
Surface resized(Surface s, int sizeX, int sizeY)
{
    s.sizeX = sizeX;
    s.sizeY = sizeY;
    return s;
}

template <typename Surface>
Surface withAmplitudes(Surface s, float waveAmp, float rippleAmp)
{
    s.waveAmp = waveAmp;
    s.rippleAmp = rippleAmp;
    return s;
}

bool sameBits(const std::vector<Vertex>& a, const std::vector<Vertex>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0;
}

// The time at which the water's ripple centre falls exactly on the vertex of
// row 24, column 17 of a 25 x 64 grid (|sin t| rounds to 0.45).
const float centreHitTime = 0x1.ddf7bap-2f;

const float times[] = {0.0f, 0.3f, 1.5707964f, 1.7f, 3.3f, 11.25f, 15.0f, -2.1f, centreHitTime};

template <typename Surface>
void expectMatchesReference(const Surface& settings)
{
    Grid<Surface> fast(settings), literal(settings);
    for (float t : times) {
        fast.wave.update(t);
        reference::update(literal.wave, t);
        std::vector<Vertex> a = fast.snapshot(), b = literal.snapshot();
        ASSERT_EQ(a.size(), b.size());
        for (size_t n = 0; n < a.size(); n++) {
            ASSERT_EQ(std::memcmp(&a[n], &b[n], sizeof(Vertex)), 0)
                << "t = " << t << ", vertex " << n << " of a " << settings.sizeX << " x "
                << settings.sizeY << " grid: z " << a[n].position.z << " vs " << b[n].position.z;
        }
    }
}

TEST(InterferenceUpdate, MatchesTheLiteralFormulasBitForBit)
{
    expectMatchesReference(waterSettings);
    expectMatchesReference(tunnelSettings);
    // Wider than one block of columns, and odd shapes.
    expectMatchesReference(resized(waterSettings, 300, 3));
    expectMatchesReference(resized(tunnelSettings, 257, 5));
    expectMatchesReference(resized(waterSettings, 25, 64));
}

TEST(InterferenceUpdate, VerticesDependOnlyOnTheTimeArgument)
{
    Grid<Interference> water(waterSettings), freshWater(waterSettings);
    Grid<InterferenceTunnel> tunnel(tunnelSettings), freshTunnel(tunnelSettings);
    water.wave.update(1.3f);
    tunnel.wave.update(1.3f);
    std::vector<Vertex> water13 = water.snapshot(), tunnel13 = tunnel.snapshot();
    water.wave.update(7.9f);
    tunnel.wave.update(7.9f);
    EXPECT_FALSE(sameBits(water.snapshot(), water13));
    EXPECT_FALSE(sameBits(tunnel.snapshot(), tunnel13));
    water.wave.update(1.3f);
    tunnel.wave.update(1.3f);
    freshWater.wave.update(1.3f);
    freshTunnel.wave.update(1.3f);
    EXPECT_TRUE(sameBits(water.snapshot(), water13));
    EXPECT_TRUE(sameBits(tunnel.snapshot(), tunnel13));
    EXPECT_TRUE(sameBits(freshWater.snapshot(), water13));
    EXPECT_TRUE(sameBits(freshTunnel.snapshot(), tunnel13));
}

TEST(InterferenceUpdate, NeverMovesWhatInitFixed)
{
    Grid<Interference> water(waterSettings);
    Grid<InterferenceTunnel> tunnel(tunnelSettings);
    std::vector<Vertex> water0 = water.snapshot(), tunnel0 = tunnel.snapshot();
    for (float t : times) {
        water.wave.update(t);
        tunnel.wave.update(t);
    }
    for (int n = 0; n < water.mesh.vertexCount; n++) {
        const Vertex &a = water.mesh.vertices[n], &b = water0[n];
        ASSERT_EQ(a.position.x, b.position.x) << n;
        ASSERT_EQ(a.position.y, b.position.y) << n;
        ASSERT_EQ(a.u, b.u) << n;
        ASSERT_EQ(a.v, b.v) << n;
    }
    for (int n = 0; n < tunnel.mesh.vertexCount; n++) {
        const Vertex &a = tunnel.mesh.vertices[n], &b = tunnel0[n];
        ASSERT_EQ(a.position.z, b.position.z) << n;
        ASSERT_EQ(a.u, b.u) << n;
        ASSERT_EQ(a.v, b.v) << n;
    }
}

template <typename Surface>
void expectUnitFiniteNormals(Grid<Surface>& grid, float t)
{
    grid.wave.update(t);
    for (int n = 0; n < grid.mesh.vertexCount; n++) {
        const Vertex& v = grid.mesh.vertices[n];
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                    std::isfinite(v.position.z))
            << "t = " << t << ", vertex " << n;
        ASSERT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) &&
                    std::isfinite(v.normal.z))
            << "t = " << t << ", vertex " << n;
        ASSERT_NEAR(length(v.normal), 1.0f, 1e-5f) << "t = " << t << ", vertex " << n;
    }
}

TEST(InterferenceUpdate, NormalsAreUnitAndFinite)
{
    Grid<Interference> water(waterSettings);
    Grid<InterferenceTunnel> tunnel(tunnelSettings);
    for (int step = 0; step <= 300; step++) {
        float t = -5.0f + step * 0.1f;
        expectUnitFiniteNormals(water, t);
        expectUnitFiniteNormals(tunnel, t);
    }
}

// At the ripple centre (r = 0) the ripple's gradient has no direction: the
// vertex keeps the normal of the plane waves alone.
TEST(InterferenceUpdate, VertexOnTheRippleCentreKeepsTheWaveNormal)
{
    const Interference settings = resized(waterSettings, 25, 64);
    Grid<Interference> rippleOnly(withAmplitudes(settings, 0.0f, settings.rippleAmp));
    rippleOnly.wave.update(centreHitTime);
    // Only the centre itself gets an exactly vertical normal from the ripple.
    ASSERT_EQ(rippleOnly.at(24, 17).normal.x, 0.0f);
    ASSERT_EQ(rippleOnly.at(24, 17).normal.y, 0.0f);
    ASSERT_NE(rippleOnly.at(24, 16).normal.x, 0.0f);

    Grid<Interference> full(settings), wavesOnly(withAmplitudes(settings, settings.waveAmp, 0.0f));
    expectUnitFiniteNormals(full, centreHitTime);
    wavesOnly.wave.update(centreHitTime);
    const Vector a = full.at(24, 17).normal, b = wavesOnly.at(24, 17).normal;
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_FLOAT_EQ(full.at(24, 17).position.z,
                    wavesOnly.at(24, 17).position.z +
                        settings.rippleAmp * std::sin(centreHitTime * settings.rippleSpeed));
}

// Both ends of the water's blend: phase offsets of the plane waves and the
// ripple centre in mesh coordinates.
struct WaterEnd {
    float t;
    double p1, p2;
    double centreX, centreY;
};

class WaterBlendEnds : public ::testing::TestWithParam<WaterEnd> {};

TEST_P(WaterBlendEnds, HeightsFollowTheWaveSum)
{
    const WaterEnd& e = GetParam();
    const Interference& w = waterSettings;
    Grid<Interference> water(w);
    water.wave.update(e.t);
    for (int i = 0; i < w.sizeY; i++) {
        for (int j = 0; j < w.sizeX; j++) {
            const Vertex& v = water.at(i, j);
            double d = std::hypot(v.position.x - e.centreX, v.position.y - e.centreY) / 10.0;
            double h = w.waveAmp * (std::sin(w.waveFreqX * j / 64.0 + w.waveSpeed * e.t + e.p1) +
                                    std::sin(w.waveFreqY * i / 64.0 + w.waveSpeed * e.t + e.p2)) +
                       w.rippleAmp * std::sin(w.rippleFreq * d + w.rippleSpeed * e.t);
            ASSERT_NEAR(v.position.z, h, 2e-4) << "row " << i << ", column " << j;
        }
    }
}

// With the ripple alone, every normal leans along the line through the centre.
TEST_P(WaterBlendEnds, RippleNormalsPointThroughTheCentre)
{
    const WaterEnd& e = GetParam();
    Grid<Interference> water(withAmplitudes(waterSettings, 0.0f, waterSettings.rippleAmp));
    water.wave.update(e.t);
    int leaning = 0;
    for (int n = 0; n < water.mesh.vertexCount; n++) {
        const Vertex& v = water.mesh.vertices[n];
        double dx = v.position.x - e.centreX, dy = v.position.y - e.centreY;
        double cross = dx * v.normal.y - dy * v.normal.x;
        double scale = std::hypot(dx, dy) * std::hypot(v.normal.x, v.normal.y);
        ASSERT_LE(std::fabs(cross), 1e-4 * scale + 1e-6) << "vertex " << n;
        if (std::hypot(v.normal.x, v.normal.y) > 0.1) leaning++;
    }
    EXPECT_GT(leaning, 100);
}

INSTANTIATE_TEST_SUITE_P(Interference, WaterBlendEnds,
                         ::testing::Values(WaterEnd{0.0f, 0.1, 0.4, 0.0, 1.0},
                                           WaterEnd{1.5707964f, -0.2, -0.2, 4.0, -4.0}));

TEST(TunnelUpdate, FirstAndLastColumnsCoincideInEveryRing)
{
    Grid<InterferenceTunnel> tunnel(tunnelSettings);
    const int last = tunnelSettings.sizeX - 1;
    for (float t : times) {
        tunnel.wave.update(t);
        for (int i = 0; i < tunnelSettings.sizeY; i++) {
            const Vertex &a = tunnel.at(i, 0), &b = tunnel.at(i, last);
            ASSERT_NEAR(a.position.x, b.position.x, 1e-5) << "t = " << t << ", ring " << i;
            ASSERT_NEAR(a.position.y, b.position.y, 1e-5) << "t = " << t << ", ring " << i;
            ASSERT_EQ(a.position.z, b.position.z) << "ring " << i;
            ASSERT_NEAR(a.normal.x, b.normal.x, 1e-5) << "t = " << t << ", ring " << i;
            ASSERT_NEAR(a.normal.y, b.normal.y, 1e-5) << "t = " << t << ", ring " << i;
            ASSERT_NEAR(a.normal.z, b.normal.z, 1e-5) << "t = " << t << ", ring " << i;
        }
    }
}

// Radius 10 - 2h around the axis, h the wave sum with the ripple centred
// where sin(theta) = 0 on ring 0.6 * sizeY.
TEST(TunnelUpdate, RadiusShrinksByTwiceTheWaveSum)
{
    const InterferenceTunnel& w = tunnelSettings;
    Grid<InterferenceTunnel> tunnel(w);
    bool pulledIn = false, pushedOut = false;
    for (float t : {0.0f, 0.37f, 4.2f}) {
        tunnel.wave.update(t);
        for (int i = 0; i < w.sizeY; i++) {
            for (int j = 0; j < w.sizeX; j++) {
                double theta = 2 * M_PI * (-0.5 + j / 63.0);
                double y = -0.6 + i / 64.0;
                double q = std::sin(2 * M_PI * w.waveFreqX * j / 63.0);
                double h = w.waveAmp * (std::sin(w.waveSpeed * t + q + 0.1) +
                                        std::sin(w.waveFreqY * i / 64.0 + w.waveSpeed * t + 0.4)) +
                           w.rippleAmp * std::sin(w.rippleFreq * std::hypot(std::sin(theta), y) +
                                                  w.rippleSpeed * t);
                const Vertex& v = tunnel.at(i, j);
                double radius = std::hypot(v.position.x, v.position.y);
                ASSERT_NEAR(radius, 10 - 2 * h, 1e-3) << "t = " << t << ", ring " << i << ", column " << j;
                ASSERT_NEAR(std::remainder(std::atan2(v.position.y, v.position.x) - theta, 2 * M_PI), 0.0, 1e-5)
                    << "ring " << i << ", column " << j;
                pulledIn |= h > 0.5 && radius < 9.0;
                pushedOut |= h < -0.5 && radius > 11.0;
            }
        }
    }
    EXPECT_TRUE(pulledIn);
    EXPECT_TRUE(pushedOut);
}

TEST(InterferenceUpdate, FlatStateIsTheRestShape)
{
    Grid<Interference> water(withAmplitudes(waterSettings, 0.0f, 0.0f));
    Grid<InterferenceTunnel> tunnel(withAmplitudes(tunnelSettings, 0.0f, 0.0f));
    water.wave.update(2.5f);
    tunnel.wave.update(2.5f);
    for (int n = 0; n < water.mesh.vertexCount; n++) {
        ASSERT_EQ(water.mesh.vertices[n].position.z, 0.0f) << n;
        ASSERT_NEAR(water.mesh.vertices[n].normal.z, 1.0f, 1e-6) << n;
    }
    for (int n = 0; n < tunnel.mesh.vertexCount; n++) {
        const Vector p = tunnel.mesh.vertices[n].position;
        ASSERT_NEAR(std::hypot(p.x, p.y), 10.0, 1e-5) << n;
    }
}

TEST(InterferenceInit, BuildsTheGridAndTheTube)
{
    Grid<Interference> water(waterSettings);
    Grid<InterferenceTunnel> tunnel(tunnelSettings);
    for (auto* mesh : {&water.mesh, &tunnel.mesh}) {
        EXPECT_EQ(mesh->vertexCount, 64 * 64);
        EXPECT_EQ(mesh->indexCount, 6 * 63 * 63);
        EXPECT_EQ(mesh->flags, 0u);
    }
    EXPECT_EQ(water.wave.surface, &water.mesh);
    // Row 1, column 2 of the water: u = -0.5 + 2/64, v = -0.5 + 1/64.
    const Vertex& g = water.at(1, 2);
    EXPECT_FLOAT_EQ(g.position.x, 10 * (-0.5f + 2 / 64.0f));
    EXPECT_FLOAT_EQ(g.position.y, 10 * (-0.5f + 1 / 64.0f));
    EXPECT_FLOAT_EQ(g.u, 2 / 64.0f);
    EXPECT_FLOAT_EQ(g.v, 1 / 64.0f);
    EXPECT_FLOAT_EQ(water.at(63, 63).position.x, 5 - 10 / 64.0f);
    // Ring 3, column 16 of the tube: a quarter turn, z = 100 * (-0.5 + 3/64).
    const Vertex& r = tunnel.at(3, 16);
    EXPECT_NEAR(r.position.x, 0.0f, 1e-5);
    EXPECT_NEAR(r.position.y, 10.0f, 1e-5);
    EXPECT_FLOAT_EQ(r.position.z, 100 * (-0.5f + 3 / 64.0f));
    EXPECT_FLOAT_EQ(r.u, 0.25f);
    EXPECT_FLOAT_EQ(r.v, 3 / 64.0f);
}

// Seen from the camera (+z for the water, the axis for the tube), both
// triangles of a cell are wound counter-clockwise.
TEST(InterferenceInit, TrianglesFaceTheCamera)
{
    Grid<Interference> water(waterSettings);
    Grid<InterferenceTunnel> tunnel(tunnelSettings);
    for (int n = 0; n < water.mesh.indexCount; n += 3) {
        const int* idx = water.mesh.indices + n;
        Vector a = water.mesh.vertices[idx[0]].position, b = water.mesh.vertices[idx[1]].position,
               c = water.mesh.vertices[idx[2]].position;
        ASSERT_GT(cross(b - a, c - a).z, 0.0f) << "triangle " << n / 3;
    }
    for (int n = 0; n < tunnel.mesh.indexCount; n += 3) {
        const int* idx = tunnel.mesh.indices + n;
        Vector a = tunnel.mesh.vertices[idx[0]].position, b = tunnel.mesh.vertices[idx[1]].position,
               c = tunnel.mesh.vertices[idx[2]].position;
        Vector outward = {a.x, a.y, 0.0f};
        ASSERT_LT(dot(cross(b - a, c - a), outward), 0.0f) << "triangle " << n / 3;
    }
}

// One frame of a render function with the GL state it must leave alone set
// both ways, and a model-view matrix that must come back unchanged.
struct FrameState {
    GLfloat modelview[16];
    GLint stackDepth;
};

FrameState captureFrameState()
{
    FrameState s;
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    s.stackDepth = testgl::getInt(GL_MODELVIEW_STACK_DEPTH);
    return s;
}

class InterferenceDraw : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        inter_load();
    }
    void TearDown() override { inter_exit(); }

    void expectFrame(void (*render)(), float seconds)
    {
        for (bool on : {true, false}) {
            SCOPED_TRACE(on ? "depth test and culling on" : "depth test and culling off");
            on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(1.0f, 2.0f, 3.0f);
            glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
            FrameState before = captureFrameState();
            timer_float = seconds;
            render();
            FrameState after = captureFrameState();
            EXPECT_EQ(std::memcmp(before.modelview, after.modelview, sizeof before.modelview), 0);
            EXPECT_EQ(after.stackDepth, before.stackDepth);
            EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
            EXPECT_EQ(testgl::isEnabled(GL_DEPTH_TEST), on);
            EXPECT_EQ(testgl::isEnabled(GL_CULL_FACE), on);
            EXPECT_FALSE(testgl::isEnabled(GL_BLEND));
            EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_GEN_S));
            EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_GEN_T));
            GLfloat projection[16];
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            EXPECT_FLOAT_EQ(projection[0], 1.0f);
            EXPECT_FLOAT_EQ(projection[5], 1.0f);
            EXPECT_FLOAT_EQ(projection[11], -1.0f);
            EXPECT_GT(testgl::litPixels(60), testgl::windowWidth * testgl::windowHeight / 4);
        }
    }
};

TEST_F(InterferenceDraw, WaterFrameDrawsAndRestoresState)
{
    expectFrame(inter_water_render, 44.0f);
}

TEST_F(InterferenceDraw, TunnelFrameDrawsAndRestoresState)
{
    expectFrame(inter_tunnel_render, 140.0f);
}

}  // namespace
