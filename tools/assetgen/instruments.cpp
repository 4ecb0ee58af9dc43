#include "instruments.h"

#include "synth.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace assetgen {

namespace {

// Highest frequency any partial may reach when a sample is played at the
// top of its key range: below half the mixing rate, so nothing folds back.
const double kBandLimit = 19000.0;

XmSample sample(const char* name, const Sound& sound, double peak, uint8_t panning = 128)
{
    XmSample x;
    x.name = name;
    x.data = quantise(sound, peak);
    x.loopStart = uint32_t(sound.loopStart);
    x.loopLength = uint32_t(sound.loopLength);
    x.panning = panning;
    // Pitched sounds are tuned so that middle C sounds as middle C;
    // unpitched ones play at their recorded rate at middle C.
    double rate = sound.pitch > 0.0 ? sound.rate * 261.6255653 / sound.pitch : sound.rate;
    tuneSample(x, rate);
    return x;
}

// A drum or noise played at its recorded rate, without offset.
XmSample oneShot(const char* name, Sound sound, double peak, uint8_t panning)
{
    removeOffset(sound);
    return sample(name, sound, peak, panning);
}

XmInstrument instrument(const char* name, const XmSample& s)
{
    XmInstrument ins;
    ins.name = name;
    ins.samples.push_back(s);
    return ins;
}

double midiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A pitched instrument with one sample per octave from `lowOctave` to
// `highOctave` (octave 4 starts at middle C), each synthesised at the
// octave's C with its partials limited so that its highest key stays
// below kBandLimit. Keys outside the range use the nearest octave's sample.
XmInstrument perOctave(const char* name, Sound (*make)(double pitch, double maxFreq),
                       int lowOctave, int highOctave, double peak, bool invert = false)
{
    XmInstrument ins;
    ins.name = name;
    for (int octave = lowOctave; octave <= highOctave; octave++) {
        double c = midiHz(12 * (octave + 1));
        double top = c * std::pow(2.0, 11.0 / 12.0);
        Sound sound = make(c, kBandLimit * c / top);
        ins.samples.push_back(sample(name, invert ? inverted(sound) : sound, peak));
    }
    for (int key = 0; key < 96; key++) {
        int octave = std::clamp(key / 12, lowOctave, highOctave);
        ins.keymap[size_t(key)] = uint8_t(octave - lowOctave);
    }
    return ins;
}

}  // namespace

std::vector<XmInstrument> instruments()
{
    std::vector<XmInstrument> list;
    list.push_back(instrument("kick", oneShot("kick", kick(), 0.97, 128)));
    list.push_back(instrument("snare", oneShot("snare", snare(), 0.95, 116)));
    list.push_back(instrument("closed hat", oneShot("closed hat", closedHat(), 0.7, 176)));
    list.push_back(instrument("open hat", oneShot("open hat", openHat(), 0.6, 84)));
    list.push_back(instrument("crash", oneShot("crash", crash(), 0.8, 150)));
    list.push_back(instrument("tom", oneShot("tom", tom(), 0.9, 100)));
    list.push_back(instrument("riser", oneShot("riser", riser(), 0.7, 140)));

    XmInstrument bass = perOctave("bass", assetgen::bass, 1, 3, 0.95);
    bass.volumeEnvelope.points = {{0, 64}, {10, 60}, {40, 54}, {46, 0}};
    bass.volumeEnvelope.sustain = 2;
    list.push_back(bass);

    XmInstrument pad = perOctave("pad", assetgen::pad, 3, 4, 0.8);
    pad.volumeEnvelope.points = {{0, 0}, {24, 64}, {60, 0}};
    pad.volumeEnvelope.sustain = 1;
    // A slow sweep across the stereo field while the chord holds.
    pad.panningEnvelope.points = {{0, 32}, {96, 16}, {192, 48}, {288, 32}};
    pad.panningEnvelope.loopStart = 0;
    pad.panningEnvelope.loopEnd = 3;
    list.push_back(pad);

    list.push_back(instrument("pluck", oneShot("pluck", pluck(), 0.8, 96)));

    XmInstrument lead = perOctave("lead", assetgen::lead, 4, 6, 0.95);
    lead.volumeEnvelope.points = {{0, 0}, {2, 64}, {14, 52}, {40, 48}, {52, 0}};
    lead.volumeEnvelope.sustain = 3;
    lead.vibratoType = 0;
    lead.vibratoSweep = 48;
    lead.vibratoDepth = 2;
    lead.vibratoRate = 8;
    list.push_back(lead);

    // The bass alternates between its two polarities, so that the part of
    // a cycle left over when a note is cut cancels between neighbours
    // instead of adding up to an offset.
    XmInstrument flipped = perOctave("bass inverted", assetgen::bass, 1, 3, 0.95, true);
    flipped.volumeEnvelope = bass.volumeEnvelope;
    list.push_back(flipped);
    return list;
}

}  // namespace assetgen
