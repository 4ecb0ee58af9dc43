#include "offscreen/exact_blur.h"

#include "offscreen/render_target.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using testgl::windowHeight;
using testgl::windowWidth;
using testgl::Rgb;
using testgl::rgb;

// The source colours of the picture's quadrants.
const Rgb bottomLeft{200, 100, 40}, bottomRight{40, 220, 120};
const Rgb topLeft{120, 40, 240}, topRight{252, 252, 252};

Rgb quadrants(int x, int y)
{
    if (y < windowHeight / 2) return x < windowWidth / 2 ? bottomLeft : bottomRight;
    return x < windowWidth / 2 ? topLeft : topRight;
}

// A target of the window's size holding a picture of opaque colours (the
// quadrants unless a test uploads another), bound as the blur's source with
// the window as the drawing surface.
class Blur : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        rt.create(windowWidth, windowHeight, 0);
        upload(quadrants);
        rt.bind();
    }
    void TearDown() override { rt.end(); }

    void upload(Rgb (*colour)(int x, int y))
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < windowHeight; y++)
            for (int x = 0; x < windowWidth; x++) {
                Rgb c = colour(x, y);
                pixels.insert(pixels.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
            }
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, rt.texture);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, windowWidth, windowHeight, GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels.data());
    }

    RenderTarget rt;
};

// Each channel of `got` is `weight` times that of `source`, give or take
// `slack` steps of rounding.
void expectWeighted(Rgb got, Rgb source, double weight, int slack)
{
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(got[c], source[c] * weight, slack) << "channel " << c;
}

// The four quadrant centres of the window.
void expectQuadrants(double weight, int slack)
{
    expectWeighted(rgb(testgl::pixel(16, 12)), bottomLeft, weight, slack);
    expectWeighted(rgb(testgl::pixel(48, 12)), bottomRight, weight, slack);
    expectWeighted(rgb(testgl::pixel(16, 36)), topLeft, weight, slack);
    expectWeighted(rgb(testgl::pixel(48, 36)), topRight, weight, slack);
}

TEST_F(Blur, OneLayerAddsThePictureAtWeightPointFifteen)
{
    renderBlur(1, 0.3f, rt.width, rt.height);
    expectQuadrants(0.15, 1);
}

// With spread 0 every layer shows the same picture; the weights
// 0.15, 0.1125, 0.075, 0.0375 add up to 0.375.
TEST_F(Blur, SpreadZeroStacksTheUnmagnifiedPictureWithTheSummedWeight)
{
    renderBlur(4, 0.0f, rt.width, rt.height);
    expectQuadrants(0.375, 2);
}

const Rgb frameColour{240, 0, 0}, insideColour{0, 0, 240};

// The outer quarter of the picture on every side is the frame; the middle
// half, inside it.
Rgb framed(int x, int y)
{
    bool inside = x >= windowWidth / 4 && x < windowWidth * 3 / 4 && y >= windowHeight / 4 &&
                  y < windowHeight * 3 / 4;
    return inside ? insideColour : frameColour;
}

// Layer 1 (weight 0.075) shows the picture's middle 40% stretched over the
// window, so at the window's edges it samples 30% in from each picture edge,
// inside the frame, where layer 0 (weight 0.15) still samples the frame.
TEST_F(Blur, LaterLayersAreMagnifiedAboutTheCentreWithFallingWeight)
{
    upload(framed);
    rt.bind();
    renderBlur(2, 0.3f, rt.width, rt.height);
    for (auto [x, y] : {std::array<int, 2>{0, 0}, {63, 47}, {6, 24}, {32, 45}}) {
        Rgb p = rgb(testgl::pixel(x, y));
        EXPECT_NEAR(p[0], 0.15 * frameColour[0], 1) << x << ", " << y;
        EXPECT_NEAR(p[2], 0.075 * insideColour[2], 1) << x << ", " << y;
    }
    expectWeighted(rgb(testgl::pixel(32, 24)), insideColour, 0.225, 1);
}

TEST_F(Blur, CountZeroDrawsNothing)
{
    glClearColor(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderBlur(0, 0.05f, rt.width, rt.height);
    renderBlur(-3, 0.05f, rt.width, rt.height);
    EXPECT_EQ(rgb(testgl::pixel(16, 12)), (Rgb{10, 20, 30}));
    EXPECT_EQ(rgb(testgl::pixel(48, 36)), (Rgb{10, 20, 30}));
}

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// Whatever the state before and however many layers, none and a negative
// count included: depth test and depth writes on, blending off, both
// matrices as found, GL_MODELVIEW selected.
TEST_F(Blur, LeavesDepthOnBlendingOffAndTheMatricesAsFound)
{
    for (int count : {-3, 0, 1, 41}) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScalef(2, 3, 4);
        auto modelview = matrix(GL_MODELVIEW_MATRIX);
        auto projection = matrix(GL_PROJECTION_MATRIX);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);

        renderBlur(count, 0.05f, rt.width, rt.height);
        EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST)) << count;
        EXPECT_EQ(testgl::getInt(GL_DEPTH_WRITEMASK), GL_TRUE) << count;
        EXPECT_FALSE(testgl::isEnabled(GL_BLEND)) << count;
        EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW) << count;
        EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview) << count;
        EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection) << count;
        EXPECT_EQ(testgl::getInt(GL_BLEND_SRC), GL_SRC_ALPHA) << count;
        EXPECT_EQ(testgl::getInt(GL_BLEND_DST), GL_ONE) << count;
    }
}

}  // namespace
