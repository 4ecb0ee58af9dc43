// Sample synthesis for the music: drums, noises and pitched voices, built
// from sines, integer-hash noise and simple filters. Everything here is
// deterministic: the same call gives the same samples on every run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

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
Sound openHat();
Sound crash();
Sound tom();
Sound riser();
// Pitched voices at `pitch` Hz whose partials stay below `maxFreq` Hz.
Sound bass(double pitch, double maxFreq);
Sound pad(double pitch, double maxFreq);
Sound lead(double pitch, double maxFreq);
Sound pluck();

// The same sound upside down.
Sound inverted(Sound sound);

// Takes the mean off a one-shot sound, so that it adds no DC to the mix.
void removeOffset(Sound& sound);

// Scales `sound` so that its largest magnitude is `peak` (of full scale)
// and rounds it to 16-bit integers.
std::vector<int16_t> quantise(const Sound& sound, double peak);

}  // namespace assetgen
