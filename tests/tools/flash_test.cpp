// The flash counter of vorne-capture's flash report, on small clips made
// here: grey frames, or a grey patch over part of a grey picture.
#include "capture/flash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kWidth = 40, kHeight = 30, kFps = 30;

// The sRGB byte of the grey whose relative luminance is nearest `y`.
unsigned char greyFor(double y)
{
    int best = 0;
    double bestError = 2;
    for (int v = 0; v < 256; v++) {
        double c = v / 255.0;
        double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        if (std::fabs(linear - y) < bestError) best = v, bestError = std::fabs(linear - y);
    }
    return static_cast<unsigned char>(best);
}

// One frame: the picture at luminance `ground`, its top `share` of rows at
// luminance `patch`.
struct Frame {
    double ground = 0, patch = 0, share = 0;
};
using Clip = std::vector<Frame>;

std::vector<unsigned char> pixelsOf(const Frame& f)
{
    std::vector<unsigned char> rgb(kWidth * kHeight * 3, greyFor(f.ground));
    const int rows = static_cast<int>(std::lround(f.share * kHeight));
    std::fill_n(rgb.begin(), rows * kWidth * 3, greyFor(f.patch));
    return rgb;
}

Frame whole(double y) { return {y, y, 1}; }

void hold(Clip& clip, Frame f, int frames) { clip.insert(clip.end(), frames, f); }

// A second of `low`, then `count` times `frames` frames of `high` and
// `frames` of `low`, over `share` of the picture; then a second of `low`.
Clip flashes(int count, double low, double high, double share = 1, int frames = 2)
{
    Clip clip;
    hold(clip, whole(low), kFps);
    for (int i = 0; i < count; i++) {
        hold(clip, {low, high, share}, frames);
        hold(clip, whole(low), frames);
    }
    hold(clip, whole(low), kFps);
    return clip;
}

// From `from` to `to` in `frames` equal steps of luminance, `times` times
// there and back.
Clip fades(double from, double to, int frames, int times)
{
    Clip clip;
    hold(clip, whole(from), kFps);
    for (int t = 0; t < times; t++) {
        for (int i = 1; i <= frames; i++) clip.push_back(whole(from + (to - from) * i / frames));
        for (int i = 1; i <= frames; i++) clip.push_back(whole(to + (from - to) * i / frames));
    }
    hold(clip, whole(from), kFps);
    return clip;
}

FlashCounter count(const Clip& clip)
{
    FlashCounter counter(kWidth, kHeight, kFps);
    for (const Frame& f : clip) counter.add(pixelsOf(f).data());
    return counter;
}

int mostInASecond(const FlashCounter& counter)
{
    int most = 0;
    for (const FlashFrame& f : counter.frames()) most = std::max(most, f.transitions);
    return most;
}

int transitionsIn(const FlashCounter& counter)
{
    int total = 0;
    for (const FlashFrame& f : counter.frames()) total += f.transition;
    return total;
}

TEST(FlashCounter, GreyLevelsOfTheClipsHaveTheLuminanceAsked)
{
    // Guards the clips: published sRGB values of 50 % and 18 % grey.
    EXPECT_EQ(greyFor(0.5), 188);
    EXPECT_EQ(greyFor(0.18), 118);
    FlashCounter counter(kWidth, kHeight, kFps);
    for (double y : {0.0, 0.18, 0.5, 0.85, 1.0})
        EXPECT_NEAR(counter.add(pixelsOf(whole(y)).data()).meanLuminance, y, 0.004) << y;  // half a byte step
}

// A flash is two opposing transitions: three flashes in a second are six
// transitions, which warn but pass; four are eight, which fail.
TEST(FlashCounter, JudgesClipsByTheTransitionsInTheirWorstSecond)
{
    struct Case {
        const char* what;
        Clip clip;
        int transitions;  // in the worst second
        FlashVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"one flash", flashes(1, 0, 1), 2, FlashVerdict::Pass},
        {"two flashes in a second", flashes(2, 0, 1), 4, FlashVerdict::Warning},
        {"three flashes in a second", flashes(3, 0, 1), 6, FlashVerdict::Warning},
        {"four flashes in a second", flashes(4, 0, 1), 8, FlashVerdict::Failure},
        {"four flashes over more than a second", flashes(4, 0, 1, 1, 8), 4, FlashVerdict::Warning},
        {"ten flashes over a fifth of the picture", flashes(10, 0, 1, 0.2), 0, FlashVerdict::Pass},
        {"ten flashes over 30 % of the picture", flashes(10, 0, 1, 0.3), 15, FlashVerdict::Failure},
        {"ten flashes between 0.85 and 1", flashes(10, 0.85, 1), 0, FlashVerdict::Pass},
        {"ten flashes between 0.75 and 1", flashes(10, 0.75, 1), 15, FlashVerdict::Failure},
        {"ten flickers of 0.09", flashes(10, 0.3, 0.39), 0, FlashVerdict::Pass},
        {"ten flickers of 0.11", flashes(10, 0.3, 0.41), 15, FlashVerdict::Failure},
        {"slow fades, 2 s each way", fades(0, 1, 60, 2), 1, FlashVerdict::Pass},
        {"fades of 5 frames each way", fades(0, 1, 5, 4), 6, FlashVerdict::Warning},
        {"fades of 3 frames each way", fades(0, 1, 3, 6), 10, FlashVerdict::Failure},
    };
    for (const Case& c : cases) {
        FlashCounter counter = count(c.clip);
        int most = mostInASecond(counter);
        EXPECT_EQ(most, c.transitions) << c.what;
        EXPECT_EQ(counter.verdictOf(most), c.verdict) << c.what;
        EXPECT_EQ(counter.frames()[counter.worstFrame()].verdict, c.verdict) << c.what;
    }
}

// The rise over several frames is one transition, counted where the sum of
// the frames' changes reaches 0.1; a rise that stops short of it and
// starts again after a dip is a new sum.
TEST(FlashCounter, ARiseOverSeveralFramesIsOneTransitionWhereItsSumReachesTheThreshold)
{
    Clip rise;
    hold(rise, whole(0.2), 3);
    for (double y : {0.23, 0.26, 0.29, 0.32, 0.35, 0.5, 0.7}) rise.push_back(whole(y));
    FlashCounter counter = count(rise);
    ASSERT_EQ(transitionsIn(counter), 1);
    EXPECT_TRUE(counter.frames()[6].transition) << "0.2 to 0.32 is the first sum of 0.1 or more";

    Clip broken;
    hold(broken, whole(0.2), 3);
    for (double y : {0.25, 0.29, 0.27, 0.32, 0.36}) broken.push_back(whole(y));
    EXPECT_EQ(transitionsIn(count(broken)), 0) << "the dip at 0.27 starts a new sum, 0.09 short";
}

// A transition counts in the trailing second of its own frame and of the
// fps - 1 frames after it; a second of the show holds the most of its frames.
TEST(FlashCounter, CountsATransitionForOneSecondOfFramesAndGroupsSecondsByShowTime)
{
    const int fps = 10;
    FlashCounter counter(kWidth, kHeight, fps);
    for (int k = 0; k < 40; k++) counter.add(pixelsOf(whole(k == 12 ? 1 : 0)).data());
    const std::vector<FlashFrame>& frames = counter.frames();
    std::vector<int> expected(40, 0);
    expected[12] = 1;
    for (int k = 13; k <= 21; k++) expected[k] = 2;
    expected[22] = 1;
    for (int k = 0; k < 40; k++) EXPECT_EQ(frames[k].transitions, expected[k]) << "frame " << k;
    EXPECT_EQ(counter.worstFrame(), 13);

    std::vector<FlashSecond> seconds = counter.seconds();
    ASSERT_EQ(seconds.size(), 4u);
    const int perSecond[] = {0, 2, 2, 0};
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(seconds[s].second, s);
        EXPECT_EQ(seconds[s].transitions, perSecond[s]) << "second " << s;
    }
    // The same frames from frame 5 of the show on: frame 12 is at 1.7 s.
    std::vector<FlashSecond> shifted = counter.seconds(5);
    ASSERT_EQ(shifted.size(), 5u);
    const int shiftedPerSecond[] = {0, 2, 2, 0, 0};
    for (int s = 0; s < 5; s++) EXPECT_EQ(shifted[s].transitions, shiftedPerSecond[s]) << "second " << s;
}

TEST(FlashCounter, ReportNamesTheFailingSecondsTheWorstAndTheVerdict)
{
    Clip clip;
    hold(clip, whole(0), 2 * kFps);
    Clip burst = flashes(4, 0, 1);
    clip.insert(clip.end(), burst.begin(), burst.end());
    std::string report = flashReport(count(clip), 0);
    // Four flashes from frame 90 (3 s): transitions at frames 90, 92, ... 104.
    EXPECT_NE(report.find("     2           0 pass\n     3           8 failure\n     4           7 failure\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("seconds that warn or fail: 3 (8, failure), 4 (7, failure)\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("worst second: 8 transitions in the second up to 3.467 s (failure)\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("saturated red: at most 0.0 %"), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.rfind("verdict:")), "verdict: fail\n");
}

TEST(FlashCounter, CountsSaturatedRedButNotOrangeOrWhite)
{
    FlashCounter counter(2, 2, kFps);
    const unsigned char pixels[] = {255, 0, 0, 255, 60, 60, 255, 180, 0, 255, 255, 255};
    // Pure red, and a pink whose red is 92 % of the linear light; the
    // orange's is 69 %.
    EXPECT_DOUBLE_EQ(counter.add(pixels).redShare, 0.5);
}

}  // namespace
