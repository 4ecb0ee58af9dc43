#include "offscreen/quads.h"

#include "assets/render_state.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using testgl::windowHeight;
using testgl::windowWidth;

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// Window pixel (x, y) counted from the top-left, as the quads take them.
std::array<uint8_t, 4> topLeftPixel(int x, int y)
{
    return testgl::pixel(x, windowHeight - 1 - y);
}

// A 2x2 texture with nearest filtering: bitmap row 0 red, green; row 1 blue, white.
GLuint quadrantTexture()
{
    unsigned char pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    GLuint name = SR::uploadTexture(pixels, 2, 2, 24, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

using Quads = GLTest;

TEST_F(Quads, BlockCoversExactlyItsRectangleInWindowPixels)
{
    drawBlock(8, 4, 16, 8, 1, 1, 0, 1);
    EXPECT_EQ(topLeftPixel(8, 4)[0], 255);
    EXPECT_EQ(topLeftPixel(23, 11)[1], 255);
    EXPECT_EQ(topLeftPixel(7, 4)[0], 0);
    EXPECT_EQ(topLeftPixel(24, 4)[0], 0);
    EXPECT_EQ(topLeftPixel(8, 3)[0], 0);
    EXPECT_EQ(topLeftPixel(8, 12)[0], 0);
}

TEST_F(Quads, BlockOpacityZeroLeavesThePictureAndOneCoversIt)
{
    SR::clear(0, 0, 1, 1);
    drawBlock(0, 0, windowWidth, windowHeight, 1, 0, 0, 0);
    EXPECT_EQ(topLeftPixel(5, 5)[2], 255);
    drawBlock(0, 0, windowWidth, windowHeight, 1, 0, 0, 1);
    auto p = topLeftPixel(5, 5);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 0);
}

TEST_F(Quads, BitmapPutsTextureOriginAtTheTopLeft)
{
    quadrantTexture();
    drawBitmap(0, 0, windowWidth, windowHeight, 1, 1, 0, 0);
    // v grows downward: bitmap row 0 fills the top half.
    EXPECT_EQ(topLeftPixel(8, 6), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(topLeftPixel(56, 6), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(topLeftPixel(8, 40), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(topLeftPixel(56, 40), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST_F(Quads, RaisingVScrollsTheTextureUpward)
{
    quadrantTexture();
    drawBitmap(0, 0, windowWidth, windowHeight, 1, 1, 0, 0.5f);
    // Half a texture up: row 1 is now at the top, row 0 (repeated) below it.
    EXPECT_EQ(topLeftPixel(8, 6)[2], 255);
    EXPECT_EQ(topLeftPixel(8, 40)[0], 255);
    EXPECT_EQ(topLeftPixel(8, 40)[2], 0);
}

TEST_F(Quads, BothRestoreMatricesAndLeaveTheirState)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SR::setPerspective(60, 1.5f, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    auto projection = matrix(GL_PROJECTION_MATRIX);
    auto modelview = matrix(GL_MODELVIEW_MATRIX);

    for (int which = 0; which < 2; which++) {
        glMatrixMode(GL_PROJECTION);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
        if (which == 0) drawBlock(0, 0, 10, 10, 1, 0, 0, 0.5f);
        else drawBitmap(0, 0, 10, 10, 1, 1, 0, 0);
        SCOPED_TRACE(which == 0 ? "drawBlock" : "drawBitmap");
        EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(testgl::getInt(GL_DEPTH_WRITEMASK), GL_TRUE);
        float color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        EXPECT_EQ(color[0], 1.0f);
        EXPECT_EQ(color[3], 1.0f);
        if (which == 0) {
            EXPECT_FALSE(testgl::isEnabled(GL_BLEND));
            EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_2D));
        } else {
            // Texturing and blending are the caller's.
            EXPECT_TRUE(testgl::isEnabled(GL_BLEND));
            EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_2D));
        }
    }
}

TEST_F(Quads, SurviveBackFaceCullingAndIgnoreDepth)
{
    // A full-window quad at the near plane fills the depth buffer first.
    glDepthFunc(GL_LESS);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    ASSERT_TRUE(testgl::isEnabled(GL_CULL_FACE));
    drawBlock(0, 0, windowWidth, windowHeight, 0, 1, 0, 1);
    EXPECT_EQ(topLeftPixel(30, 20)[1], 255);
}

}  // namespace
