#include "core/fade.h"

#include "assets/render_state.h"
#include "core/timeline.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The fade state is process-wide: each case starts by cancelling any fade.
class Fade : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        setFade(0, 0, 0, 0, 0, 0);
    }
    // One frame of `delta` seconds over a cleared background; returns the
    // red channel at the centre.
    int frame(float delta, float background = 0.0f)
    {
        SR::clear(background, background, background, 1);
        timer_delta = delta;
        fade();
        return testgl::pixel(testgl::windowWidth / 2, testgl::windowHeight / 2)[0];
    }
};

int level(double alpha)
{
    return static_cast<int>(std::lround(255 * std::fmin(1.0, std::fmax(0.0, alpha))));
}

struct CurveCase {
    void (*trigger)();
    float delta;
    double firstAlpha;  // end + (seconds - delta) * (start - end) / seconds
    bool white;
};

class FadeCurve : public Fade, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(FadeCurve, FirstOverlayHasTheFramesDeltaTakenOff)
{
    const CurveCase& c = GetParam();
    c.trigger();
    // White overlays over black show alpha; black ones over white show 1 - alpha.
    int red = frame(c.delta, c.white ? 0.0f : 1.0f);
    int expected = c.white ? level(c.firstAlpha) : 255 - level(c.firstAlpha);
    EXPECT_NEAR(red, expected, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, FadeCurve,
    ::testing::Values(CurveCase{fadeStrobo, 0.02f, 0.8, true},
                      CurveCase{fadeStrobo, 0.05f, 0.5, true},
                      CurveCase{fadeIn, 1.0f, 0.8, false},
                      CurveCase{fadeOut, 1.0f, 0.2, false},
                      CurveCase{fadeToWhite, 2.5f, 0.5, true},
                      CurveCase{fadeFromWhite, 0.5f, 0.9, true}));

TEST_F(Fade, RunsLinearlyOvershootsOneFrameThenStops)
{
    fadeToWhite();
    EXPECT_NEAR(frame(1.0f), level(0.2), 1);
    EXPECT_NEAR(frame(2.0f), level(0.6), 1);
    EXPECT_NEAR(frame(1.5f), level(0.9), 1);
    EXPECT_EQ(frame(1.0f), 255);  // alpha 1.1, clamped
    EXPECT_EQ(frame(0.01f), 0);   // gone: the picture returns unfaded
}

TEST_F(Fade, StrobeIsGoneAfterATenthOfASecond)
{
    fadeStrobo();
    for (int i = 0; i < 4; i++) EXPECT_GT(frame(0.02f), 0) << i;
    EXPECT_EQ(frame(0.02f), 0);  // timer exactly reached 0: the overshoot frame draws alpha 0
    EXPECT_EQ(frame(0.02f), 0);
}

TEST_F(Fade, NewTriggerReplacesTheFadeInProgress)
{
    fadeOut();
    EXPECT_NEAR(frame(4.0f, 1.0f), 255 - level(0.8), 1);
    fadeStrobo();
    EXPECT_NEAR(frame(0.05f), level(0.5), 1);  // white, no black left over
    frame(0.05f);
    EXPECT_EQ(frame(0.05f, 1.0f), 255);  // no overlay at all afterwards
}

TEST_F(Fade, LengthZeroOrLessIsNeverDrawnAndCancelsTheFade)
{
    fadeOut();
    frame(1.0f, 1.0f);
    setFade(1, 1, 0, 1, 0, 0);
    EXPECT_EQ(frame(0.01f), 0);
    setFade(1, 1, -2, 1, 0, 0);
    EXPECT_EQ(frame(0.01f), 0);
    EXPECT_EQ(frame(0.01f, 1.0f), 255);
}

TEST_F(Fade, OverlayBlendsItsColourOverTheWholeFrame)
{
    setFade(0.5f, 0.5f, 10, 1, 0, 0);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    timer_delta = 1.0f;
    fade();
    for (auto [x, y] : {std::pair{0, 0}, {testgl::windowWidth - 1, testgl::windowHeight - 1}}) {
        auto p = testgl::pixel(x, y);
        EXPECT_NEAR(p[0], 128, 1);
        EXPECT_EQ(p[1], 0);
        EXPECT_NEAR(p[2], 127, 1);
    }
}

}  // namespace
