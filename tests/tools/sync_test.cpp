// The exported video in step with its music over the whole show: for every
// white flash, the first bright frame of the decoded picture and the onset
// of the accent in the decoded sound lie within 5 ms of each other. Both
// are found in the MP4 as a viewer would get it, the picture by its
// brightness and the sound by an onset detector, never from the show's
// table or the module's rows.
//
// To measure another export of the whole show (any size and frame rate):
//   VORNE_SYNC_VIDEO=show.mp4 vorne_tests --gtest_filter=ExportSync.EveryFlash*
#include "assetgen/synth.h"
#include "core/fade.h"
#include "core/show.h"
#include "support/child.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double kToleranceMs = 5.0;
// Frames are measured scaled down to this size, whatever the export's.
const int kProbeWidth = 80, kProbeHeight = 50;

// ffprobe's value of one entry of the file's first stream of a kind
// ("v:0", "a:0"), such as "sample_rate" or "r_frame_rate".
std::string probe(const std::string& file, const std::string& stream, const std::string& entry)
{
    std::string value = commandOutput("ffprobe -v error -select_streams " + stream + " -show_entries stream=" + entry +
                                      " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
    return value.substr(0, value.find('\n'));
}

// Frames per second of the video stream, from its "num/den" rate.
double frameRate(const std::string& file)
{
    std::string rate = probe(file, "v:0", "r_frame_rate");
    size_t slash = rate.find('/');
    double num = std::atof(rate.c_str()), den = slash == std::string::npos ? 1.0 : std::atof(rate.c_str() + slash + 1);
    return den > 0 ? num / den : 0.0;
}

// Mean brightness (0..255) of every decoded frame, in order.
std::vector<double> frameBrightness(const std::string& file)
{
    std::string gray = commandOutput("ffmpeg -v error -i '" + file + "' -map 0:v -vf scale=" +
                                     std::to_string(kProbeWidth) + ":" + std::to_string(kProbeHeight) +
                                     " -f rawvideo -pix_fmt gray -");
    const size_t frameBytes = size_t(kProbeWidth) * kProbeHeight;
    std::vector<double> means(gray.size() / frameBytes);
    for (size_t k = 0; k < means.size(); k++) {
        double sum = 0;
        for (size_t i = k * frameBytes; i < (k + 1) * frameBytes; i++) sum += (unsigned char)gray[i];
        means[k] = sum / frameBytes;
    }
    return means;
}

struct Sound {
    int rate = 0;                 // frames per second, as stored in the file
    std::vector<double> samples;  // mono
};

// The decoded sound at the rate the file stores, both channels mixed.
Sound decodedSound(const std::string& file)
{
    Sound sound;
    sound.rate = std::atoi(probe(file, "a:0", "sample_rate").c_str());
    std::string bytes = commandOutput("ffmpeg -v error -i '" + file + "' -map 0:a -ac 1 -f f32le -");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    sound.samples.assign(samples.begin(), samples.end());
    return sound;
}

// The part above about 3 kHz (second-order high-pass), where a cymbal's
// attack stands far above the kick, the bass and the pads.
std::vector<double> highPass(const std::vector<double>& x, int rate)
{
    assetgen::Biquad filter;
    filter.design(assetgen::Biquad::HighPass, 3000.0, 0.7071, rate);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); i++) y[i] = filter(x[i]);
    return y;
}

// Mean square of `x` over [from, to), clipped to the signal.
double power(const std::vector<double>& x, long from, long to)
{
    from = std::max(0L, from);
    to = std::min<long>(long(x.size()), to);
    double sum = 0;
    for (long i = from; i < to; i++) sum += x[size_t(i)] * x[size_t(i)];
    return to > from ? sum / double(to - from) : 0.0;
}

// The onset of the strongest attack within `search` seconds of `around`
// (seconds from the file's start), in seconds. The attack is where the
// high band's power over the next 5 ms rises most above its power over the
// 40 ms before; its onset is the first sample there that reaches half of
// the attack's peak. Lower fractions catch the hi-hats and the noise that
// AAC spreads ahead of a transient, a few milliseconds early.
double onsetNear(const std::vector<double>& high, int rate, double around, double search)
{
    const long ms = rate / 1000;
    long from = long((around - search) * rate), to = long((around + search) * rate);
    long best = from;
    double bestRise = -1e300;
    for (long i = std::max(from, 40 * ms); i < to; i += ms / 4) {
        double rise = std::log10(power(high, i, i + 5 * ms) + 1e-20) - std::log10(power(high, i - 40 * ms, i) + 1e-20);
        if (rise > bestRise) bestRise = rise, best = i;
    }
    double peak = 0;
    for (long i = best; i < std::min<long>(long(high.size()), best + 20 * ms); i++)
        peak = std::max(peak, std::fabs(high[size_t(i)]));
    for (long i = std::max(0L, best - 5 * ms); i < best + 20 * ms; i++)
        if (std::fabs(high[size_t(i)]) >= 0.5 * peak) return double(i) / rate;
    return double(best) / rate;
}

// The first frame within `search` seconds of `around` that brightens over
// the one before it by a flash's worth, as a time from the file's start;
// -1 if none does. A rise is measured against the room left up to white, so
// that a flash over an already bright picture counts as much as one over
// black.
double flashNear(const std::vector<double>& brightness, double fps, double around, double search)
{
    long from = std::max(1L, long(std::ceil((around - search) * fps)));
    long to = std::min<long>(long(brightness.size()), long((around + search) * fps));
    for (long k = from; k < to; k++) {
        double before = brightness[size_t(k - 1)];
        if ((brightness[size_t(k)] - before) / std::max(1.0, 255.0 - before) >= 0.4) return double(k) / fps;
    }
    return -1.0;
}

struct Pair {
    double cue;      // show time of the flash in the show's table, seconds
    double flashMs;  // first bright frame, ms of show time
    double onsetMs;  // the accent's onset, ms of show time
};

// Pairs every white flash cue in an export of the show from `from` seconds
// to its end with its first bright frame and its accent.
std::vector<Pair> pairFlashes(const std::string& file, double from)
{
    double fps = frameRate(file);
    std::vector<double> brightness = frameBrightness(file);
    Sound sound = decodedSound(file);
    EXPECT_GT(fps, 0.0) << file;
    EXPECT_NEAR(brightness.size() / fps, showLength - from, 0.05);
    EXPECT_NEAR(sound.samples.size() / double(sound.rate), showLength - from, 0.05);
    if (fps <= 0 || sound.rate <= 0) return {};
    std::vector<double> high = highPass(sound.samples, sound.rate);

    std::vector<Pair> pairs;
    for (const Event& e : eventList) {
        if (e.func != fadeStrobo || e.time < from + 0.5) continue;
        double local = e.time - from;
        double flash = flashNear(brightness, fps, local, 0.2);
        // Wide enough to find an accent a tenth of a second away.
        double onset = onsetNear(high, sound.rate, local, 0.15);
        pairs.push_back({e.time, 1000.0 * (flash + from), 1000.0 * (onset + from)});
    }
    return pairs;
}

// Exports the show from `from` seconds to its end at a small size and
// pairs its flashes.
std::vector<Pair> exportAndPair(double from)
{
    TempDir dir("vorne-sync");
    std::string file = dir / "show.mp4";
    char fromText[32];
    std::snprintf(fromText, sizeof fromText, "%g", from);
    ChildResult run = runProgram(VORNE_SOURCE_DIR,
                                 {VORNE_CAPTURE_BINARY, "--video", file, "--size", "160x100", "--fps", "30",
                                  "--from", fromText},
                                 {}, true);
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0) return {};
    // The sound is resampled from the show's 44.1 kHz into the video's 48:
    // the cues are measured at the rate a viewer gets.
    EXPECT_EQ(probe(file, "a:0", "sample_rate"), "48000");
    return pairFlashes(file, from);
}

void expectInStep(const std::vector<Pair>& pairs, size_t expectedCues)
{
    ASSERT_EQ(pairs.size(), expectedCues);
    double worst = 0, worstCue = 0;
    for (const Pair& p : pairs) {
        EXPECT_GE(p.flashMs, 0.0) << "no bright frame near the flash at " << p.cue << " s";
        double offset = p.onsetMs - p.flashMs;
        std::printf("flash at %6.1f s: frame %9.1f ms, accent %9.1f ms, offset %+6.1f ms\n", p.cue, p.flashMs,
                    p.onsetMs, offset);
        EXPECT_LE(std::fabs(offset), kToleranceMs) << "the flash at " << p.cue << " s";
        if (std::fabs(offset) > std::fabs(worst)) worst = offset, worstCue = p.cue;
    }
    std::printf("worst: %+.1f ms at the flash at %.1f s\n", worst, worstCue);
}

size_t flashCuesFrom(double from)
{
    size_t n = 0;
    for (const Event& e : eventList)
        if (e.func == fadeStrobo && e.time >= from + 0.5) n++;
    return n;
}

}  // namespace

TEST(ExportSync, EveryFlashOfTheWholeShowIsInStepWithItsAccent)
{
    ASSERT_GE(flashCuesFrom(0), 20u);
    const char* given = std::getenv("VORNE_SYNC_VIDEO");
    expectInStep(given ? pairFlashes(given, 0) : exportAndPair(0), flashCuesFrom(0));
}

TEST(ExportSync, AnExportFromTheMiddleIsInStepToTheEnd)
{
    ASSERT_GE(flashCuesFrom(100), 3u);
    expectInStep(exportAndPair(100), flashCuesFrom(100));
}
