// The score of the show's music: one grid of rows by channels for the
// whole piece, the tempo it is played at, and the composition that fills it.
#pragma once
#include "xm_writer.h"

#include <cassert>
#include <vector>

namespace assetgen {

// Tempo: 120 BPM, six ticks a row, four rows a beat, four beats a bar;
// eight rows a second of show time.
constexpr int kBpm = 120;
constexpr int kTicksPerRow = 6;
constexpr int kRowsPerBeat = 4;
constexpr int kRowsPerBar = 4 * kRowsPerBeat;
constexpr double kRowsPerSecond = kBpm * kRowsPerBeat / 60.0;
constexpr int kSongRows = 1360;  // 170 s

// The row nearest to a show time in seconds.
inline int rowAt(double seconds) { return int(seconds * kRowsPerSecond + 0.5); }

enum Channel {
    kKick, kSnare, kHat, kCrash, kBass, kPad1, kPad2, kPad3,
    kArp, kLead, kEcho, kPerc, kUpperBass, kChannels
};

// Effect commands the score uses.
constexpr int kEffectPortaDown = 0x02;
constexpr int kEffectTonePorta = 0x03;
constexpr int kEffectVibrato = 0x04;
constexpr int kEffectPanning = 0x08;
constexpr int kEffectVolumeSlide = 0x0A;
constexpr int kEffectSpeed = 0x0F;
constexpr int kEffectExtended = 0x0E;  // parameter kNoteCut | ticks: cut the note
constexpr int kNoteCut = 0xC0;
constexpr int kNoteOff = 97;

class Score {
public:
    Score() : cells_(size_t(kSongRows) * kChannels) {}

    XmCell& at(int row, int channel)
    {
        assert(row >= 0 && row < kSongRows && channel >= 0 && channel < kChannels);
        return cells_[size_t(row) * kChannels + size_t(channel)];
    }
    const XmCell& at(int row, int channel) const
    {
        assert(row >= 0 && row < kSongRows && channel >= 0 && channel < kChannels);
        return cells_[size_t(row) * kChannels + size_t(channel)];
    }

    // Plays MIDI note `midi` (60 = middle C) at volume 0..64; rows outside
    // the song are ignored.
    void play(int row, int channel, int midi, int instrument, int volume,
              int effect = 0, int param = 0);

    // Unpitched instruments are played at middle C, their recorded rate.
    void hit(int row, int channel, int instrument, int volume)
    {
        play(row, channel, 60, instrument, volume);
    }

    // Releases the channel's note, unless a note already starts there.
    void off(int row, int channel);

    // Changes the volume of a held note to `level` (0..64), unless the cell
    // already sets one.
    void volume(int row, int channel, int level);

    const std::vector<XmCell>& cells() const { return cells_; }

private:
    std::vector<XmCell> cells_;
};

// One bar of the piece: bars vary in length so that every fade cue and
// scene change of the show falls on a downbeat.
struct Bar {
    int start;  // row of the downbeat
    int beats;  // 2..4
    int rows() const { return beats * kRowsPerBeat; }
    int end() const { return start + rows(); }
};

// Every bar of the piece in order, from row 0 to the end of the song.
const std::vector<Bar>& barMap();

// Where each section of the piece starts, in rows, ascending from 0; each
// falls on a scene change of the show.
std::vector<int> sectionStarts();

// Writes the whole piece into `score`.
void compose(Score& score);

}  // namespace assetgen
