#include "score.h"

#include "cues.h"
#include "instruments.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The piece, in D minor: each scene of the show is a section of its own,
// and every fade cue of the show gets a cymbal accent. Sections start on
// the scene changes; where a section is not a whole number of bars long,
// its last bar is shortened into a fill.

namespace assetgen {

void Score::play(int row, int channel, int midi, int instrument, int volume, int effect, int param)
{
    if (row < 0 || row >= kSongRows) return;
    int note = midi - 11;  // XM note 49 (C-4) is middle C
    assert(note >= 1 && note <= 96);
    XmCell& c = at(row, channel);
    c.note = uint8_t(note);
    c.instrument = uint8_t(instrument);
    c.volume = uint8_t(0x10 + std::clamp(volume, 0, 64));
    c.effect = uint8_t(effect);
    c.param = uint8_t(param);
}

void Score::off(int row, int channel)
{
    if (row < 0 || row >= kSongRows) return;
    XmCell& c = at(row, channel);
    if (c.note == 0) c.note = kNoteOff;
}

void Score::volume(int row, int channel, int level)
{
    if (row < 0 || row >= kSongRows) return;
    XmCell& c = at(row, channel);
    if (c.volume == 0) c.volume = uint8_t(0x10 + std::clamp(level, 0, 64));
}

namespace {

// Section starts, in rows.
const int kIntro = rowAt(0.0);      // volumes: quiet opening, building
const int kFlow = rowAt(35.5);      // metaballs and water
const int kPlanes = rowAt(64.0);    // planes: floating
const int kStripes = rowAt(78.0);   // stripes: full energy
const int kBreak = rowAt(107.0);    // breakdown under the white fade
const int kClimax = rowAt(121.0);   // climax
const int kEnding = rowAt(150.0);   // calm ending, silent before 170 s

// A section's bars: bar(n, beat, sixteenth) is the row of that position,
// counted from 0 at the section's start.
struct Section {
    int start;
    int bar(int n, int beat = 0, int sixteenth = 0) const
    {
        return start + n * kRowsPerBar + beat * kRowsPerBeat + sixteenth;
    }
};

// Harmony.

struct Chord {
    const char* name;
    int bass;      // pitch class of the bass note (0 = C)
    int tones[3];  // pitch classes of the chord
};

const Chord kChords[] = {
    {"Dm", 2, {2, 5, 9}},
    {"Bb", 10, {10, 2, 5}},
    {"Bbmaj7", 10, {2, 5, 9}},
    {"F", 5, {5, 9, 0}},
    {"C", 0, {0, 4, 7}},
    {"Gm", 7, {7, 10, 2}},
    {"A", 9, {9, 1, 4}},
    {"Am", 9, {9, 0, 4}},
};

const Chord& chord(const char* name)
{
    for (const Chord& c : kChords)
        if (std::strcmp(c.name, name) == 0) return c;
    assert(!"unknown chord");
    return kChords[0];
}

// A chord held from `start` for `length` rows.
struct Span {
    int start;
    int length;
    const Chord* chord;
};

struct ChordLength {
    const char* name;
    int rows;
};

std::vector<Span> progression(int start, std::initializer_list<ChordLength> chords)
{
    std::vector<Span> spans;
    for (const ChordLength& c : chords) {
        spans.push_back({start, c.rows, &chord(c.name)});
        start += c.rows;
    }
    return spans;
}

// The note of pitch class `pc` in the octave starting at `low`.
int place(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

int bassNote(const Chord& c) { return place(c.bass, 33); }  // A1..G#2

// Chord tones from D4 upwards over two octaves, lowest first.
std::vector<int> arpTones(const Chord& c)
{
    std::vector<int> notes;
    for (int n = 62; n <= 86; n++)
        for (int pc : c.tones)
            if (n % 12 == pc) notes.push_back(n);
    return notes;
}

// Parts.

// Pads: three voices in close position between A3 and G#4, so that common
// tones are held across chord changes. A held voice only gets the new
// volume; a voice whose note changes is struck again.
struct PadState {
    int note[3] = {0, 0, 0};
};

void pads(Score& s, PadState& state, const std::vector<Span>& spans, int volume)
{
    static const int kPan[3] = {0x50, 0x80, 0xB0};
    for (const Span& span : spans) {
        int notes[3];
        for (int i = 0; i < 3; i++) notes[i] = place(span.chord->tones[i], 57);
        std::sort(notes, notes + 3);
        for (int v = 0; v < 3; v++) {
            if (state.note[v] == notes[v]) {
                s.volume(span.start, kPad1 + v, volume);
            } else {
                s.play(span.start, kPad1 + v, notes[v], iPad, volume, kEffectPanning, kPan[v]);
                state.note[v] = notes[v];
            }
        }
    }
}

void padsOff(Score& s, PadState& state, int row)
{
    for (int v = 0; v < 3; v++) {
        s.off(row, kPad1 + v);
        state.note[v] = 0;
    }
}

enum class BassStyle {
    Long,     // the root once a bar
    Pulse,    // eighth notes, an octave leap at the end of each half bar
    Offbeat,  // on the off-beats, with soft sixteenth ghosts
    Drive,    // rolling sixteenths
};

void bassLine(Score& s, const std::vector<Span>& spans, BassStyle style, int volume)
{
    for (const Span& span : spans) {
        int root = bassNote(*span.chord);
        for (int r = 0; r < span.length; r++) {
            int row = span.start + r;
            int beatRow = r % kRowsPerBar;
            switch (style) {
            case BassStyle::Long:
                if (beatRow == 0) s.play(row, kBass, root, iBass, volume);
                break;
            case BassStyle::Pulse:
                if (r % 2 == 0) {
                    int n = (beatRow == 6 || beatRow == 14) ? root + 12 : root;
                    s.play(row, kBass, n, iBass, beatRow % 4 == 0 ? volume : volume - 8);
                }
                break;
            case BassStyle::Offbeat:
                if (r % 4 == 2)
                    s.play(row, kBass, beatRow == 14 ? root + 12 : root, iBass, volume);
                else if (r % 4 == 3)
                    s.play(row, kBass, root, iBass, volume - 16, kEffectExtended, kNoteCut | 4);
                else if (r % 4 == 0)
                    s.off(row, kBass);
                break;
            case BassStyle::Drive: {
                static const int kOctave[16] = {0, 0, 12, 0, 0, 12, 0, 0, 0, 0, 12, 0, 0, 12, 0, 12};
                int accent = (beatRow % 4 == 0) ? 0 : (beatRow % 2 == 0 ? 6 : 12);
                s.play(row, kBass, root + kOctave[beatRow], iBass, volume - accent,
                       kEffectExtended, kNoteCut | 5);
                break;
            }
            }
        }
    }
}

enum class ArpStyle {
    Sixteenths,  // every row, rising and falling over two octaves
    Eighths,     // every other row
    Quarters,    // one note a beat, high and sparse
};

void arpeggio(Score& s, const std::vector<Span>& spans, ArpStyle style, int volume)
{
    static const int kSixteen[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 5, 4, 3, 2};
    static const int kEight[8] = {0, 2, 1, 3, 2, 4, 3, 1};
    static const int kQuarter[4] = {3, 5, 4, 2};
    for (const Span& span : spans) {
        std::vector<int> tones = arpTones(*span.chord);
        for (int r = 0; r < span.length; r++) {
            int row = span.start + r;
            int beatRow = r % kRowsPerBar;
            int index = -1;
            if (style == ArpStyle::Sixteenths) index = kSixteen[beatRow];
            else if (style == ArpStyle::Eighths && r % 2 == 0) index = kEight[beatRow / 2];
            else if (style == ArpStyle::Quarters && r % 4 == 0) index = kQuarter[beatRow / 4];
            if (index < 0) continue;
            int accent = beatRow % 4 == 0 ? 0 : 5;
            s.play(row, kArp, tones[size_t(index) % tones.size()], iPluck, volume - accent);
        }
    }
}

// Parses a melody such as "A4:6 C#5:4 r:2 Bb4:8" (note or rest r, colon,
// length in rows; "|" separates bars for reading) and plays it from `row`.
// A rest releases the note. Returns the row after the melody.
int melody(Score& s, int row, int channel, const char* text, int volume,
           int transpose = 0, int pan = -1)
{
    static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char* p = text;
    while (*p) {
        if (*p == ' ' || *p == '|') { p++; continue; }
        int midi = -1;
        if (*p == 'r') {
            p++;
        } else {
            assert(*p >= 'A' && *p <= 'G');
            int pc = kPc[*p - 'A'];
            p++;
            if (*p == '#') { pc++; p++; }
            else if (*p == 'b') { pc--; p++; }
            int octave = int(std::strtol(p, const_cast<char**>(&p), 10));
            midi = 12 * (octave + 1) + pc + transpose;
        }
        assert(*p == ':');
        p++;
        int length = int(std::strtol(p, const_cast<char**>(&p), 10));
        if (midi < 0) s.off(row, channel);
        else if (pan < 0) s.play(row, channel, midi, iLead, volume);
        else s.play(row, channel, midi, iLead, volume, kEffectPanning, pan);
        row += length;
    }
    return row;
}

// The lead and its echo a dotted eighth later, softer and to the left.
int leadLine(Score& s, int row, const char* text, int volume, int transpose = 0,
             int echoTranspose = 0)
{
    int end = melody(s, row, kLead, text, volume, transpose);
    melody(s, row + 3, kEcho, text, volume * 2 / 5, transpose + echoTranspose, 0x30);
    return end;
}

void leadOff(Score& s, int row)
{
    s.off(row, kLead);
    s.off(row + 3, kEcho);
}

// Drums, bar by bar from `from` to `to`.
// Kick on every beat; every fourth bar pushes into the next with an extra
// kick on the last off-beat.
void fourFloor(Score& s, int from, int to, int volume)
{
    for (int row = from; row < to; row += 4) s.hit(row, kKick, iKick, volume);
    for (int bar = from; bar + kRowsPerBar <= to; bar += kRowsPerBar)
        if ((bar - from) / kRowsPerBar % 4 == 3) s.hit(bar + 14, kKick, iKick, volume - 14);
}

void halfTime(Score& s, int from, int to, int volume)
{
    for (int row = from; row < to; row++) {
        int r = (row - from) % kRowsPerBar;
        if (r == 0 || r == 10) s.hit(row, kKick, iKick, r == 0 ? volume : volume - 8);
        if (r == 8) s.hit(row, kSnare, iSnare, volume);
    }
}

void backbeat(Score& s, int from, int to, int volume)
{
    for (int row = from; row < to; row++) {
        int r = (row - from) % kRowsPerBar;
        if (r == 4 || r == 12) s.hit(row, kSnare, iSnare, volume);
        if (r == 15 && ((row - from) / kRowsPerBar) % 4 == 3) s.hit(row, kSnare, iSnare, volume / 2);
    }
}

enum class HatStyle { Eighths, Sixteenths, OpenOffbeats };

void hats(Score& s, int from, int to, HatStyle style, int volume)
{
    for (int row = from; row < to; row++) {
        int r = (row - from) % 4;
        switch (style) {
        case HatStyle::Eighths:
            if (r % 2 == 0) s.hit(row, kHat, iClosedHat, r == 0 ? volume - 6 : volume);
            break;
        case HatStyle::Sixteenths:
            s.hit(row, kHat, iClosedHat, r == 2 ? volume : (r == 0 ? volume - 4 : volume - 10));
            break;
        case HatStyle::OpenOffbeats:
            if (r == 2) s.hit(row, kHat, iOpenHat, volume);
            else s.hit(row, kHat, iClosedHat, r == 0 ? volume - 4 : volume - 10);
            break;
        }
    }
}

// A snare roll whose volume rises from `from` to `to`, `step` rows apart.
void snareRoll(Score& s, int from, int to, int step, int volumeFrom, int volumeTo)
{
    for (int row = from; row < to; row += step) {
        int v = volumeFrom + (volumeTo - volumeFrom) * (row - from) / std::max(1, to - from);
        s.hit(row, kSnare, iSnare, v);
    }
}

// Toms falling in pitch, one every `step` rows.
void tomFill(Score& s, int from, int to, int step, int volume)
{
    static const int kNotes[4] = {67, 64, 60, 55};
    for (int row = from, i = 0; row < to; row += step, i++)
        s.play(row, kPerc, kNotes[(i * 4 / std::max(1, (to - from) / step)) % 4], iTom, volume);
}

// The noise swell that announces a downbeat at `row`: it starts two
// seconds before and stops a quarter of a second early.
void riserInto(Score& s, int row, int volume) { s.hit(row - 16, kCrash, iRiser, volume); }

// A cymbal accent with a kick (and in busy sections a snare) under it.
void accent(Score& s, int row, int crashVolume, int kickVolume, int snareVolume)
{
    s.hit(row, kCrash, iCrash, crashVolume);
    s.hit(row, kKick, iKick, kickVolume);
    if (snareVolume > 0) s.hit(row, kSnare, iSnare, snareVolume);
}

// Sections.

void intro(Score& s, PadState& pad)
{
    const Section o{kIntro};
    auto quiet = progression(o.bar(0), {{"Dm", 32}, {"Bb", 32}});
    auto rising = progression(o.bar(4), {{"F", 32}, {"C", 32}});
    auto steady = progression(o.bar(8), {{"Dm", 16}, {"Bb", 16}, {"F", 16}, {"C", 16}});
    auto full = progression(o.bar(12), {{"Dm", 16}, {"Bb", 16}, {"Gm", 16}, {"A", 16},
                                      {"Dm", 16}, {"A", 12}});
    pads(s, pad, quiet, 26);
    pads(s, pad, rising, 32);
    pads(s, pad, steady, 36);
    pads(s, pad, full, 34);

    arpeggio(s, {quiet[1]}, ArpStyle::Quarters, 22);
    arpeggio(s, rising, ArpStyle::Eighths, 24);
    arpeggio(s, steady, ArpStyle::Eighths, 26);
    arpeggio(s, full, ArpStyle::Sixteenths, 24);

    bassLine(s, rising, BassStyle::Long, 40);
    bassLine(s, steady, BassStyle::Pulse, 44);
    bassLine(s, full, BassStyle::Pulse, 46);

    hats(s, o.bar(4), o.bar(8), HatStyle::Eighths, 28);
    hats(s, o.bar(8), o.bar(12), HatStyle::Eighths, 32);
    hats(s, o.bar(12), o.bar(17), HatStyle::Sixteenths, 34);
    fourFloor(s, o.bar(8), o.bar(17), 46);
    backbeat(s, o.bar(12), o.bar(17), 48);

    leadLine(s, o.bar(12),
             "D5:12 C5:4 | Bb4:12 A4:4 | G4:8 Bb4:4 D5:4 | C#5:16 | D5:8 F5:4 A5:4 | G5:4 F5:4 E5:4",
             40);
    leadOff(s, kFlow);

    // Three-beat fill into the next section.
    snareRoll(s, o.bar(17), o.bar(17, 3), 1, 18, 46);
    s.hit(o.bar(17), kKick, iKick, 46);
    riserInto(s, kFlow, 30);
}

void flow(Score& s, PadState& pad)
{
    const Section o{kFlow};
    auto blur = progression(o.bar(0), {{"Dm", 16}, {"Gm", 16}, {"Bb", 16}, {"A", 8}});
    auto water = progression(o.bar(3, 2), {{"A", 8}, {"Dm", 16}, {"Gm", 16}, {"Bb", 16}, {"A", 4}});
    auto groove = progression(o.bar(7, 1), {{"A", 12}, {"Dm", 16}, {"Gm", 16}, {"Bb", 16},
                                        {"A", 16}, {"Bb", 16}, {"C", 16}, {"A", 4}});
    pads(s, pad, blur, 34);
    pads(s, pad, water, 40);
    pads(s, pad, groove, 34);

    arpeggio(s, blur, ArpStyle::Sixteenths, 24);
    arpeggio(s, water, ArpStyle::Sixteenths, 28);
    arpeggio(s, groove, ArpStyle::Sixteenths, 26);

    bassLine(s, blur, BassStyle::Pulse, 44);
    bassLine(s, water, BassStyle::Long, 38);
    bassLine(s, groove, BassStyle::Offbeat, 46);

    halfTime(s, o.bar(0), o.bar(3, 2), 54);
    hats(s, o.bar(0), o.bar(3, 2), HatStyle::Eighths, 32);
    hats(s, o.bar(3, 2), o.bar(7, 1), HatStyle::Sixteenths, 28);
    fourFloor(s, o.bar(8), o.bar(14), 50);
    backbeat(s, o.bar(8), o.bar(14), 52);
    hats(s, o.bar(8), o.bar(14), HatStyle::OpenOffbeats, 32);
    // The groove comes back in on the cue at 50 s with a kick and a tom run.
    s.hit(o.bar(7, 1), kKick, iKick, 50);
    tomFill(s, o.bar(7, 2), o.bar(8), 2, 40);

    int end = leadLine(s, o.bar(7, 1),
                       "E5:4 C#5:4 A4:4 | D5:4 F5:4 A5:8 | G5:6 F5:2 D5:8 | F5:4 D5:4 Bb4:8 | "
                       "C#5:8 E5:8 | D5:8 F5:8 | E5:8 G5:8 | E5:4",
                       44);
    leadOff(s, end);

    // One-beat fill.
    snareRoll(s, o.bar(14), o.bar(14, 1), 1, 36, 50);
    riserInto(s, kPlanes, 26);
}

void planes(Score& s, PadState& pad)
{
    const Section o{kPlanes};
    auto spans = progression(o.bar(0), {{"Bbmaj7", 16}, {"C", 16}, {"Am", 16}, {"Dm", 16},
                                 {"Bb", 16}, {"C", 16}, {"A", 16}});
    pads(s, pad, spans, 42);
    arpeggio(s, spans, ArpStyle::Eighths, 26);
    bassLine(s, spans, BassStyle::Long, 40);
    hats(s, o.bar(0), o.bar(6), HatStyle::Eighths, 26);

    int end = leadLine(s, o.bar(0), "F5:16 | E5:8 G5:8 | E5:16 | D5:8 A4:8 | F5:8 D5:8 | E5:8 G5:8 | C#5:8 E5:8",
                       46);
    leadOff(s, end);

    // Last bar: the kick returns on every beat, then a snare roll.
    fourFloor(s, o.bar(6), o.bar(7), 44);
    snareRoll(s, o.bar(6, 2), o.bar(7), 1, 20, 48);
    riserInto(s, kStripes, 32);
}

const char* const kTheme =
    "A4:6 D5:6 E5:4 | F5:6 E5:4 D5:6 | C5:6 A4:6 C5:4 | E5:8 G5:4 E5:4 | "
    "F5:6 A5:6 G5:4 | F5:4 D5:4 F5:4 Bb5:4 | A5:6 G5:6 F5:4 | E5:8 C#5:4 E5:4";
const char* const kThemeOpening =
    "A4:6 D5:6 E5:4 | F5:6 E5:4 D5:6 | C5:6 A4:6 C5:4 | E5:8 G5:4 E5:4";

void stripes(Score& s, PadState& pad)
{
    const Section o{kStripes};
    auto spans = progression(o.bar(0), {{"Dm", 16}, {"Bb", 16}, {"F", 16}, {"C", 16},
                                 {"Dm", 16}, {"Bb", 16}, {"Gm", 16}, {"A", 16},
                                 {"Dm", 16}, {"Bb", 16}, {"F", 16}, {"C", 16},
                                 {"Gm", 16}, {"A", 24}});
    pads(s, pad, spans, 32);
    arpeggio(s, spans, ArpStyle::Sixteenths, 26);
    bassLine(s, spans, BassStyle::Offbeat, 50);

    fourFloor(s, o.bar(0), o.bar(14), 56);
    backbeat(s, o.bar(0), o.bar(12), 56);
    hats(s, o.bar(0), o.bar(12), HatStyle::OpenOffbeats, 36);
    hats(s, o.bar(12), o.bar(14), HatStyle::Sixteenths, 34);

    int row = leadLine(s, o.bar(0), kTheme, 46);
    row = leadLine(s, row, kThemeOpening, 46);
    row = leadLine(s, row, "Bb5:16 | A5:16", 46);
    leadOff(s, row);

    // From the cue at 102 s the white fade builds for five seconds.
    snareRoll(s, o.bar(12), o.bar(13), 2, 24, 36);
    snareRoll(s, o.bar(13), o.bar(14, 2), 1, 30, 54);
    riserInto(s, kBreak, 36);
}

void breakdown(Score& s, PadState& pad)
{
    const Section o{kBreak};
    auto spans = progression(o.bar(0), {{"Bb", 16}, {"F", 16}, {"C", 16}, {"Dm", 16},
                                 {"Bb", 16}, {"Gm", 16}, {"A", 16}});
    pads(s, pad, spans, 40);
    arpeggio(s, {spans.begin(), spans.begin() + 4}, ArpStyle::Quarters, 24);
    arpeggio(s, {spans.begin() + 4, spans.end()}, ArpStyle::Eighths, 24);
    bassLine(s, {spans.begin(), spans.begin() + 5}, BassStyle::Long, 36);
    bassLine(s, {spans.begin() + 5, spans.end()}, BassStyle::Pulse, 42);
    s.play(o.bar(0), kPerc, 48, iTom, 44);  // low boom under the white

    int end = leadLine(s, o.bar(0), "F5:12 E5:4 | C5:16 | E5:8 G5:8 | F5:16", 38);
    leadOff(s, end);

    // From the fade-out cue at 117 s: kick on the beat and a rising roll.
    fourFloor(s, o.bar(5), o.bar(7), 48);
    snareRoll(s, o.bar(5, 2), o.bar(6, 2), 2, 22, 36);
    snareRoll(s, o.bar(6, 2), o.bar(7), 1, 36, 56);
    riserInto(s, kClimax, 40);
}

void climax(Score& s, PadState& pad)
{
    const Section o{kClimax};
    auto spans = progression(o.bar(0), {{"Dm", 16}, {"Bb", 16}, {"F", 16}, {"C", 16},
                                 {"Dm", 16}, {"Bb", 16}, {"Gm", 16}, {"A", 16},
                                 {"Dm", 16}, {"Bb", 16}, {"F", 16}, {"C", 16},
                                 {"Gm", 16}, {"A", 24}});
    pads(s, pad, spans, 34);
    arpeggio(s, spans, ArpStyle::Sixteenths, 28);
    bassLine(s, {spans.begin(), spans.end() - 2}, BassStyle::Drive, 50);
    bassLine(s, {spans.end() - 2, spans.end()}, BassStyle::Long, 42);

    fourFloor(s, o.bar(0), o.bar(13), 58);
    backbeat(s, o.bar(0), o.bar(12, 1), 58);
    hats(s, o.bar(0), o.bar(12, 1), HatStyle::OpenOffbeats, 38);
    hats(s, o.bar(12, 1), o.bar(13), HatStyle::Eighths, 30);

    int row = leadLine(s, o.bar(0), kTheme, 46, 12, -12);
    row = leadLine(s, row, kThemeOpening, 46, 12, -12);
    leadLine(s, row, "Bb4:6 A4:6 G4:4 | A4:8", 44, 12, -12);
    leadOff(s, row + 24);

    // The fade-out cue at 145.5 s winds the groove down: the drums thin
    // out and a soft tom phrase leads into the calm ending.
    tomFill(s, o.bar(13, 2), o.bar(14, 1), 2, 34);
}

void ending(Score& s, PadState& pad)
{
    const Section o{kEnding};
    auto spans = progression(o.bar(0), {{"Dm", 16}, {"Bb", 16}, {"Gm", 16}, {"A", 16},
                                 {"Dm", 16}, {"Bb", 16}, {"Gm", 16}, {"A", 8}});
    auto last = progression(o.bar(7, 2), {{"Dm", 40}});
    pads(s, pad, spans, 34);
    arpeggio(s, {spans.begin(), spans.begin() + 4}, ArpStyle::Eighths, 24);
    arpeggio(s, {spans.begin() + 4, spans.end()}, ArpStyle::Quarters, 22);
    bassLine(s, spans, BassStyle::Long, 34);

    int end = leadLine(s, o.bar(0), "A4:16 | D5:16 | Bb4:12 A4:4 | C#5:16 | D5:8 F5:8 | E5:8 D5:8 | D5:16",
                       36);
    leadOff(s, end);

    // The final chord on the last cue (165 s), released two seconds later.
    padsOff(s, pad, o.bar(7, 1, 3));
    pads(s, pad, last, 34);
    s.play(o.bar(7, 2), kBass, bassNote(chord("Dm")), iBass, 34);
    s.play(o.bar(7, 2), kArp, 74, iPluck, 22);
    s.play(o.bar(7, 2), kPerc, 50, iTom, 36);
    padsOff(s, pad, o.bar(8, 2));
    s.off(o.bar(8, 1), kBass);
}

// Fade cues of the show, in seconds, each struck with a cymbal: crash and
// kick volumes fit the section it falls in.
// The cymbal accent of each kind of cue: crash, kick and snare volumes
// (0 for no snare), louder in the busy sections.
struct AccentLevels {
    int crash, kick, snare;
};

AccentLevels accentLevels(int row)
{
    if (row < rowAt(7.0)) return {36, 44, 0};
    if (row < rowAt(21.0)) return {48, 52, 0};
    if (row < kFlow) return {54, 56, 44};
    if (row < kPlanes) return {58, 60, 50};
    if (row < kStripes) return {54, 58, 40};
    if (row < kEnding) return {62, 64, 58};
    return {46, 48, 0};
}

// Section starts without a fade cue still get a downbeat crash.
const int kPlainDownbeats[] = {kPlanes, kStripes, kClimax};

// Half a beat of air before each accent: drums and bass stop, so that the
// cymbal lands in a gap. A held bass note is struck again on the accent.
void breathe(Score& s, int row)
{
    XmCell held;
    for (int r = row - 3; r >= 0; r--) {
        const XmCell& c = s.at(r, kBass);
        if (c.note == 0) continue;
        if (c.note != 97 && c.effect == 0) held = c;
        break;
    }
    for (int r = std::max(0, row - 2); r < row; r++) {
        s.at(r, kHat) = XmCell();
        s.at(r, kSnare) = XmCell();
        s.at(r, kPerc) = XmCell();
        s.at(r, kBass) = XmCell();
    }
    if (row >= 2) s.at(row - 2, kBass).note = 97;
    if (held.note != 0 && s.at(row, kBass).note == 0) s.at(row, kBass) = held;
}

}  // namespace

std::vector<int> sectionStarts()
{
    return {kIntro, kFlow, kPlanes, kStripes, kBreak, kClimax, kEnding};
}

void compose(Score& s)
{
    PadState pad;
    intro(s, pad);
    flow(s, pad);
    planes(s, pad);
    stripes(s, pad);
    breakdown(s, pad);
    climax(s, pad);
    ending(s, pad);
    for (int row : kPlainDownbeats) {
        breathe(s, row);
        accent(s, row, 60, 62, 56);
    }
    for (const Cue& c : fadeCues()) {
        int row = rowAt(c.seconds);
        AccentLevels level = accentLevels(row);
        breathe(s, row);
        accent(s, row, level.crash, level.kick, level.snare);
    }
}

}  // namespace assetgen
