// Writer for FastTracker 2 extended modules (XM, version 1.04): the header,
// packed patterns, and instruments with delta-encoded 16-bit samples.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// One row of one channel. Zero in a field means "empty".
struct XmCell {
    uint8_t note = 0;        // 1..96 (1 = C-0, 49 = C-4), 97 = key off
    uint8_t instrument = 0;  // 1..128
    uint8_t volume = 0;      // volume column byte (0x10..0x50 sets volume 0..64)
    uint8_t effect = 0;      // effect type 0..35
    uint8_t param = 0;       // effect parameter
};

struct XmPattern {
    int rows = 64;               // 1..256
    std::vector<XmCell> cells;   // rows * channels, row-major
};

// Envelope points are (tick, value) pairs, value 0..64; at most 12 points.
struct XmEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;
    int sustain = -1;    // point index, or -1 for none
    int loopStart = -1;  // point index, or -1 for no loop
    int loopEnd = -1;
};

struct XmSample {
    std::string name;
    std::vector<int16_t> data;  // 16-bit signed frames, mono
    uint32_t loopStart = 0;     // frames
    uint32_t loopLength = 0;    // frames; 0 means no loop
    bool pingPong = false;
    uint8_t volume = 64;        // 0..64
    int8_t finetune = 0;        // 1/128 semitone
    uint8_t panning = 128;      // 0 left .. 255 right
    int8_t relativeNote = 0;    // semitones added to the played note
};

struct XmInstrument {
    std::string name;
    std::vector<XmSample> samples;     // at most 16
    std::array<uint8_t, 96> keymap{};  // sample index for each note
    XmEnvelope volumeEnvelope;         // off when it has no points
    XmEnvelope panningEnvelope;        // off when it has no points
    uint8_t vibratoType = 0;           // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t vibratoSweep = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint16_t fadeout = 0;              // volume fade-out per tick after key off
};

struct XmModule {
    std::string name;
    std::string tracker;
    int channels = 8;                  // 2..32, even
    int restartPosition = 0;
    bool linearFrequencies = true;
    int speed = 6;                     // ticks per row
    int bpm = 125;
    std::vector<uint8_t> order;        // pattern indices, 1..256 entries
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// Serialises `module` into the bytes of an XM file. Asserts on values the
// format cannot hold.
std::vector<uint8_t> encodeXm(const XmModule& module);

// Semitone offset and finetune that make a sample recorded at `rate` frames
// per second play at that rate for the note C-4.
void tuneSample(XmSample& sample, double rate);

}  // namespace assetgen
