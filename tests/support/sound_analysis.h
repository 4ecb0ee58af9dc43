// Measures of a rendered stereo sound as a mastering engineer reads them:
// its loudness as online releases state it (integrated loudness, loudness
// range and true peak, after the broadcast recommendation's K weighting
// and gating), the balance between its channels, its spectrum (the share
// of a band, the centroid), and how its texture and its attacks change from
// one moment to the next.
#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <vector>

namespace sound {

// Interleaved stereo frames (left, right) at `rate` frames a second.
struct Stereo {
    std::vector<float> samples;  // 2 per frame
    int rate = 44100;

    size_t frames() const { return samples.size() / 2; }
    double seconds() const { return double(frames()) / rate; }
};

// In-place discrete Fourier transform; the size is a power of two.
void fft(std::vector<std::complex<double>>& a);

// ---- Levels and loudness

// Integrated loudness of [from, to) seconds, LUFS: K-weighted 400-ms
// blocks overlapping by three quarters, gated at -70 LUFS and then 10 LU
// below the mean of the blocks above that; -70 for silence.
double integratedLoudness(const Stereo& s, double from = 0.0, double to = 1e9);

// Loudness range, LU: the spread from the 10th to the 95th percentile of
// the 3-s short-term loudness taken every 0.1 s, gated at -70 LUFS and then
// 20 LU below the mean of the windows above that.
double loudnessRange(const Stereo& s);

// The largest magnitude between the samples as well as at them (the sound
// upsampled four times), dB of full scale.
double truePeak(const Stereo& s);

// The largest magnitude of a sample, dB of full scale.
double samplePeak(const Stereo& s);

// Mean square of both channels over [from, to) seconds, dB of full scale.
double level(const Stereo& s, double from, double to);

// The left channel's mean square over the right's over [from, to)
// seconds, dB.
double leftOverRight(const Stereo& s, double from, double to);

// ---- Spectrum and change

// The mono mix analysed every 10 ms: the power of 24 bands from 40 Hz to
// 16 kHz, log-spaced (4096-point windows), the rise of the spectrum from
// one frame to the next (1024-point windows, for attacks), and the power
// per frequency bin summed over the whole sound.
struct Spectrogram {
    static constexpr int kBands = 24;
    double hop = 0.01;   // seconds from one frame to the next; frame k is centred on k * hop
    double binHz = 0.0;  // width of a bin of `power`
    std::vector<std::array<double, kBands>> bands;  // per frame
    // Per frame: the sum over frequencies of the increase in the log of
    // the magnitude (from 80 dB below full scale) since the frame before.
    std::vector<double> flux;
    std::vector<double> total;  // per frame, all power
    std::vector<double> highs;  // per frame, power from 2.5 to 10 kHz
    std::vector<double> power;  // per bin, summed over every frame
};

Spectrogram analyse(const Stereo& s);

// The frame nearest `seconds`, within the analysis.
size_t frameAt(const Spectrogram& g, double seconds);

// Power between `low` and `high` Hz over the whole sound, dB re all of it.
double bandShare(const Spectrogram& g, double low, double high);

// Power from 2.5 to 10 kHz over [from, to) seconds, dB re all power there.
double highsShare(const Spectrogram& g, double from, double to);

// The power-weighted mean frequency of the whole sound, Hz.
double centroid(const Spectrogram& g);

// At every frame, how far the texture after it lies from the texture
// before it: the mean over the bands of the difference of the band's level
// (dB of its mean power, at least -100 dB of a sine at full scale) over the
// `span` seconds after the frame from its level over the `span` before. 0
// where the spans do not fit.
std::vector<double> textureChanges(const Spectrogram& g, double span = 2.0);

// At every frame, the strongest attack around it: the largest flux within
// `reach` seconds either side.
std::vector<double> hitStrengths(const Spectrogram& g, double reach = 0.06);

// Where `value` ranks in `all[first..last]`: the percentage of those
// values below it.
double percentileOf(double value, const std::vector<double>& all, size_t first, size_t last);

}  // namespace sound
