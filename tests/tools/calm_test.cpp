// The show's calm version against the show as made, over the whole show
// on vorne-capture's step, through the flash report's own counter: the calm
// version passes the flash rule without a warning where the one as made
// warns; every white flash and white fade of the table still raises the
// picture's mean luminance by 0.03 within 0.2 s of its trigger, so the beat
// is kept; and every frame is that of the show as made, byte for byte, except
// where a white fade or flash is on screen, in the blurred scenes (whose
// pulse the calm version halves), and in the frame a trigger lays over such
// a frame.
//
// It prints the figures the README and the release's info file give; at
// another size, run
//   VORNE_CALM_SIZE=1280x720 vorne_tests --gtest_filter=CalmShow.*
#include "base/frame.h"
#include "capture/flash.h"
#include "core/fade.h"
#include "core/player.h"
#include "core/show.h"
#include "core/startup.h"
#include "core/timeline.h"
#include "offscreen/blur.h"
#include "scenes/metaballs.h"
#include "scenes/stripes.h"
#include "support/child.h"
#include "support/files.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

const int fps = 30;  // the flash report's step

// What one frame of one version showed.
struct Frame {
    double mean = 0;       // relative luminance over the picture, 0..1
    uint64_t hash = 0;     // of its pixels
    FadeOverlay overlay;   // the overlay laid over it
    void (*func)() = nullptr;
};

// One version of the whole show, frame by frame, with the flash counter's
// verdict.
struct Played {
    std::vector<Frame> frames;
    std::vector<FlashSecond> seconds;
    FlashVerdict verdict = FlashVerdict::Pass;
    int worst = 0;           // transitions in the worst second
    double worstTime = 0;    // where that second ends, seconds
};

uint64_t fnv(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

bool sameOverlay(const FadeOverlay& a, const FadeOverlay& b)
{
    if (a.drawn != b.drawn) return false;
    if (!a.drawn) return true;
    return a.alpha == b.alpha && std::equal(a.color, a.color + 3, b.color);
}

bool blurred(void (*func)())
{
    return func == meta_blur || func == nelk_blur;
}

bool isTrigger(void (*func)())
{
    const TimelineFunction* f = timelineFunction(func);
    return f && f->kind == FunctionKind::FadeTrigger;
}

// What a trigger arms, tried on the fade state and put back.
FadeKind kindArmedBy(void (*trigger)())
{
    const FadeState saved = fadeState();
    trigger();
    const FadeKind kind = fadeState().kind;
    setFadeState(saved);
    return kind;
}

class CalmShow : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        const char* size = std::getenv("VORNE_CALM_SIZE");
        if (size) {
            ASSERT_EQ(std::sscanf(size, "%dx%d", &width, &height), 2) << "VORNE_CALM_SIZE=WxH";
        }
        testgl::resizeWindow(width, height);
        initWindowState();
        NOSOUND = true;
        blurDrawing = BlurDrawing::SourceDetail;  // as the flash report draws
        player::open(fps);
    }
    void TearDown() override
    {
        player::setCalm(false);
        blurDrawing = BlurDrawing::Exact;
        testgl::resizeWindow(testgl::windowWidth, testgl::windowHeight);
    }

    Played play(bool calm)
    {
        player::setCalm(calm);
        Played p;
        FlashCounter counter(width, height, fps);
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (long k = 0; k < player::endFrame(); k++) {
            player::drawFrame(k);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
            Frame f;
            f.mean = counter.add(rgb.data()).meanLuminance;
            f.hash = fnv(rgb);
            f.overlay = fadeOverlay(fadeState(), calm);
            f.func = eventFunc;
            p.frames.push_back(f);
        }
        p.seconds = counter.seconds();
        const long worst = counter.worstFrame();
        p.worst = counter.frames()[worst].transitions;
        p.worstTime = static_cast<double>(worst) / fps;
        p.verdict = counter.frames()[worst].verdict;
        return p;
    }

    int width = 320, height = 180;
};

TEST_F(CalmShow, PassesTheFlashRuleKeepsEveryBeatAndIsTheShowAsMadeElsewhere)
{
    const Played made = play(false);
    const Played calm = play(true);
    ASSERT_EQ(calm.frames.size(), made.frames.size());
    const long count = static_cast<long>(calm.frames.size());
    std::printf("%dx%d, %d fps: as made, the worst second holds %d transitions (up to %.3f s, %s), "
                "the calm version's %d (up to %.3f s, %s)\n",
                width, height, fps, made.worst, made.worstTime, flashVerdictName(made.verdict),
                calm.worst, calm.worstTime, flashVerdictName(calm.verdict));

    // The flash rule: the calm version passes without a warning; the same
    // count on the show as made warns, so the count can tell.
    EXPECT_EQ(calm.verdict, FlashVerdict::Pass);
    EXPECT_LT(calm.worst, FlashRule().warnAt);
    EXPECT_EQ(made.verdict, FlashVerdict::Warning);
    std::string atThree;
    for (const FlashSecond& s : calm.seconds)
        if (s.transitions + 1 >= FlashRule().warnAt) atThree += " " + std::to_string(s.second);
    std::printf("calm seconds one transition short of a warning:%s\n", atThree.empty() ? " none" : atThree.c_str());

    // The beat: every white flash and white fade of the table, in the frame
    // that takes its trigger and the 0.2 s after it, rises above the frame
    // before it by 0.03 of mean luminance.
    int whiteTriggers = 0;
    for (const Event& e : eventList)
        if (isTrigger(e.func) && kindArmedBy(e.func) != FadeKind::Plain) whiteTriggers++;
    int found = 0;
    // Of each version: the largest step of mean luminance in a flash's own
    // frame (its trigger's, laid over the frame before), and in any frame
    // of the half second from it, where scenes change too.
    double smallest = 1, ownStep[2] = {0, 0}, largestStep[2] = {0, 0};
    std::string rises;
    for (long k = 1; k < count; k++) {
        void (*func)() = calm.frames[k].func;
        if (!isTrigger(func) || calm.frames[k - 1].func == func || kindArmedBy(func) == FadeKind::Plain) continue;
        found++;
        const long last = std::min(count - 1, k + static_cast<long>(std::lround(0.2 * fps)));
        double rise = -1;
        for (long f = k; f <= last; f++) rise = std::max(rise, calm.frames[f].mean - calm.frames[k - 1].mean);
        char line[48];
        std::snprintf(line, sizeof line, " %.2f s %.3f", static_cast<double>(k) / fps, rise);
        rises += line;
        smallest = std::min(smallest, rise);
        EXPECT_GE(rise, 0.03) << eventFunctionName(func) << " at " << static_cast<double>(k) / fps << " s";
        if (kindArmedBy(func) != FadeKind::Flash) continue;
        for (int v = 0; v < 2; v++) {
            const std::vector<Frame>& frames = (v ? calm : made).frames;
            ownStep[v] = std::max(ownStep[v], std::fabs(frames[k].mean - frames[k - 1].mean));
            for (long f = k; f <= std::min(count - 1, k + fps / 2); f++)
                largestStep[v] = std::max(largestStep[v], std::fabs(frames[f].mean - frames[f - 1].mean));
        }
    }
    EXPECT_EQ(found, whiteTriggers) << "every white trigger of the table is taken on a frame of its own";
    std::printf("rise within 0.2 s of each white trigger:%s\nsmallest rise %.4f\n", rises.c_str(), smallest);
    std::printf("largest step of mean luminance in a flash's own frame: made %.3f, calm %.3f; in the half "
                "second from it, scene changes included: made %.3f, calm %.3f\n",
                ownStep[0], ownStep[1], largestStep[0], largestStep[1]);

    // Byte for byte the show as made wherever the overlays agree and no
    // blur pulses, and in a trigger's frame laid over such a frame.
    std::vector<bool> same(count, false);
    long kept = 0, differing = 0, blurredFrames = 0;
    for (long k = 0; k < count; k++) {
        const Frame& c = calm.frames[k];
        same[k] = sameOverlay(c.overlay, made.frames[k].overlay) && !blurred(c.func) &&
                  (!isTrigger(c.func) || k == 0 || same[k - 1]);
        blurredFrames += blurred(c.func);
        if (same[k]) {
            kept++;
            EXPECT_EQ(c.hash, made.frames[k].hash) << "frame " << k << " (" << static_cast<double>(k) / fps
                                                        << " s) differs from the show as made";
        }
        differing += c.hash != made.frames[k].hash;
    }
    std::printf("%ld of %ld frames are those of the show as made by rule, %ld differ (%ld blurred)\n", kept, count,
                differing, blurredFrames);
    EXPECT_GT(kept, count / 2);
    EXPECT_GT(differing, 0);
}

// The same verdict from the tool itself, on its own command line, as the
// release's info file states it: the worst second's count.
TEST(CalmReport, VorneCaptureCalmPassesWithoutAWarningAsTheInfoFileSays)
{
    ChildResult run = runProgram(VORNE_SOURCE_DIR, {VORNE_CAPTURE_BINARY, "--flash-report", "--calm", "--size",
                                                    "320x180", "--fps", "30"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("(5100 frames), the calm version\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nseconds that warn or fail: none\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nverdict: pass\n"), std::string::npos) << run.output;

    std::smatch worst;
    ASSERT_TRUE(std::regex_search(run.output, worst,
                                  std::regex("worst second: ([0-9]+) transitions in the second up to ([0-9.]+) s")))
        << run.output;
    std::string info = readFile(std::string(VORNE_SOURCE_DIR) + "/release/vorne.nfo");
    info = std::regex_replace(info, std::regex("\\s+"), " ");
    for (const std::string& text : {std::string("calm version passes without a warning"),
                                    "no second of it holds more than " + worst[1].str() + " luminance transitions",
                                    std::string("CALM VERSION"), std::string("vorne-preview --calm")})
        EXPECT_NE(info.find(text), std::string::npos) << "the info file does not say \"" << text << "\"";
}

}  // namespace
