// The frame loop under faults from outside: windows of odd sizes and a
// wall clock that stalls or steps back. The show must go on, and no NaN or
// infinity may be left in GL state that outlives the frame.
#include "core/fade.h"
#include "core/startup.h"
#include "core/timeline.h"
#include "support/gl_context.h"
#include "support/show_fixture.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// GL state that stays after a frame: matrices, current vertex values,
// viewport, stack depths, and no error raised.
void expectSaneState(const std::string& when)
{
    SCOPED_TRACE(when);
    struct Query {
        GLenum name;
        int count;
        const char* label;
    } queries[] = {{GL_PROJECTION_MATRIX, 16, "projection"},
                   {GL_MODELVIEW_MATRIX, 16, "modelview"},
                   {GL_TEXTURE_MATRIX, 16, "texture matrix"},
                   {GL_CURRENT_COLOR, 4, "colour"},
                   {GL_CURRENT_TEXTURE_COORDS, 4, "texture coordinates"},
                   {GL_CURRENT_NORMAL, 3, "normal"},
                   {GL_CURRENT_RASTER_POSITION, 4, "raster position"},
                   {GL_DEPTH_RANGE, 2, "depth range"},
                   {GL_COLOR_CLEAR_VALUE, 4, "clear colour"}};
    for (const Query& q : queries) {
        GLfloat values[16];
        glGetFloatv(q.name, values);
        for (int i = 0; i < q.count; i++) EXPECT_TRUE(std::isfinite(values[i])) << q.label << " " << i;
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_GE(viewport[2], 0);
    EXPECT_GE(viewport[3], 0);
    EXPECT_EQ(testgl::getInt(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testgl::getInt(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(testgl::getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The show as start-up loads it, on the virtual clock.
using FrameFaults = ShowTest;

// Every function the timeline runs, in the state a frame gives it, under a
// running fade, at window sizes from one pixel to the largest a window
// system gives, with a zero height among them, and back.
TEST_F(FrameFaults, WindowOfAnySizeLeavesNoNaNInTheGLState)
{
    std::set<void (*)()> functions;
    for (int i = 0; i < eventCount; i++)
        if (eventList[i].func) functions.insert(eventList[i].func);

    const int sizes[][2] = {{1, 1},    {32767, 32767}, {4096, 1}, {testgl::windowWidth, 0},
                            {0, 0},    {1, 32767},     {testgl::windowWidth, testgl::windowHeight}};
    float seconds = 1.0f;
    for (const auto& size : sizes) {
        reshape(size[0], size[1]);
        EXPECT_EQ(screenWidth, float(size[0]));
        EXPECT_EQ(screenHeight, float(size[1]));
        int index = 0;
        for (void (*function)() : functions) {
            seconds += 0.5f;
            timer_last = timer_current;
            timer_current = static_cast<int>(seconds * 1000);
            timer_float = seconds;
            timer_delta = 0.02f;
            fadeOut();
            function();
            fade();
            expectSaneState(std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                            ", function " + std::to_string(index++));
        }
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], testgl::windowWidth);
    EXPECT_EQ(viewport[3], testgl::windowHeight);
}

// A clock that stalls for seconds at a time and steps back now and then, all
// through the show: one entry per frame at most, nothing breaks, and the
// show still reaches its end.
TEST_F(FrameFaults, StallsAndABackwardClockNeitherStopNorBreakTheShow)
{
    const double steps[] = {0.04, 0.04, -0.25, 0.04, 4.0};
    double t = 0.0;
    int frames = 0, drawn = 0;
    while (t < 180.0) {
        int before = eventIndex;
        playFrameAt(t);
        ASSERT_LE(eventIndex - before, 1) << t;
        ASSERT_GE(eventIndex - before, 0) << t;
        if (eventFunc) drawn++;
        expectSaneState("frame at " + std::to_string(t));
        if (HasFailure()) return;
        t += steps[frames++ % 5];
    }
    EXPECT_EQ(eventIndex, eventCount);
    EXPECT_EQ(eventFunc, nullptr);
    EXPECT_EQ(swaps(), drawn);
}

TEST_F(FrameFaults, AfterAStallDueEntriesComeOneFrameEach)
{
    playFrameAt(0.0);
    playFrameAt(62.0);  // a minute without a frame: entries 1 to 33 fell due
    int taken = 1;
    while (eventIndex < eventCount && eventList[eventIndex].time <= 62.0f) {
        int before = eventIndex;
        playFrameAt(62.0 + taken * 0.01);
        ASSERT_EQ(eventIndex, before + 1);
        ASSERT_LT(++taken, 100);
    }
    EXPECT_GT(eventList[eventIndex].time, 62.0f);  // caught up: the next entry lies ahead
    EXPECT_EQ(swaps(), taken + 1);
}

bool allBlack(const std::vector<uint8_t>& rgba)
{
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return false;
    return true;
}

// The fade-out begun at 117.0 s runs into the scene of 121.0 s; a stall to
// 122.5 s ends it in one frame, at full black, and the next frame shows the
// scene without any overlay.
TEST_F(FrameFaults, AStallEndsARunningFadeInOneFrame)
{
    playFrameAt(0.0);
    for (int i = 1; eventIndex < 60; i++) playFrameAt(116.9 + i * 0.001);
    playFrameAt(117.01);  // the fade-out
    playFrameAt(117.02);  // its scene
    ASSERT_EQ(eventIndex, 62);
    playFrameAt(122.5);   // the next scene, after a stall longer than the fade
    ASSERT_EQ(eventIndex, 63);
    EXPECT_TRUE(allBlack(testgl::readBack()));
    playFrameAt(122.52);
    EXPECT_FALSE(allBlack(testgl::readBack()));
    expectSaneState("after the fade");
}

TEST_F(FrameFaults, ABackwardStepNeitherTakesNorUndoesAnEntry)
{
    playFrameAt(0.0);
    playFrameAt(0.02);
    playFrameAt(6.99);
    playFrameAt(7.01);  // the white flash at 7.0
    ASSERT_EQ(eventFunc, fadeStrobo);
    playFrameAt(6.5);   // the clock steps back across 7.0
    EXPECT_EQ(eventFunc, fadeStrobo);
    EXPECT_EQ(eventIndex, 3);
    EXPECT_FLOAT_EQ(timer_delta, -0.51f);
    playFrameAt(7.05);
    EXPECT_EQ(eventIndex, 4);
    EXPECT_EQ(eventStart, 7.0f);
    expectSaneState("after the step back");
}

}  // namespace
