// The show's pictures as an audience judges them, measured on its own frames
// (vorne-capture's stills) at moments read from the show's table: how much
// of each chapter is blown out to white or clipped in a channel, and how
// much of each scene shimmers from one frame to the next at 30 frames a
// second. The figures are shares of the picture's pixels, so a small picture
// gives the figures of a large one (320x180 and 1280x720 agree to a few
// tenths of a percent); PictureFigures.Measure prints them all. To measure
// at another size:
//   VORNE_PICTURE_SIZE=1280x720 vorne_tests --gtest_filter=PictureFigures.Measure
#include "core/fade.h"
#include "core/player.h"
#include "core/show.h"
#include "scenes/interference.h"
#include "scenes/metaballs.h"
#include "scenes/stripes.h"
#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const int kFps = 30;
const double kStep = 0.5;  // seconds between stills

// The targets, as shares of the pixels.
const double kMostWhite = 0.05;     // every channel at full
const double kMostClipped = 0.15;   // some channel at full
const double kMostFlicker = 0.03;   // up and back down (or down and back up) within two frames
// The tunnel's reflections race across its sphere map, by up to a third of
// the map from one frame to the next at 30 fps, and the chrome metaballs
// look at the same map: its prefilter halves the tunnel's shimmer, and
// taking it under the others' bound would take the metaballs' chrome too.
const double kMostTunnelFlicker = 0.045;

struct Span {
    double from, to;  // seconds of show time, `from` included
    bool holds(double t) const { return t >= from && t < to; }
};

// A chapter of the table and every stretch of the show that shows it.
struct Chapter {
    std::string name;
    // Drawn through the pulsing zoom blur, whose layers add up to three
    // times the picture at the pulse's peak: bright parts saturate there by
    // design, so the chapter is judged by its typical (median) frame.
    bool blurred = false;
    double mostFlicker = kMostFlicker;
    std::vector<Span> spans;
};

// The chapters in the order they first appear; a chapter runs from its
// entry to the next entry that names one, or to the show's end.
std::vector<Chapter> chaptersOfTheShow()
{
    std::vector<Chapter> chapters;
    for (int i = 0; i < eventCount; i++) {
        const Event& e = eventList[i];
        if (!e.chapter) continue;
        double end = showLength;
        for (int j = i + 1; j < eventCount; j++)
            if (eventList[j].chapter || !eventList[j].func) {
                end = eventList[j].time;
                break;
            }
        auto c = std::find_if(chapters.begin(), chapters.end(), [&](const Chapter& k) { return k.name == e.chapter; });
        if (c == chapters.end()) {
            chapters.push_back({e.chapter, e.func == meta_blur || e.func == nelk_blur,
                                e.func == inter_tunnel_render ? kMostTunnelFlicker : kMostFlicker, {}});
            c = chapters.end() - 1;
        }
        c->spans.push_back({e.time, end});
    }
    return chapters;
}

// The stretches under a white overlay, which are left out: a flash (a white
// fade shorter than a second) and the 0.4 s after it, a longer white fade
// and the second after it. Read from the fades that the table's triggers arm.
std::vector<Span> whiteStretches()
{
    std::vector<Span> white;
    const FadeState before = fadeState();
    for (const Event& e : eventList) {
        const TimelineFunction* f = timelineFunction(e.func);
        if (!f || f->kind != FunctionKind::FadeTrigger) continue;
        e.func();
        const FadeState armed = fadeState();
        if (armed.color[0] < 1.0f || armed.color[1] < 1.0f || armed.color[2] < 1.0f) continue;
        const double after = armed.length < 1.0f ? 0.4 : armed.length + 1.0;
        white.push_back({e.time, e.time + after + 1e-6});
    }
    setFadeState(before);
    return white;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    size_t pixels() const { return size_t(width) * height; }
    const unsigned char* pixel(size_t i) const { return &rgb[i * 3]; }
    double luma(size_t i) const
    {
        const unsigned char* p = pixel(i);
        return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
};

Picture decode(const std::string& path)
{
    Picture p;
    int channels = 0;
    if (unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3)) {
        p.rgb.assign(data, data + p.pixels() * 3);
        stbi_image_free(data);
    }
    return p;
}

struct Exposure {
    double white = 0;    // share of pixels with every channel at 255
    double clipped = 0;  // share with some channel at 255
};

Exposure exposure(const Picture& p)
{
    size_t white = 0, clipped = 0;
    for (size_t i = 0; i < p.pixels(); i++) {
        const unsigned char* c = p.pixel(i);
        const int full = (c[0] == 255) + (c[1] == 255) + (c[2] == 255);
        white += full == 3;
        clipped += full > 0;
    }
    return {double(white) / p.pixels(), double(clipped) / p.pixels()};
}

// The share of pixels whose luma (BT.709 weights on the stored levels) goes
// up by more than 20 levels and back down by more than 20 over three
// consecutive frames, or down and back up.
double flicker(const Picture& a, const Picture& b, const Picture& c)
{
    size_t count = 0;
    for (size_t i = 0; i < a.pixels(); i++) {
        const double first = b.luma(i) - a.luma(i), second = c.luma(i) - b.luma(i);
        count += (first > 20 && second < -20) || (first < -20 && second > 20);
    }
    return double(count) / a.pixels();
}

// The value at or below which `share` of the values lie (nearest rank).
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(share * values.size()));
    return values[std::max<size_t>(rank, 1) - 1];
}

// A frame as the test asks the tool for it: the time on the command line
// and the file the tool writes.
struct Still {
    std::string time;
    std::string file;
};

Still stillOf(long frame)
{
    char time[32], file[32];
    // Written a little early, never late: the tool takes the first frame at
    // or after the time, and a time rounded up past the frame would give the
    // next one.
    std::snprintf(time, sizeof time, "%.6f", std::floor(double(frame) / kFps * 1e6) / 1e6);
    std::snprintf(file, sizeof file, "t%07.3f.png", std::strtod(time, nullptr));
    return {time, file};
}

// A still of a chapter, and whether its two following frames show the same
// stretch of the chapter without white, so that the three measure flicker.
struct Moment {
    const Chapter* chapter;
    long frame;
    bool withNextTwo;
};

std::vector<Moment> momentsOf(const std::vector<Chapter>& chapters, const std::vector<Span>& white)
{
    auto isWhite = [&](double t) {
        return std::any_of(white.begin(), white.end(), [&](const Span& s) { return s.holds(t); });
    };
    std::vector<Moment> moments;
    for (double t = 0; t < showLength; t += kStep) {
        for (const Chapter& c : chapters)
            for (const Span& s : c.spans) {
                if (!s.holds(t) || isWhite(t)) continue;
                const long frame = player::frameAt(t, kFps);
                const double last = double(frame + 2) / kFps;
                moments.push_back({&c, frame, s.holds(last) && !isWhite(last)});
            }
    }
    return moments;
}

struct Figures {
    std::vector<Exposure> stills;  // every still of the chapter
    std::vector<double> flicker;   // every three frames that follow a still
};

TEST(PictureFigures, Measure)
{
    int width = 320, height = 180;
    if (const char* size = std::getenv("VORNE_PICTURE_SIZE")) {
        ASSERT_EQ(std::sscanf(size, "%dx%d", &width, &height), 2) << "VORNE_PICTURE_SIZE=" << size;
    }
    const std::vector<Chapter> chapters = chaptersOfTheShow();
    const std::vector<Moment> moments = momentsOf(chapters, whiteStretches());
    ASSERT_GE(chapters.size(), 2u);

    std::string times;
    for (const Moment& m : moments)
        for (long k = 0; k < (m.withNextTwo ? 3 : 1); k++) times += (times.empty() ? "" : ",") + stillOf(m.frame + k).time;
    TempDir out("vorne-pictures");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const ChildResult run = runProgram(VORNE_SOURCE_DIR, {VORNE_CAPTURE_BINARY, "--size", size, "--fps",
                                                          std::to_string(kFps), "--at", times, "--out", out.path()});
    ASSERT_EQ(run.status, 0) << run.output;

    std::map<const Chapter*, Figures> figures;
    auto load = [&](long frame) {
        const Picture p = decode(out / stillOf(frame).file);
        EXPECT_EQ(p.width, width) << stillOf(frame).file;
        return p;
    };
    for (const Moment& m : moments) {
        const Picture first = load(m.frame);
        if (first.width != width) return;
        figures[m.chapter].stills.push_back(exposure(first));
        if (m.withNextTwo) figures[m.chapter].flicker.push_back(flicker(first, load(m.frame + 1), load(m.frame + 2)));
    }

    std::printf("at %s, 30 fps: pure white and clipped pixels in the chapter's %s frame, flicker over three frames\n",
                size.c_str(), "90th-percentile (blurred chapters: median)");
    std::printf("%-20s %6s %6s %8s %10s %10s %10s\n", "chapter", "stills", "frame", "white %", "clipped %",
                "flicker %", "worst %");
    for (const Chapter& c : chapters) {
        const Figures& f = figures[&c];
        ASSERT_FALSE(f.stills.empty()) << c.name;
        ASSERT_FALSE(f.flicker.empty()) << c.name;
        std::vector<double> white, clipped;
        for (const Exposure& e : f.stills) white.push_back(e.white), clipped.push_back(e.clipped);
        const double rank = c.blurred ? 0.5 : 0.9;
        const double whiteShare = percentile(white, rank), clippedShare = percentile(clipped, rank);
        double flickerShare = 0;
        for (double s : f.flicker) flickerShare += s / f.flicker.size();
        const double worst = *std::max_element(f.flicker.begin(), f.flicker.end());
        std::printf("%-20s %6zu %6s %8.2f %10.2f %10.2f %10.2f\n", c.name.c_str(), f.stills.size(),
                    c.blurred ? "median" : "p90", 100 * whiteShare, 100 * clippedShare, 100 * flickerShare, 100 * worst);
        EXPECT_LE(whiteShare, kMostWhite) << c.name << ": blown out to white";
        EXPECT_LE(clippedShare, kMostClipped) << c.name << ": clipped in a channel";
        EXPECT_LE(flickerShare, c.mostFlicker) << c.name << ": shimmers";
    }
}

}  // namespace
