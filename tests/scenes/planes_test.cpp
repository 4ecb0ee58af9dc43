#include "scenes/planes.h"

#include "base/gl.h"
#include "core/timeline.h"
#include "support/drawing.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Depths = std::array<float, planes::count>;

Depths depths()
{
    Depths d;
    for (int i = 0; i < planes::count; i++) d[i] = planes::state().plane_pos[i];
    return d;
}

// Alpha of the current colour: after a frame, the opacity the nearest slot
// (drawn last) was drawn with.
float lastOpacity()
{
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    return colour[3];
}

void frame(float delta, void (*render)() = alpha_render)
{
    timer_delta = delta;
    render();
}

// The square alone, without textures: a frame moves and "draws" it with all
// the state changes, but the mesh has no material and puts nothing on screen.
class PlanesMotion : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        planes_init();
    }
    void TearDown() override { alpha_exit(); }
};

TEST_F(PlanesMotion, InitBuildsTheSquareAndStacksTheCopies)
{
    EXPECT_EQ(depths(), (Depths{0, 50, 100, 150, 200}));
    const Mesh* plane = planes::state().plane;
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->vertexCount, 4);
    EXPECT_EQ(plane->indexCount, 6);
    EXPECT_EQ(plane->flags & 1u, 1u);
    const int expected[6] = {1, 0, 2, 2, 3, 1};
    EXPECT_EQ(std::memcmp(plane->indices, expected, sizeof expected), 0);
    EXPECT_EQ(plane->vertices[1].position.x, 100.0f);
    EXPECT_EQ(plane->vertices[1].position.y, 100.0f);
    EXPECT_EQ(plane->vertices[2].v, 1.0f);
}

struct FirstFrame {
    float delta;
    Depths after;
    float opacity;  // of slot 0, the last one drawn
};

class PlanesFirstFrame : public PlanesMotion, public ::testing::WithParamInterface<FirstFrame> {};

TEST_P(PlanesFirstFrame, MovesWrapsAndFades)
{
    const FirstFrame& c = GetParam();
    frame(c.delta);
    Depths d = depths();
    for (int i = 0; i < planes::count; i++) EXPECT_FLOAT_EQ(d[i], c.after[i]) << "slot " << i;
    EXPECT_NEAR(lastOpacity(), c.opacity, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Planes, PlanesFirstFrame,
    ::testing::Values(
        FirstFrame{0.02f, {249, 49, 99, 149, 199}, 0.0125660f},
        // A copy at exactly 0 is drawn there, invisible, and does not wrap.
        FirstFrame{0.0f, {0, 50, 100, 150, 200}, 0.0f},
        FirstFrame{0.5f, {225, 25, 75, 125, 175}, 0.3090170f},
        FirstFrame{1.25f, {187.5f, 237.5f, 37.5f, 87.5f, 137.5f}, 0.7071068f},
        FirstFrame{2.5f, {125, 175, 225, 25, 75}, 1.0f},
        FirstFrame{3.75f, {62.5f, 112.5f, 162.5f, 212.5f, 12.5f}, 0.7071068f},
        // Landing on exactly 0 after the wrap: invisible again.
        FirstFrame{5.0f, {0, 50, 100, 150, 200}, 0.0f},
        // A long stall wraps only once per frame.
        FirstFrame{6.0f, {-50, 0, 50, 100, 150}, 0.5877853f}));

TEST_F(PlanesMotion, CopyThatReachesZeroWrapsOnALaterFrame)
{
    frame(1.0f);
    EXPECT_EQ(depths(), (Depths{200, 0, 50, 100, 150}));
    frame(0.0f);
    EXPECT_EQ(depths(), (Depths{200, 0, 50, 100, 150}));
    frame(0.02f);
    EXPECT_EQ(depths(), (Depths{199, 249, 49, 99, 149}));
}

TEST_F(PlanesMotion, RollFollowsTheFrameTime)
{
    const float before = planes::state().timer;
    frame(0.0f);
    EXPECT_EQ(planes::state().timer, before);
    frame(0.5f);
    EXPECT_FLOAT_EQ(planes::state().timer, before + 0.1f);
    frame(0.25f, alpha_render2);
    EXPECT_FLOAT_EQ(planes::state().timer, before + 0.15f);
}

// The scene as the show loads it, from the data files.
class PlanesScene : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        alpha_load();
    }
    void TearDown() override { alpha_exit(); }
};

TEST_F(PlanesScene, SecondRenderSwitchesToTheSecondMaterialForGood)
{
    const planes::State& s = planes::state();
    ASSERT_NE(s.mat1, nullptr);
    ASSERT_NE(s.mat2, nullptr);
    EXPECT_EQ(s.plane->material, s.mat1);
    EXPECT_NE(s.mat1, s.mat2);
    EXPECT_EQ(s.plane->material->sphereMap, 0u);
    EXPECT_EQ(s.mat2->blendMode, 0u);
    frame(0.02f);
    EXPECT_EQ(s.plane->material, s.mat1);
    frame(0.02f, alpha_render2);
    EXPECT_EQ(s.plane->material, s.mat2);
    frame(0.02f);
    EXPECT_EQ(s.plane->material, s.mat2);
}

TEST_F(PlanesScene, FramesDrawAndLeaveTheStateAsPromised)
{
    for (void (*render)() : {alpha_render, alpha_render2}) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1.0f, 2.0f, 3.0f);
        glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
        GLfloat before[16], after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        const GLint depth = testgl::getInt(GL_MODELVIEW_STACK_DEPTH);

        frame(0.02f, render);

        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
        EXPECT_EQ(testgl::getInt(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_TRUE(testgl::isEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(testgl::isEnabled(GL_CULL_FACE));
        EXPECT_FALSE(testgl::isEnabled(GL_BLEND));
        EXPECT_EQ(testgl::getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(testgl::getInt(GL_BLEND_DST), GL_ONE);
        EXPECT_GT(testgl::litPixels(60), testgl::windowWidth * testgl::windowHeight / 4);
    }
}

// The flight clears colour and uses no depth, so the picture is the same
// whatever the window held, even depth that would fail every test.
TEST_F(PlanesScene, FramesIgnoreWhatTheWindowHeld)
{
    for (void (*render)() : {alpha_render, alpha_render2}) {
        const testgl::PicturesOverHeldBuffers pictures = testgl::picturesOverHeldBuffers([&] { frame(0.0f, render); });
        EXPECT_GT(testgl::litPixels(60), testgl::windowWidth * testgl::windowHeight / 4);
        EXPECT_EQ(pictures.overMagenta, pictures.overBlack);
    }
}

}  // namespace
