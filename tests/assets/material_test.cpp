#include "assets/material.h"
#include "assets/mesh.h"
#include "assets/render_state.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Materials live until the process ends in the program; tests free theirs.
using MaterialPtr = std::unique_ptr<Material>;
using testgl::isEnabled;
using testgl::getInt;

// A bitmap of w x h pixels, 3 or 4 bytes each, filled by `color(x, y)`
// with rows bottom first.
template <typename F>
Bitmap* makeBitmap(unsigned w, unsigned h, unsigned bpp, F color)
{
    Bitmap* b = new Bitmap;
    b->width = w;
    b->height = h;
    b->bpp = bpp;
    b->data = new uint8_t[w * h * bpp / 8];
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            std::array<uint8_t, 4> c = color(x, y);
            std::memcpy(b->data + (y * w + x) * (bpp / 8), c.data(), bpp / 8);
        }
    return b;
}

MaterialPtr solidMaterial(uint8_t r, uint8_t g, uint8_t b)
{
    Bitmap* image = makeBitmap(1, 1, 24, [&](unsigned, unsigned) {
        return std::array<uint8_t, 4>{r, g, b, 255};
    });
    MaterialPtr m{SR::createMaterial(image, nullptr, 0)};
    delete image;
    return m;
}

// A quad over the whole viewport at depth z, wound counter-clockwise (front
// facing) or clockwise, u and v running from 0 at the bottom left to 1.
void makeQuad(Mesh& mesh, bool counterClockwise, Vector normal = {0, 0, 1}, float z = 0)
{
    mesh.create(4, 2);
    mesh.addVertex({-1, -1, z}, normal, 0, 0);
    mesh.addVertex({1, -1, z}, normal, 1, 0);
    mesh.addVertex({1, 1, z}, normal, 1, 1);
    mesh.addVertex({-1, 1, z}, normal, 0, 1);
    if (counterClockwise) {
        mesh.addTriangle(0, 1, 2);
        mesh.addTriangle(0, 2, 3);
    } else {
        mesh.addTriangle(0, 2, 1);
        mesh.addTriangle(0, 3, 2);
    }
}

int litPixels()
{
    std::vector<uint8_t> rgba = testgl::readBack();
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] || rgba[i + 1] || rgba[i + 2]) lit++;
    return lit;
}

void expectClientArraysOff()
{
    EXPECT_FALSE(isEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(isEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(isEnabled(GL_NORMAL_ARRAY));
}

using MaterialTest = GLTest;

TEST_F(MaterialTest, CreateUploadsEachGivenImageAndKeepsTheBlendMode)
{
    Bitmap* a = makeBitmap(2, 1, 24, [](unsigned, unsigned) { return std::array<uint8_t, 4>{}; });
    Bitmap* b = makeBitmap(1, 2, 32, [](unsigned, unsigned) { return std::array<uint8_t, 4>{}; });

    MaterialPtr none{SR::createMaterial(nullptr, nullptr, 1)};
    EXPECT_EQ(none->texture0, 0u);
    EXPECT_EQ(none->texture1, 0u);
    EXPECT_EQ(none->blendMode, 1u);
    EXPECT_EQ(none->sphereMap, 0u);

    MaterialPtr both{SR::createMaterial(a, b, 0)};
    EXPECT_TRUE(glIsTexture(both->texture0));
    EXPECT_TRUE(glIsTexture(both->texture1));
    EXPECT_NE(both->texture0, both->texture1);
    glBindTexture(GL_TEXTURE_2D, both->texture1);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    // The images are only read.
    EXPECT_EQ(a->width, 2u);
    EXPECT_NE(a->data, nullptr);
    delete a;
    delete b;
}

TEST_F(MaterialTest, AdditiveBlendingIsSwitchedOnAndOffButTheFunctionStays)
{
    MaterialPtr m{SR::createMaterial(nullptr, nullptr, 1)};
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m->enable();
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
    m->disable();
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
}

TEST_F(MaterialTest, OpaqueMaterialLeavesBlendStateAlone)
{
    MaterialPtr m{SR::createMaterial(nullptr, nullptr, 0)};
    for (bool blendOn : {false, true}) {
        SCOPED_TRACE(blendOn ? "blend on before" : "blend off before");
        if (blendOn) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m->enable();
        EXPECT_EQ(isEnabled(GL_BLEND), blendOn);
        m->disable();
        EXPECT_EQ(isEnabled(GL_BLEND), blendOn);
        EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    }
}

TEST_F(MaterialTest, SphereMappingSwitchesTextureGenerationOnAndOff)
{
    MaterialPtr m{solidMaterial(255, 255, 255)};
    m->enable();
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_T));
    m->disable();

    m->sphereMap = 1;
    m->enable();
    EXPECT_TRUE(isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_GEN_T));
    for (GLenum coord : {GL_S, GL_T}) {
        GLint mode = 0;
        glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_SPHERE_MAP);
    }
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(m->texture0));
    m->disable();
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(isEnabled(GL_TEXTURE_GEN_T));
    // The texture stays bound and 2D texturing stays on.
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(m->texture0));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
}

TEST_F(MaterialTest, MaterialWithoutTextureKeepsTheBoundOne)
{
    MaterialPtr textured{solidMaterial(10, 20, 30)};
    MaterialPtr bare{SR::createMaterial(nullptr, nullptr, 0)};
    textured->enable();
    bare->enable();
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textured->texture0));
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
}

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
    EXPECT_EQ(litPixels() > 0, c.drawsClockwiseQuad);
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
        EXPECT_EQ(litPixels(), 0);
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
    EXPECT_EQ(litPixels(), 0);
    sized.destroy();
}

}  // namespace
