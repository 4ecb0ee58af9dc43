// The score of the show's music: one grid of rows by channels for the
// whole piece, the tempo it is played at, the form that the show's table
// gives it, and the composition that fills it.
#pragma once
#include "cues.h"
#include "xm_writer.h"

#include <cassert>
#include <string>
#include <vector>

namespace assetgen {

// Tempo: 120 BPM, six ticks a row, four rows a beat, four beats a bar;
// eight rows a second of show time.
constexpr int kBpm = 120;
constexpr int kTicksPerRow = 6;
constexpr int kRowsPerBeat = 4;
constexpr int kRowsPerBar = 4 * kRowsPerBeat;
constexpr double kRowsPerSecond = kBpm * kRowsPerBeat / 60.0;

// The row nearest to a show time in seconds.
inline int rowAt(double seconds) { return int(seconds * kRowsPerSecond + 0.5); }

enum Channel {
    kKick, kSnare, kHat, kCrash, kBass, kPad1, kPad2, kPad3,
    kArp, kLead, kEcho, kPerc, kUpperBass, kShaker, kSub, kEcho2, kLead2, kShimmer, kChannels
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
    explicit Score(int rows) : rows_(rows), cells_(size_t(rows) * kChannels) {}

    int rows() const { return rows_; }

    XmCell& at(int row, int channel)
    {
        assert(row >= 0 && row < rows_ && channel >= 0 && channel < kChannels);
        return cells_[size_t(row) * kChannels + size_t(channel)];
    }
    const XmCell& at(int row, int channel) const
    {
        assert(row >= 0 && row < rows_ && channel >= 0 && channel < kChannels);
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
    int rows_;  // the song's length
    std::vector<XmCell> cells_;
};

// One bar of the piece: bars vary in length so that every fade cue and
// change of picture of the show falls on a downbeat.
struct Bar {
    int start;  // row of the downbeat
    int beats;  // 1..4
    int rows() const { return beats * kRowsPerBeat; }
    int end() const { return start + rows(); }
};

// Where a section of the piece begins: on the chapter of the show it
// accompanies.
struct PlacedSection {
    const char* name;  // what it accompanies, for readers ("the planes")
    int row;           // its first downbeat
};

// The piece's form on one show: its length, its bars, cut so that each
// cue and each change of picture falls on a downbeat, and its sections,
// each on the chapter it accompanies. Everything in it is read from the
// show's table.
struct Form {
    ShowCues cues;
    int rows = 0;                         // the song's length: up to the show's final entry
    std::vector<Bar> bars;                // in order, from row 0 to `rows`
    std::vector<PlacedSection> sections;  // ascending, the first at row 0
};

// Places the form of the piece on `show`. False, with the reason naming
// the entry or chapter in `error`, when the music cannot follow the show
// (readCues), an entry falls between two beats, or a chapter that a
// section accompanies is missing or out of order.
bool placeForm(const Show& show, Form& form, std::string& error);

// The form on theShow, placed once; when it cannot be placed, stops the
// generator with the reason (stopGenerator), in every build.
const Form& showForm();

// Writes the whole piece into `score`, which has `form.rows` rows.
void compose(const Form& form, Score& score);

}  // namespace assetgen
