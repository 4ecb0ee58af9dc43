// A range of the show, and a still, reached at once: vorne-capture passes
// over the frames before them instead of drawing them, and must still hand
// the encoder, byte for byte, the frames that an export from the show's
// start draws for the same moments. Drawn with the exact blur, so that no
// tolerance hides a difference.
#include "core/player.h"
#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <vector>

namespace {

const int width = 96, height = 60, fps = 10;
const size_t frameBytes = size_t(width) * height * 4;  // red, green, blue, unused

ChildResult capture(std::vector<std::string> args)
{
    std::vector<std::string> argv = {VORNE_CAPTURE_BINARY, "--size", "96x60", "--fps", "10", "--exact-blur"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(VORNE_SOURCE_DIR, argv, {}, true);
}

// The raw frames an export of [from, to) hands the encoder.
std::string exportedFrames(const TempDir& dir, const std::string& from, const std::string& to)
{
    const std::string raw = dir / ("frames-" + from + ".raw");
    ChildResult run = capture({"--video", dir / ("v-" + from + ".mp4"), "--from", from, "--to", to, "--raw-frames", raw});
    EXPECT_EQ(run.status, 0) << run.output;
    return readFile(raw);
}

// Frame `frame` of raw frames that begin at frame `first`, as RGB.
std::string rgbOf(const std::string& frames, long first, long frame)
{
    std::string rgb;
    const size_t at = static_cast<size_t>(frame - first) * frameBytes;
    if (at + frameBytes > frames.size()) return rgb;
    for (size_t p = 0; p < frameBytes; p += 4) rgb.append(frames, at + p, 3);
    return rgb;
}

}  // namespace

TEST(RangeStart, RangesAndStillsReachedAtOnceAreTheFramesOfAnExportFromTheStart)
{
    TempDir dir("vorne-range");
    const std::string whole = exportedFrames(dir, "0", "161");
    ASSERT_EQ(whole.size(), size_t(1610) * frameBytes);

    // Late in the show, and around a flash whose trigger frame lays its
    // overlay over the blurred metaballs' last picture.
    struct Range {
        const char* from;
        const char* to;
    } ranges[] = {{"100", "101"}, {"160", "161"}, {"124.3", "124.8"}};
    for (const Range& range : ranges) {
        SCOPED_TRACE(std::string("from ") + range.from);
        const std::string part = exportedFrames(dir, range.from, range.to);
        const long first = player::frameAt(std::stod(range.from), fps);
        const long end = player::frameAt(std::stod(range.to), fps);
        ASSERT_EQ(part.size(), size_t(end - first) * frameBytes);
        for (long f = first; f < end; f++)
            EXPECT_TRUE(rgbOf(part, first, f) == rgbOf(whole, 0, f)) << "frame " << f;
    }

    const double stills[] = {40.5, 123.5};
    ChildResult run = capture({"--at", "40.5,123.5", "--out", dir.path()});
    ASSERT_EQ(run.status, 0) << run.output;
    for (double t : stills) {
        char name[32];
        std::snprintf(name, sizeof name, "/t%07.3f.png", t);
        int w = 0, h = 0, channels = 0;
        unsigned char* png = stbi_load((dir.path() + name).c_str(), &w, &h, &channels, 3);
        ASSERT_TRUE(png) << name;
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        const std::string still(reinterpret_cast<char*>(png), size_t(width) * height * 3);
        stbi_image_free(png);
        EXPECT_TRUE(still == rgbOf(whole, 0, player::frameAt(t, fps))) << name;
    }
}
