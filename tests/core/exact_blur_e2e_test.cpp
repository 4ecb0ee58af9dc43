// The demo draws the zoom blur exactly, every layer on the window; the
// intermediate target of the blur at the source's detail belongs to the
// offline renderer and the preview. A spy preloaded into the real programs
// notes every framebuffer object they make and bind.
#include "support/demo_process.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the spy saw: framebuffers made, and those drawn into (bound a second
// time, after the binding that creates a render target), and whether a
// frame was shown after the last line.
struct Seen {
    std::set<unsigned> made, used;
    bool shownSince = false;
    std::string log;
};

Seen readSpy(const std::string& path)
{
    Seen seen;
    seen.log = readFile(path);
    std::istringstream lines(seen.log);
    std::string word;
    while (lines >> word) {
        if (word == "shown") {
            seen.shownSince = true;
            continue;
        }
        unsigned name = 0;
        lines >> name;
        if (word == "made") seen.made.insert(name);
        if (word == "used") seen.used.insert(name);
        seen.shownSince = false;
    }
    return seen;
}

std::vector<std::string> spyEnvironment(const std::string& log, const char* speed)
{
    return {"LD_PRELOAD=" VORNE_FRAMEBUFFER_SPY, "VORNE_SPY_LOG=" + log, std::string("VORNE_SPY_SPEED=") + speed,
            // The spy comes before a sanitizer's runtime; it allocates nothing.
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
}

// Played on a clock eight times as fast, the show reaches both blurred
// scenes in seconds: by the time every framebuffer made has been drawn
// into, the metaballs (35.5 s) and the stripes (78 s) have been blurred,
// and the only framebuffers the demo made are their two render targets.
TEST(DemoBlur, DrawsEveryLayerOnTheWindowWithoutAnIntermediateTarget)
{
    TempDir dir("vorne-spy");
    const std::string log = dir / "framebuffers";
    DemoProcess demo({"-win", "-nosound"}, VORNE_SOURCE_DIR, spyEnvironment(log, "8"));
    Seen seen;
    const bool blurred = waitFor(240, [&] {
        seen = readSpy(log);
        return !demo.running() ||
               (seen.made.size() >= 2 && seen.used == seen.made && seen.shownSince);
    });
    ASSERT_TRUE(blurred && demo.running()) << seen.log << demo.diagnose();
    EXPECT_EQ(seen.made.size(), 2u) << "framebuffers beyond the two scenes' render targets:\n" << seen.log;
    demo.key("Escape");
    EXPECT_EQ(demo.waitExit(60), 0) << demo.diagnose();
}

// The spy's counterpart: the preview, showing a blurred moment, draws
// through one more framebuffer unless told to blur exactly.
TEST(DemoBlur, ThePreviewDrawsThroughTheIntermediateTargetUnlessToldNotTo)
{
    struct Case {
        std::vector<std::string> options;
        size_t framebuffers;
    } cases[] = {
        {{"-win", "-nosound", "--size", "640x400", "--at", "80", "--paused"}, 3},
        {{"-win", "-nosound", "--size", "640x400", "--at", "80", "--paused", "--exact-blur"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        TempDir dir("vorne-spy");
        const std::string log = dir / "framebuffers";
        DemoProcess preview(c.options, VORNE_SOURCE_DIR, spyEnvironment(log, "1"), VORNE_PREVIEW_BINARY);
        Seen seen;
        waitFor(240, [&] {
            seen = readSpy(log);
            return !preview.running() || (!seen.used.empty() && seen.shownSince);
        });
        ASSERT_TRUE(preview.running()) << seen.log << preview.diagnose();
        EXPECT_EQ(seen.made.size(), c.framebuffers) << seen.log;
        preview.signal(SIGTERM);
    }
}

}  // namespace
