#include "scenes/stripes.h"

#include "base/frame.h"
#include "base/gl.h"
#include "core/show.h"
#include "support/drawing.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Point = std::array<float, 3>;

Point at(const Track& track, float time)
{
    Point p{};
    track.evaluate(time, p.data());
    return p;
}

struct TrackCase {
    float time;
    Point expected;
};

class CameraTrack : public ::testing::TestWithParam<TrackCase> {};

// Back and forth between the first two points; the third is never reached.
TEST_P(CameraTrack, RunsBetweenTheFirstTwoPoints)
{
    const TrackCase& c = GetParam();
    Point p = at(stripes::cameraTrack(), c.time);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], c.expected[i], 1e-3) << "component " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Stripes, CameraTrack,
    ::testing::Values(TrackCase{0.0f, {50, 50, 200}}, TrackCase{0.5f, {-125, -75, 105}},
                      TrackCase{1.0f, {-300, -200, 10}}, TrackCase{1.5f, {-125, -75, 105}},
                      TrackCase{2.0f, {50, 50, 200}}, TrackCase{2.25f, {-37.5f, -12.5f, 152.5f}},
                      TrackCase{5.8f, {-20, 0, 162}}, TrackCase{-0.7f, {50, 50, 200}},
                      TrackCase{-1e6f, {50, 50, 200}}));

// Four points of two floats, segments taken modulo 3: from the third point
// the track runs back to the first, and the fourth is never reached.
// Without looping the time stops at 3, which maps onto the first point.
TEST(StripesTrack, ClampsTimeWhenNotLoopingAndHandlesAnyDimension)
{
    const float points[8] = {0, 1, 10, 2, 20, 3, 30, 4};
    struct Case {
        bool looping;
        float time;
        float x, y;
    };
    for (Case c : {Case{false, 1.5f, 15, 2.5f}, Case{false, 2.5f, 10, 2}, Case{false, 3.0f, 0, 1},
                   Case{false, 50.0f, 0, 1}, Case{true, 4.5f, 15, 2.5f}, Case{true, 50.0f, 20, 3}}) {
        const Track track = {2, 4, points, c.looping};
        float out[2];
        track.evaluate(c.time, out);
        EXPECT_FLOAT_EQ(out[0], c.x) << c.looping << " at " << c.time;
        EXPECT_FLOAT_EQ(out[1], c.y) << c.looping << " at " << c.time;
    }
}

// random2 as the C library's generator feeds it, written out independently.
float draw(float low, float high)
{
    return static_cast<float>(low + std::rand() * (static_cast<double>(high) - low) / 2147483648.0);
}

struct Ribbon {
    Point start, end, across;  // across: unit width direction
};

// The next ribbon from the sequence: start, end and direction, each drawn
// z first.
Ribbon nextRibbon()
{
    Ribbon r;
    for (Point* p : {&r.start, &r.end})
        for (int axis = 2; axis >= 0; axis--) (*p)[axis] = draw(-300, 300);
    for (int axis = 2; axis >= 0; axis--) r.across[axis] = draw(-1, 1);
    double len = std::sqrt(double(r.across[0]) * r.across[0] + double(r.across[1]) * r.across[1] +
                           double(r.across[2]) * r.across[2]);
    for (float& c : r.across) c = static_cast<float>(c / len);
    return r;
}

Point position(const Mesh& m, int v)
{
    return {m.vertices[v].position.x, m.vertices[v].position.y, m.vertices[v].position.z};
}

void expectNear(Point got, Point expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], expected[i], tolerance) << what << " [" << i << "]";
}

Point offset(Point p, Point dir, float scale)
{
    return {p[0] + scale * dir[0], p[1] + scale * dir[1], p[2] + scale * dir[2]};
}

Point minus(Point a, Point b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point crossOf(Point a, Point b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dotOf(Point a, Point b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float lengthOf(Point a)
{
    return std::sqrt(dotOf(a, a));
}

class StripesGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::srand(1);  // glibc's sequence as an unseeded program sees it
        make_stripes();
        nextDraw = std::rand();
        ASSERT_NE(stripes::state().stripes, nullptr);
    }
    void TearDown() override { nelk_exit(); }
    const Mesh& mesh() { return *stripes::state().stripes; }

    int nextDraw = 0;  // the first number after the stripes' draws
};

TEST_F(StripesGeometry, RibbonsFollowTheDrawsInOrder)
{
    std::srand(1);
    ASSERT_EQ(mesh().vertexCount, 800);
    ASSERT_EQ(mesh().indexCount, 1200);
    EXPECT_EQ(mesh().vertexCapacity, 800);
    EXPECT_EQ(mesh().indexCapacity, 1200);
    for (int s = 0; s < stripes::stripeCount; s++) {
        const Ribbon r = nextRibbon();
        const int v = 4 * s;
        const std::string name = "stripe " + std::to_string(s);
        expectNear(position(mesh(), v), offset(r.start, r.across, -30), 1e-3f, name + " a");
        expectNear(position(mesh(), v + 1), offset(r.start, r.across, 30), 1e-3f, name + " b");
        expectNear(position(mesh(), v + 2), offset(r.end, r.across, -30), 1e-3f, name + " c");
        expectNear(position(mesh(), v + 3), offset(r.end, r.across, 30), 1e-3f, name + " d");
        for (int k = 0; k < 4; k++) {
            const Vertex& vertex = mesh().vertices[v + k];
            expectNear({vertex.normal.x, vertex.normal.y, vertex.normal.z}, r.across, 1e-5f,
                       name + " normal");
            EXPECT_EQ(vertex.u, float(k % 2)) << name;
            EXPECT_EQ(vertex.v, float(k / 2)) << name;
        }
        const int expected[6] = {v + 1, v, v + 2, v + 2, v + 3, v + 1};
        EXPECT_EQ(std::memcmp(mesh().indices + 6 * s, expected, sizeof expected), 0) << name;
    }
    EXPECT_EQ(mesh().flags, 0u);
    // Exactly nine draws per ribbon: the sequence went on from draw 1801.
    EXPECT_EQ(nextDraw, std::rand());
}

// What holds for any sequence: inside +-330, 60 wide, unit normals across
// the ribbon, and both triangles of a ribbon facing the same way.
TEST_F(StripesGeometry, RibbonsAreSixtyWideWithinBoundsAndWoundAlike)
{
    float extreme = 0;
    for (int v = 0; v < mesh().vertexCount; v++)
        for (float c : position(mesh(), v)) extreme = std::max(extreme, std::fabs(c));
    EXPECT_LE(extreme, 330.0f);
    EXPECT_GT(extreme, 300.0f) << "no ribbon reaches past the end points";

    for (int s = 0; s < stripes::stripeCount; s++) {
        const int* t = mesh().indices + 6 * s;
        Point a = position(mesh(), 4 * s), b = position(mesh(), 4 * s + 1);
        Point c = position(mesh(), 4 * s + 2), d = position(mesh(), 4 * s + 3);
        EXPECT_NEAR(lengthOf(minus(b, a)), 60.0f, 1e-3f) << s;
        EXPECT_NEAR(lengthOf(minus(d, c)), 60.0f, 1e-3f) << s;
        const Vector& n = mesh().vertices[4 * s].normal;
        EXPECT_NEAR(lengthOf({n.x, n.y, n.z}), 1.0f, 1e-5f) << s;
        Point p0 = position(mesh(), t[0]), p1 = position(mesh(), t[1]), p2 = position(mesh(), t[2]);
        Point q0 = position(mesh(), t[3]), q1 = position(mesh(), t[4]), q2 = position(mesh(), t[5]);
        Point first = crossOf(minus(p1, p0), minus(p2, p0));
        Point second = crossOf(minus(q1, q0), minus(q2, q0));
        EXPECT_GT(dotOf(first, second), 0.0f) << "stripe " << s << " is folded";
    }
}

// The scene as the show loads it, from the data files.
class StripesScene : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        nelk_load();
    }
    void TearDown() override { nelk_exit(); }

    // One frame of `render` that advances the scene clock to `timer`.
    void frameTo(void (*render)(), float timer)
    {
        timer_delta = (timer - stripes::state().timer) / 0.2f;
        timer_current += 20;
        render();
    }
};

// The number of draws the loads before the stripes make: the metaballs draw
// 80 (x, y, z and lifetime of 20 balls), the others none. The stripes of the
// show start with the 81st number of the sequence.
TEST_F(StripesScene, ShowLoadsDrawEightyNumbersBeforeTheStripes)
{
    nelk_exit();
    std::srand(1);
    int s = 0;
    for (; std::string(sceneList[s].name) != "stripes"; s++) sceneList[s].load();
    sceneList[s].load();
    std::srand(1);
    for (int i = 0; i < 80; i++) std::rand();
    const Ribbon first = nextRibbon();
    expectNear(position(*stripes::state().stripes, 0), offset(first.start, first.across, -30), 1e-3f,
               "first vertex");
    for (int k = 0; k < s; k++) sceneList[k].exit();
}

TEST_F(StripesScene, LoadsTheBlobTheRibbonsAndTheTarget)
{
    const stripes::State& st = stripes::state();
    ASSERT_NE(st.mesh, nullptr);
    ASSERT_NE(st.stripes, nullptr);
    EXPECT_GT(st.mesh->indexCount, 0);
    ASSERT_NE(st.mesh->material, nullptr);
    ASSERT_NE(st.stripes->material, nullptr);
    EXPECT_EQ(st.mesh->material->blendMode, 0u);
    EXPECT_EQ(st.mesh->material->sphereMap, 0u);
    EXPECT_EQ(st.stripes->material->blendMode, 1u);
    EXPECT_EQ(st.stripes->material->sphereMap, 0u);
    EXPECT_EQ(st.mesh->flags & 1u, 0u);
    EXPECT_EQ(st.stripes->flags & 1u, 0u);
    EXPECT_EQ(st.rt.width, 256);
    EXPECT_EQ(st.rt.height, 256);
    EXPECT_NE(st.rt.framebuffer, 0u);
    // Normals were computed: the blob's are unit vectors, not left at zero.
    const Vector& n = st.mesh->vertices[0].normal;
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
}

struct Brightness {
    int lit = 0;        // pixels with any channel above 8
    int brightest = 0;  // highest channel value
};

Brightness brightness()
{
    std::vector<uint8_t> rgba = testgl::readBack();
    Brightness b;
    for (size_t n = 0; n < rgba.size(); n += 4) {
        int high = std::max({rgba[n], rgba[n + 1], rgba[n + 2]});
        b.lit += high > 8;
        b.brightest = std::max(b.brightest, high);
    }
    return b;
}

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

void expectSceneStateAfterwards()
{
    EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(testgl::isEnabled(GL_CULL_FACE));
    EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(testgl::isEnabled(GL_BLEND));
    EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(testgl::getInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(testgl::getInt(GL_FRAMEBUFFER_BINDING_EXT), 0);
}

TEST_F(StripesScene, PlainFrameDrawsTheSceneAndAdvancesItsClock)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto modelview = matrix(GL_MODELVIEW_MATRIX);
    const float before = stripes::state().timer;
    timer_delta = 0.5f;
    nelk_render();
    EXPECT_FLOAT_EQ(stripes::state().timer, before + 0.1f);
    expectSceneStateAfterwards();
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
    Brightness b = brightness();
    EXPECT_GT(b.lit, testgl::windowWidth * testgl::windowHeight / 4);
    timer_delta = 0.0f;
    nelk_render();
    EXPECT_FLOAT_EQ(stripes::state().timer, before + 0.1f);
}

// At a scene time where |sin(1.1 t)| is tiny the blur has one layer of
// weight 0.15, so nothing on the window is brighter than 0.15 of full; where
// it is 1 the 41 layers add up to a glow far brighter than that.
TEST_F(StripesScene, BlurredFrameDrawsThroughTheTargetWithAPulsingLayerCount)
{
    frameTo(nelk_blur, 2.0f * float(M_PI) / 1.1f);
    expectSceneStateAfterwards();
    EXPECT_EQ(testgl::getInt(GL_TEXTURE_BINDING_RECTANGLE_ARB),
              static_cast<GLint>(stripes::state().rt.texture));
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, testgl::windowWidth, testgl::windowHeight}));
    Brightness dim = brightness();
    EXPECT_GT(dim.lit, 0);
    EXPECT_LE(dim.brightest, 39);

    frameTo(nelk_blur, 2.5f * float(M_PI) / 1.1f);
    Brightness glow = brightness();
    EXPECT_GT(glow.brightest, 150);
    EXPECT_GT(glow.lit, dim.lit);
}

// Depth of every pixel of the window, rows bottom first: 1 where nothing
// wrote depth.
std::vector<float> windowDepths()
{
    std::vector<float> depth(testgl::windowWidth * testgl::windowHeight);
    glReadPixels(0, 0, testgl::windowWidth, testgl::windowHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

// The blob is drawn after the depth buffer is cleared, opaque: wherever it
// lies, the frame shows the blob alone, as if there were no stripes, all
// along the camera's track (both ends and between), although the stripes
// do pass behind it.
TEST_F(StripesScene, NoStripeEverCoversTheBlob)
{
    Mesh& ribbons = *stripes::state().stripes;
    Mesh& blob = *stripes::state().mesh;
    const int ribbonIndices = ribbons.indexCount, blobIndices = blob.indexCount;
    int ribbonsBehindBlob = 0;
    for (float clock : {0.0f, 0.5f, 1.0f, 1.5f}) {
        SCOPED_TRACE(clock);
        frameTo(nelk_render, clock);
        const std::vector<float> depth = windowDepths();
        const std::vector<uint8_t> frame = testgl::readBack();
        timer_delta = 0.0f;
        ribbons.indexCount = 0;
        nelk_render();
        const std::vector<uint8_t> blobAlone = testgl::readBack();
        ribbons.indexCount = ribbonIndices;
        blob.indexCount = 0;
        nelk_render();
        const std::vector<uint8_t> ribbonsAlone = testgl::readBack();
        blob.indexCount = blobIndices;

        int blobPixels = 0, changed = 0;
        for (size_t p = 0; p < depth.size(); p++) {
            if (depth[p] == 1.0f) continue;
            blobPixels++;
            changed += std::memcmp(&frame[4 * p], &blobAlone[4 * p], 3) != 0;
            ribbonsBehindBlob += std::max({ribbonsAlone[4 * p], ribbonsAlone[4 * p + 1], ribbonsAlone[4 * p + 2]}) > 8;
        }
        EXPECT_GT(blobPixels, 0);
        EXPECT_EQ(changed, 0) << "of " << blobPixels << " pixels of the blob";
    }
    EXPECT_GT(ribbonsBehindBlob, 0) << "no stripe passes behind the blob; the check above proves nothing";
}

// Each frame clears what it uses, on the window and in the target, so the
// picture is the same whatever they held, even depth that would fail every
// test.
TEST_F(StripesScene, FramesIgnoreWhatTheBuffersHeld)
{
    const GLuint target = stripes::state().rt.framebuffer;
    timer_delta = 0.0f;
    for (void (*render)() : {nelk_render, nelk_blur}) {
        const testgl::PicturesOverHeldBuffers pictures = testgl::picturesOverHeldBuffers(render, {target});
        EXPECT_GT(testgl::litPixels(), 0);
        EXPECT_EQ(pictures.overMagenta, pictures.overBlack);
    }
}

// One full-viewport layer of the blur as GL's feedback mode reports it:
// its weight and the part of the target's picture it shows, in pixels.
struct BlurLayer {
    float alpha;
    float sLow, sHigh, tLow, tHigh;
};

// The layers of the blur that `render` ends with: its last polygons, all of
// whose corners lie on the viewport's corners. A layer drawn as two
// triangles is reported once.
std::vector<BlurLayer> blurLayers(void (*render)())
{
    constexpr int floatsPerVertex = 12;  // x, y, z, w, colour, texture s, t, r, q
    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    render();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "the feedback buffer overflowed";
    std::vector<std::vector<const GLfloat*>> polygons;
    for (GLint n = 0; n < used;) {
        const GLint token = static_cast<GLint>(buffer[n++]);
        int vertices = 0;
        if (token == GL_POLYGON_TOKEN)
            vertices = static_cast<int>(buffer[n++]);
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            vertices = 2;
        else if (token == GL_PASS_THROUGH_TOKEN)
            n++;
        else
            vertices = 1;
        std::vector<const GLfloat*> polygon;
        for (int v = 0; v < vertices; v++, n += floatsPerVertex) polygon.push_back(&buffer[n]);
        if (token == GL_POLYGON_TOKEN) polygons.push_back(polygon);
    }
    const auto onCorner = [](const GLfloat* v) {
        const auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
        return (near(v[0], 0) || near(v[0], float(testgl::windowWidth))) &&
               (near(v[1], 0) || near(v[1], float(testgl::windowHeight)));
    };
    std::vector<BlurLayer> layers;
    for (auto p = polygons.rbegin(); p != polygons.rend() && std::all_of(p->begin(), p->end(), onCorner); ++p) {
        BlurLayer layer{(*p)[0][7], 1e9f, -1e9f, 1e9f, -1e9f};
        for (const GLfloat* v : *p) {
            layer.sLow = std::min(layer.sLow, v[8]);
            layer.sHigh = std::max(layer.sHigh, v[8]);
            layer.tLow = std::min(layer.tLow, v[9]);
            layer.tHigh = std::max(layer.tHigh, v[9]);
        }
        const bool sameAsLast = !layers.empty() && layers.back().alpha == layer.alpha &&
                                layers.back().sLow == layer.sLow && layers.back().tLow == layer.tLow;
        if (!sameAsLast) layers.push_back(layer);
    }
    std::reverse(layers.begin(), layers.end());
    return layers;
}

// At scene clock 0 the blur is one layer: the target's whole picture at
// weight 0.15. Its spread there, 0.01 + 0.05 sin 1 = 0.052, shows once the
// count has grown, a twentieth of a unit of scene time later: three layers,
// each cutting 0.052 more from every side, at weights 0.15, 0.1 and 0.05.
TEST_F(StripesScene, BlurAtClockZeroIsOneLayerWithASpreadOfAboutFivePercent)
{
    frameTo(nelk_render, 0.0f);
    ASSERT_NEAR(stripes::state().timer, 0.0f, 1e-6f);
    timer_delta = 0.0f;
    const float side = 256.0f;
    std::vector<BlurLayer> layers = blurLayers(nelk_blur);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_NEAR(layers[0].alpha, 0.15f, 1e-3f);
    EXPECT_NEAR(layers[0].sLow, 0.0f, 1e-3f);
    EXPECT_NEAR(layers[0].sHigh, side, 1e-3f);
    EXPECT_NEAR(layers[0].tLow, 0.0f, 1e-3f);
    EXPECT_NEAR(layers[0].tHigh, side, 1e-3f);

    timer_delta = 0.05f / 0.2f;
    layers = blurLayers(nelk_blur);
    ASSERT_EQ(layers.size(), 3u);
    const float spread = 0.01f + 0.05f * std::sin(1.0f);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(layers[k].alpha, 0.15f - 0.05f * k, 1e-3f);
        EXPECT_NEAR(layers[k].sLow / side, k * spread, 1e-3f);
        EXPECT_NEAR(layers[k].sHigh / side, 1.0f - k * spread, 1e-3f);
        EXPECT_NEAR(layers[k].tLow / side, k * spread, 1e-3f);
        EXPECT_NEAR(layers[k].tHigh / side, 1.0f - k * spread, 1e-3f);
    }
}

}  // namespace
