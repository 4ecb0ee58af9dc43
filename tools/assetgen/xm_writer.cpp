#include "xm_writer.h"

#include <cassert>
#include <cmath>

namespace assetgen {

namespace {

struct Out {
    std::vector<uint8_t> bytes;

    void u8(unsigned v) { bytes.push_back(uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    // Fixed-length text field, padded with zero bytes (or spaces).
    void text(const std::string& s, size_t length, char pad = 0)
    {
        for (size_t i = 0; i < length; i++)
            u8(i < s.size() ? uint8_t(s[i]) : uint8_t(pad));
    }
    void patchU16(size_t at, unsigned v)
    {
        bytes[at] = uint8_t(v & 0xFF);
        bytes[at + 1] = uint8_t(v >> 8);
    }
};

void writeHeader(Out& out, const XmModule& m)
{
    assert(m.channels >= 1 && m.channels <= 32);
    assert(!m.order.empty() && m.order.size() <= 256);
    assert(m.patterns.size() <= 256 && m.instruments.size() <= 128);
    out.text("Extended Module: ", 17);
    out.text(m.name, 20);
    out.u8(0x1A);
    out.text(m.tracker, 20);
    out.u16(0x0104);
    out.u32(276);  // header size, counted from this field
    out.u16(unsigned(m.order.size()));
    out.u16(unsigned(m.restartPosition));
    out.u16(unsigned(m.channels));
    out.u16(unsigned(m.patterns.size()));
    out.u16(unsigned(m.instruments.size()));
    out.u16(m.linearFrequencies ? 1 : 0);
    out.u16(unsigned(m.speed));
    out.u16(unsigned(m.bpm));
    for (size_t i = 0; i < 256; i++)
        out.u8(i < m.order.size() ? m.order[i] : 0);
}

// A cell with every field set is stored whole; any other cell is stored as a
// flag byte (bit 7 set) followed by only the fields that are present.
void packCell(Out& out, const XmCell& c)
{
    uint8_t flags = 0x80;
    if (c.note) flags |= 0x01;
    if (c.instrument) flags |= 0x02;
    if (c.volume) flags |= 0x04;
    if (c.effect) flags |= 0x08;
    if (c.param) flags |= 0x10;
    if (flags == 0x9F) {
        out.u8(c.note); out.u8(c.instrument); out.u8(c.volume);
        out.u8(c.effect); out.u8(c.param);
        return;
    }
    out.u8(flags);
    if (c.note) out.u8(c.note);
    if (c.instrument) out.u8(c.instrument);
    if (c.volume) out.u8(c.volume);
    if (c.effect) out.u8(c.effect);
    if (c.param) out.u8(c.param);
}

void writePattern(Out& out, const XmPattern& p, [[maybe_unused]] int channels)
{
    assert(p.rows >= 1 && p.rows <= 256);
    assert(p.cells.size() == size_t(p.rows) * size_t(channels));
    out.u32(9);  // pattern header length
    out.u8(0);   // packing type
    out.u16(unsigned(p.rows));
    size_t sizeAt = out.bytes.size();
    out.u16(0);
    size_t start = out.bytes.size();
    for (const XmCell& c : p.cells) {
        assert(c.note <= 97 && c.instrument <= 128);
        packCell(out, c);
    }
    size_t packed = out.bytes.size() - start;
    assert(packed <= 0xFFFF);
    out.patchU16(sizeAt, unsigned(packed));
}

void writeEnvelopePoints(Out& out, const XmEnvelope& e)
{
    assert(e.points.size() <= 12);
    for (size_t i = 0; i < 12; i++) {
        bool used = i < e.points.size();
        out.u16(used ? e.points[i].first : 0);
        out.u16(used ? e.points[i].second : 0);
    }
}

unsigned envelopeType(const XmEnvelope& e)
{
    if (e.points.empty()) return 0;
    unsigned type = 1;
    if (e.sustain >= 0) type |= 2;
    if (e.loopStart >= 0) type |= 4;
    return type;
}

void writeSampleHeader(Out& out, const XmSample& s)
{
    assert(s.loopStart + s.loopLength <= s.data.size());
    bool looped = s.loopLength > 0;
    out.u32(uint32_t(s.data.size() * 2));
    out.u32(looped ? s.loopStart * 2 : 0);
    out.u32(looped ? s.loopLength * 2 : 0);
    out.u8(s.volume);
    out.u8(uint8_t(s.finetune));
    out.u8((looped ? (s.pingPong ? 2 : 1) : 0) | 0x10);  // 16-bit
    out.u8(s.panning);
    out.u8(uint8_t(s.relativeNote));
    out.u8(0);  // delta-packed
    out.text(s.name, 22);
}

void writeSampleData(Out& out, const XmSample& s)
{
    int16_t previous = 0;
    for (int16_t v : s.data) {
        out.u16(uint16_t(uint16_t(v) - uint16_t(previous)));
        previous = v;
    }
}

void writeInstrument(Out& out, const XmInstrument& ins)
{
    assert(ins.samples.size() <= 16);
    bool hasSamples = !ins.samples.empty();
    out.u32(hasSamples ? 263 : 29);
    out.text(ins.name, 22);
    out.u8(0);
    out.u16(unsigned(ins.samples.size()));
    if (!hasSamples) return;
    out.u32(40);  // sample header size
    for (uint8_t k : ins.keymap) {
        assert(k < ins.samples.size());
        out.u8(k);
    }
    writeEnvelopePoints(out, ins.volumeEnvelope);
    writeEnvelopePoints(out, ins.panningEnvelope);
    const XmEnvelope* envs[2] = {&ins.volumeEnvelope, &ins.panningEnvelope};
    out.u8(unsigned(envs[0]->points.size()));
    out.u8(unsigned(envs[1]->points.size()));
    for (const XmEnvelope* e : envs) {
        out.u8(unsigned(e->sustain < 0 ? 0 : e->sustain));
        out.u8(unsigned(e->loopStart < 0 ? 0 : e->loopStart));
        out.u8(unsigned(e->loopEnd < 0 ? 0 : e->loopEnd));
    }
    out.u8(envelopeType(*envs[0]));
    out.u8(envelopeType(*envs[1]));
    out.u8(ins.vibratoType);
    out.u8(ins.vibratoSweep);
    out.u8(ins.vibratoDepth);
    out.u8(ins.vibratoRate);
    out.u16(ins.fadeout);
    for (int i = 0; i < 22; i++) out.u8(0);  // reserved
    for (const XmSample& s : ins.samples) writeSampleHeader(out, s);
    for (const XmSample& s : ins.samples) writeSampleData(out, s);
}

}  // namespace

std::vector<uint8_t> encodeXm(const XmModule& module)
{
    Out out;
    writeHeader(out, module);
    for (const XmPattern& p : module.patterns)
        writePattern(out, p, module.channels);
    for (const XmInstrument& ins : module.instruments)
        writeInstrument(out, ins);
    return out.bytes;
}

void tuneSample(XmSample& sample, double rate)
{
    // With linear frequencies, C-4 of an untuned sample plays at 8363 Hz;
    // each semitone of offset is one step, each finetune unit 1/128 of one.
    double semitones = 12.0 * std::log2(rate / 8363.0);
    int steps = int(std::lround(semitones * 128.0));
    int note = (steps + 64) >> 7;  // nearest semitone, floor division
    int fine = steps - note * 128;
    assert(note >= -128 && note <= 127 && fine >= -64 && fine <= 63);
    sample.relativeNote = int8_t(note);
    sample.finetune = int8_t(fine);
}

}  // namespace assetgen
