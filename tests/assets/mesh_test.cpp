// Drawing a mesh through its material: client arrays, texture orientation,
// normals for sphere mapping, two-sided meshes and meshes without material.
#include "assets/mesh.h"
#include "assets/render_state.h"
#include "support/drawing.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace testgl;

using MeshRenderTest = GLTest;

// A 64 x 48 texture, one texel per window pixel, drawn as a full-viewport
// quad: the bitmap's first row must land on the bottom row of the window.
TEST_F(MeshRenderTest, TexturedQuadShowsTheBitmapBottomRowFirst)
{
    const int w = testgl::windowWidth, h = testgl::windowHeight;
    auto color = [](unsigned x, unsigned y) {
        return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - x * 2), 255};
    };
    Bitmap* image = makeBitmap(w, h, 24, color);
    MaterialPtr material{SR::createMaterial(image, nullptr, 0)};
    delete image;
    glColor4f(1, 1, 1, 1);

    Mesh mesh;
    makeQuad(mesh, true);
    mesh.material = material.get();
    mesh.render();

    std::vector<uint8_t> rgba = testgl::readBack();
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            std::array<uint8_t, 4> want = color(x, y);
            const uint8_t* got = &rgba[(y * w + x) * 4];
            for (int c = 0; c < 3; c++)
                if (std::abs(got[c] - want[c]) > 2) {
                    if (wrong++ < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": "
                                      << int(got[c]) << " instead of " << int(want[c]);
                }
        }
    EXPECT_EQ(wrong, 0);
    expectClientArraysOff();
    mesh.destroy();
}

// With an orthographic camera two units in front of the quad, a sphere map
// sends the eye ray's reflection about the normal (1,0,1) to s > 0.5 and
// about (-1,0,1) to s < 0.5 everywhere on the quad. The texture is red on
// its left half and green on its right half, so the picture says which
// normals the draw used: the array's, not the current normal.
TEST_F(MeshRenderTest, SphereMappedDrawSendsTheVertexNormals)
{
    Bitmap* image = makeBitmap(2, 1, 24, [](unsigned x, unsigned) {
        return x == 0 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255};
    });
    MaterialPtr material{SR::createMaterial(image, nullptr, 0)};
    delete image;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    material->sphereMap = 1;
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, 0, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -2);
    glColor4f(1, 1, 1, 1);

    const float k = std::sqrt(0.5f);
    struct Case {
        Vector arrayNormal, currentNormal;
        uint8_t red, green;
    } cases[] = {{{k, 0, k}, {-k, 0, k}, 0, 255}, {{-k, 0, k}, {k, 0, k}, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red ? "array normals point left" : "array normals point right");
        SR::clear(0, 0, 0, 1);
        Mesh mesh;
        makeQuad(mesh, true, c.arrayNormal);
        mesh.material = material.get();
        glNormal3f(c.currentNormal.x, c.currentNormal.y, c.currentNormal.z);
        mesh.render();
        for (auto [x, y] : {std::pair{32, 24}, {2, 2}, {61, 45}}) {
            std::array<uint8_t, 4> p = testgl::pixel(x, y);
            EXPECT_EQ(p[0], c.red) << x << "," << y;
            EXPECT_EQ(p[1], c.green) << x << "," << y;
        }
        expectClientArraysOff();
        EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_S));
        mesh.destroy();
    }
}

// With lighting on, a quad whose array normals face away from the light is
// dark only if the draw reads them; a plain material must light it with the
// current normal instead.
TEST_F(MeshRenderTest, PlainDrawSendsNoNormals)
{
    MaterialPtr material{solidMaterial(255, 255, 255)};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glNormal3f(0, 0, 1);
    Mesh mesh;
    makeQuad(mesh, true, {0, 0, -1});
    mesh.material = material.get();
    glNormalPointer(GL_FLOAT, 0, nullptr);
    mesh.render();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    std::array<uint8_t, 4> p = testgl::pixel(32, 24);
    EXPECT_GT(p[0], 150) << "the quad was lit with the array's normals";
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, nullptr);
    expectClientArraysOff();
    mesh.destroy();
}

// Culling state before the draw, the mesh's flags and what must follow.
struct CullCase {
    bool cullBefore;
    uint32_t flags;
    bool drawsClockwiseQuad;
};

void PrintTo(const CullCase& c, std::ostream* os)
{
    *os << "culling " << (c.cullBefore ? "on" : "off") << ", flags " << c.flags;
}

class MeshCullTest : public GLTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(MeshCullTest, TwoSidedMeshesTurnCullingOffOnlyForTheDraw)
{
    const CullCase& c = GetParam();
    MaterialPtr material{solidMaterial(255, 255, 255)};
    if (c.cullBefore) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    Mesh mesh;
    makeQuad(mesh, false);
    mesh.flags = c.flags;
    mesh.material = material.get();
    mesh.render();
    EXPECT_EQ(testgl::litPixels() > 0, c.drawsClockwiseQuad);
    // A two-sided draw always leaves culling on; a one-sided one leaves it alone.
    EXPECT_EQ(isEnabled(GL_CULL_FACE), c.flags ? true : c.cullBefore);
    mesh.destroy();
}

INSTANTIATE_TEST_SUITE_P(Culling, MeshCullTest,
                         ::testing::Values(CullCase{true, 1, true}, CullCase{true, 0, false},
                                           CullCase{false, 0, true}, CullCase{false, 1, true}));

TEST_F(MeshRenderTest, MeshWithoutMaterialDrawsNothingAndChangesNothing)
{
    for (bool cullBefore : {true, false}) {
        SCOPED_TRACE(cullBefore ? "culling on" : "culling off");
        if (cullBefore) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        Mesh mesh;
        makeQuad(mesh, true);
        mesh.flags = 1;
        MeshBase* base = &mesh;
        base->render();
        EXPECT_EQ(testgl::litPixels(), 0);
        EXPECT_EQ(isEnabled(GL_CULL_FACE), cullBefore);
        expectClientArraysOff();
        mesh.destroy();
    }
}

TEST_F(MeshRenderTest, EmptyMeshDrawsNothing)
{
    MaterialPtr material{solidMaterial(255, 255, 255)};
    Mesh fresh;
    fresh.material = material.get();
    fresh.render();
    Mesh sized;
    sized.create(0, 0);
    sized.material = material.get();
    sized.render();
    EXPECT_EQ(testgl::litPixels(), 0);
    sized.destroy();
}

}  // namespace
