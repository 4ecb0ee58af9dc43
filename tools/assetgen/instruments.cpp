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

// A struck sound that rings on until it is released, then fades out within
// a fifth of a second.
XmInstrument ringing(XmInstrument ins)
{
    ins.volumeEnvelope.points = {{0, 64}, {1, 64}};
    ins.volumeEnvelope.sustain = 1;
    ins.fadeout = 6600;
    return ins;
}

double midiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A pitched instrument with one sample per octave from `lowOctave` to
// `highOctave` (octave 4 starts at middle C), each synthesised at the
// octave's C and played from the F# below it to the F above it, so that no
// key reads its sample more than a third faster than it was made (faster
// than half again, the player's interpolation leaves a trace of the loop
// in the sound). Its partials are limited so that its highest key stays
// below kBandLimit. Keys outside the range use the nearest octave's sample.
XmInstrument perOctave(const char* name, Sound (*make)(double pitch, double maxFreq),
                       int lowOctave, int highOctave, double peak, bool invert = false)
{
    XmInstrument ins;
    ins.name = name;
    for (int octave = lowOctave; octave <= highOctave; octave++) {
        double c = midiHz(12 * (octave + 1));
        double top = c * std::pow(2.0, 5.0 / 12.0);
        Sound sound = make(c, kBandLimit * c / top);
        ins.samples.push_back(sample(name, invert ? inverted(sound) : sound, peak));
    }
    for (int key = 0; key < 96; key++) {
        int octave = std::clamp((key + 6) / 12, lowOctave, highOctave);
        ins.keymap[size_t(key)] = uint8_t(octave - lowOctave);
    }
    return ins;
}

}  // namespace

std::vector<XmInstrument> instruments()
{
    std::vector<XmInstrument> list;
    // Everything sits in the centre unless the score pans it: what it pans
    // away from the centre it pans as far to the other side, so the mix
    // stays balanced.
    list.push_back(instrument("kick", oneShot("kick", kick(), 0.97, 128)));
    list.push_back(instrument("snare", oneShot("snare", snare(), 0.97, 128)));
    list.push_back(instrument("closed hat", oneShot("closed hat", closedHat(), 0.95, 128)));
    list.push_back(instrument("open hat", oneShot("open hat", openHat(), 0.85, 128)));
    list.push_back(instrument("crash", oneShot("crash", crash(), 0.95, 128)));
    list.push_back(instrument("tom", oneShot("tom", tom(), 0.9, 128)));
    list.push_back(instrument("riser", oneShot("riser", riser(), 0.7, 128)));

    // Released, the bass is gone within an eighth of a second however
    // short it was held.
    XmInstrument bass = perOctave("bass", assetgen::bass, 3, 5, 0.95);
    bass.volumeEnvelope.points = {{0, 64}, {10, 56}, {16, 0}};
    bass.volumeEnvelope.sustain = 1;
    list.push_back(bass);

    XmInstrument pad = perOctave("pad", assetgen::pad, 4, 5, 0.8);
    pad.volumeEnvelope.points = {{0, 0}, {24, 64}, {60, 0}};
    pad.volumeEnvelope.sustain = 1;
    list.push_back(pad);

    list.push_back(ringing(instrument("pluck", oneShot("pluck", pluck(), 0.8, 128))));

    XmInstrument lead = perOctave("lead", assetgen::lead, 5, 7, 0.95);
    // Released, the lead is gone within an eighth of a second however
    // short it was held.
    lead.volumeEnvelope.points = {{0, 0}, {2, 64}, {14, 50}, {20, 0}};
    lead.volumeEnvelope.sustain = 2;
    lead.vibratoType = 0;
    lead.vibratoSweep = 48;
    lead.vibratoDepth = 2;
    lead.vibratoRate = 8;
    list.push_back(lead);

    // The bass alternates between its two polarities, so that the part of
    // a cycle left over when a note is cut cancels between neighbours
    // instead of adding up to an offset.
    XmInstrument flipped = perOctave("bass inverted", assetgen::bass, 3, 5, 0.95, true);
    flipped.volumeEnvelope = bass.volumeEnvelope;
    list.push_back(flipped);

    list.push_back(instrument("shaker", oneShot("shaker", shaker(), 0.95, 128)));

    // The sub lets go within a twelfth of a second of a key-off, so that
    // it can make room for every kick.
    XmInstrument sub = perOctave("sub", assetgen::sub, 2, 2, 0.95);
    sub.volumeEnvelope.points = {{0, 64}, {6, 64}, {10, 0}};
    sub.volumeEnvelope.sustain = 1;
    list.push_back(sub);

    list.push_back(ringing(perOctave("bell", assetgen::bell, 5, 6, 0.8)));

    XmInstrument bright = perOctave("bright pad", assetgen::brightPad, 4, 5, 0.8);
    bright.volumeEnvelope.points = {{0, 0}, {8, 64}, {40, 0}};
    bright.volumeEnvelope.sustain = 1;
    list.push_back(bright);

    // The sub alternates between its polarities as the bass does.
    XmInstrument subFlipped = perOctave("sub inverted", assetgen::sub, 2, 2, 0.95, true);
    subFlipped.volumeEnvelope = sub.volumeEnvelope;
    list.push_back(subFlipped);

    // The lead's second voice, detuned and phased its own way.
    XmInstrument unison = perOctave("lead unison", assetgen::leadUnison, 5, 7, 0.95);
    unison.volumeEnvelope = lead.volumeEnvelope;
    unison.vibratoType = lead.vibratoType;
    unison.vibratoSweep = lead.vibratoSweep;
    unison.vibratoDepth = lead.vibratoDepth;
    unison.vibratoRate = lead.vibratoRate;
    list.push_back(unison);

    // The toms in both polarities too: one is often cut by the next.
    list.push_back(instrument("tom inverted", oneShot("tom inverted", inverted(tom()), 0.9, 128)));
    return list;
}

}  // namespace assetgen
