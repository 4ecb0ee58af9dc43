// The two drawings of the zoom blur on the show's own pictures: the one at
// the source's detail, which vorne-capture, vorne-preview and the page use,
// against the exact one that the demo and the golden frames use. What a
// viewer of an export gets is the encoded video, whose own encoding lies
// 45 to 50 dB from the exact frames; the intermediate may lie as far from
// them as a viewer cannot see and no farther than that: 45 dB, no channel
// of a pixel more than 16 levels off, no channel brighter or darker on
// average by more than a quarter of a level. Held at the export presets'
// sizes, at every blurred moment of the golden frames and late in the
// other blurred periods.
#include "base/frame.h"
#include "base/random.h"
#include "core/player.h"
#include "core/startup.h"
#include "core/timeline.h"
#include "offscreen/blur.h"
#include "scenes/metaballs.h"
#include "scenes/stripes.h"
#include "support/gl_context.h"
#include "support/picture_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int fps = 15;  // the golden frames' rate

// The blurred golden moments (37 and 80 s), one layer (37.133 s), layers
// turned inside out past half the picture, and late in the other blurred
// periods of both scenes.
const double moments[] = {37.0, 37.133, 38.5, 40.5, 80.0, 90.0, 96.5, 123.5};

struct Bound {
    double psnr = 45.0;        // dB, at least
    int largest = 16;          // levels, at most
    double largestMean = 0.25; // levels, at most
    bool holds(const testgl::Difference& d) const
    {
        return d.psnr >= psnr && d.largest <= largest && d.largestMean() <= largestMean;
    }
};

// The layers the scene on screen blurred with, from the clock the scene
// reads: the show's time for the metaballs, the stripes' own clock.
struct Layers {
    int count;
    float spread;
};

Layers layersOf(void (*entry)())
{
    const float t = entry == nelk_blur ? stripes::motion().timer : timer_float;
    return {1 + static_cast<int>(40.0f * std::fabs(std::sin(1.1f * t))),
            0.01f + 0.05f * std::fabs(std::sin(std::cos(t)))};
}

int litPixels(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t p = 0; p + 3 < rgba.size(); p += 4) lit += rgba[p] + rgba[p + 1] + rgba[p + 2] > 30;
    return lit;
}

class BlurDrawings : public GLTest {
protected:
    void open(int w, int h)
    {
        width = w, height = h;
        testgl::resizeWindow(width, height);
        initWindowState();
        NOSOUND = true;
        rewindRandom(0);
        player::open(fps);
    }
    void TearDown() override
    {
        blurDrawing = BlurDrawing::Exact;
        blurDetail = DetailOptions{};
        testgl::resizeWindow(testgl::windowWidth, testgl::windowHeight);
    }

    std::vector<uint8_t> draw(long frame, BlurDrawing drawing)
    {
        blurDrawing = drawing;
        player::forgetPictures();
        player::drawFrame(frame);
        return testgl::readBack(width, height);
    }

    // The intermediate's distance from the exact drawing at every moment,
    // one line each; whether the bound held at all of them.
    bool holdsAtEveryMoment(const Bound& bound, bool expectHeld)
    {
        bool oneLayer = false, insideOut = false, all = true;
        for (double seconds : moments) {
            SCOPED_TRACE(std::to_string(seconds) + " s");
            const long frame = player::frameAt(seconds);
            const std::vector<uint8_t> exact = draw(frame, BlurDrawing::Exact);
            EXPECT_TRUE(eventFunc == meta_blur || eventFunc == nelk_blur) << eventFunctionName(eventFunc);
            const Layers layers = layersOf(eventFunc);
            oneLayer |= layers.count == 1;
            insideOut |= (layers.count - 1) * layers.spread > 0.5f;
            const std::vector<uint8_t> fast = draw(frame, BlurDrawing::SourceDetail);
            EXPECT_GT(litPixels(exact), width * height / 20) << "too little on screen to compare";
            const testgl::Difference d = testgl::compare(fast, exact);
            const bool held = bound.holds(d);
            all &= held;
            if (expectHeld) {
                EXPECT_TRUE(held) << layers.count << " layers: " << d.describe();
            }
            std::printf("%dx%d, %.3f s, %d layers spread %.3f: %s\n", width, height, seconds, layers.count,
                        layers.spread, d.describe().c_str());
        }
        EXPECT_TRUE(oneLayer) << "no moment with one layer";
        EXPECT_TRUE(insideOut) << "no moment whose layers turn inside out";
        return all;
    }

    int width = 0, height = 0;
};

TEST_F(BlurDrawings, At720pTheIntermediateLiesWithinAViewersBoundOfTheExactDrawing)
{
    open(1280, 720);
    EXPECT_TRUE(holdsAtEveryMoment(Bound{}, true));
}

TEST_F(BlurDrawings, At1080pTheIntermediateLiesWithinAViewersBoundOfTheExactDrawing)
{
    open(1920, 1080);
    EXPECT_TRUE(holdsAtEveryMoment(Bound{}, true));
}

TEST_F(BlurDrawings, At2160pTheIntermediateLiesWithinAViewersBoundOfTheExactDrawing)
{
    open(3840, 2160);
    EXPECT_TRUE(holdsAtEveryMoment(Bound{}, true));
}

// The bound tells a coarse intermediate apart: one at the source's own size,
// stretched over a 1080p frame, breaks it.
TEST_F(BlurDrawings, AnIntermediateOfTheSourcesOwnSizeBreaksTheBound)
{
    open(1920, 1080);
    blurDetail.scale = 1.0f;
    EXPECT_FALSE(holdsAtEveryMoment(Bound{}, false));
}

}  // namespace
