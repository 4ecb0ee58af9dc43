#include "scenes/metaballs.h"

#include "base/frame.h"
#include "base/gl.h"
#include "support/drawing.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Matrix = std::array<float, 16>;

Matrix matrix(GLenum which)
{
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

// Depth of the bound framebuffer at (x, y): 1 where nothing wrote depth.
float depthAt(int x, int y)
{
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

int brightestChannel()
{
    std::vector<uint8_t> rgba = testgl::readBack();
    int brightest = 0;
    for (size_t n = 0; n < rgba.size(); n += 4) brightest = std::max({brightest, int(rgba[n]), int(rgba[n + 1]), int(rgba[n + 2])});
    return brightest;
}

// The state both render functions leave behind: the square projection of
// the scene (x and y scaled alike whatever the window's shape), the
// model-view matrix as found, and the start-up's switches.
void expectStateAfterwards(const Matrix& modelview)
{
    Matrix p = matrix(GL_PROJECTION_MATRIX);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[5], 1.0f);
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(testgl::isEnabled(GL_CULL_FACE));
    EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(testgl::isEnabled(GL_BLEND));
    EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(testgl::getInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(testgl::getInt(GL_FRAMEBUFFER_BINDING_EXT), 0);
}

// The scene as the show loads it, from the data files.
class MetaballsScene : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        meta_load();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        modelview = matrix(GL_MODELVIEW_MATRIX);
    }
    void TearDown() override { meta_exit(); }

    const Metaballs& balls() { return *meta::state().metaballs; }

    Matrix modelview{};
};

TEST_F(MetaballsScene, LoadsTheFieldTheMaterialsAndTheTarget)
{
    const meta::State& s = meta::state();
    ASSERT_NE(s.mesh, nullptr);
    ASSERT_NE(s.metaballs, nullptr);
    EXPECT_EQ(s.metaballs->mesh, s.mesh);
    EXPECT_EQ(s.metaballs->gridSize, 48);
    EXPECT_EQ(s.mesh->vertexCapacity, 3000);
    EXPECT_EQ(s.mesh->indexCapacity, 3000);
    EXPECT_EQ(s.mesh->flags, 0u);
    ASSERT_NE(s.mesh->material, nullptr);
    EXPECT_NE(s.mesh->material->texture0, 0u);
    EXPECT_EQ(s.mesh->material->blendMode, 0u);
    EXPECT_EQ(s.mesh->material->sphereMap, 1u);
    ASSERT_NE(s.bg_material, nullptr);
    EXPECT_NE(s.bg_material->texture0, 0u);
    EXPECT_EQ(s.bg_material->sphereMap, 0u);
    EXPECT_EQ(s.rt.width, 256);
    EXPECT_EQ(s.rt.height, 256);
    EXPECT_NE(s.rt.framebuffer, 0u);
    for (int b = 0; b < 20; b++) EXPECT_EQ(dot(balls().balls[b].position, balls().balls[b].position), 0.0f);
}

// The twenty balls start merged at the centre, in front of the camera: the
// blob covers the middle of the picture, the corners show only the wall,
// which writes no depth.
TEST_F(MetaballsScene, PlainFrameDrawsTheBlobOverTheWallAndMovesTheBalls)
{
    timer_float = 53.0f;
    timer_delta = 0.1f;
    meta_render();
    expectStateAfterwards(modelview);
    EXPECT_LT(depthAt(testgl::windowWidth / 2, testgl::windowHeight / 2), 1.0f);
    EXPECT_EQ(depthAt(0, 0), 1.0f);
    EXPECT_EQ(depthAt(testgl::windowWidth - 1, testgl::windowHeight - 1), 1.0f);
    EXPECT_GT(brightestChannel(), 0);
    EXPECT_GT(balls().batchIndices, 0) << "the last batch stays in the mesh";

    // From rest, one frame accelerates each ball by 0.1 per unit of ball
    // time, and ball time runs 2.5 times as fast as demo time.
    for (int b = 0; b < 20; b++) EXPECT_NEAR(length(balls().balls[b].velocity), 0.1f * 2.5f * 0.1f, 1e-6f);

    // A frame without elapsed time draws the balls where they stand.
    std::vector<Metaballs::Ball> before(balls().balls, balls().balls + 20);
    timer_delta = 0.0f;
    meta_render();
    EXPECT_EQ(std::memcmp(before.data(), balls().balls, sizeof(Metaballs::Ball) * 20), 0);
    EXPECT_LT(depthAt(testgl::windowWidth / 2, testgl::windowHeight / 2), 1.0f);
}

// At a time where |sin(1.1 t)| is tiny the blur has one layer of weight
// 0.15, so nothing is brighter than 0.15 of full; where it is 1 the 41
// layers add up to far more. The blob itself is drawn into the target.
TEST_F(MetaballsScene, BlurredFrameDrawsIntoTheTargetAndShowsItThroughTheBlur)
{
    timer_float = 2.0f * float(M_PI) / 1.1f;
    timer_delta = 0.02f;
    meta_blur();
    expectStateAfterwards(modelview);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, testgl::windowWidth, testgl::windowHeight}));
    const int dim = brightestChannel();
    EXPECT_GT(dim, 0);
    EXPECT_LE(dim, 39);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, meta::state().rt.framebuffer);
    EXPECT_LT(depthAt(128, 128), 1.0f);
    EXPECT_EQ(depthAt(0, 0), 1.0f);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    timer_float = 2.5f * float(M_PI) / 1.1f;
    meta_blur();
    EXPECT_GT(brightestChannel(), dim);
}

// The wall replaces every pixel and depth is cleared, on the window and in
// the target, so the picture is the same whatever they held, even depth
// that would fail every test.
TEST_F(MetaballsScene, FramesIgnoreWhatTheBuffersHeld)
{
    const GLuint target = meta::state().rt.framebuffer;
    timer_float = 53.0f;
    timer_delta = 0.0f;
    for (void (*render)() : {meta_render, meta_blur}) {
        const testgl::PicturesOverHeldBuffers pictures = testgl::picturesOverHeldBuffers(render, {target});
        EXPECT_GT(testgl::litPixels(), 0);
        EXPECT_EQ(pictures.overMagenta, pictures.overBlack);
    }
}

// Width over height of the part of the bound framebuffer's w x h pixels
// where something wrote depth.
float depthExtentRatio(int w, int h)
{
    std::vector<float> depth(static_cast<size_t>(w) * h);
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    int left = w, right = -1, bottom = h, top = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (depth[static_cast<size_t>(y) * w + x] == 1.0f) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    if (right < 0) return 0.0f;
    return float(right - left + 1) / float(top - bottom + 1);
}

// The projection has aspect 1 whatever the window's shape, so the picture
// is stretched to the window: at t = 0 the twenty balls form one round blob
// on the camera's line of sight, which comes out as many times wider than
// tall as the window is, on a 4:3, a wide, a very wide and a tall window.
// meta_blur draws it round into its square target, whatever the window.
TEST_F(MetaballsScene, PictureIsStretchedToTheWindowsShape)
{
    const int shapes[][2] = {{320, 240}, {320, 200}, {384, 128}, {160, 240}};
    RenderTarget window;
    window.create(384, 240, 0);
    timer_float = 0.0f;
    timer_delta = 0.0f;
    for (const auto& shape : shapes) {
        const int w = shape[0], h = shape[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        screenWidth = float(w);
        screenHeight = float(h);
        window.begin();
        glViewport(0, 0, w, h);
        meta_render();
        const float aspect = float(w) / float(h);
        EXPECT_NEAR(depthExtentRatio(w, h), aspect, 0.04f * aspect) << "meta_render";
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

        meta_blur();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, meta::state().rt.framebuffer);
        EXPECT_NEAR(depthExtentRatio(256, 256), 1.0f, 0.04f) << "meta_blur's target";
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    screenWidth = testgl::windowWidth;
    screenHeight = testgl::windowHeight;
    glViewport(0, 0, testgl::windowWidth, testgl::windowHeight);
}

}  // namespace
