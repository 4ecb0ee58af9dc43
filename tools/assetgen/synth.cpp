#include "synth.h"

#include "noise.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace assetgen {

namespace {

const double kTwoPi = 2.0 * kPi;

size_t frames(double seconds, double rate) { return size_t(seconds * rate + 0.5); }

// Short linear ramps at both ends so that a one-shot sample neither clicks
// when it starts nor when it stops.
void taper(std::vector<double>& d, double rate, double inSeconds, double outSeconds)
{
    size_t in = std::min(d.size(), frames(inSeconds, rate));
    size_t out = std::min(d.size(), frames(outSeconds, rate));
    for (size_t i = 0; i < in; i++) d[i] *= double(i) / double(in);
    for (size_t i = 0; i < out; i++) d[d.size() - 1 - i] *= double(i) / double(out);
}

// Six detuned square waves: the clangorous core of hats and cymbals.
double metal(double t, double scale)
{
    static const double kFreqs[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double s = 0.0;
    for (double f : kFreqs) s += std::sin(kTwoPi * f * scale * t) >= 0.0 ? 1.0 : -1.0;
    return s / 6.0;
}

Sound hat(uint32_t seed, double seconds, double decay)
{
    Sound s;
    Biquad hp, bp;
    hp.design(Biquad::HighPass, 7000.0, 0.7, s.rate);
    bp.design(Biquad::BandPass, 10000.0, 0.9, s.rate);
    size_t n = frames(seconds, s.rate);
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        double raw = 0.6 * metal(t, 1.7) + 0.5 * noise(seed, uint32_t(i));
        double x = hp(raw);
        x = 0.6 * x + 0.8 * bp(x);
        s.data.push_back(x * std::exp(-t / decay));
    }
    taper(s.data, s.rate, 0.0005, 0.01);
    return s;
}

// Periodic tone from harmonic partials whose amplitudes may change during
// the attack; from `attack` seconds on the amplitudes are fixed, so the
// last `loopPeriods` periods form a seamless loop. The period is a whole
// number of frames.
template <class Amplitude>
Sound harmonicTone(int period, double rate, double attack, int loopPeriods,
                   double maxFreq, Amplitude amplitude)
{
    Sound s;
    s.rate = rate;
    double f0 = rate / period;
    s.pitch = f0;
    size_t attackFrames = (frames(attack, rate) / size_t(period) + 1) * size_t(period);
    s.loopStart = attackFrames;
    s.loopLength = size_t(period) * size_t(loopPeriods);
    size_t n = s.loopStart + s.loopLength;
    s.data.assign(n, 0.0);
    int harmonics = int(maxFreq / f0);
    // Of a few sets of signs, the one whose brightest cycle (the first)
    // has the lowest peak.
    std::vector<double> sign(size_t(harmonics) + 1), best;
    double bestPeak = 0.0;
    std::vector<double> cosine(static_cast<size_t>(period));  // cos of each frame's phase in one period
    for (int i = 0; i < period; i++) cosine[size_t(i)] = std::cos(kTwoPi * i / period);
    auto partial = [&](int k, size_t i) { return cosine[(size_t(k) * i) % size_t(period)]; };
    std::vector<double> level(size_t(harmonics) + 1);
    for (int k = 1; k <= harmonics; k++) level[size_t(k)] = amplitude(k, k * f0, 0.0);
    for (uint32_t seed = 0; seed < 12; seed++) {
        for (int k = 1; k <= harmonics; k++) sign[size_t(k)] = noise(9 + seed, uint32_t(k)) < 0.0 ? -1.0 : 1.0;
        double peak = 0.0;
        for (int i = 0; i < period; i++) {
            double v = 0.0;
            for (int k = 1; k <= harmonics; k++) v += sign[size_t(k)] * level[size_t(k)] * partial(k, size_t(i));
            peak = std::max(peak, std::fabs(v));
        }
        if (best.empty() || peak < bestPeak) {
            best = sign;
            bestPeak = peak;
        }
    }
    sign = best;
    for (size_t i = 0; i < n; i++) {
        // The amplitudes move during the attack, a few times a period.
        if (i <= attackFrames && i % 16 == 0) {
            double t = double(i) / rate;
            for (int k = 1; k <= harmonics; k++) level[size_t(k)] = amplitude(k, k * f0, t);
        }
        double v = 0.0;
        for (int k = 1; k <= harmonics; k++) v += sign[size_t(k)] * level[size_t(k)] * partial(k, i % size_t(period));
        s.data[i] = v;
    }
    // Cosine partials: a note cut short at any point of its cycle leaves
    // no offset on average (with sines every cut note would lean the same
    // way). Their signs are scattered so that they never all peak at once,
    // and a two-millisecond fade-in keeps the start from clicking.
    taper(s.data, rate, 0.002, 0.0);
    return s;
}

// Two-pole low-pass magnitude with an optional resonant bump at `cutoff`.
double lowPassGain(double f, double cutoff, double resonance)
{
    double r = f / cutoff;
    double bump = 1.0 + resonance * std::exp(-(r - 1.0) * (r - 1.0) / 0.05);
    return bump / std::sqrt(1.0 + r * r * r * r);
}

// A sustained looping voice built from detuned sawtooth partials. Every
// partial is rounded to a whole number of cycles per loop, so the whole
// sample loops without a seam; the rounding adds a faint shimmer.
Sound detunedSaws(uint32_t seed, double pitch, double rate, double loopSeconds,
                  const std::vector<double>& cents, double cutoff, double maxFreq,
                  double squareMix)
{
    Sound s;
    s.rate = rate;
    s.pitch = pitch;
    size_t n = frames(loopSeconds, rate);
    s.loopStart = 0;
    s.loopLength = n;
    s.data.assign(n, 0.0);
    double step = 1.0 / loopSeconds;
    for (size_t v = 0; v < cents.size(); v++) {
        double fv = pitch * std::pow(2.0, cents[v] / 1200.0);
        for (int k = 1; k * fv < maxFreq; k++) {
            double f = std::round(k * fv / step) * step;
            double a = lowPassGain(f, cutoff, 0.0) / k;
            if (k % 2 == 1) a *= 1.0 + squareMix;
            double phase = kTwoPi * (0.5 + 0.5 * noise(seed + uint32_t(v), uint32_t(k)));
            double w = kTwoPi * f / rate;
            // A rotating phasor instead of a sine per frame, renormalised
            // every period of the loop's length so that it cannot drift.
            std::complex<double> z = std::polar(a, phase), turn = std::polar(1.0, w);
            for (size_t i = 0; i < n; i++) {
                s.data[i] += z.imag();
                z *= turn;
                if (i % 4096 == 4095) z = std::polar(a, w * double(i + 1) + phase);
            }
        }
    }
    return s;
}

}  // namespace

double noise(uint32_t seed, uint32_t index)
{
    uint32_t h = mixBits(index * 0x9E3779B9u + mixBits(seed + 0x51ED270Bu));
    return double(h) / 2147483648.0 - 1.0;
}

Sound kick()
{
    // A click, a punch falling from about 200 Hz, and a body that settles
    // at 45 Hz and rings on for a few tenths of a second: the sub under
    // the beat. It is over before the next beat, so that no kick is cut
    // short and none leaves an offset.
    Sound s;
    size_t n = frames(0.48, s.rate);
    double phase = 0.0;
    Biquad click;
    click.design(Biquad::HighPass, 3000.0, 0.7, s.rate);
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        double f = 45.0 + 95.0 * std::exp(-t / 0.035) + 70.0 * std::exp(-t / 0.005);
        phase += kTwoPi * f / s.rate;
        double body = std::sin(phase) * (0.55 * std::exp(-t / 0.08) + 0.45 * std::exp(-t / 0.3));
        double tick = click(noise(1, uint32_t(i))) * std::exp(-t / 0.0025);
        s.data.push_back(std::tanh(1.5 * body) / std::tanh(1.5) + 0.3 * tick);
    }
    taper(s.data, s.rate, 0.0, 0.08);
    return s;
}

Sound snare()
{
    // A drum tone, the rattle of the wires and a short crack on top.
    Sound s;
    size_t n = frames(0.35, s.rate);
    Biquad hp, bp, crack;
    hp.design(Biquad::HighPass, 1500.0, 0.7, s.rate);
    bp.design(Biquad::BandPass, 5000.0, 0.7, s.rate);
    crack.design(Biquad::HighPass, 6000.0, 0.7, s.rate);
    double phase1 = 0.0, phase2 = 0.0;
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        phase1 += kTwoPi * (185.0 + 60.0 * std::exp(-t / 0.01)) / s.rate;
        phase2 += kTwoPi * 330.0 / s.rate;
        // Cosines: a stroke cut short by the next leaves no offset.
        double tone = (0.8 * std::cos(phase1) + 0.35 * std::cos(phase2)) * std::exp(-t / 0.045);
        double x = noise(2, uint32_t(i));
        double rattle = (0.6 * hp(x) + 0.7 * bp(x)) * std::exp(-t / 0.17);
        double top = crack(noise(12, uint32_t(i))) * std::exp(-t / 0.02);
        s.data.push_back(tone + rattle + 0.6 * top);
    }
    taper(s.data, s.rate, 0.0003, 0.03);
    return s;
}

Sound closedHat() { return hat(3, 0.16, 0.06); }

Sound shaker()
{
    // Noise above 5 kHz that swells in over ten milliseconds and dies away
    // over a tenth of a second: the air over the groove, soft-edged so
    // that it fills the highs without spiking them.
    Sound s;
    size_t n = frames(0.2, s.rate);
    Biquad hp, bp;
    hp.design(Biquad::HighPass, 5000.0, 0.7, s.rate);
    bp.design(Biquad::BandPass, 9000.0, 0.8, s.rate);
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        double x = hp(noise(13, uint32_t(i)));
        x = 0.5 * x + 0.8 * bp(x);
        double env = (1.0 - std::exp(-t / 0.01)) * std::exp(-t / 0.08);
        s.data.push_back(x * env);
    }
    taper(s.data, s.rate, 0.0, 0.02);
    return s;
}

Sound openHat() { return hat(4, 0.6, 0.18); }

Sound crash()
{
    Sound s;
    s.rate = 32000.0;
    size_t n = frames(2.2, s.rate);
    Biquad hp, bp, hp2;
    hp.design(Biquad::HighPass, 2500.0, 0.6, s.rate);
    bp.design(Biquad::BandPass, 6000.0, 0.5, s.rate);
    hp2.design(Biquad::HighPass, 400.0, 0.7, s.rate);
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        double raw = 0.5 * metal(t, 2.9) + 0.4 * metal(t, 4.3) + 0.7 * noise(5, uint32_t(i));
        double x = hp(raw);
        x = 0.7 * x + 0.7 * bp(x);
        double env = 0.75 * std::exp(-t / 0.55) + 0.5 * std::exp(-t / 0.06);
        double body = hp2(noise(6, uint32_t(i))) * 0.25 * std::exp(-t / 0.05);
        s.data.push_back((x + body) * env);
    }
    taper(s.data, s.rate, 0.0005, 0.4);
    return s;
}

Sound tom()
{
    Sound s;
    size_t n = frames(0.6, s.rate);
    double phase = 0.0;
    Biquad bp;
    bp.design(Biquad::BandPass, 900.0, 1.0, s.rate);
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        double f = 110.0 + 70.0 * std::exp(-t / 0.05);
        phase += kTwoPi * f / s.rate;
        double body = (std::sin(phase) + 0.25 * std::sin(2.0 * phase)) * std::exp(-t / 0.2);
        double skin = bp(noise(7, uint32_t(i))) * std::exp(-t / 0.03);
        s.data.push_back(std::tanh(1.3 * body) + 0.5 * skin);
    }
    taper(s.data, s.rate, 0.0002, 0.05);
    return s;
}

// Noise swelling and rising in pitch, cut short at the end: a lead-in
// that stops a quarter of a second before the downbeat it announces.
Sound riser()
{
    Sound s;
    s.rate = 32000.0;
    size_t n = frames(1.75, s.rate);
    Biquad bp;
    for (size_t i = 0; i < n; i++) {
        double u = double(i) / double(n);
        if (i % 32 == 0) bp.design(Biquad::BandPass, 300.0 * std::pow(25.0, u), 1.5, s.rate);
        double x = bp(noise(8, uint32_t(i)));
        s.data.push_back(x * u * u * u);
    }
    taper(s.data, s.rate, 0.0, 0.01);
    return s;
}

Sound bass(double pitch, double maxFreq)
{
    // A sawtooth whose low-pass closes quickly after the attack, over a
    // strong fundamental for weight below 100 Hz.
    auto amplitude = [](int k, double f, double t) {
        double cutoff = 520.0 + 900.0 * std::exp(-t / 0.04);
        double a = lowPassGain(f, cutoff, 0.6) / k;
        if (k == 1) a += 0.3;  // weight, over the sub below it
        return a;
    };
    int period = int(std::lround(44100.0 / pitch));
    return harmonicTone(period, 44100.0, 0.3, 8, maxFreq, amplitude);
}

Sound sub(double pitch, double maxFreq)
{
    // A sine with a trace of its octave, so that it is heard on small
    // speakers too.
    auto amplitude = [maxFreq](int k, double f, double) {
        if (f >= maxFreq) return 0.0;
        return k == 1 ? 1.0 : k == 2 ? 0.1 : 0.0;
    };
    int period = int(std::lround(44100.0 / pitch));
    return harmonicTone(period, 44100.0, 0.0, 4, maxFreq, amplitude);
}

Sound pad(double pitch, double maxFreq)
{
    return detunedSaws(20, pitch, 44100.0, 2.0, {-14.0, -6.0, 0.0, 7.0, 15.0},
                       1100.0, std::min(maxFreq, 10000.0), 0.0);
}

Sound brightPad(double pitch, double maxFreq)
{
    // Seven saws spread over a quarter of a semitone, open up to 6.5 kHz.
    return detunedSaws(40, pitch, 44100.0, 2.0, {-12.0, -8.0, -4.0, 0.0, 3.5, 7.5, 11.5},
                       6500.0, std::min(maxFreq, 15000.0), 0.0);
}

Sound lead(double pitch, double maxFreq)
{
    return detunedSaws(30, pitch, 44100.0, 1.0, {-6.0, 5.0}, 4500.0, maxFreq, 0.3);
}

Sound leadUnison(double pitch, double maxFreq)
{
    return detunedSaws(31, pitch, 44100.0, 1.0, {-9.0, 8.0}, 4500.0, maxFreq, 0.3);
}

Sound inverted(Sound sound)
{
    for (double& v : sound.data) v = -v;
    return sound;
}

Sound pluck()
{
    // Two-operator FM with a falling modulation index: bright attack,
    // mellow ring.
    Sound s;
    s.pitch = 523.2511306;
    size_t n = frames(1.2, s.rate);
    for (size_t i = 0; i < n; i++) {
        double t = double(i) / s.rate;
        double index = 2.2 * std::exp(-t / 0.09) + 0.25;
        double w = kTwoPi * s.pitch * t;
        double v = std::sin(w + index * std::sin(w)) + 0.3 * std::sin(2.0 * w + 0.5 * index * std::sin(3.0 * w));
        s.data.push_back(v * std::exp(-t / 0.35));
    }
    taper(s.data, s.rate, 0.001, 0.2);
    return s;
}

Sound bell(double pitch, double maxFreq)
{
    // A glassy strike: the partials of a bar struck hard, bright at first,
    // the upper ones dying first, so that it rings on in its lowest two.
    static const struct { int k; double level, seconds; } kPartials[] = {
        {1, 1.0, 0.6}, {2, 0.3, 0.35}, {4, 0.45, 0.12}, {5, 0.2, 0.08}, {7, 0.3, 0.05}, {8, 0.12, 0.03},
    };
    Sound s;
    s.pitch = pitch;
    size_t n = frames(1.6, s.rate);
    s.data.assign(n, 0.0);
    for (const auto& p : kPartials) {
        if (p.k * pitch >= maxFreq) continue;
        const double w = kTwoPi * p.k * pitch / s.rate;
        for (size_t i = 0; i < n; i++) s.data[i] += p.level * std::sin(w * double(i)) * std::exp(-double(i) / s.rate / p.seconds);
    }
    taper(s.data, s.rate, 0.0005, 0.3);
    removeOffset(s);
    return s;
}

void removeOffset(Sound& sound)
{
    if (sound.data.empty()) return;
    double mean = 0.0;
    for (double v : sound.data) mean += v;
    mean /= double(sound.data.size());
    // The offset is taken off in proportion to the magnitude, so that the
    // silent ends stay silent.
    double weight = 0.0;
    for (double v : sound.data) weight += std::fabs(v);
    if (weight <= 0.0) return;
    double total = mean * double(sound.data.size());
    for (double& v : sound.data) v -= total * std::fabs(v) / weight;
}

std::vector<int16_t> quantise(const Sound& sound, double peak)
{
    double largest = 0.0;
    for (double v : sound.data) largest = std::max(largest, std::fabs(v));
    double scale = largest > 0.0 ? peak * 32767.0 / largest : 0.0;
    std::vector<int16_t> out;
    out.reserve(sound.data.size());
    for (double v : sound.data) {
        long q = std::lround(v * scale);
        out.push_back(int16_t(std::clamp(q, -32767L, 32767L)));
    }
    return out;
}

}  // namespace assetgen
