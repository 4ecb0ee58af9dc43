// Sample synthesis for the music: drums, noises and pitched voices, built
// from sines, integer-hash noise and simple filters. Everything here is
// deterministic: the same call gives the same samples on every run.
#pragma once
#include "noise.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

// Second-order filter section (direct form I), coefficients after the
// usual bilinear-transform designs for low-, high- and band-pass.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    enum Kind { LowPass, HighPass, BandPass };

    void design(Kind kind, double freq, double q, double rate)
    {
        double w = 2.0 * kPi * freq / rate;
        double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        switch (kind) {
        case LowPass:
            b0 = (1.0 - cw) / 2.0; b1 = 1.0 - cw; b2 = b0;
            break;
        case HighPass:
            b0 = (1.0 + cw) / 2.0; b1 = -(1.0 + cw); b2 = b0;
            break;
        case BandPass:
            b0 = alpha; b1 = 0.0; b2 = -alpha;
            break;
        }
        b0 /= a0; b1 /= a0; b2 /= a0;
        a1 = -2.0 * cw / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double operator()(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x;
        y2 = y1; y1 = y;
        return y;
    }
};

// A synthesised sample. `pitch` is the frequency in Hz that the sample
// sounds at when played at `rate` (0 for unpitched drums and noises).
// A loop, if any, covers a whole number of waveform periods, so it repeats
// without a seam.
struct Sound {
    std::vector<double> data;  // roughly -1..1
    double rate = 44100.0;     // frames per second
    double pitch = 0.0;        // Hz, 0 when unpitched
    size_t loopStart = 0;      // frames
    size_t loopLength = 0;     // frames, 0 = not looped
};

// Integer hash noise: a value in [-1, 1) for each (seed, index).
double noise(uint32_t seed, uint32_t index);

Sound kick();
Sound snare();
Sound closedHat();
Sound shaker();
Sound openHat();
Sound crash();
Sound tom();
Sound riser();
// Pitched voices at `pitch` Hz whose partials stay below `maxFreq` Hz.
Sound bass(double pitch, double maxFreq);
Sound sub(double pitch, double maxFreq);
Sound pad(double pitch, double maxFreq);
Sound brightPad(double pitch, double maxFreq);
Sound lead(double pitch, double maxFreq);
Sound leadUnison(double pitch, double maxFreq);
Sound pluck();
Sound bell(double pitch, double maxFreq);

// The same sound upside down.
Sound inverted(Sound sound);

// Takes the mean off a one-shot sound, so that it adds no DC to the mix.
void removeOffset(Sound& sound);

// Scales `sound` so that its largest magnitude is `peak` (of full scale)
// and rounds it to 16-bit integers.
std::vector<int16_t> quantise(const Sound& sound, double peak);

}  // namespace assetgen
