// The two drawings of the zoom blur on the show's own pictures: the one at
// the source's detail, which vorne-capture and vorne-preview use, against
// the exact one that the demo and the golden frames use, at 1280 x 800.
#include "core/player.h"
#include "base/random.h"
#include "base/frame.h"
#include "core/startup.h"
#include "offscreen/blur.h"
#include "preview/player.h"
#include "scenes/stripes.h"
#include "support/gl_context.h"
#include "support/picture_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int width = 1280, height = 800;
const int fps = 15;  // the golden frames' rate

std::vector<uint8_t> shown;  // the last frame shown, RGBA

void keepPicture() { shown = testgl::readBack(width, height); }

// The layers the scene on screen blurred with, from the clock the scene
// reads: the show's time for the metaballs, the stripes' own clock.
struct Layers {
    int count;
    float spread;
};

Layers layersOf(const std::string& entry)
{
    const float t = entry == "meta_blur" ? timer_float : stripes::motion().timer;
    return {1 + static_cast<int>(40.0f * std::fabs(std::sin(1.1f * t))),
            0.01f + 0.05f * std::fabs(std::sin(std::cos(t)))};
}

class BlurDrawings : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testgl::resizeWindow(width, height);
        initWindowState();
        NOSOUND = true;
        preview::reportTo = nullptr;
        preview::overlay = keepPicture;
        rewindRandom(0);
        preview::open(fps);
    }
    void TearDown() override
    {
        preview::overlay = nullptr;
        blurDrawing = BlurDrawing::Exact;
        testgl::resizeWindow(testgl::windowWidth, testgl::windowHeight);
    }

    std::vector<uint8_t> draw(long frame, BlurDrawing drawing)
    {
        blurDrawing = drawing;
        shown.clear();
        preview::seek(frame);
        return shown;
    }
};

int litPixels(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t p = 0; p + 3 < rgba.size(); p += 4) lit += rgba[p] + rgba[p + 1] + rgba[p + 2] > 30;
    return lit;
}

// The blurred golden moments (37 and 80 s), one layer, layers turned
// inside out past half the picture, and late in the other blurred periods.
// Rounding alone moves a pixel by a level or two: 50 dB and 8 levels allow
// that and nothing a viewer would tell apart.
TEST_F(BlurDrawings, AtTheSourcesDetailTheShowsBlurredMomentsMatchTheExactDrawing)
{
    const double moments[] = {37.0, 80.0, 37.133, 38.5, 96.5, 123.5};
    bool oneLayer = false, insideOut = false;
    int differing = 0;
    for (double seconds : moments) {
        SCOPED_TRACE(std::to_string(seconds) + " s");
        const long frame = player::frameAt(seconds);
        const std::vector<uint8_t> exact = draw(frame, BlurDrawing::Exact);
        const std::string entry = preview::status().entry;
        ASSERT_TRUE(entry == "meta_blur" || entry == "nelk_blur") << entry;
        const Layers layers = layersOf(entry);
        oneLayer |= layers.count == 1;
        insideOut |= (layers.count - 1) * layers.spread > 0.5f;

        const std::vector<uint8_t> fast = draw(frame, BlurDrawing::SourceDetail);
        ASSERT_EQ(exact.size(), size_t(width) * height * 4);
        ASSERT_EQ(fast.size(), exact.size());
        EXPECT_GT(litPixels(exact), width * height / 20) << "too little on screen to compare";
        const testgl::Difference d = testgl::compare(exact, fast);
        EXPECT_GE(d.psnr, 50.0) << layers.count << " layers: " << d.describe();
        EXPECT_LE(d.largest, 8) << layers.count << " layers: " << d.describe();
        differing += exact != fast;
        std::printf("%.3f s, %d layers spread %.3f: %s\n", seconds, layers.count, layers.spread,
                    d.describe().c_str());
    }
    EXPECT_TRUE(oneLayer) << "no moment with one layer";
    EXPECT_TRUE(insideOut) << "no moment whose layers turn inside out";
    EXPECT_GT(differing, 0) << "both drawings gave the same pictures: was the fast one drawn?";
}

}  // namespace
