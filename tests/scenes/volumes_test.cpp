// The light volumes: which edges cast a quad and how it is laid out (no GL),
// and the scene's frames in a real context: state, the title's place, and
// memory over thousands of rebuilt volume meshes.
#include "scenes/volumes.h"

#include "base/frame.h"
#include "base/gl.h"
#include "core/startup.h"
#include "support/gl_context.h"
#include "support/mesh_fixture.h"

#include <gtest/gtest.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the address sanitizer's runtime (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- hand-made edges --------------------------------------------------------

// One edge from P0 (vertex 2k) to P1 (vertex 2k + 1) between triangles 2k
// and 2k + 1, whose face normals are given directly; the triangles' corners
// are not read by the volume builder.
struct Hinge {
    Vector p0, p1;  // edge ends
    Vector n0, n1;  // vertex normals
    Vector f0, f1;  // face normals of the first and second triangle
    bool twoFaces = true;
};

void buildHinges(MeshBase& mesh, const std::vector<Hinge>& hinges)
{
    const int n = int(hinges.size());
    mesh.destroy();
    mesh.create(2 * n, 2 * n);
    mesh.edges.clear();
    for (int k = 0; k < n; k++) {
        const Hinge& h = hinges[k];
        mesh.addVertex(h.p0, h.n0, 0, 0);
        mesh.addVertex(h.p1, h.n1, 0, 0);
        mesh.triangles[2 * k].normal = h.f0;
        mesh.triangles[2 * k + 1].normal = h.f1;
        mesh.edges.push_back({2 * k, 2 * k + 1, 2 * k, h.twoFaces ? 2 * k + 1 : -1});
    }
}

struct Volume {
    Mesh* mesh;
    Volume(MeshBase& source, Vector light) : mesh(createVolumeMesh(&source, light.x, light.y, light.z)) {}
    ~Volume() { deleteMesh(mesh); }
    int quads() const { return mesh->vertexCount / 4; }
};

void expectVector(Vector got, Vector want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

const float nan = std::numeric_limits<float>::quiet_NaN();

struct RuleCase {
    const char* name;
    Vector f0, f1, light;
    bool twoFaces;
    bool silhouette;
};

// The edge runs along the x axis from the origin; the faces' normals are
// +z and +y unless the case says otherwise.
const RuleCase ruleCases[] = {
    {"both faces towards the light", {0, 0, 1}, {0, 1, 0}, {0, 5, 5}, true, false},
    {"both faces away", {0, 0, 1}, {0, 1, 0}, {0, -5, -5}, true, false},
    {"first face edge-on", {0, 0, 1}, {0, 1, 0}, {0, 5, 0}, true, false},
    {"second face edge-on", {0, 0, 1}, {0, 1, 0}, {0, 0, 5}, true, false},
    {"first towards, second away", {0, 0, 1}, {0, 1, 0}, {0, -5, 5}, true, true},
    {"first away, second towards", {0, 0, 1}, {0, 1, 0}, {0, 5, -5}, true, true},
    {"a face normal not a number", {nan, 0, 0}, {0, 1, 0}, {0, 5, -5}, true, false},
    {"only one triangle on the edge", {0, 0, 1}, {0, 1, 0}, {0, -5, 5}, false, false},
    {"light on the first vertex", {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, true, true},
};

TEST(VolumeMesh, OnlyEdgesBetweenALitAndAnUnlitFaceCastAQuad)
{
    for (const RuleCase& c : ruleCases) {
        SCOPED_TRACE(c.name);
        TestMesh source;
        buildHinges(source, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, c.f0, c.f1, c.twoFaces}});
        Volume v(source, c.light);
        EXPECT_EQ(v.mesh->vertexCount, c.silhouette ? 4 : 0);
        EXPECT_EQ(v.mesh->indexCount, c.silhouette ? 6 : 0);
    }
}

// Near corners lifted 2 units along the vertex normals, far corners 240
// units on from the unshifted ends away from the light; texture coordinates
// stop at 0.99; triangles (B, A, C), (C, D, B).
TEST(VolumeMesh, LaysOutTheQuadOfAnEdge)
{
    TestMesh source;
    buildHinges(source, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}}});
    const Vector light = {0, -5, 5};
    Volume v(source, light);
    ASSERT_EQ(v.mesh->vertexCount, 4);
    EXPECT_EQ(v.mesh->flags, 0u);
    EXPECT_EQ(v.mesh->material, nullptr);
    EXPECT_EQ(v.mesh->vertexCapacity, 1000);
    EXPECT_EQ(v.mesh->indexCapacity, 3000);

    const float r = 1 / std::sqrt(2.0f), s = 1 / std::sqrt(51.0f);
    struct Corner {
        Vector position, normal;
        float u, v;
    } want[4] = {
        {{0, 2, 0}, {0, 1, 0}, 0, 0},
        {{1, 0, 2}, {0, 0, 1}, 0.99f, 0},
        {{0, 240 * r, -240 * r}, {0, 1, 0}, 0, 0.99f},
        {{1 + 240 * s, 240 * 5 * s, -240 * 5 * s}, {0, 0, 1}, 0.99f, 0.99f},
    };
    for (int i = 0; i < 4; i++) {
        const Vertex& got = v.mesh->vertices[i];
        expectVector(got.position, want[i].position, 1e-3f, "position " + std::to_string(i));
        expectVector(got.normal, want[i].normal, 0, "normal " + std::to_string(i));
        EXPECT_EQ(got.u, want[i].u) << i;
        EXPECT_EQ(got.v, want[i].v) << i;
    }
    const int indices[6] = {1, 0, 2, 2, 3, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(v.mesh->indices[i], indices[i]) << i;
}

// A light standing on an edge's end gives that end the direction (1, 0, 0).
TEST(VolumeMesh, ALightOnAVertexPushesItsFarCornerAlongX)
{
    struct Case {
        Vector light, c, d;
    } cases[] = {
        {{0, 0, 0}, {-240, 0, 0}, {1 + 240, 0, 0}},  // on P0; P1 is pushed away from it
        {{1, 0, 0}, {-240, 0, 0}, {1 - 240, 0, 0}},  // on P1; P0 is pushed away from it
    };
    for (const Case& c : cases) {
        TestMesh source;
        buildHinges(source, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}}});
        Volume v(source, c.light);
        ASSERT_EQ(v.quads(), 1);
        expectVector(v.mesh->vertices[2].position, c.c, 1e-4f, "C");
        expectVector(v.mesh->vertices[3].position, c.d, 1e-4f, "D");
    }
}

// Silhouette edges fill the mesh in edge-list order: the n-th found owns
// vertices 4n..4n+3 and indices 6n..6n+5.
TEST(VolumeMesh, TheNthSilhouetteEdgeOwnsVertices4nAndIndices6n)
{
    const Vector z = {0, 0, 1}, y = {0, 1, 0}, light = {0, 5, -5};
    std::vector<Hinge> hinges;
    const bool silhouette[] = {true, false, true, false, true, true};
    for (int k = 0; k < 6; k++) {
        Vector p0 = {0, 0, float(10 * k)}, p1 = {1, 0, float(10 * k)};
        // A non-silhouette hinge has both faces turned towards the light.
        hinges.push_back({p0, p1, y, y, silhouette[k] ? z : y, y});
    }
    TestMesh source;
    buildHinges(source, hinges);
    Volume v(source, light);
    ASSERT_EQ(v.quads(), 4);
    EXPECT_EQ(v.mesh->indexCount, 24);
    const int hingeOfQuad[] = {0, 2, 4, 5};
    for (int n = 0; n < 4; n++) {
        const Hinge& h = hinges[hingeOfQuad[n]];
        expectVector(v.mesh->vertices[4 * n].position, h.p0 + 2 * y, 1e-5f, "A of quad " + std::to_string(n));
        expectVector(v.mesh->vertices[4 * n + 1].position, h.p1 + 2 * y, 1e-5f, "B of quad " + std::to_string(n));
        const int want[6] = {4 * n + 1, 4 * n, 4 * n + 2, 4 * n + 2, 4 * n + 3, 4 * n + 1};
        for (int i = 0; i < 6; i++) EXPECT_EQ(v.mesh->indices[6 * n + i], want[i]) << n;
    }
}

// 300 silhouette edges: the mesh takes the first 250 and stops, full.
TEST(VolumeMesh, StopsAtTheCapacityOf250Quads)
{
    std::vector<Hinge> hinges;
    for (int k = 0; k < 300; k++)
        hinges.push_back({{float(k), 0, 0}, {float(k), 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}});
    TestMesh source;
    buildHinges(source, hinges);
    Volume v(source, {0, 0, 50});
    EXPECT_EQ(v.mesh->vertexCount, 1000);
    EXPECT_EQ(v.mesh->indexCount, 1500);
    expectVector(v.mesh->vertices[996].position, {251, 0, 0}, 1e-5f, "last quad from hinge 249");
}

// ---- a closed convex object -------------------------------------------------

// A sphere of radius 50 from an icosahedron split twice (320 faces, every
// one in a plane of its own), turned off the axes, outward winding.
void buildIcosphere(TestMesh& mesh)
{
    const float t = (1 + std::sqrt(5.0f)) / 2;
    std::vector<Vector> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<FaceIndices> faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                      {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                      {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                      {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (int round = 0; round < 2; round++) {
        std::map<std::pair<int, int>, int> middle;
        auto split = [&](int a, int b) {
            auto key = std::minmax(a, b);
            auto it = middle.find(key);
            if (it != middle.end()) return it->second;
            p.push_back((p[a] + p[b]) * 0.5f);
            return middle[key] = int(p.size()) - 1;
        };
        std::vector<FaceIndices> finer;
        for (const FaceIndices& f : faces) {
            int ab = split(f[0], f[1]), bc = split(f[1], f[2]), ca = split(f[2], f[0]);
            finer.insert(finer.end(), {{f[0], ab, ca}, {f[1], bc, ab}, {f[2], ca, bc}, {ab, bc, ca}});
        }
        faces = finer;
    }
    const float a = 0.3f, b = 0.7f;  // turns about x, then y
    for (Vector& v : p) {
        v = normalize(v) * 50.0f;
        v = {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
        v = {v.x * std::cos(b) + v.z * std::sin(b), v.y, -v.x * std::sin(b) + v.z * std::cos(b)};
    }
    fillMesh(mesh, p, faces);
    mesh.calculateNormals();
    testing::internal::CaptureStdout();
    mesh.calculateAdjacency();
    testing::internal::GetCapturedStdout();
}

// The source vertex at `position` (to within rounding).
int vertexAt(const MeshBase& mesh, Vector position)
{
    for (int i = 0; i < mesh.vertexCount; i++)
        if (length(mesh.vertices[i].position - position) < 1e-3f) return i;
    return -1;
}

// A light on the z axis outside a closed convex object: the quads stand on
// the edges of one closed loop around its outline, each far corner 240
// units beyond its end, straight away from the light.
TEST(VolumeMesh, AConvexObjectCastsOneClosedBand)
{
    TestMesh sphere;
    buildIcosphere(sphere);
    ASSERT_EQ(sphere.triangles.size(), 320u);
    ASSERT_EQ(sphere.edges.size(), 480u);
    const Vector light = {0, 0, 100};
    Volume v(sphere, light);
    ASSERT_GT(v.quads(), 8);
    ASSERT_LT(v.quads(), 250);

    std::map<int, std::vector<int>> neighbours;
    for (int n = 0; n < v.quads(); n++) {
        const Vertex* q = v.mesh->vertices + 4 * n;
        int ends[2] = {vertexAt(sphere, q[0].position - 2 * q[0].normal),
                       vertexAt(sphere, q[1].position - 2 * q[1].normal)};
        ASSERT_GE(ends[0], 0) << n;
        ASSERT_GE(ends[1], 0) << n;
        for (int e = 0; e < 2; e++) {
            Vector p = sphere.vertices[ends[e]].position;
            Vector far = q[2 + e].position;
            EXPECT_NEAR(length(far - p), 240.0f, 1e-3f) << n;
            EXPECT_NEAR(dot(normalize(far - p), normalize(p - light)), 1.0f, 1e-5f) << n;
        }
        neighbours[ends[0]].push_back(ends[1]);
        neighbours[ends[1]].push_back(ends[0]);
    }
    // Every end shared by exactly two quads, and one walk visits them all.
    for (const auto& [vertex, next] : neighbours) EXPECT_EQ(next.size(), 2u) << vertex;
    int start = neighbours.begin()->first, previous = -1, at = start, steps = 0;
    do {
        const std::vector<int>& next = neighbours[at];
        int step = next[0] != previous ? next[0] : next[1];
        previous = at;
        at = step;
        steps++;
    } while (at != start && steps <= v.quads());
    EXPECT_EQ(steps, v.quads());
}

// ---- the scene in a GL context ---------------------------------------------

class VolumesScene : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testing::internal::CaptureStdout();
        volumes_load();
        loadOutput = testing::internal::GetCapturedStdout();
    }
    void TearDown() override { volumes_exit(); }

    // One frame, finished as a swap would finish it: the driver keeps the
    // vertex data of queued draws until then.
    static void frameAt(int milliseconds)
    {
        timer_current = milliseconds;
        timer_float = milliseconds / 1000.0f;
        volumes_render();
        glFinish();
    }

    std::string loadOutput;
};

TEST_F(VolumesScene, LoadReportsTheObjectClosedAndAFrameRestoresTheState)
{
    EXPECT_EQ(loadOutput.rfind("calculating polygon adjacency\nedges ", 0), 0u) << loadOutput;
    EXPECT_NE(loadOutput.find(" boundary edges 0\nedges shared by more than 2 triangles: 0\n"),
              std::string::npos)
        << loadOutput;

    const GLint stackDepth = testgl::getInt(GL_MODELVIEW_STACK_DEPTH);
    frameAt(20000);
    EXPECT_EQ(testgl::getInt(GL_MODELVIEW_STACK_DEPTH), stackDepth);
    EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(testgl::getInt(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(testgl::getInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(testgl::isEnabled(GL_CULL_FACE));
    EXPECT_FALSE(testgl::isEnabled(GL_BLEND));
    EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_GEN_S));
}

// A framebuffer of its own with colour and depth, bound, with the viewport
// and the window size set to it, as a window of that size would have them.
class OffscreenWindow {
public:
    OffscreenWindow(int width, int height) : width_(width), height_(height)
    {
        glGenFramebuffersEXT(1, &fbo_);
        glGenRenderbuffersEXT(1, &colour_);
        glGenRenderbuffersEXT(1, &depth_);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour_);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour_);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth_);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth_);
        complete_ = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        glViewport(0, 0, width, height);
        screenWidth = float(width);
        screenHeight = float(height);
    }
    ~OffscreenWindow()
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &fbo_);
        glDeleteRenderbuffersEXT(1, &colour_);
        glDeleteRenderbuffersEXT(1, &depth_);
    }
    bool complete() const { return complete_; }
    // RGBA, rows bottom-up.
    std::vector<unsigned char> pixels() const
    {
        std::vector<unsigned char> rgba(size_t(width_) * height_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

private:
    int width_, height_;
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    bool complete_ = false;
};

// Rows counted from the top, columns from the left; empty while bottom < top.
struct Box {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    void add(int row, int column)
    {
        top = std::min(top, row), bottom = std::max(bottom, row);
        left = std::min(left, column), right = std::max(right, column);
    }
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

// The window's pixels that differ between a frame with the title's texels
// set to `texels` and one with them black: where the title quad shows
// those texels.
Box titleOnScreen(int width, int height, GLuint title, const std::vector<unsigned char>& texels)
{
    auto frameWith = [&](const std::vector<unsigned char>& t) {
        glBindTexture(GL_TEXTURE_2D, title);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 256, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        timer_current = 8000;
        timer_float = 8.0f;
        volumes_render();
        glFinish();
    };
    OffscreenWindow window(width, height);
    EXPECT_TRUE(window.complete());
    frameWith(texels);
    const std::vector<unsigned char> shown = window.pixels();
    frameWith(std::vector<unsigned char>(texels.size(), 0));
    const std::vector<unsigned char> black = window.pixels();
    Box box;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const size_t i = (size_t(y) * width + x) * 4;
            if (!std::equal(&shown[i], &shown[i] + 3, &black[i])) box.add(height - 1 - y, x);
        }
    return box;
}

// The title is the last texture that loading uploaded, and stays bound.
GLuint titleTexture()
{
    const GLint title = testgl::getInt(GL_TEXTURE_BINDING_2D);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    return GLuint(title);
}

// An offscreen 1024 x 768 frame: the title's texels are made white, then
// black, and the pixels that differ between the two frames are the quad.
TEST_F(VolumesScene, TitleQuadTopEdgeIsAt356PixelsIn768)
{
    const GLuint title = titleTexture();
    const Box quad = titleOnScreen(1024, 768, title, std::vector<unsigned char>(512 * 256 * 4, 255));
    EXPECT_EQ(quad.top, 356);
    EXPECT_EQ(quad.bottom, 356 + 255);
    EXPECT_EQ(quad.left, 0);
    EXPECT_EQ(quad.right, 511);
}

// Where a title texel is at least `level` in some channel: its box in the
// bitmap, rows from the first (which the title shows at the top), and
// texels that are white there and black elsewhere.
struct TitleMask {
    Box box;
    std::vector<unsigned char> texels;
};
TitleMask titleMask(const std::vector<unsigned char>& title, unsigned char level)
{
    TitleMask mask{{}, std::vector<unsigned char>(title.size(), 0)};
    for (int row = 0; row < 256; row++)
        for (int column = 0; column < 512; column++) {
            const size_t i = (size_t(row) * 512 + column) * 4;
            if (std::max({title[i], title[i + 1], title[i + 2]}) < level) continue;
            mask.box.add(row, column);
            std::fill_n(&mask.texels[i], 4, 255);
        }
    return mask;
}

// The title's lettering (its texels at half brightness or more in some
// channel) in every window the program opens and every video it exports:
// at least 64 pixels from the left edge, inside the margin that overscan
// and projectors cut, and whole, its last row on screen with its glow (the
// texels of 3 levels or more). The sizes come from the program's own
// options, and the exports' 720p and 1080p presets.
TEST_F(VolumesScene, TitleStaysWholeAndItsLetteringClearOfTheLeftEdgeInEveryWindow)
{
    const GLuint title = titleTexture();
    std::vector<unsigned char> texels(512 * 256 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const TitleMask lettering = titleMask(texels, 128), glow = titleMask(texels, 3);
    ASSERT_GT(lettering.box.height(), 40) << "the title holds no lettering";

    std::vector<std::pair<int, int>> sizes;
    for (const char* option : {"-lores", "-medres", "-hires", "-wide"}) {
        char name[] = "vorne";
        char* argv[] = {name, const_cast<char*>(option)};
        bool fullScreen = true;
        readOptions(2, argv, fullScreen);
        sizes.push_back({int(defaultWidth), int(defaultHeight)});
    }
    sizes.push_back({1280, 720});
    sizes.push_back({1920, 1080});

    std::printf("window     lettering: left margin, bottom margin; glow: bottom margin (pixels)\n");
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Box letters = titleOnScreen(width, height, title, lettering.texels);
        const Box light = titleOnScreen(width, height, title, glow.texels);
        std::printf("%4dx%-4d  %11d %14d %20d\n", width, height, letters.left, height - 1 - letters.bottom,
                    height - 1 - light.bottom);
        EXPECT_GE(letters.left, 64);
        EXPECT_EQ(letters.width(), lettering.box.width());
        // A placement between pixel rows spreads the edge rows over one more.
        for (const auto& [shown, inBitmap] : {std::pair{letters, lettering.box}, std::pair{light, glow.box}}) {
            EXPECT_GE(shown.height(), inBitmap.height()) << "the title is cut";
            EXPECT_LE(shown.height(), inBitmap.height() + 1);
            EXPECT_LT(shown.bottom, height - 1) << "the title reaches the bottom edge";
        }
    }
}

// Bytes the allocator holds for the program: the sanitizer's count in the
// sanitizer build, the C library's otherwise.
size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Each frame deletes the volume mesh and builds a new one; after a warm-up
// (the driver settles its caches) thousands of frames hold no more memory.
// A volume mesh is about 44 kB, so losing one per frame would show as tens
// of megabytes.
TEST_F(VolumesScene, RebuildingTheVolumesEveryFrameLosesNoMemory)
{
    int ms = 0;
    for (int i = 0; i < 300; i++) frameAt(ms += 37);
    const size_t before = allocatedBytes();
    for (int i = 0; i < 2000; i++) frameAt(ms += 37);
    const size_t after = allocatedBytes();
    EXPECT_LT(after, before + 256 * 1024) << "grew by " << (after - before) << " bytes";
}

}  // namespace
