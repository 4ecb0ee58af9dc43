#include "music.h"

#include "instruments.h"
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>

namespace assetgen {

namespace {

// The player mixes at 44100 Hz and rounds each tick down to whole frames:
// 918 instead of 918.75 at 120 BPM, so a row lasts 4.5 frames too short
// and the music would be 0.14 s early by the last cue. One row at 119 BPM
// (926 frames a tick, 43.5 frames too long) wherever the player gets more
// than half of that ahead keeps every row within a millisecond of its
// show time.
void keepTime(Score& s)
{
    const double nominal = 44100.0 / kRowsPerSecond;
    auto rowFrames = [](int bpm) { return kTicksPerRow * std::floor(44100.0 * 2.5 / bpm); };
    double ahead = 0.0;  // frames the player is ahead of the show clock
    for (int row = 0; row + 1 < s.rows(); row++) {
        if (ahead > (rowFrames(kBpm - 1) - nominal) / 2.0) {
            s.at(row, kCrash).effect = kEffectSpeed;
            s.at(row, kCrash).param = kBpm - 1;
            s.at(row + 1, kCrash).effect = kEffectSpeed;
            s.at(row + 1, kCrash).param = kBpm;
            ahead -= rowFrames(kBpm - 1) - nominal;
        } else {
            ahead += nominal - rowFrames(kBpm);
        }
    }
}

// The volume envelope's level (0..1) `tick` ticks after a note starts,
// when the key is released at `keyOff` ticks.
double envelope(const XmEnvelope& e, double tick, double keyOff)
{
    if (e.points.empty()) return 1.0;
    // The envelope waits at its sustain point until the key is released,
    // then runs on from where it is.
    double t = tick;
    if (e.sustain >= 0) {
        double hold = e.points[size_t(e.sustain)].first;
        if (tick < keyOff) t = std::min(tick, hold);
        else if (keyOff > hold) t = hold + (tick - keyOff);
    }
    for (size_t i = 1; i < e.points.size(); i++) {
        double t0 = e.points[i - 1].first, t1 = e.points[i].first;
        if (t <= t1) {
            double u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
            return (e.points[i - 1].second + u * (e.points[i].second - e.points[i - 1].second)) / 64.0;
        }
    }
    return e.points.back().second / 64.0;
}

// The offset a note of `instrument` leaves in the mix: the sum of the
// sample frames it plays for `frames` frames of output, shaped by its
// volume and its envelope (the key released after `keyOff` ticks).
double noteOffset(const XmInstrument& instrument, int note, int volume, double frames,
                  double keyOff, double tickFrames)
{
    const XmSample& sample = instrument.samples[instrument.keymap[size_t(note - 1)]];
    double semitones = note - 49 + sample.relativeNote + sample.finetune / 128.0;
    double step = 8363.0 * std::pow(2.0, semitones / 12.0) / 44100.0;  // sample frames per output frame
    const size_t loopEnd = sample.loopStart + sample.loopLength;
    double sum = 0.0, position = 0.0;
    for (double f = 0.0; f < frames; f += 1.0, position += step) {
        size_t i = size_t(position);
        if (sample.loopLength > 0 && i >= loopEnd) i = sample.loopStart + (i - sample.loopStart) % sample.loopLength;
        if (i >= sample.data.size()) break;
        sum += sample.data[i] * envelope(instrument.volumeEnvelope, f / tickFrames, keyOff);
    }
    return sum * volume / 64.0;
}

// How long a note on `channel` at `row` sounds: until the next note, the
// end of its envelope after a key-off, or a note cut. Sets `keyOff` to the
// ticks until the key is released (huge when it is not).
double noteFrames(const Score& s, const XmInstrument& instrument, int row, int channel, double& keyOff)
{
    const double rowFrames = 44100.0 / kRowsPerSecond, tickFrames = rowFrames / kTicksPerRow;
    const XmCell& c = s.at(row, channel);
    keyOff = 1e9;
    int next = row + 1;
    for (; next < s.rows() && (s.at(next, channel).note == 0 || s.at(next, channel).note == kNoteOff); next++)
        if (s.at(next, channel).note == kNoteOff && keyOff > 1e8) keyOff = (next - row) * kTicksPerRow;
    if (c.effect == kEffectExtended && (c.param & 0xF0) == kNoteCut) return (c.param & 0x0F) * tickFrames;
    // After a key-off the release runs out by the envelope's last point.
    const XmEnvelope& e = instrument.volumeEnvelope;
    double frames = (next - row) * rowFrames;
    if (keyOff < 1e8 && !e.points.empty()) {
        double last = e.points.back().first, hold = e.sustain >= 0 ? e.points[size_t(e.sustain)].first : last;
        frames = std::min(frames, (std::max(keyOff, hold) + last - hold) * tickFrames);
    }
    return frames;
}

// The low voices, whose notes are cut short of whole cycles (the toms by
// the next tom), each with its instrument in both polarities. The upper
// bass follows the bass.
struct LowVoice {
    int channel;
    int instrument;
    int inverted;
};
const LowVoice kLowVoices[] = {
    {kBass, iBass, iBassInverted}, {kUpperBass, iBass, iBassInverted}, {kSub, iSub, iSubInverted},
    {kPerc, iTom, iTomInverted},
};

// Each such note is played by its instrument or by the inverted copy,
// whichever keeps the sum of the offsets of that voice's recent notes
// nearer to zero: a note cut short of a whole cycle leaves an offset, and
// the mix is to carry none, not even over a few seconds. The sum forgets
// a note's offset over about two seconds. The upper bass takes the
// polarity opposite to the bass note's (which sounds fuller) unless its
// own sum would drift too far.
void balanceOffsets(Score& s, const std::vector<XmInstrument>& list)
{
    const double tickFrames = 44100.0 / kRowsPerSecond / kTicksPerRow;
    const double drift = 3e6;  // sample units times frames: about two short notes
    const double memory = std::exp(-1.0 / (2.0 * kRowsPerSecond));  // what is left of the sum a row later
    double total[std::size(kLowVoices)] = {};
    bool lowerInverted = false;
    for (int row = 0; row < s.rows(); row++) {
        for (size_t part = 0; part < std::size(kLowVoices); part++) {
            total[part] *= memory;
            const LowVoice& voice = kLowVoices[part];
            XmCell& c = s.at(row, voice.channel);
            if (c.note == 0 || c.note == kNoteOff || (c.instrument != voice.instrument && c.instrument != voice.inverted))
                continue;
            const XmInstrument& instrument = list[size_t(voice.instrument - 1)];
            double keyOff;
            double frames = noteFrames(s, instrument, row, voice.channel, keyOff);
            double offset = noteOffset(instrument, c.note, c.volume - 0x10, frames, keyOff, tickFrames);
            bool invert = std::fabs(total[part] - offset) < std::fabs(total[part] + offset);
            if (voice.channel == kBass) lowerInverted = invert;
            else if (voice.channel == kUpperBass && std::fabs(total[part] + (lowerInverted ? offset : -offset)) < drift)
                invert = !lowerInverted;
            total[part] += invert ? -offset : offset;
            c.instrument = uint8_t(invert ? voice.inverted : voice.instrument);
        }
    }
}

// Each section is cut into patterns of up to four bars.
std::vector<XmPattern> patterns(const Form& form, const Score& score)
{
    std::vector<int> starts;
    for (const PlacedSection& section : form.sections) starts.push_back(section.row);
    starts.push_back(score.rows());
    std::vector<XmPattern> list;
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        for (int row = starts[i]; row < starts[i + 1]; row += 4 * kRowsPerBar) {
            XmPattern p;
            p.rows = std::min(4 * kRowsPerBar, starts[i + 1] - row);
            auto first = score.cells().begin() + ptrdiff_t(row) * kChannels;
            p.cells.assign(first, first + ptrdiff_t(p.rows) * kChannels);
            list.push_back(p);
        }
    }
    return list;
}

XmModule module(const Form& form)
{
    Score score(form.rows);
    compose(form, score);
    keepTime(score);
    std::vector<XmInstrument> list = instruments();
    balanceOffsets(score, list);
    XmModule m;
    m.name = "VORNE";
    m.tracker = "VORNE assetgen";
    m.channels = kChannels;
    m.restartPosition = 0;
    m.linearFrequencies = true;
    m.speed = kTicksPerRow;
    m.bpm = kBpm;
    m.patterns = patterns(form, score);
    for (size_t i = 0; i < m.patterns.size(); i++) m.order.push_back(uint8_t(i));
    m.instruments = list;
    return m;
}

}  // namespace

bool composeMusic(const Show& show, std::vector<uint8_t>& bytes, std::string& error)
{
    Form form;
    if (!placeForm(show, form, error)) return false;
    bytes = encodeXm(module(form));
    return true;
}

std::vector<uint8_t> encodeMusic() { return encodeXm(module(showForm())); }

std::vector<uint8_t> encodeMusicFor(const Show& show)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!composeMusic(show, bytes, error)) stopGenerator(error);
    return bytes;
}

}  // namespace assetgen
