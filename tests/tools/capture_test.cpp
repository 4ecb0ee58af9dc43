#include "core/show.h"
#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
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

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int minLevel() const { return *std::min_element(rgb.begin(), rgb.end()); }
};

Image decode(const std::string& path)
{
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (data) {
        image.rgb.assign(data, data + image.width * image.height * 3);
        stbi_image_free(data);
    }
    return image;
}

TEST(Capture, WritesTheSameFramesOnEveryRunWithTheStrobeAtItsTime)
{
    TempDir firstDir("vorne-capture"), secondDir("vorne-capture");
    const std::string first = firstDir.path(), second = secondDir.path();
    for (const std::string& dir : {first, second}) {
        ChildResult run = capture({"--size", "96x60", "--fps", "30", "--at", "7.2,7.0", "--out", dir});
        ASSERT_EQ(run.status, 0) << run.output;
    }
    for (const char* name : {"/t007.000.png", "/t007.200.png"}) {
        std::string a = readFile(first + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, readFile(second + name)) << name << " differs between runs";
    }

    Image flash = decode(first + "/t007.000.png");
    Image after = decode(first + "/t007.200.png");
    ASSERT_EQ(flash.width, 96);
    ASSERT_EQ(flash.height, 60);
    // The flash armed at 7.0 s covers the whole frame at alpha 1 - (1/30)/0.1.
    EXPECT_GE(flash.minLevel(), 160);
    EXPECT_LT(after.minLevel(), 100) << "the flash is still there 0.2 s later";
}

TEST(Capture, ProfileHasOneRowPerTimelineFunctionWithItsFrameCount)
{
    ChildResult run = capture({"--profile", "--size", "160x100", "--fps", "30", "--to", "8"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("start to first frame: "), std::string::npos) << run.output;
    // 240 frames: the fade-in's at 0 s, the flash's at 7 s, the rest the scene's.
    std::map<std::string, int> frames;
    std::stringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::string name;
        int count = 0;
        double cpuMedian = -1, cpuP95 = -1, frameMedian = -1, frameP95 = -1;
        if (fields >> name >> count >> cpuMedian >> cpuP95 >> frameMedian >> frameP95) {
            frames[name] = count;
            EXPECT_LE(cpuMedian, cpuP95) << line;
            EXPECT_LE(frameMedian, frameP95) << line;
            EXPECT_GE(cpuMedian, 0) << line;
        }
    }
    const std::map<std::string, int> expected = {{"fadeIn", 1}, {"volumes_render", 238}, {"fadeStrobo", 1}};
    EXPECT_EQ(frames, expected) << run.output;
}

// Peak signal-to-noise ratio of two images of the same size, in dB;
// infinite for identical images.
double psnr(const Image& a, const Image& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) {
        double d = double(a.rgb[i]) - b.rgb[i];
        sum += d * d;
    }
    double mse = sum / a.rgb.size();
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// The show's table as JSON on standard output, one entry a line, without a
// display: every entry's time exactly as the table holds it, its
// function's name and kind, and its chapter.
TEST(Capture, PrintsTheShowsTableAsJsonWithoutOpeningAWindow)
{
    const ChildResult run = runProgram(VORNE_SOURCE_DIR, {VORNE_CAPTURE_BINARY, "--print-timeline"}, {"DISPLAY="});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::stringstream text(run.output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), size_t(eventCount) + 2) << run.output;
    char length[32];
    std::snprintf(length, sizeof length, "%.17g", double(showLength));
    EXPECT_EQ(lines.front(), std::string("{\"length\": ") + length + ", \"entries\": [");
    EXPECT_EQ(lines.back(), "]}");
    const std::regex entry(
        R"re(  \{"time": ([-+.e0-9]+), "function": (null|"([a-zA-Z0-9_]+)"), "kind": "(\w+)", "chapter": (null|"([^"\\]*)")\}(,?))re");
    for (int i = 0; i < eventCount; i++) {
        const Event& e = eventList[i];
        const std::string& line = lines[size_t(i) + 1];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
        EXPECT_EQ(std::strtod(m[1].str().c_str(), nullptr), double(e.time)) << line;
        const TimelineFunction* f = timelineFunction(e.func);
        EXPECT_EQ(m[2].str(), f ? "\"" + std::string(f->name) + "\"" : "null") << line;
        const char* kind = !e.func ? "end" : f->kind == FunctionKind::FadeTrigger ? "fadeTrigger" : "sceneRender";
        EXPECT_EQ(m[4].str(), kind) << line;
        EXPECT_EQ(m[5].str(), e.chapter ? "\"" + std::string(e.chapter) + "\"" : "null") << line;
        EXPECT_EQ(m[7].str(), i + 1 < eventCount ? "," : "") << line;
    }
}

// Moments of the show, rendered small with the demo's exact blur, against
// the reference pictures in tests/golden. Software rasterisers differ in the last bit here and there:
// 35 dB allows that and nothing a person would see. 15 frames a second
// halve the time that playing the whole show takes, and still show the
// white flash (at a third of full strength).
TEST(GoldenFrames, EveryMomentMatchesItsReference)
{
    const std::string golden = std::string(VORNE_SOURCE_DIR) + "/tests/golden/";
    std::string moments = readFile(golden + "moments.txt");
    while (!moments.empty() && (moments.back() == '\n' || moments.back() == ' ')) moments.pop_back();
    ASSERT_FALSE(moments.empty());
    TempDir out("vorne-golden");
    const std::string dir = out.path();
    ChildResult run = capture({"--exact-blur", "--size", "320x200", "--fps", "15", "--at", moments, "--out", dir});
    ASSERT_EQ(run.status, 0) << run.output;

    int compared = 0;
    std::stringstream list(moments);
    std::string item;
    while (std::getline(list, item, ',')) {
        char name[32];
        std::snprintf(name, sizeof name, "t%07.3f.png", std::atof(item.c_str()));
        Image expected = decode(golden + name), actual = decode(dir + "/" + name);
        ASSERT_EQ(expected.width, 320) << name << " has no reference; regenerate them (tests/golden/README.md)";
        ASSERT_EQ(expected.height, 200) << name;
        ASSERT_EQ(actual.width, 320) << name;
        ASSERT_EQ(actual.height, 200) << name;
        EXPECT_GE(psnr(expected, actual), 35.0) << "the picture at " << item << " s has changed";
        compared++;
    }
    EXPECT_GE(compared, 12);
}

TEST(GoldenFrames, ToleranceTellsANoisyRenderFromAChangedOne)
{
    Image a;
    a.width = 4, a.height = 1;
    a.rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    Image same = a, noisy = a, changed = a;
    noisy.rgb[3] += 1, noisy.rgb[7] -= 1;
    changed.rgb[0] = 200, changed.rgb[1] = 200;
    EXPECT_TRUE(std::isinf(psnr(a, same)));
    EXPECT_GE(psnr(a, noisy), 35.0);
    EXPECT_LT(psnr(a, changed), 35.0);
}

}  // namespace
