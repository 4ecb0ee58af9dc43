#include "offscreen/render_target.h"

#include "assets/render_state.h"
#include "offscreen/quads.h"
#include "support/child.h"
#include "support/gl_context.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>

namespace {

using testgl::windowHeight;
using testgl::windowWidth;
using testgl::Rgb;
using testgl::rgb;

// An untextured rectangle in normalised device coordinates at depth z,
// counter-clockwise so that culling keeps it.
void flatQuad(float x0, float y0, float x1, float y1, float z, Rgb colour)
{
    pushScreenSpace();
    glDisable(GL_TEXTURE_2D);
    glColor3ub(colour[0], colour[1], colour[2]);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    popScreenSpace();
}

// The whole viewport, textured from (u0, v0) at the bottom-left to (u1, v1)
// at the top-right, without depth test.
void texturedQuad(float u0, float v0, float u1, float v1)
{
    pushScreenSpace();
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(-1, -1);
    glTexCoord2f(u1, v0);
    glVertex2f(1, -1);
    glTexCoord2f(u1, v1);
    glVertex2f(1, 1);
    glTexCoord2f(u0, v1);
    glVertex2f(-1, 1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    popScreenSpace();
}

const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// Fills the target with four quadrants: bottom-left red, bottom-right green,
// top-left blue, top-right white; drawing goes back to the window after.
void drawQuadrants(RenderTarget& rt)
{
    glViewport(0, 0, rt.width, rt.height);
    rt.begin();
    SR::clear(0, 0, 0, 1);
    flatQuad(-1, -1, 0, 0, 0, red);
    flatQuad(0, -1, 1, 0, 0, green);
    flatQuad(-1, 0, 0, 1, 0, blue);
    flatQuad(0, 0, 1, 1, 0, white);
    rt.bind();
    glViewport(0, 0, windowWidth, windowHeight);
}

// Shows the target's whole picture over the window.
void showTarget(RenderTarget& rt)
{
    rt.bind();
    SR::clear(0, 0, 0, 1);
    texturedQuad(0, 0, rt.width, rt.height);
    rt.end();
}

using RenderTargets = GLTest;

TEST_F(RenderTargets, CreateMakesTheObjectsAndLeavesDrawingOnTheWindow)
{
    RenderTarget rt;
    EXPECT_EQ(rt.create(32, 16, 0), 1);
    EXPECT_EQ(rt.width, 32);
    EXPECT_EQ(rt.height, 16);
    EXPECT_EQ(testgl::getInt(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(testgl::getInt(GL_TEXTURE_BINDING_RECTANGLE_ARB), static_cast<GLint>(rt.texture));
    EXPECT_EQ(testgl::getInt(GL_RENDERBUFFER_BINDING_EXT), static_cast<GLint>(rt.depthBuffer));
    EXPECT_NE(rt.framebuffer, 0u);
    EXPECT_NE(rt.depthBuffer, 0u);

    GLint width = 0, height = 0, format = 0, depthBits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_DEPTH_SIZE_EXT, &depthBits);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(format, GL_RGBA);
    EXPECT_EQ(depthBits, 24);

    SR::clear(1, 0, 0, 1);
    EXPECT_EQ(rgb(testgl::pixel(3, 3)), red);
    rt.begin();
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    rt.bind();
    rt.end();
}

// The window's depth buffer is cleared to the near plane, where nothing
// passes; the target's own depth buffer still sorts what is drawn into it.
TEST_F(RenderTargets, DepthTestingUsesTheTargetsOwnDepthBuffer)
{
    RenderTarget rt;
    rt.create(32, 16, 0);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);

    glViewport(0, 0, rt.width, rt.height);
    rt.begin();
    SR::clear(0, 0, 0, 1);
    flatQuad(-1, -1, 1, 1, -0.5f, green);
    flatQuad(-1, -1, 1, 1, 0.5f, red);    // behind: hidden
    flatQuad(-1, -1, 0, 1, -0.8f, blue);  // in front, left half
    EXPECT_EQ(rgb(testgl::pixel(4, 8)), blue);
    EXPECT_EQ(rgb(testgl::pixel(28, 8)), green);
    rt.bind();
    glViewport(0, 0, windowWidth, windowHeight);

    GLfloat depth = 1.0f;
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 0.0f) << "the window's depth buffer was written";
    rt.end();
}

// Pixel coordinates: (0, 0)-(width, height) spans the whole picture once;
// beyond the edges the nearest edge pixel repeats.
TEST_F(RenderTargets, BoundTextureShowsThePictureInPixelCoordinatesClampedAtTheEdges)
{
    RenderTarget rt;
    rt.create(32, 16, 0);
    drawQuadrants(rt);

    showTarget(rt);
    EXPECT_EQ(rgb(testgl::pixel(16, 12)), red);
    EXPECT_EQ(rgb(testgl::pixel(48, 12)), green);
    EXPECT_EQ(rgb(testgl::pixel(16, 36)), blue);
    EXPECT_EQ(rgb(testgl::pixel(48, 36)), white);

    // Three picture widths and heights over the window: the outer thirds
    // lie outside the picture.
    rt.bind();
    texturedQuad(-32, -16, 64, 32);
    rt.end();
    EXPECT_EQ(rgb(testgl::pixel(1, 1)), red);
    EXPECT_EQ(rgb(testgl::pixel(62, 1)), green);
    EXPECT_EQ(rgb(testgl::pixel(1, 46)), blue);
    EXPECT_EQ(rgb(testgl::pixel(62, 46)), white);
    EXPECT_EQ(rgb(testgl::pixel(1, 20)), red) << "left edge, lower half";
}

TEST_F(RenderTargets, TwoTargetsKeepTheirOwnPictures)
{
    RenderTarget a, b;
    a.create(16, 16, 0);
    b.create(8, 4, 0);
    EXPECT_NE(a.framebuffer, b.framebuffer);
    EXPECT_NE(a.texture, b.texture);
    EXPECT_NE(a.depthBuffer, b.depthBuffer);

    glViewport(0, 0, a.width, a.height);
    a.begin();
    SR::clear(1, 0, 0, 1);
    glViewport(0, 0, b.width, b.height);
    b.begin();
    SR::clear(0, 0, 1, 1);
    b.bind();
    glViewport(0, 0, windowWidth, windowHeight);

    showTarget(a);
    EXPECT_EQ(rgb(testgl::pixel(32, 24)), red);
    showTarget(b);
    EXPECT_EQ(rgb(testgl::pixel(32, 24)), blue);
}

// While bound, the rectangle texture wins over an enabled 2D texture; after
// end the 2D texture applies again and the rectangle binding stays.
TEST_F(RenderTargets, EndGivesTexturingBackTo2DTextures)
{
    RenderTarget rt;
    rt.create(16, 16, 0);
    drawQuadrants(rt);
    unsigned char greenPixel[] = {0, 255, 0};
    SR::uploadTexture(greenPixel, 1, 1, 24, 0);

    rt.bind();
    EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_RECTANGLE_ARB));
    texturedQuad(0, 0, rt.width, rt.height);
    EXPECT_EQ(rgb(testgl::pixel(62, 46)), white);

    rt.end();
    EXPECT_FALSE(testgl::isEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_TRUE(testgl::isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(testgl::getInt(GL_TEXTURE_BINDING_RECTANGLE_ARB), static_cast<GLint>(rt.texture));
    texturedQuad(0, 0, 1, 1);
    EXPECT_EQ(rgb(testgl::pixel(62, 46)), green);
}

// The program itself, on a driver that hides one of the two extensions:
// it ends through the exit message instead of calling a missing entry point.
TEST(RenderTargetDriver, MissingExtensionEndsTheProgramNamingIt)
{
    // Mesa grumbles on standard output about overriding an extension it
    // counts as always present, and hides it all the same.
    const std::string mesaWarning = "(Warning: extension '[A-Za-z_]+' cannot be disabled\n)?";
    // The scenes loaded before the first render target print their report.
    const std::string loadingReport = "(calculating polygon adjacency\n(edges [^\n]*\n){2})?";
    for (const char* extension : {"GL_EXT_framebuffer_object", "GL_ARB_texture_rectangle"}) {
        XServer server;
        ASSERT_FALSE(server.display().empty());
        ChildResult run = runProgram(
            VORNE_SOURCE_DIR, {"/usr/bin/timeout", "60", VORNE_BINARY, "-win", "-nosound"},
            {"DISPLAY=" + server.display(), std::string("MESA_EXTENSION_OVERRIDE=-") + extension});
        EXPECT_EQ(run.status, 255) << extension << ": " << run.output;
        const std::string expected = mesaWarning + "Using GLEW [0-9.]+\n" + loadingReport +
                                     "Render target: the OpenGL driver lacks " + extension + "\\.\n\n";
        EXPECT_TRUE(std::regex_match(run.output, std::regex(expected))) << run.output;
    }
}

}  // namespace
