#include "instruments.h"

#include "synth.h"

namespace assetgen {

namespace {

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

XmInstrument instrument(const char* name, const XmSample& s)
{
    XmInstrument ins;
    ins.name = name;
    ins.samples.push_back(s);
    return ins;
}

}  // namespace

std::vector<XmInstrument> instruments()
{
    std::vector<XmInstrument> list;
    list.push_back(instrument("kick", sample("kick", kick(), 0.95)));
    list.push_back(instrument("snare", sample("snare", snare(), 0.95, 120)));
    list.push_back(instrument("closed hat", sample("closed hat", closedHat(), 0.7, 160)));
    list.push_back(instrument("open hat", sample("open hat", openHat(), 0.6, 150)));
    list.push_back(instrument("crash", sample("crash", crash(), 0.8, 110)));
    list.push_back(instrument("tom", sample("tom", tom(), 0.9, 100)));
    list.push_back(instrument("riser", sample("riser", riser(), 0.7, 140)));

    XmInstrument bassVoice = instrument("bass", sample("bass", bass(), 0.9));
    bassVoice.volumeEnvelope.points = {{0, 64}, {10, 52}, {40, 40}, {46, 0}};
    bassVoice.volumeEnvelope.sustain = 2;
    list.push_back(bassVoice);

    XmInstrument padVoice = instrument("pad", sample("pad", pad(), 0.8));
    padVoice.volumeEnvelope.points = {{0, 0}, {24, 64}, {54, 0}};
    padVoice.volumeEnvelope.sustain = 1;
    list.push_back(padVoice);

    list.push_back(instrument("pluck", sample("pluck", pluck(), 0.8, 96)));

    XmInstrument leadVoice = instrument("lead", sample("lead", lead(), 0.7, 144));
    leadVoice.volumeEnvelope.points = {{0, 0}, {2, 64}, {14, 48}, {40, 42}, {52, 0}};
    leadVoice.volumeEnvelope.sustain = 3;
    leadVoice.vibratoType = 0;
    leadVoice.vibratoSweep = 48;
    leadVoice.vibratoDepth = 3;
    leadVoice.vibratoRate = 8;
    list.push_back(leadVoice);
    return list;
}

}  // namespace assetgen
