// The committed music module, as two independent players read it: it loads
// cleanly, lasts the length of the show and then ends, never clips, is
// neither too quiet nor too loud, strikes an accent on every fade cue of
// the show and is silent by its end.
#include "assetgen/cues.h"
#include "assetgen/score.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kMusic = VORNE_SOURCE_DIR "/data/music.xm";
const double kShowSeconds = 170.0;
const int kRate = 44100;

std::vector<char> readMusic()
{
    std::ifstream in(kMusic, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Interleaved stereo float frames at kRate, rendered until the player
// stops (it does not repeat the song).
std::vector<float> renderAll(openmpt::module& mod)
{
    std::vector<float> out, block(2 * 4096);
    for (;;) {
        size_t n = mod.read_interleaved_stereo(kRate, 4096, block.data());
        if (n == 0) break;
        out.insert(out.end(), block.begin(), block.begin() + ptrdiff_t(2 * n));
    }
    return out;
}

double decibels(double meanSquare) { return 10.0 * std::log10(std::max(meanSquare, 1e-30)); }

// Mean square of `signal` (one value a frame) between two times in seconds.
double meanSquare(const std::vector<double>& signal, double from, double to)
{
    size_t a = size_t(std::max(0.0, from) * kRate);
    size_t b = std::min(signal.size(), size_t(std::max(0.0, to) * kRate));
    double sum = 0.0;
    for (size_t i = a; i < b; i++) sum += signal[i] * signal[i];
    return b > a ? sum / double(b - a) : 0.0;
}

std::vector<double> mono(const std::vector<float>& stereo)
{
    std::vector<double> m(stereo.size() / 2);
    for (size_t i = 0; i < m.size(); i++) m[i] = 0.5 * (double(stereo[2 * i]) + double(stereo[2 * i + 1]));
    return m;
}

// The part above 4 kHz (second-order high-pass): where a cymbal stands out
// from the kick, bass and pads.
std::vector<double> highPass(const std::vector<double>& x)
{
    const double pi = 3.14159265358979323846;
    double w = 2.0 * pi * 4000.0 / kRate, cw = std::cos(w), alpha = std::sin(w) / (2.0 * 0.7071);
    double a0 = 1.0 + alpha;
    double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, b2 = b0;
    double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); i++) {
        y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x[i];
        y2 = y1; y1 = y[i];
    }
    return y;
}

TEST(MusicModule, LibopenmptLoadsItWithoutWarningsAndItLastsTheShow)
{
    std::vector<char> bytes = readMusic();
    ASSERT_FALSE(bytes.empty()) << kMusic;
    std::ostringstream log;
    openmpt::module mod(bytes, log);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(mod.get_metadata("warnings"), "");
    EXPECT_EQ(mod.get_metadata("type"), "xm");
    EXPECT_NEAR(mod.get_duration_seconds(), kShowSeconds, 1.0);
    EXPECT_GE(mod.get_num_channels(), 8);
    EXPECT_LE(mod.get_num_channels(), 12);
    EXPECT_GE(mod.get_num_instruments(), 6);
}

TEST(MusicModule, LibxmpAgreesOnTheStructureAndLength)
{
    std::vector<char> bytes = readMusic();
    ASSERT_FALSE(bytes.empty()) << kMusic;
    openmpt::module mod(bytes);

    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    // libxmp keeps one blank pattern of its own after those of the file.
    int patterns = mod.get_num_patterns();
    EXPECT_GE(info.mod->pat, patterns);
    EXPECT_LE(info.mod->pat, patterns + 1);
    EXPECT_EQ(info.mod->ins, mod.get_num_instruments());
    EXPECT_EQ(info.mod->chn, mod.get_num_channels());
    ASSERT_EQ(info.mod->len, mod.get_num_orders());
    for (int i = 0; i < info.mod->len; i++) {
        int p = info.mod->xxo[i];
        EXPECT_EQ(p, mod.get_order_pattern(i)) << "order " << i;
        ASSERT_LT(p, patterns);
        EXPECT_EQ(info.mod->xxp[p]->rows, mod.get_pattern_num_rows(p)) << "pattern " << p;
    }
    EXPECT_NEAR(info.seq_data[0].duration / 1000.0, kShowSeconds, 1.0);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

// One rendering for all checks of the sound itself, since it takes seconds.
TEST(MusicModule, RenderingIsCleanLoudEnoughAccentedOnCuesAndEndsInSilence)
{
    std::vector<char> bytes = readMusic();
    ASSERT_FALSE(bytes.empty()) << kMusic;
    openmpt::module mod(bytes);
    mod.set_repeat_count(0);
    std::vector<float> stereo = renderAll(mod);
    double seconds = double(stereo.size() / 2) / kRate;
    EXPECT_NEAR(seconds, kShowSeconds, 1.0) << "the song must end, not loop";

    double peak = 0.0, sum = 0.0;
    for (float v : stereo) {
        peak = std::max(peak, double(std::fabs(v)));
        sum += double(v) * double(v);
    }
    double rms = decibels(sum / double(stereo.size()));
    EXPECT_LT(peak, 1.0);
    EXPECT_GT(rms, -24.0);
    EXPECT_LT(rms, -14.0);

    std::vector<double> whole = mono(stereo);
    // No section falls silent by mistake before the final fade.
    for (double t = 0.0; t < 165.0; t += 5.0)
        EXPECT_GT(decibels(meanSquare(whole, t, t + 5.0)), -36.0) << "at " << t << " s";
    EXPECT_LT(decibels(meanSquare(whole, kShowSeconds - 1.0, kShowSeconds)), -70.0);

    // Each cue: the cymbal band right after the cue is well above the half
    // beat before it (at least 6 dB). The windows are short, so this also
    // holds the music in step with the show's clock to a few hundredths of
    // a second.
    std::vector<double> high = highPass(whole);
    for (const assetgen::Cue& cue : assetgen::fadeCues()) {
        const double t = cue.seconds;
        double after = meanSquare(high, t, t + 0.15);
        EXPECT_GT(decibels(after), -50.0) << "cue at " << t << " s";
        if (t == 0.0) continue;
        double before = meanSquare(high, t - 0.3, t - 0.05);
        EXPECT_GT(decibels(after) - decibels(before), 6.0) << "cue at " << t << " s";
    }
}

// Sections begin on scene changes of the show, and each begins a pattern
// of its own in the module, so the tracker view lines up with the show.
TEST(MusicModule, SectionsStartOnSceneChanges)
{
    std::vector<int> sceneRows;
    for (double t : assetgen::sceneChanges()) sceneRows.push_back(assetgen::rowAt(t));
    std::vector<char> bytes = readMusic();
    ASSERT_FALSE(bytes.empty()) << kMusic;
    openmpt::module mod(bytes);
    std::vector<int> patternRows;
    for (int i = 0, row = 0; i < mod.get_num_orders(); i++) {
        patternRows.push_back(row);
        row += mod.get_pattern_num_rows(mod.get_order_pattern(i));
    }
    std::vector<int> sections = assetgen::sectionStarts();
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front(), 0);
    for (int row : sections) {
        EXPECT_NE(std::find(sceneRows.begin(), sceneRows.end(), row), sceneRows.end())
            << "section at row " << row << " is not on a scene change";
        EXPECT_NE(std::find(patternRows.begin(), patternRows.end(), row), patternRows.end())
            << "section at row " << row << " does not start a pattern";
    }
}

}  // namespace
