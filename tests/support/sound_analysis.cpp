#include "support/sound_analysis.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

const double kPi = 3.14159265358979323846;

double decibels(double power) { return 10.0 * std::log10(std::max(power, 1e-30)); }

// The frames of [from, to) seconds that the sound holds.
void frameRange(const Stereo& s, double from, double to, size_t& first, size_t& last)
{
    first = size_t(std::clamp(from, 0.0, s.seconds()) * s.rate);
    last = size_t(std::clamp(to, 0.0, s.seconds()) * s.rate);
    last = std::max(first, std::min(last, s.frames()));
}

// One second-order section, direct form I.
struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double operator()(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The two stages of the K weighting at `rate`: a high shelf of about
// +4 dB above 1.5 kHz (the head's effect) and a high-pass at 38 Hz, from
// their analogue prototypes, so that any rate gets the same curve.
std::array<Section, 2> kWeighting(int rate)
{
    double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(kPi * f0 / rate);
    double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    Section shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444, q = 0.5003270373238773;
    k = std::tan(kPi * f0 / rate);
    a0 = 1.0 + k / q + k * k;
    Section highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return {shelf, highPass};
}

// The K-weighted power of both channels (their sum) in consecutive 100-ms
// steps of frames [first, last).
std::vector<double> weightedSteps(const Stereo& s, size_t first, size_t last)
{
    std::array<Section, 2> left = kWeighting(s.rate), right = left;
    const size_t step = size_t(s.rate / 10);
    std::vector<double> steps;
    double sum = 0.0;
    for (size_t i = first, n = 0; i < last; i++) {
        double l = left[1](left[0](s.samples[2 * i]));
        double r = right[1](right[0](s.samples[2 * i + 1]));
        sum += l * l + r * r;
        if (++n == step) {
            steps.push_back(sum / double(step));
            sum = 0.0;
            n = 0;
        }
    }
    return steps;
}

double lufs(double power) { return -0.691 + decibels(power); }

// Mean power of windows of `count` steps, one every step.
std::vector<double> windows(const std::vector<double>& steps, size_t count)
{
    std::vector<double> out;
    double sum = 0.0;
    for (size_t i = 0; i < steps.size(); i++) {
        sum += steps[i];
        if (i >= count) sum -= steps[i - count];
        if (i + 1 >= count) out.push_back(std::max(0.0, sum) / double(count));
    }
    return out;
}

// The windows above -70 LUFS and above the mean of those less `relative`.
std::vector<double> gated(const std::vector<double>& powers, double relative)
{
    std::vector<double> loud;
    for (double p : powers)
        if (lufs(p) > -70.0) loud.push_back(p);
    double mean = 0.0;
    for (double p : loud) mean += p;
    if (loud.empty()) return loud;
    mean /= double(loud.size());
    std::vector<double> kept;
    for (double p : loud)
        if (lufs(p) > lufs(mean) - relative) kept.push_back(p);
    return kept;
}

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; k++) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Taps of the upsampler: the value a quarter `phase` of the way from
// sample m to m + 1 is the sum of x[m + i] * taps[phase][i + kReach - 1].
constexpr int kReach = 16;
using Phase = std::array<double, 2 * kReach>;

std::array<Phase, 4> upsamplerTaps()
{
    std::array<Phase, 4> taps{};
    const double beta = 9.0;
    for (int p = 0; p < 4; p++) {
        for (int i = 1 - kReach; i <= kReach; i++) {
            double d = p / 4.0 - i;  // distance from sample m + i
            double u = d / kReach;
            double window = std::fabs(u) < 1.0 ? besselI0(beta * std::sqrt(1.0 - u * u)) / besselI0(beta) : 0.0;
            double sinc = d == 0.0 ? 1.0 : std::sin(kPi * d) / (kPi * d);
            taps[size_t(p)][size_t(i + kReach - 1)] = sinc * window;
        }
    }
    return taps;
}

// Hann window of `n` points.
std::vector<double> hann(size_t n)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; i++) w[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n));
    return w;
}

// The spectrum of the mono mix in a window of `w.size()` frames centred
// on frame `centre`, zero outside the sound, scaled so that a sine at full
// scale has a magnitude of 1 at its frequency.
void spectrumAt(const Stereo& s, long centre, const std::vector<double>& w, std::vector<std::complex<double>>& x)
{
    const long n = long(w.size());
    const double scale = 4.0 / double(n);  // a Hann window's sum is n / 2; a sine shows half its amplitude
    x.assign(size_t(n), 0.0);
    for (long i = 0; i < n; i++) {
        long f = centre - n / 2 + i;
        if (f < 0 || f >= long(s.frames())) continue;
        const double mono = 0.5 * (double(s.samples[2 * size_t(f)]) + double(s.samples[2 * size_t(f) + 1]));
        x[size_t(i)] = scale * w[size_t(i)] * mono;
    }
    fft(x);
}

// Levels below this, 100 dB under a sine at full scale, count as silence.
constexpr double kSilence = 1e-10;

}  // namespace

void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w(std::cos(-2 * kPi / double(len)), std::sin(-2 * kPi / double(len)));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1.0);
            for (size_t k = 0; k < len / 2; k++) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

double integratedLoudness(const Stereo& s, double from, double to)
{
    size_t first, last;
    frameRange(s, from, to, first, last);
    std::vector<double> kept = gated(windows(weightedSteps(s, first, last), 4), 10.0);
    if (kept.empty()) return -70.0;
    double mean = 0.0;
    for (double p : kept) mean += p;
    return lufs(mean / double(kept.size()));
}

double loudnessRange(const Stereo& s)
{
    std::vector<double> kept = gated(windows(weightedSteps(s, 0, s.frames()), 30), 20.0);
    if (kept.empty()) return 0.0;
    std::sort(kept.begin(), kept.end());
    auto at = [&](double p) { return lufs(kept[size_t(p * double(kept.size() - 1) + 0.5)]); };
    return at(0.95) - at(0.10);
}

double truePeak(const Stereo& s)
{
    static const std::array<Phase, 4> taps = upsamplerTaps();
    double gain = 0.0;  // the most any phase can add up to from samples of magnitude 1
    for (const Phase& p : taps) {
        double sum = 0.0;
        for (double t : p) sum += std::fabs(t);
        gain = std::max(gain, sum);
    }
    double peak = std::pow(10.0, samplePeak(s) / 20.0);
    const long frames = long(s.frames()), block = 256;
    for (long start = 0; start < frames; start += block) {
        // Blocks whose neighbourhood cannot reach the peak so far are passed over.
        double largest = 0.0;
        for (long i = std::max(0L, start - kReach); i < std::min(frames, start + block + kReach); i++)
            largest = std::max({largest, double(std::fabs(s.samples[2 * size_t(i)])),
                                double(std::fabs(s.samples[2 * size_t(i) + 1]))});
        if (largest * gain <= peak) continue;
        for (long m = start; m < std::min(frames, start + block); m++)
            for (size_t c = 0; c < 2; c++)
                for (size_t p = 1; p < 4; p++) {
                    double v = 0.0;
                    for (long i = 1 - kReach; i <= kReach; i++) {
                        long f = m + i;
                        if (f >= 0 && f < frames) v += s.samples[2 * size_t(f) + c] * taps[p][size_t(i + kReach - 1)];
                    }
                    peak = std::max(peak, std::fabs(v));
                }
    }
    return 20.0 * std::log10(std::max(peak, 1e-15));
}

double samplePeak(const Stereo& s)
{
    double peak = 0.0;
    for (float v : s.samples) peak = std::max(peak, double(std::fabs(v)));
    return 20.0 * std::log10(std::max(peak, 1e-15));
}

double level(const Stereo& s, double from, double to)
{
    size_t first, last;
    frameRange(s, from, to, first, last);
    double sum = 0.0;
    for (size_t i = 2 * first; i < 2 * last; i++) sum += double(s.samples[i]) * double(s.samples[i]);
    return decibels(last > first ? sum / double(2 * (last - first)) : 0.0);
}

double leftOverRight(const Stereo& s, double from, double to)
{
    size_t first, last;
    frameRange(s, from, to, first, last);
    double l = 0.0, r = 0.0;
    for (size_t i = first; i < last; i++) {
        l += double(s.samples[2 * i]) * double(s.samples[2 * i]);
        r += double(s.samples[2 * i + 1]) * double(s.samples[2 * i + 1]);
    }
    return decibels(l) - decibels(r);
}

Spectrogram analyse(const Stereo& s)
{
    Spectrogram g;
    const size_t longWindow = 4096, shortWindow = 1024;
    const long hop = long(std::lround(g.hop * s.rate));
    g.binHz = double(s.rate) / double(longWindow);
    g.power.assign(longWindow / 2 + 1, 0.0);
    std::array<size_t, Spectrogram::kBands + 1> edges;
    for (int b = 0; b <= Spectrogram::kBands; b++)
        edges[size_t(b)] = size_t(std::lround(40.0 * std::pow(400.0, double(b) / Spectrogram::kBands) / g.binHz));
    const size_t highFrom = size_t(std::lround(2500.0 / g.binHz)), highTo = size_t(std::lround(10000.0 / g.binHz));
    const std::vector<double> wide = hann(longWindow), narrow = hann(shortWindow);
    std::vector<std::complex<double>> x;
    std::vector<double> before(shortWindow / 2 + 1, 0.0);
    for (long centre = 0; centre < long(s.frames()); centre += hop) {
        spectrumAt(s, centre, wide, x);
        std::array<double, Spectrogram::kBands> bands{};
        double total = 0.0, highs = 0.0;
        for (size_t k = 0; k <= longWindow / 2; k++) {
            double p = std::norm(x[k]);
            g.power[k] += p;
            total += p;
            if (k >= highFrom && k < highTo) highs += p;
            for (int b = 0; b < Spectrogram::kBands; b++)
                if (k >= edges[size_t(b)] && k < edges[size_t(b) + 1]) bands[size_t(b)] += p;
        }
        g.bands.push_back(bands);
        g.total.push_back(total);
        g.highs.push_back(highs);
        spectrumAt(s, centre, narrow, x);
        double rise = 0.0;
        for (size_t k = 1; k <= shortWindow / 2; k++) {
            // Magnitudes on a log scale from 80 dB below full scale.
            double now = std::log1p(std::abs(x[k]) / 1e-4);
            rise += std::max(0.0, now - before[k]);
            before[k] = now;
        }
        g.flux.push_back(rise);
    }
    return g;
}

size_t frameAt(const Spectrogram& g, double seconds)
{
    long k = std::lround(seconds / g.hop);
    return size_t(std::clamp(k, 0L, long(g.flux.size()) - 1));
}

double bandShare(const Spectrogram& g, double low, double high)
{
    double in = 0.0, all = 0.0;
    for (size_t k = 0; k < g.power.size(); k++) {
        double f = double(k) * g.binHz;
        all += g.power[k];
        if (f >= low && f < high) in += g.power[k];
    }
    return decibels(in) - decibels(all);
}

double highsShare(const Spectrogram& g, double from, double to)
{
    double in = 0.0, all = 0.0;
    for (size_t k = frameAt(g, from); k < frameAt(g, to); k++) {
        in += g.highs[k];
        all += g.total[k];
    }
    return decibels(in) - decibels(all);
}

double centroid(const Spectrogram& g)
{
    double weighted = 0.0, all = 0.0;
    for (size_t k = 0; k < g.power.size(); k++) {
        weighted += double(k) * g.binHz * g.power[k];
        all += g.power[k];
    }
    return all > 0.0 ? weighted / all : 0.0;
}

std::vector<double> textureChanges(const Spectrogram& g, double span)
{
    const size_t n = g.bands.size(), w = size_t(std::lround(span / g.hop));
    // Running sums of each band's power, so that every span costs the same.
    std::vector<std::array<double, Spectrogram::kBands>> sums(n + 1);
    for (size_t k = 0; k < n; k++)
        for (int b = 0; b < Spectrogram::kBands; b++) sums[k + 1][size_t(b)] = sums[k][size_t(b)] + g.bands[k][size_t(b)];
    std::vector<double> change(n, 0.0);
    for (size_t k = w; k + w <= n; k++) {
        double sum = 0.0;
        for (size_t b = 0; b < size_t(Spectrogram::kBands); b++) {
            double before = std::max(kSilence, (sums[k][b] - sums[k - w][b]) / double(w));
            double after = std::max(kSilence, (sums[k + w][b] - sums[k][b]) / double(w));
            sum += std::fabs(decibels(after) - decibels(before));
        }
        change[k] = sum / Spectrogram::kBands;
    }
    return change;
}

std::vector<double> hitStrengths(const Spectrogram& g, double reach)
{
    const long n = long(g.flux.size()), r = std::lround(reach / g.hop);
    std::vector<double> strongest(size_t(n), 0.0);
    for (long k = 0; k < n; k++)
        for (long i = std::max(0L, k - r); i <= std::min(n - 1, k + r); i++)
            strongest[size_t(k)] = std::max(strongest[size_t(k)], g.flux[size_t(i)]);
    return strongest;
}

double percentileOf(double value, const std::vector<double>& all, size_t first, size_t last)
{
    size_t below = 0, count = 0;
    for (size_t k = first; k <= last && k < all.size(); k++, count++)
        if (all[k] < value) below++;
    return count ? 100.0 * double(below) / double(count) : 0.0;
}

}  // namespace sound
