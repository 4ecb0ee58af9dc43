// The music module, as two independent players read it: it loads cleanly,
// lasts the length of the show and then ends, never clips, is neither too
// quiet nor too loud, strikes an accent on every fade cue of the show, marks
// every change of scene with a change of texture and every chapter with a
// hit, is mixed as releases are delivered online, and is silent by its end.
// Each check runs on the committed module and on one the generator
// composes for the show with its planes a second later, so that a section
// written by time instead of by the chapter it accompanies shows.
#include "assetgen/cues.h"
#include "assetgen/music.h"
#include "assetgen/score.h"
#include "assetgen/synth.h"
#include "assetgen/xm_writer.h"
#include "support/sound_analysis.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kMusic = VORNE_SOURCE_DIR "/data/music.xm";
const int kRate = 44100;
const double kCueToleranceMs = 5.0;  // how far a cue may land from its show time

std::vector<char> readMusic(const char* path = kMusic)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A module and the form of the show it was composed for.
struct Music {
    std::vector<char> bytes;
    assetgen::Form form;
    double seconds() const { return form.cues.end; }  // the show's length
};

// The show's table with the entry that begins chapter `chapter` (its first
// time) moved by `seconds`, kept in `events`.
Show withChapterMoved(std::vector<Event>& events, const char* chapter, float seconds)
{
    events.assign(theShow.events.begin(), theShow.events.end());
    for (Event& e : events)
        if (e.chapter && std::strcmp(e.chapter, chapter) == 0) {
            e.time += seconds;
            break;
        }
    return {{events.data(), int(events.size())}, theShow.scenes, theShow.fadeTriggers};
}

Music composedFor(const Show& show)
{
    Music m;
    std::string error;
    EXPECT_TRUE(assetgen::placeForm(show, m.form, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(assetgen::composeMusic(show, bytes, error)) << error;
    m.bytes.assign(bytes.begin(), bytes.end());
    return m;
}

// The committed module, on the show as it stands.
const Music& committed()
{
    static const Music m{readMusic(), assetgen::showForm()};
    return m;
}

// A module composed for the show with its planes starting a second later.
const Music& planesLater()
{
    static std::vector<Event> events;
    static const Music m = composedFor(withChapterMoved(events, "Planes", 1.0f));
    return m;
}

using MusicOf = const Music& (*)();

class MusicModule : public ::testing::TestWithParam<MusicOf> {
protected:
    const Music& music() const { return GetParam()(); }
};

std::string musicName(const ::testing::TestParamInfo<MusicOf>& info)
{
    return info.param == committed ? "AsCommitted" : "PlanesOneSecondLater";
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

sound::Stereo render(const std::vector<char>& bytes)
{
    openmpt::module mod(bytes);
    mod.set_repeat_count(0);
    return {renderAll(mod), kRate};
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
    assetgen::Biquad filter;
    filter.design(assetgen::Biquad::HighPass, 4000.0, 0.7071, kRate);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); i++) y[i] = filter(x[i]);
    return y;
}

// The time of the section of `form` named `name`, and of the one after it
// (or the end), seconds.
void sectionTimes(const assetgen::Form& form, const char* name, double& from, double& to)
{
    from = to = 0.0;
    for (size_t i = 0; i < form.sections.size(); i++) {
        if (std::strcmp(form.sections[i].name, name) != 0) continue;
        from = form.sections[i].row / assetgen::kRowsPerSecond;
        to = i + 1 < form.sections.size() ? form.sections[i + 1].row / assetgen::kRowsPerSecond : form.cues.end;
    }
    EXPECT_LT(from, to) << "no section for " << name;
}

// The last fade to black of the show, where the music begins to end.
double lastFadeOut(const assetgen::ShowCues& cues)
{
    double last = 0.0;
    for (const assetgen::Cue& c : cues.fades)
        if (c.kind == assetgen::CueKind::FadeOut) last = c.seconds;
    return last;
}

TEST_P(MusicModule, LibopenmptLoadsItWithoutWarningsAndItLastsTheShow)
{
    const std::vector<char>& bytes = music().bytes;
    ASSERT_FALSE(bytes.empty()) << kMusic;
    std::ostringstream log;
    openmpt::module mod(bytes, log);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(mod.get_metadata("warnings"), "");
    EXPECT_EQ(mod.get_metadata("type"), "xm");
    EXPECT_NEAR(mod.get_duration_seconds(), music().seconds(), 0.5);
    EXPECT_GE(mod.get_num_channels(), 8);
    EXPECT_LE(mod.get_num_channels(), 20);
    EXPECT_GE(mod.get_num_instruments(), 6);
    // Every note is played by an instrument the module holds.
    for (int p = 0; p < mod.get_num_patterns(); p++)
        for (int r = 0; r < mod.get_pattern_num_rows(p); r++)
            for (int c = 0; c < mod.get_num_channels(); c++) {
                const int ins = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_instrument);
                ASSERT_LE(ins, mod.get_num_instruments()) << "pattern " << p << " row " << r << " channel " << c;
            }
}

TEST_P(MusicModule, LibxmpAgreesOnTheStructureAndLength)
{
    const std::vector<char>& bytes = music().bytes;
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
    EXPECT_NEAR(info.seq_data[0].duration / 1000.0, music().seconds(), 0.5);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

// One rendering for all checks of the sound itself, since it takes seconds.
TEST_P(MusicModule, RenderingIsCleanLoudEnoughAccentedOnCuesAndEndsInSilence)
{
    ASSERT_FALSE(music().bytes.empty()) << kMusic;
    const sound::Stereo sound = render(music().bytes);
    const std::vector<float>& stereo = sound.samples;
    EXPECT_NEAR(sound.seconds(), music().seconds(), 0.25) << "the song must end, not loop";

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
    // No section falls silent by mistake before the final fade to black.
    for (double t = 0.0; t + 5.0 <= lastFadeOut(music().form.cues); t += 5.0)
        EXPECT_GT(decibels(meanSquare(whole, t, t + 5.0)), -36.0) << "at " << t << " s";
    EXPECT_LT(decibels(meanSquare(whole, music().seconds() - 1.0, music().seconds())), -70.0);

    // Each cue: the cymbal band right after the cue is well above the half
    // beat before it (at least 6 dB). The windows are short, so this also
    // holds the music in step with the show's clock to a few hundredths of
    // a second.
    std::vector<double> high = highPass(whole);
    for (const assetgen::Cue& cue : music().form.cues.fades) {
        const double t = cue.seconds;
        double after = meanSquare(high, t, t + 0.15);
        EXPECT_GT(decibels(after), -50.0) << "cue at " << t << " s";
        if (t == 0.0) continue;
        double before = meanSquare(high, t - 0.3, t - 0.05);
        EXPECT_GT(decibels(after) - decibels(before), 6.0) << "cue at " << t << " s";
    }
}

// Sections begin on chapters of the show, the first at its start, and each
// begins a pattern of its own in the module, so the tracker view lines up
// with the show.
TEST_P(MusicModule, SectionsStartOnChaptersAndPatterns)
{
    const assetgen::Form& form = music().form;
    std::vector<int> chapterRows;
    for (const assetgen::Chapter& c : form.cues.chapters) chapterRows.push_back(assetgen::rowAt(c.seconds));
    openmpt::module mod(music().bytes);
    std::vector<int> patternRows;
    for (int i = 0, row = 0; i < mod.get_num_orders(); i++) {
        patternRows.push_back(row);
        row += mod.get_pattern_num_rows(mod.get_order_pattern(i));
    }
    ASSERT_FALSE(form.sections.empty());
    EXPECT_EQ(form.sections.front().row, 0);
    for (const assetgen::PlacedSection& section : form.sections) {
        EXPECT_NE(std::find(chapterRows.begin(), chapterRows.end(), section.row), chapterRows.end())
            << "the section for " << section.name << " at row " << section.row << " is not on a chapter";
        EXPECT_NE(std::find(patternRows.begin(), patternRows.end(), section.row), patternRows.end())
            << "the section for " << section.name << " at row " << section.row << " does not start a pattern";
    }
}

// ---------------------------------------------------------------------
// The form heard and the mix measured on the player's render, as a
// listener and a mastering engineer would judge them.

// The instants of the song at which a measure is ranked: every analysis
// frame whose two-second spans fit in the song.
void rankedFrames(const sound::Spectrogram& g, double seconds, size_t& first, size_t& last)
{
    first = sound::frameAt(g, 2.0);
    last = sound::frameAt(g, seconds - 2.0);
}

// Every change of scene is heard as a change of texture: the mean level of
// 24 bands over the two seconds after it against the two before ranks in
// the top fifth of the song's instants. Every chapter begins with a hit:
// the strongest attack within 60 ms ranks in the top tenth of the same
// around every instant.
TEST_P(MusicModule, EveryChangeOfSceneChangesTheTextureAndEveryChapterBeginsWithAHit)
{
    ASSERT_FALSE(music().bytes.empty()) << kMusic;
    const sound::Stereo sound = render(music().bytes);
    const sound::Spectrogram g = sound::analyse(sound);
    const std::vector<double> texture = sound::textureChanges(g), hits = sound::hitStrengths(g);
    size_t first, last;
    rankedFrames(g, music().seconds(), first, last);
    for (const assetgen::Chapter& c : music().form.cues.chapters) {
        if (c.seconds == 0.0) continue;
        const size_t k = sound::frameAt(g, c.seconds);
        const double hit = sound::percentileOf(hits[k], hits, 0, hits.size() - 1);
        std::printf("%-20s at %5.1f s: hit %5.1f %%", c.name, c.seconds, hit);
        EXPECT_GE(hit, 90.0) << "the hit of chapter " << c.name << " at " << c.seconds << " s";
        if (c.newScene) {
            const double change = sound::percentileOf(texture[k], texture, first, last);
            std::printf(", texture change %5.1f %%", change);
            EXPECT_GE(change, 80.0) << "the change of texture into " << c.name << " at " << c.seconds << " s";
        }
        std::printf("\n");
    }
}

// Mixed as a release: the channels balanced in every ten seconds that are
// not near silence, the highs present, integrated loudness, true peak and
// sample peak as online releases are delivered, and a loudness range that
// breathes.
TEST_P(MusicModule, TheMixIsBalancedBrightAndAsLoudAsOnlineReleases)
{
    ASSERT_FALSE(music().bytes.empty()) << kMusic;
    const sound::Stereo sound = render(music().bytes);
    const sound::Spectrogram g = sound::analyse(sound);
    for (double t = 0.0; t < music().seconds(); t += 10.0) {
        const double to = std::min(t + 10.0, music().seconds());
        const double level = sound::level(sound, t, to), balance = sound::leftOverRight(sound, t, to);
        std::printf("%5.0f-%3.0f s: %6.1f LUFS, left over right %+5.2f dB, 2.5-10 kHz %6.1f dB\n", t, to,
                    sound::integratedLoudness(sound, t, to), balance, sound::highsShare(g, t, to));
        if (level < -40.0) continue;  // near silence
        EXPECT_LE(std::fabs(balance), 0.3) << t << " to " << to << " s";
    }
    const double highs = sound::bandShare(g, 2500.0, 10000.0), centroid = sound::centroid(g);
    const double loudness = sound::integratedLoudness(sound), range = sound::loudnessRange(sound);
    const double truePeak = sound::truePeak(sound), samplePeak = sound::samplePeak(sound);
    std::printf("2.5-10 kHz %.1f dB of all, centroid %.0f Hz, 20-40 Hz %.1f dB\n", highs, centroid,
                sound::bandShare(g, 20.0, 40.0));
    std::printf("integrated %.1f LUFS, range %.1f LU, true peak %.2f dBTP, sample peak %.2f dBFS\n", loudness, range,
                truePeak, samplePeak);
    EXPECT_GE(highs, -15.0);
    EXPECT_GE(centroid, 600.0);
    EXPECT_GE(loudness, -16.0);
    EXPECT_LE(loudness, -14.0);
    EXPECT_LE(truePeak, -1.0);
    EXPECT_LT(samplePeak, -0.5);
    EXPECT_GE(range, 6.0);
}

// ---------------------------------------------------------------------
// The figures a listener's ear summarises, measured on the player's stereo
// render: phrasing against the cues, the lead against the accompaniment,
// the arc of loudness, and the mix (bands, stereo width, DC, aliasing).
// MusicFigures.Measure prints them all; to measure another module, run
//   VORNE_MUSIC_FILE=other.xm vorne_tests --gtest_filter='*MusicFigures.Measure/AsCommitted'

// The band between `low` and `high` Hz: two high-pass and two low-pass
// sections (24 dB an octave on each side).
std::vector<double> band(const std::vector<double>& x, double low, double high)
{
    using assetgen::Biquad;
    Biquad h1, h2, l1, l2;
    for (Biquad* f : {&h1, &h2}) f->design(Biquad::HighPass, low, 0.7071, kRate);
    for (Biquad* f : {&l1, &l2}) f->design(Biquad::LowPass, high, 0.7071, kRate);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); i++) y[i] = l2(l1(h2(h1(x[i]))));
    return y;
}

std::vector<double> renderMono(const std::vector<char>& bytes, const std::set<int>& solo)
{
    openmpt::module_ext mod(bytes);
    mod.set_repeat_count(0);
    auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
    for (int c = 0; c < mod.get_num_channels(); c++) interactive->set_channel_mute_status(c, solo.count(c) == 0);
    return mono(renderAll(mod));
}

struct Figures {
    int crashes = 0;
    std::set<std::string> effectKinds;  // "portamento", "vibrato", "volume slide", "tremolo"
    double leadOverPadMedian = 0, leadOverPadWorst = 0;  // dB in 300 Hz..5 kHz, 1-s windows with the lead
    double leadOverArpMedian = 0, leadOverArpWorst = 0;
    double stripes = 0, breakdown = 0, climax = 0;  // dBFS over each section
    double rms = 0, peak = 0;
    long clipped = 0;
    double lowOverLowMidStripes = 0, lowOverLowMidClimax = 0;  // dB, 40-100 Hz over 100-250 Hz
    double correlation = 0, correlationMin = 0, correlationMax = 0;  // whole piece, 10-s windows
    double dcMax = 0;     // largest mean of a channel over a 10-s window, of full scale
    double seconds = 0;
    double rowErrorMs = 0;  // largest distance of a row start from the show clock, at kRate
    struct RateTiming {
        int rate;
        double worstRowMs;  // largest distance of a row start from the show clock
        double worstCueMs;  // the same over the rows of the fade cues, signed
        double worstCueAt;  // show time of that cue
    };
    std::vector<RateTiming> timing;  // as the player decodes at each rate
    double lastSecond = 0;  // dBFS
    std::vector<double> loudness2s;  // dBFS per 2-s window
    int cuesOnDownbeats = 0;          // with a chord or texture change
    int cues = 0;
    std::vector<std::pair<double, int>> sceneChanges;  // time, channels whose part changes there
    std::vector<std::pair<std::string, double>> aliasing;  // instrument, worst foreign partial, dB re fundamental
};

struct NoteOn {
    int row;  // from the start of the song
    int channel;
    int instrument;
    int note;  // MIDI, 60 = middle C
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

// Counts crash notes and collects the kinds of pitch and volume effects.
void readPatterns(const std::vector<char>& bytes, Figures& f, std::vector<NoteOn>& notes)
{
    openmpt::module mod(bytes);
    int crash = -1;
    std::vector<std::string> names = mod.get_instrument_names();
    for (size_t i = 0; i < names.size(); i++)
        if (names[i].find("crash") != std::string::npos) crash = int(i) + 1;
    const std::map<std::string, std::string> kinds = {
        {"1", "portamento"}, {"2", "portamento"}, {"3", "portamento"}, {"5", "portamento"},
        {"4", "vibrato"}, {"6", "vibrato"}, {"A", "volume slide"}, {"7", "tremolo"},
        {"g", "portamento"}, {"h", "vibrato"}, {"u", "vibrato"},
        {"c", "volume slide"}, {"d", "volume slide"}, {"a", "volume slide"}, {"b", "volume slide"},
    };
    int songRow = 0;
    for (int o = 0; o < mod.get_num_orders(); o++) {
        int p = mod.get_order_pattern(o);
        for (int r = 0; r < mod.get_pattern_num_rows(p); r++, songRow++) {
            for (int c = 0; c < mod.get_num_channels(); c++) {
                int ins = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_instrument);
                int note = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                if (ins == crash && note > 0 && note < 120) f.crashes++;
                // The player counts notes from 1 (C-0); middle C is 61.
                if (note > 0 && note < 120 && ins > 0) notes.push_back({songRow, c, ins, note - 1});
                for (int k : {openmpt::module::command_effect, openmpt::module::command_volumeffect}) {
                    auto it = kinds.find(mod.format_pattern_row_channel_command(p, r, c, k));
                    if (it != kinds.end()) f.effectKinds.insert(it->second);
                }
                std::string fx = mod.format_pattern_row_channel_command(p, r, c, openmpt::module::command_effect);
                int param = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_parameter);
                if (fx == "E" && (param >> 4 == 1 || param >> 4 == 2)) f.effectKinds.insert("portamento");
                if (fx == "E" && (param >> 4 == 0xA || param >> 4 == 0xB)) f.effectKinds.insert("volume slide");
            }
        }
    }
}

void measureLead(const std::vector<char>& bytes, Figures& f)
{
    using assetgen::Channel;
    auto lead = band(renderMono(bytes, {Channel::kLead, Channel::kLead2, Channel::kEcho, Channel::kEcho2}), 300.0, 5000.0);
    auto pad = band(renderMono(bytes, {Channel::kPad1, Channel::kPad2, Channel::kPad3, Channel::kShimmer}), 300.0, 5000.0);
    auto arp = band(renderMono(bytes, {Channel::kArp}), 300.0, 5000.0);
    std::vector<double> overPad, overArp;
    for (double t = 0.0; t + 1.0 <= double(lead.size()) / kRate; t += 1.0) {
        double l = decibels(meanSquare(lead, t, t + 1.0));
        if (l < -45.0) continue;  // the lead is not playing
        overPad.push_back(l - decibels(meanSquare(pad, t, t + 1.0)));
        overArp.push_back(l - decibels(meanSquare(arp, t, t + 1.0)));
    }
    f.leadOverPadMedian = percentile(overPad, 0.5);
    f.leadOverPadWorst = percentile(overPad, 0.1);
    f.leadOverArpMedian = percentile(overArp, 0.5);
    f.leadOverArpWorst = percentile(overArp, 0.1);
}

double correlation(const std::vector<float>& s, size_t from, size_t to)
{
    double lr = 0, ll = 0, rr = 0;
    for (size_t i = from; i < to; i++) {
        double l = s[2 * i], r = s[2 * i + 1];
        lr += l * r; ll += l * l; rr += r * r;
    }
    return ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 1.0;
}

// The start of section `name` of `form` up to its first cue of `kind`
// (or its end), seconds.
void beforeCue(const assetgen::Form& form, const char* name, assetgen::CueKind kind, double& from, double& to)
{
    sectionTimes(form, name, from, to);
    for (const assetgen::Cue& c : form.cues.fades)
        if (c.kind == kind && c.seconds > from && c.seconds < to) {
            to = c.seconds;
            break;
        }
}

void measureMix(const Music& music, Figures& f)
{
    const std::vector<char>& bytes = music.bytes;
    openmpt::module mod(bytes);
    mod.set_repeat_count(0);
    std::vector<float> stereo = renderAll(mod);
    size_t frames = stereo.size() / 2;
    f.seconds = double(frames) / kRate;
    double sum = 0.0;
    for (float v : stereo) {
        f.peak = std::max(f.peak, double(std::fabs(v)));
        sum += double(v) * double(v);
        if (std::fabs(v) >= 1.0f) f.clipped++;
    }
    f.rms = decibels(sum / double(stereo.size()));
    f.peak = 20.0 * std::log10(std::max(f.peak, 1e-30));

    std::vector<double> whole = mono(stereo);
    // The stripes' drive up to their fade to white, the white inside its
    // first and last second, the climax up to its fade to black.
    using assetgen::CueKind;
    double stripes[2], white[2], climax[2];
    beforeCue(music.form, "the stripes", CueKind::ToWhite, stripes[0], stripes[1]);
    beforeCue(music.form, "the white", CueKind::FadeOut, white[0], white[1]);
    beforeCue(music.form, "the climax", CueKind::FadeOut, climax[0], climax[1]);
    f.stripes = decibels(meanSquare(whole, stripes[0], stripes[1]));
    f.breakdown = decibels(meanSquare(whole, white[0] + 1.0, white[1] - 1.0));
    f.climax = decibels(meanSquare(whole, climax[0], climax[1]));
    f.lastSecond = decibels(meanSquare(whole, f.seconds - 1.0, f.seconds));
    for (double t = 0.0; t + 2.0 <= f.seconds; t += 2.0) f.loudness2s.push_back(decibels(meanSquare(whole, t, t + 2.0)));

    auto low = band(whole, 40.0, 100.0), lowMid = band(whole, 100.0, 250.0);
    f.lowOverLowMidStripes = decibels(meanSquare(low, stripes[0], stripes[1])) -
                             decibels(meanSquare(lowMid, stripes[0], stripes[1]));
    f.lowOverLowMidClimax = decibels(meanSquare(low, climax[0], climax[1])) -
                            decibels(meanSquare(lowMid, climax[0], climax[1]));

    f.correlation = correlation(stereo, 0, frames);
    f.correlationMin = 1.0;
    f.correlationMax = -1.0;
    for (size_t a = 0; a + 10 * kRate <= frames; a += 10 * kRate) {
        double c = correlation(stereo, a, a + 10 * kRate);
        f.correlationMin = std::min(f.correlationMin, c);
        f.correlationMax = std::max(f.correlationMax, c);
        for (int ch = 0; ch < 2; ch++) {
            double mean = 0.0;
            for (size_t i = a; i < a + 10 * kRate; i++) mean += stereo[2 * i + size_t(ch)];
            f.dcMax = std::max(f.dcMax, std::fabs(mean / (10.0 * kRate)));
        }
    }
}

// When the player starts each row of the song, decoding at `rate`: it is
// asked for a twentieth of a millisecond at a time, and a row starts where
// its position changes. A module lays its ticks out in whole frames, so
// its timing depends on the rate.
std::vector<double> rowStarts(const std::vector<char>& bytes, int rate)
{
    openmpt::module mod(bytes);
    mod.set_repeat_count(0);
    std::vector<int> firstRowOfOrder;
    for (int o = 0, row = 0; o < mod.get_num_orders(); o++) {
        firstRowOfOrder.push_back(row);
        row += mod.get_pattern_num_rows(mod.get_order_pattern(o));
    }
    std::vector<double> starts = {0.0};
    const size_t step = size_t(std::max(1, rate / 20000));
    std::vector<float> scratch(2 * step);
    for (size_t frame = 0;;) {
        size_t n = mod.read_interleaved_stereo(rate, step, scratch.data());
        if (n == 0) break;
        frame += n;
        int order = mod.get_current_order(), row = mod.get_current_row();
        if (order < 0 || order >= int(firstRowOfOrder.size())) break;
        int songRow = firstRowOfOrder[size_t(order)] + row;
        while (int(starts.size()) <= songRow) starts.push_back(double(frame - n) / rate);
    }
    return starts;
}

void measureTiming(const Music& music, Figures& f)
{
    for (int rate : {22050, 44100, 48000, 96000}) {
        std::vector<double> starts = rowStarts(music.bytes, rate);
        Figures::RateTiming t{rate, 0.0, 0.0, 0.0};
        for (size_t row = 0; row < starts.size(); row++)
            t.worstRowMs = std::max(t.worstRowMs, 1000.0 * std::fabs(starts[row] - double(row) / assetgen::kRowsPerSecond));
        for (const assetgen::Cue& cue : music.form.cues.fades) {
            size_t row = size_t(assetgen::rowAt(cue.seconds));
            double error = row < starts.size() ? 1000.0 * (starts[row] - cue.seconds) : 1e9;
            if (std::fabs(error) > std::fabs(t.worstCueMs)) t.worstCueMs = error, t.worstCueAt = cue.seconds;
        }
        if (rate == kRate) f.rowErrorMs = t.worstRowMs;
        f.timing.push_back(t);
    }
}

// The instruments (as a set) struck in rows [from, to), without the crash
// and the riser, which mark changes rather than make them.
std::map<int, int> channelActivity(const std::vector<NoteOn>& notes, int from, int to)
{
    std::map<int, int> active;  // channel -> notes struck
    for (const NoteOn& n : notes)
        if (n.row >= from && n.row < to && n.channel != assetgen::kCrash) active[n.channel]++;
    return active;
}

// Channels that start, stop, or play at least half again as many or half
// as many notes after `row` as in the same span before it.
int changedChannels(const std::vector<NoteOn>& notes, int row, int span)
{
    std::map<int, int> before = channelActivity(notes, row - span, row - 2);
    std::map<int, int> after = channelActivity(notes, row + 1, row + span - 1);
    int changed = 0;
    for (int c = 0; c < assetgen::kChannels; c++) {
        double a = before.count(c) ? before[c] : 0, b = after.count(c) ? after[c] : 0;
        if ((a == 0) != (b == 0) || b > 1.5 * a || b < a / 1.5) changed++;
    }
    return changed;
}

// Cues on a downbeat of the score's bars where the pads strike a new chord
// or the parts change.
void measurePhrasing(const assetgen::Form& form, const std::vector<NoteOn>& notes, Figures& f)
{
    std::set<int> downbeats;
    for (const assetgen::Bar& b : form.bars) downbeats.insert(b.start);
    for (const assetgen::Cue& cue : form.cues.fades) {
        int row = assetgen::rowAt(cue.seconds);
        f.cues++;
        if (!downbeats.count(row)) continue;
        bool chord = false;
        for (const NoteOn& n : notes)
            if (n.row == row && n.channel >= assetgen::kPad1 && n.channel <= assetgen::kPad3) chord = true;
        if (chord || changedChannels(notes, row, 16) >= 2) f.cuesOnDownbeats++;
    }
    for (double t : form.cues.sceneChanges)
        if (t > 0.0) f.sceneChanges.push_back({t, changedChannels(notes, assetgen::rowAt(t), 16)});
}

// ---- Aliasing: each pitched instrument plays its highest note alone; the
// strongest partial that is not a harmonic of the note (farther than
// 15 % of the fundamental and than 1.2 % from every harmonic, which
// leaves room for the detuned voices and the envelopes' skirts) is
// compared with the fundamental.

// dB of the worst non-harmonic partial relative to the fundamental, for
// `note` (MIDI) on `instrument` (1-based), rendered alone.
double foreignPartials(const std::vector<char>& bytes, int instrument, int midi)
{
    openmpt::module_ext mod(bytes);
    auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
    for (int c = 0; c < mod.get_num_channels(); c++) interactive->set_channel_mute_status(c, true);
    interactive->play_note(instrument - 1, midi, 1.0, 0.0);
    const size_t n = 32768, skip = 17640;  // past the attacks
    std::vector<float> stereo((n + skip) * 2);
    size_t got = 0;
    while (got < n + skip) {
        size_t r = mod.read_interleaved_stereo(kRate, n + skip - got, stereo.data() + 2 * got);
        if (r == 0) break;
        got += r;
    }
    const double pi = 3.14159265358979323846;
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < n; i++) {
        double u = 2 * pi * double(i) / double(n);
        double w = 0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        x[i] = w * 0.5 * (double(stereo[2 * (skip + i)]) + double(stereo[2 * (skip + i) + 1]));
    }
    sound::fft(x);
    const double f0 = 440.0 * std::pow(2.0, (midi - 69) / 12.0), bin = double(kRate) / double(n);
    auto level = [&](size_t i) { return 20.0 * std::log10(std::abs(x[i]) + 1e-300); };
    double fundamental = -400.0;
    for (size_t i = size_t(f0 * 0.97 / bin); i <= size_t(f0 * 1.03 / bin) + 1; i++) fundamental = std::max(fundamental, level(i));
    double worst = -400.0;
    for (size_t i = size_t(0.5 * f0 / bin); i < n / 2; i++) {
        double f = double(i) * bin;
        double k = std::round(f / f0);
        if (k >= 1 && std::fabs(f - k * f0) <= std::max(0.15 * f0, 0.012 * k * f0)) continue;
        worst = std::max(worst, level(i));
    }
    return worst - fundamental;
}

void measureAliasing(const std::vector<char>& bytes, const std::vector<NoteOn>& notes, Figures& f)
{
    openmpt::module mod(bytes);
    std::vector<std::string> names = mod.get_instrument_names();
    std::map<int, int> highest;  // instrument -> highest MIDI note played
    for (const NoteOn& n : notes) highest[n.instrument] = std::max(highest[n.instrument], n.note);
    const std::set<std::string> unpitched = {"kick", "snare", "closed hat", "open hat", "crash",
                                             "tom", "tom inverted", "riser", "shaker"};
    for (const auto& [ins, midi] : highest) {
        if (ins < 1 || ins > int(names.size())) continue;  // a fault LibopenmptLoads... reports
        const std::string& name = names[size_t(ins - 1)];
        if (unpitched.count(name)) continue;
        f.aliasing.push_back({name + " at MIDI " + std::to_string(midi), foreignPartials(bytes, ins, midi)});
    }
}

Figures measure(const Music& music)
{
    Figures f;
    std::vector<NoteOn> notes;
    readPatterns(music.bytes, f, notes);
    measureTiming(music, f);
    measurePhrasing(music.form, notes, f);
    measureAliasing(music.bytes, notes, f);
    measureLead(music.bytes, f);
    measureMix(music, f);
    return f;
}

void print(const Figures& f)
{
    std::string kinds;
    for (const std::string& k : f.effectKinds) kinds += (kinds.empty() ? "" : ", ") + k;
    std::printf("cues on a downbeat with a change %d of %d (by this score's bars)\n", f.cuesOnDownbeats, f.cues);
    for (const auto& [t, changed] : f.sceneChanges)
        std::printf("scene change at %5.1f s         %d parts change\n", t, changed);
    for (const auto& [name, db] : f.aliasing)
        std::printf("foreign partials, %-13s %.1f dB re fundamental\n", name.c_str(), db);
    std::printf("crashes                        %d\n", f.crashes);
    std::printf("pitch/volume effect kinds      %zu (%s)\n", f.effectKinds.size(), kinds.c_str());
    std::printf("lead over pad, 300-5k          median %.1f dB, 10th percentile %.1f dB\n", f.leadOverPadMedian, f.leadOverPadWorst);
    std::printf("lead over arpeggio, 300-5k     median %.1f dB, 10th percentile %.1f dB\n", f.leadOverArpMedian, f.leadOverArpWorst);
    std::printf("stripes / breakdown / climax   %.1f / %.1f / %.1f dBFS\n", f.stripes, f.breakdown, f.climax);
    std::printf("breakdown below stripes        %.1f dB\n", f.stripes - f.breakdown);
    std::printf("climax above stripes           %.1f dB\n", f.climax - f.stripes);
    std::printf("overall RMS, peak              %.1f dBFS, %.2f dBFS, %ld clipped\n", f.rms, f.peak, f.clipped);
    std::printf("40-100 over 100-250 Hz         stripes %.1f dB, climax %.1f dB\n", f.lowOverLowMidStripes, f.lowOverLowMidClimax);
    std::printf("L/R correlation                %.2f (10-s windows %.2f..%.2f)\n", f.correlation, f.correlationMin, f.correlationMax);
    std::printf("DC, worst 10-s window          %.1e\n", f.dcMax);
    std::printf("length, worst row timing       %.2f s, %.1f ms\n", f.seconds, f.rowErrorMs);
    for (const Figures::RateTiming& t : f.timing)
        std::printf("decoded at %5d Hz             worst cue %+.1f ms (at %.1f s), worst row %.1f ms: %s\n", t.rate,
                    t.worstCueMs, t.worstCueAt, t.worstRowMs,
                    std::fabs(t.worstCueMs) <= kCueToleranceMs ? "cues exact" : "cues off");
    std::printf("last second                    %.1f dBFS\n", f.lastSecond);
    std::string arc;
    for (size_t i = 0; i < f.loudness2s.size(); i++)
        arc += (i % 10 ? " " : i ? "\n  " : "  ") + std::to_string(int(std::lround(f.loudness2s[i])));
    std::printf("2-s loudness, dBFS\n%s\n", arc.c_str());
}

class MusicFigures : public MusicModule {};

// Measures the module (or, instead of the committed one, the one
// VORNE_MUSIC_FILE names, which is only measured) and holds it to its
// targets.
TEST_P(MusicFigures, Measure)
{
    const char* path = std::getenv("VORNE_MUSIC_FILE");
    const bool other = path && GetParam() == committed;
    const Music music = other ? Music{readMusic(path), assetgen::showForm()} : this->music();
    ASSERT_FALSE(music.bytes.empty());
    Figures f = measure(music);
    print(f);
    if (other) return;

    EXPECT_GE(f.cuesOnDownbeats, 28);
    EXPECT_LE(f.crashes, 15);
    for (const auto& [t, changed] : f.sceneChanges) EXPECT_GE(changed, 2) << "scene change at " << t << " s";
    EXPECT_GE(f.leadOverPadWorst, 5.0);
    EXPECT_GE(f.leadOverArpWorst, 5.0);
    EXPECT_GE(f.effectKinds.size(), 3u);
    EXPECT_GE(f.stripes - f.breakdown, 6.0);
    EXPECT_GE(f.climax - f.stripes, 2.0);
    // The loudness itself is held as releases state it (integrated, in
    // LUFS) by TheMixIsBalancedBrightAndAsLoudAsOnlineReleases; a brighter
    // mix is as loud at a lower RMS.
    EXPECT_GE(f.rms, -20.0);
    EXPECT_LE(f.rms, -14.0);
    EXPECT_LE(f.peak, -1.0);
    EXPECT_EQ(f.clipped, 0);
    EXPECT_LE(std::fabs(f.lowOverLowMidStripes), 3.0);
    EXPECT_LE(std::fabs(f.lowOverLowMidClimax), 3.0);
    EXPECT_GE(f.correlation, 0.6);
    EXPECT_LE(f.correlation, 0.85);
    EXPECT_LT(f.dcMax, 1e-4);
    for (const auto& [name, db] : f.aliasing) EXPECT_LT(db, -70.0) << name;
    EXPECT_NEAR(f.seconds, music.seconds(), 0.25);
    EXPECT_LE(f.rowErrorMs, 10.0);
    // The show decodes its music at 44100 Hz; the tempo is laid out so that
    // the cues also land at half that rate.
    for (const Figures::RateTiming& t : f.timing) {
        if (t.rate != 22050 && t.rate != 44100) continue;
        EXPECT_LE(std::fabs(t.worstCueMs), kCueToleranceMs) << "at " << t.rate << " Hz, the cue at " << t.worstCueAt << " s";
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Show, MusicModule, ::testing::Values(committed, planesLater), musicName);
INSTANTIATE_TEST_SUITE_P(Show, MusicFigures, ::testing::Values(committed, planesLater), musicName);
