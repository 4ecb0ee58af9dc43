// vorne-capture --supersample N, from outside: every frame is the show drawn
// at N times the width and height (the same frame a plain still of that
// size holds) with each N x N block averaged in linear light, exactly; a
// video's frames are those stills; a factor or a size it cannot draw is
// refused.
#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

ChildResult capture(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VORNE_CAPTURE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(VORNE_SOURCE_DIR, argv, {}, true);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top-down
};

Picture load(const std::string& path)
{
    Picture picture;
    int channels = 0;
    if (unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3)) {
        picture.rgb.assign(data, data + picture.width * picture.height * 3);
        stbi_image_free(data);
    }
    return picture;
}

std::string stillName(const std::string& dir, const std::string& seconds)
{
    char name[32];
    std::snprintf(name, sizeof name, "/t%07.3f.png", std::atof(seconds.c_str()));
    return dir + name;
}

// The average a viewer's eye makes of a block too small to tell apart:
// each stored level turned into light by the sRGB curve, the block's light
// added, and the mean stored as the level whose halfway points enclose it.
// Light counts in integers, 2^20 for level 255, so the result is exact.
class LinearLightAverage {
public:
    LinearLightAverage()
    {
        for (int level = 0; level < 256; level++) {
            light[level] = std::llround(fullLight * curve(level));
            halfway[level] = level < 255 ? std::llround(fullLight * curve(level + 0.5)) : INT64_MAX;
        }
    }

    // The picture `large` (n times the width and height) averaged.
    Picture operator()(const Picture& large, int n) const
    {
        Picture out;
        out.width = large.width / n, out.height = large.height / n;
        out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
        for (int y = 0; y < out.height; y++)
            for (int x = 0; x < out.width; x++)
                for (int c = 0; c < 3; c++) {
                    int64_t sum = 0;
                    for (int j = 0; j < n; j++)
                        for (int i = 0; i < n; i++)
                            sum += light[large.rgb[((static_cast<size_t>(y) * n + j) * large.width + x * n + i) * 3 + c]];
                    int level = 0;
                    while (level < 255 && sum >= n * n * halfway[level]) level++;
                    out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] = static_cast<uint8_t>(level);
                }
        return out;
    }

private:
    static constexpr double fullLight = 1 << 20;
    static double curve(double level)
    {
        const double c = level / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    int64_t light[256];
    int64_t halfway[256];
};

// How many channels of two pictures of the same size differ.
int differing(const Picture& a, const Picture& b)
{
    int count = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) count += a.rgb[i] != b.rgb[i];
    return count;
}

// Edges of every kind of scene (the title and the light volumes, the blurred
// and the plain metaballs, the planes, the stripes, the tunnel), a white
// flash laid over the frame before it, and the still past the show's end.
const char* moments = "7,20,37,56,66,88,142,171";

TEST(Supersample, EveryStillIsTheSameFrameDrawnLargerAveragedInLinearLight)
{
    struct Case {
        int factor;
        int width, height;  // the still's size
    };
    const LinearLightAverage average;
    for (const Case& c : {Case{2, 96, 54}, Case{3, 64, 40}, Case{4, 40, 24}}) {
        SCOPED_TRACE("--supersample " + std::to_string(c.factor));
        TempDir small("vorne-supersample"), large("vorne-supersample");
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string largeSize = std::to_string(c.width * c.factor) + "x" + std::to_string(c.height * c.factor);
        ChildResult run = capture({"--size", size, "--supersample", std::to_string(c.factor), "--fps", "30", "--at",
                                   moments, "--out", small.path()});
        ASSERT_EQ(run.status, 0) << run.output;
        run = capture({"--size", largeSize, "--fps", "30", "--at", moments, "--out", large.path()});
        ASSERT_EQ(run.status, 0) << run.output;

        std::stringstream list(moments);
        for (std::string t; std::getline(list, t, ',');) {
            const Picture supersampled = load(stillName(small.path(), t));
            const Picture drawnLarge = load(stillName(large.path(), t));
            ASSERT_EQ(supersampled.width, c.width) << t << " s";
            ASSERT_EQ(supersampled.height, c.height) << t << " s";
            ASSERT_EQ(drawnLarge.width, c.width * c.factor) << t << " s";
            EXPECT_EQ(differing(supersampled, average(drawnLarge, c.factor)), 0) << "the still at " << t << " s";
        }
    }
}

// The frames an export hands the encoder (--raw-frames: red, green, blue
// and an unused byte a pixel) are the supersampled stills of their times,
// here over the blurred metaballs.
TEST(Supersample, VideoFramesAreTheSupersampledStills)
{
    TempDir dir("vorne-supersample");
    const std::string raw = dir / "frames.raw";
    ChildResult run = capture({"--video", dir / "v.mp4", "--size", "80x50", "--fps", "20", "--from", "35.5", "--to",
                               "35.65", "--supersample", "3", "--raw-frames", raw});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> times = {"35.5", "35.55", "35.6"};
    run = capture({"--size", "80x50", "--fps", "20", "--supersample", "3", "--at", "35.5,35.55,35.6", "--out",
                   dir.path()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string frames = readFile(raw);
    const size_t pixels = 80 * 50;
    ASSERT_EQ(frames.size(), times.size() * pixels * 4);
    for (size_t k = 0; k < times.size(); k++) {
        Picture frame;
        frame.width = 80, frame.height = 50;
        for (size_t p = 0; p < pixels; p++)
            for (int c = 0; c < 3; c++) frame.rgb.push_back(static_cast<uint8_t>(frames[(k * pixels + p) * 4 + c]));
        const Picture still = load(stillName(dir.path(), times[k]));
        ASSERT_EQ(still.rgb.size(), frame.rgb.size()) << times[k];
        EXPECT_EQ(differing(frame, still), 0) << "the frame at " << times[k] << " s";
    }
}

// A factor outside 2 to 4, a job that writes no frames, a join (which
// copies the parts as they are) and a size the driver cannot draw at the
// factor (wider than any X window): status 2, a message that says why, and nothing written.
TEST(Supersample, BadFactorsAndSizesAreRefusedWithTheirReason)
{
    TempDir dir("vorne-supersample");
    struct Refused {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Refused> cases = {
        {{"--supersample", "1", "--at", "1", "--out", dir.path()}, "bad supersampling factor '1' (expected 2 to 4)"},
        {{"--supersample", "5", "--at", "1", "--out", dir.path()}, "bad supersampling factor '5' (expected 2 to 4)"},
        {{"--supersample", "two", "--at", "1", "--out", dir.path()}, "bad supersampling factor 'two'"},
        {{"--supersample", "2.5", "--video", dir / "v.mp4"}, "bad supersampling factor '2.5'"},
        {{"--supersample", "", "--video", dir / "v.mp4"}, "bad supersampling factor ''"},
        {{"--at", "1", "--out", dir.path(), "--supersample"}, "missing value after '--supersample'"},
        {{"--profile", "--supersample", "2"}, "--supersample belongs to --video and stills"},
        {{"--flash-report", "--supersample", "2"}, "--supersample belongs to --video and stills"},
        {{"--video", dir / "v.mp4", "--join", dir / "a.mp4", "--supersample", "2"}, "--supersample belong to the runs"},
        {{"--size", "8192x100", "--supersample", "4", "--at", "1", "--out", dir.path()},
         "--supersample 4 draws 8192x100 at 32768x400, but at most "},
        {{"--size", "8192x100", "--supersample", "4", "--video", dir / "v.mp4", "--to", "0.1"},
         "--supersample 4 draws 8192x100 at 32768x400"},
    };
    for (const Refused& refused : cases) {
        std::string shown;
        for (const std::string& a : refused.args) shown += " " + a;
        ChildResult run = capture(refused.args);
        EXPECT_EQ(run.status, 2) << shown << "\n" << run.output;
        EXPECT_NE(run.output.find(refused.message), std::string::npos) << shown << "\n" << run.output;
    }
    EXPECT_FALSE(fileExists(dir / "v.mp4"));
    EXPECT_FALSE(fileExists(stillName(dir.path(), "1")));
}

}  // namespace
