#include "assets/render_state.h"

#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using RenderState = GLTest;

TEST_F(RenderState, InitEnablesTexturingDepthAndBackFaceCulling)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    SR::init();
    EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(testgl::isEnabled(GL_CULL_FACE));
    EXPECT_EQ(testgl::getInt(GL_CULL_FACE_MODE), GL_BACK);
}

TEST_F(RenderState, PerspectiveOf90DegreesGivesTheUnitFrustum)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SR::setPerspective(90, 1, 0.01f, 1000);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
    // glFrustum(-0.01, 0.01, -0.01, 0.01, 0.01, 1000).
    double n = 0.01f, f = 1000;
    EXPECT_FLOAT_EQ(m[0], 1.0f);   // 2n / (r - l)
    EXPECT_FLOAT_EQ(m[5], 1.0f);   // 2n / (t - b)
    EXPECT_FLOAT_EQ(m[8], 0.0f);   // symmetric
    EXPECT_FLOAT_EQ(m[9], 0.0f);
    EXPECT_FLOAT_EQ(m[10], static_cast<float>(-(f + n) / (f - n)));
    EXPECT_FLOAT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[14], static_cast<float>(-2 * f * n / (f - n)));
}

TEST_F(RenderState, PerspectiveMultipliesTheCurrentMatrix)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 2, 2);
    SR::setPerspective(90, 2, 1, 10);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_FLOAT_EQ(m[0], 2.0f * 1.0f / 2.0f);  // scale x (2n / (r - l)), right = aspect
    EXPECT_FLOAT_EQ(m[5], 2.0f);
}

// Draws one triangle over the window centre in normalised coordinates.
void triangle(bool clockwise)
{
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.9f, -0.9f);
    if (clockwise) {
        glVertex2f(0.0f, 0.9f);
        glVertex2f(0.9f, -0.9f);
    } else {
        glVertex2f(0.9f, -0.9f);
        glVertex2f(0.0f, 0.9f);
    }
    glEnd();
}

TEST_F(RenderState, ClockwiseTrianglesAreCulled)
{
    triangle(true);
    EXPECT_EQ(testgl::pixel(32, 24)[0], 0);
    triangle(false);
    EXPECT_EQ(testgl::pixel(32, 24)[0], 255);
}

TEST_F(RenderState, UploadReadsTightlyPackedRowsBottomFirst)
{
    // 3 pixels wide: 9-byte rows, read back to back without padding.
    std::vector<unsigned char> rgb(3 * 2 * 3);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<unsigned char>(10 * i + 1);
    GLuint name = SR::uploadTexture(rgb.data(), 3, 2, 24, 0);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(testgl::getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    std::vector<unsigned char> back(rgb.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, rgb);

    GLint wrap = 0, filter = 0, format = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_EQ(format, GL_RGB8);
}

TEST_F(RenderState, UploadOfOtherDepthsGivesAnEmptyTexture)
{
    unsigned char pixels[8] = {};
    SR::uploadTexture(pixels, 2, 2, 16, 0);
    EXPECT_EQ(testgl::getInt(GL_TEXTURE_BINDING_2D) != 0, true);
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
}

TEST_F(RenderState, SetTextureIgnoresTheUnit)
{
    unsigned char pixels[3] = {1, 2, 3};
    GLuint a = SR::uploadTexture(pixels, 1, 1, 24, 0);
    GLuint b = SR::uploadTexture(pixels, 1, 1, 24, 0);
    glDisable(GL_TEXTURE_2D);
    SR::setTexture(1, a);
    SR::setTexture(0, b);
    EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(testgl::getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(testgl::getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(b));
}

}  // namespace
