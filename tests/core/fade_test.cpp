#include "core/fade.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "core/timeline.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

// The calm version's rule. Its curves are read from the overlay it lays
// (fadeOverlay), one frame of `delta` seconds at a time.
class CalmFade : public Fade {
protected:
    void SetUp() override
    {
        Fade::SetUp();
        calmVersion = true;
    }
    void TearDown() override { calmVersion = false; }

    FadeOverlay advance(float delta)
    {
        timer_delta = delta;
        advanceFade();
        return fadeOverlay(fadeState(), true);
    }
};

TEST_F(CalmFade, AFlashRisesSoftlyToItsPeakFallsBackAndIsGoneAfterRiseAndFall)
{
    const CalmFigures& c = calmFigures;
    fadeStrobo();
    float previous = 0, highest = 0;
    const int frames = static_cast<int>(std::lround((c.rise + c.fall) / 0.01f));
    for (int k = 1; k < frames; k++) {
        const FadeOverlay o = advance(0.01f);
        const float elapsed = 0.01f * k;
        SCOPED_TRACE(elapsed);
        ASSERT_TRUE(o.drawn);
        EXPECT_EQ(o.color[0], 1.0f);
        EXPECT_LE(o.alpha, c.flashPeak + 1e-6f);
        if (elapsed < c.rise - 0.005f) {
            EXPECT_GT(o.alpha, previous);
        } else if (elapsed > c.rise + 0.005f) {
            EXPECT_LT(o.alpha, previous);
        }
        // Soft: no step between frames of a hundredth of a second reaches
        // half the peak.
        EXPECT_LT(std::fabs(o.alpha - previous), c.flashPeak / 2);
        highest = std::max(highest, o.alpha);
        previous = o.alpha;
    }
    EXPECT_NEAR(highest, c.flashPeak, 1e-4);
    advance(0.01f);
    EXPECT_FALSE(advance(0.01f).drawn);
    EXPECT_FALSE(fadeOverlay(fadeState(), false).drawn) << "the flash as made is long gone";
}

TEST_F(CalmFade, WhiteFadesGoHalfAsFarRisingSoftlyAndLeaveSoftlyAfterTheirEnd)
{
    const CalmFigures& c = calmFigures;
    fadeFromWhite();
    EXPECT_LT(advance(1 / 30.0f).alpha, c.flashPeak) << "no jump to white in the frame that arms it";
    for (int k = 0; k < 10; k++) advance(0.25f);  // 2.5 s in: no flash, no takeover left
    EXPECT_NEAR(advance(0.0f).alpha, c.whiteFadePeak * 0.5f, 0.01f);
    EXPECT_NEAR(fadeOverlay(fadeState(), false).alpha, 0.5f, 0.01f);

    fadeToWhite();
    for (int k = 0; k < 50; k++) advance(0.1f);
    EXPECT_NEAR(advance(0.0f).alpha, c.whiteFadePeak, 0.01f);
    FadeOverlay o = advance(c.fall / 2);
    EXPECT_TRUE(o.drawn);
    EXPECT_LT(o.alpha, c.whiteFadePeak);
    EXPECT_FALSE(advance(c.fall / 2 + 0.01f).drawn) << "gone a fall's time after its end";
}

TEST_F(CalmFade, AFlashTakesOverFromTheFadeItCutsWithoutAStep)
{
    const CalmFigures& c = calmFigures;
    // A fade to black cut at 0.8 by a flash: the flash's first frame is
    // laid over the frame before, which shows the black already; then the
    // black leaves softly under the flash.
    fadeOut();
    for (int k = 0; k < 40; k++) advance(0.1f);
    fadeStrobo();
    FadeOverlay o = advance(1 / 60.0f);
    EXPECT_EQ(o.color[0], 1.0f) << "the black is not laid twice";
    o = advance(1 / 60.0f);
    float black = o.alpha * (1 - o.color[0]);  // the black's share of the picture
    EXPECT_GT(black, 0.4f);
    for (int k = 3; k < static_cast<int>(std::max(c.takeOver, c.rise + c.fall) * 60); k++) {
        o = advance(1 / 60.0f);
        const float left = o.alpha * (1 - o.color[0]);
        EXPECT_LT(std::fabs(left - black), 0.2f) << k << " frames in: the black leaves in steps, not at once";
        black = left;
    }
    EXPECT_LT(black, 0.01f);
    advance(1 / 60.0f);
    EXPECT_FALSE(advance(1 / 60.0f).drawn);

    // A fade from white armed where a fade to white ends takes over from
    // its white: in the frame that arms it only the flash is laid over the
    // white already there; then the white runs on down its fade without a
    // dip, the flash on top.
    fadeToWhite();
    for (int k = 0; k < 150; k++) advance(1 / 30.0f);
    const float before = advance(0.0f).alpha;
    EXPECT_NEAR(before, c.whiteFadePeak, 0.01f);
    fadeFromWhite();
    EXPECT_LE(advance(1 / 30.0f).alpha, c.flashPeak);
    for (int k = 2; k < 15; k++) {
        o = advance(1 / 30.0f);
        const float fading = c.whiteFadePeak * (1 - k / 150.0f);
        EXPECT_GE(o.alpha, fading - 0.01f) << k;
        EXPECT_LE(o.alpha, fading + c.flashPeak * (1 - fading) + 0.01f) << k;
    }
}

TEST_F(CalmFade, BlackFadesAreDrawnAsMadeAndBothRulesAdvanceTheSameState)
{
    // The same frames played in each version leave the same state, byte
    // for byte, so that a state saved in one is drawn right by the other.
    const struct {
        void (*trigger)();
        int frames;
    } steps[] = {{fadeIn, 40}, {fadeOut, 120}, {fadeStrobo, 20}, {fadeToWhite, 160}, {fadeFromWhite, 30},
                 {fadeStrobo, 5}, {fadeIn, 10}};
    FadeState states[2];
    for (int version = 0; version < 2; version++) {
        calmVersion = version == 1;
        setFadeState(FadeState{});
        for (const auto& step : steps) {
            step.trigger();
            const bool plain = fadeState().kind == FadeKind::Plain;
            for (int k = 0; k < step.frames; k++) {
                frame(1 / 30.0f, 0.5f);
                if (plain) {
                    const FadeOverlay calm = fadeOverlay(fadeState(), true);
                    const FadeOverlay linear = fadeOverlay(fadeState(), false);
                    EXPECT_EQ(calm.drawn, linear.drawn);
                    EXPECT_EQ(calm.alpha, linear.alpha);
                }
            }
        }
        states[version] = fadeState();
    }
    EXPECT_EQ(std::memcmp(&states[0], &states[1], sizeof(FadeState)), 0);
}

}  // namespace
