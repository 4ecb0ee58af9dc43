#include "score.h"

#include "cues.h"
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

// The piece, in D minor, phrased to the show: its bars are cut so that
// every fade cue and change of picture falls on a downbeat, its sections
// begin on the chapters they accompany, the chord moves on every bar, and
// every change of scene changes the texture (parts in or out, the bass
// giving way to the sub, the pluck to the bell, warm pads to bright ones).
// Each kind of cue has its own gesture (a hit for a flash, a swell into
// white, a falling decay into black, a crash for a change of scene, a
// stop into a thinner texture). The second half builds from the white
// through four layers of the climax, dark and bright in turn, and releases
// into the finale. The mix (faders, a level per section) is the last step.

namespace assetgen {

void Score::play(int row, int channel, int midi, int instrument, int volume, int effect, int param)
{
    if (row < 0 || row >= rows_) return;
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
    if (row < 0 || row >= rows_) return;
    XmCell& c = at(row, channel);
    if (c.note == 0) c.note = kNoteOff;
}

void Score::volume(int row, int channel, int level)
{
    if (row < 0 || row >= rows_) return;
    XmCell& c = at(row, channel);
    if (c.volume == 0) c.volume = uint8_t(0x10 + std::clamp(level, 0, 64));
}

namespace {

// ---------------------------------------------------------------------
// Bars.

// Beats of the bars that fill a gap of `beats` between two anchors: whole
// bars first, the shorter bar last, as a pickup into the anchor; a gap of
// one beat is a bar of its own.
std::vector<int> split(int beats)
{
    assert(beats >= 1);
    std::vector<int> bars(size_t(beats / 4), 4);
    switch (beats % 4) {
    case 1:
        if (bars.empty()) bars.push_back(1);
        else bars.back() = 3, bars.push_back(2);
        break;
    case 2: bars.push_back(2); break;
    case 3: bars.push_back(3); break;
    }
    return bars;
}

// The row of `seconds` when it lies on a beat; -1 when it does not (by
// more than a hundredth of a row).
int beatRow(double seconds)
{
    const double rows = seconds * kRowsPerSecond;
    const int row = int(std::lround(rows));
    return std::fabs(rows - row) < 0.01 && row % kRowsPerBeat == 0 ? row : -1;
}

// Every bar from row 0 to the end, cut at every cue and chapter of the
// show; false with the reason if one of them falls between two beats.
bool cutBars(const Show& show, Form& form, std::string& error)
{
    std::vector<std::pair<double, int>> moments = {{form.cues.end, form.cues.endEntry}};
    for (const Cue& c : form.cues.fades) moments.push_back({c.seconds, c.entry});
    for (const Chapter& c : form.cues.chapters) moments.push_back({c.seconds, c.entry});
    std::vector<int> anchors;
    for (const auto& [seconds, entry] : moments) {
        const int row = beatRow(seconds);
        if (row < 0) {
            error = describeEntry(show, entry) + " falls between two beats of the music (one every " +
                    std::to_string(kRowsPerBeat * 1000 / int(kRowsPerSecond)) +
                    " ms); the music puts every cue and change of picture on a downbeat";
            return false;
        }
        anchors.push_back(row);
    }
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
    form.rows = rowAt(form.cues.end);
    int row = 0;
    for (int anchor : anchors) {
        if (anchor == row) continue;
        for (int beats : split((anchor - row) / kRowsPerBeat)) {
            form.bars.push_back({row, beats});
            row += beats * kRowsPerBeat;
        }
    }
    return true;
}

// Whole bars of the form between two downbeats: a section, or a part of
// one cut at its cues.
struct Span {
    const Form* form;
    int from;  // row of the first downbeat
    int to;    // row of the downbeat after the last bar; `from` when empty

    // Bars [first, end) of the form.
    int first() const { return barIndex(from); }
    int count() const { return barIndex(to) - first(); }
    bool empty() const { return to <= from; }
    const Bar& bar(int n) const { return form->bars[size_t(first() + n)]; }
    int start() const { return from; }
    int stop() const { return to; }

    // The part of the span from `row` on, and up to `row`, clamped to it.
    Span after(int row) const { return {form, std::clamp(row, from, to), to}; }
    Span before(int row) const { return {form, from, std::clamp(row, from, to)}; }
    Span between(int a, int b) const { return after(a).before(b); }

    // The rows of its fade cues of `kind`, in order.
    std::vector<int> cues(CueKind kind) const
    {
        std::vector<int> rows;
        for (const Cue& c : form->cues.fades)
            if (c.kind == kind && rowAt(c.seconds) >= from && rowAt(c.seconds) < to) rows.push_back(rowAt(c.seconds));
        return rows;
    }
    // The row of its `n`th cue of `kind` (from 0), or the span's end if it has fewer.
    int cue(CueKind kind, size_t n = 0) const
    {
        std::vector<int> rows = cues(kind);
        return n < rows.size() ? rows[n] : to;
    }
    // Where its scenes begin: its start, then each change of scene in it.
    std::vector<Span> scenes() const
    {
        std::vector<int> starts = {from};
        for (const Chapter& c : form->cues.chapters)
            if (c.newScene && rowAt(c.seconds) > from && rowAt(c.seconds) < to) starts.push_back(rowAt(c.seconds));
        starts.push_back(to);
        std::vector<Span> parts;
        for (size_t i = 0; i + 1 < starts.size(); i++) parts.push_back({form, starts[i], starts[i + 1]});
        return parts;
    }

private:
    int barIndex(int row) const
    {
        const std::vector<Bar>& bars = form->bars;
        return int(std::lower_bound(bars.begin(), bars.end(), row, [](const Bar& b, int r) { return b.start < r; }) -
                   bars.begin());
    }
};

// ---------------------------------------------------------------------
// Harmony.

struct Chord {
    const char* name;
    int bass;      // pitch class of the bass note (0 = C)
    int tones[3];  // pitch classes of the chord
};

const Chord kChords[] = {
    {"Dm", 2, {2, 5, 9}},    {"Bb", 10, {10, 2, 5}}, {"Bbmaj7", 10, {2, 5, 9}},
    {"F", 5, {5, 9, 0}},     {"C", 0, {0, 4, 7}},    {"Gm", 7, {7, 10, 2}},
    {"A", 9, {9, 1, 4}},     {"Am", 9, {9, 0, 4}},   {"Dsus", 2, {2, 7, 9}},
};

const Chord& chord(const char* name)
{
    for (const Chord& c : kChords)
        if (std::strcmp(c.name, name) == 0) return c;
    assert(!"unknown chord");
    return kChords[0];
}

// A chord sequence that a section walks through, one chord a bar.
using Progression = std::vector<const char*>;

const Progression kTheme = {"Dm", "Bb", "F", "C", "Dm", "Bb", "Gm", "A"};
const Progression kMinorLoop = {"Dm", "Gm", "Bb", "A"};
const Progression kFloat = {"Bbmaj7", "C", "Am", "Dm"};
const Progression kWhite = {"Bb", "F", "C", "Dm", "Bb", "Gm", "A", "Dsus"};

// The note of pitch class `pc` in the octave starting at `low`.
int place(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

int bassNote(const Chord& c) { return place(c.bass, 38); }  // D2..C#3
int subNote(const Chord& c) { return place(c.bass, 26); }   // D1..C#2, an octave under the bass

// Chord tones from A3 up to E5, lowest first: below the lead.
std::vector<int> arpTones(const Chord& c)
{
    std::vector<int> notes;
    for (int n = 57; n <= 76; n++)
        for (int pc : c.tones)
            if (n % 12 == pc) notes.push_back(n);
    return notes;
}

// ---------------------------------------------------------------------
// Parts, bar by bar. What the score pans away from the centre it pans as
// far the other way as often, with as many accents, so that the mix stays
// balanced: the pads' upper voices, the hats, the shaker, the arpeggio and
// the lead's echoes.

constexpr int kLeft = 0x34, kRight = 0xCC, kWideLeft = 0x1C, kWideRight = 0xE4, kCentre = 0x80;

// What the parts carry from one bar to the next.
struct Band {
    int note[4] = {0, 0, 0, 0};  // the pads' held notes, 0 when silent
    int padInstrument = 0;    // what they sound with
    int sub = 0;              // the sub's held note, 0 when it is not held
    int upperLevel = 0;       // volume of the bass's upper octave, 0 when it rests
};

// Pads: three voices in close position between E3 and D#4, the lowest in
// the centre and the two above it to either side; the bright pads add a
// shimmer, the top voice an octave up in the centre. A held voice only
// gets the new volume; a voice whose note or sound changes is struck
// again.
void padBar(Score& s, Band& band, const Bar& bar, const Chord& c, int instrument, int volume)
{
    static const int kChannel[4] = {kPad1, kPad2, kPad3, kShimmer};
    static const int kPan[4] = {kCentre, kWideLeft, kWideRight, kCentre};
    int notes[4];
    for (int i = 0; i < 3; i++) notes[i] = place(c.tones[i], 52);
    std::sort(notes, notes + 3);
    notes[3] = instrument == iBrightPad ? notes[2] + 12 : 0;
    for (int v = 0; v < 4; v++) {
        const int level = v == 3 ? volume * 3 / 4 : volume;
        if (notes[v] == 0) {
            if (band.note[v]) s.off(bar.start, kChannel[v]);
        } else if (band.note[v] == notes[v] && band.padInstrument == instrument) {
            s.volume(bar.start, kChannel[v], level);
        } else {
            s.play(bar.start, kChannel[v], notes[v], instrument, level, kEffectPanning, kPan[v]);
        }
        band.note[v] = notes[v];
    }
    band.padInstrument = instrument;
}

void padsOff(Score& s, Band& band, int row)
{
    for (int channel : {kPad1, kPad2, kPad3, kShimmer}) s.off(row, channel);
    for (int& note : band.note) note = 0;
}

enum class SubStyle {
    None,
    Hold,  // the root held, struck again only when it changes
    Pump,  // in a sixteenth after each beat, out before the next: room for the kick
};

void subBar(Score& s, Band& band, const Bar& bar, const Chord& c, SubStyle style, int volume)
{
    const int note = subNote(c);
    switch (style) {
    case SubStyle::None:
        if (band.sub) s.off(bar.start, kSub);
        band.sub = 0;
        break;
    case SubStyle::Hold:
        if (band.sub == note) s.volume(bar.start, kSub, volume);
        else s.play(bar.start, kSub, note, iSub, volume);
        band.sub = note;
        break;
    case SubStyle::Pump:
        for (int beat = 0; beat < bar.beats; beat++) {
            const int row = bar.start + beat * kRowsPerBeat;
            s.play(row + 1, kSub, note, iSub, volume);
            s.off(row + 3, kSub);
        }
        band.sub = 0;
        break;
    }
}

enum class BassStyle {
    None,
    Long,     // the root held through the bar
    Pulse,    // eighth notes, an octave leap on the last one
    Offbeat,  // between the kicks: ducked under them
    Drive,    // rolling sixteenths, soft where the kick falls
};

// A bass note; where the arrangement asks for it, the upper octave doubles
// it. The module's assembly later picks each note's polarity.
void playBass(Score& s, Band& band, int row, int midi, int volume, int effect = 0, int param = 0)
{
    s.play(row, kBass, midi, iBass, volume, effect, param);
    if (band.upperLevel > 0)
        s.play(row, kUpperBass, midi + 12, iBass, band.upperLevel * volume / 64, effect, param);
}

void bassBar(Score& s, Band& band, const Bar& bar, const Chord& c, BassStyle style, int volume, int octave = 0)
{
    int root = bassNote(c) + octave;
    for (int r = 0; r < bar.rows(); r++) {
        int row = bar.start + r;
        bool last = r >= bar.rows() - 2;
        switch (style) {
        case BassStyle::None:
            if (r == 0) s.off(row, kBass);
            if (r == 0) s.off(row, kUpperBass);
            break;
        case BassStyle::Long:
            if (r == 0) playBass(s, band, row, root, volume);
            break;
        case BassStyle::Pulse:
            if (r % 2 == 0) playBass(s, band, row, last ? root + 12 : root, r % 4 == 0 ? volume : volume - 8);
            break;
        case BassStyle::Offbeat:
            if (r % 4 == 2) playBass(s, band, row, last ? root + 12 : root, volume);
            else if (r % 4 == 0) s.off(row, kBass);
            break;
        case BassStyle::Drive: {
            int leap = (r % 8 == 3 || r % 8 == 6) ? 12 : 0;
            int level = r % 4 == 0 ? volume - 22 : (r % 2 == 0 ? volume : volume - 8);
            playBass(s, band, row, root + leap, level, kEffectExtended, kNoteCut | 5);
            break;
        }
        }
    }
}

enum class ArpStyle { None, Quarters, Eighths, Sixteenths };

// The arpeggio, on the pluck or an octave higher on the bell, bouncing
// between the left and the right: each side gets as many notes and, beat
// by beat in turn, the accent.
void arpBar(Score& s, const Bar& bar, const Chord& c, ArpStyle style, int instrument, int volume)
{
    static const int kSixteen[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 5, 4, 3, 2};
    static const int kEight[8] = {0, 2, 1, 3, 2, 4, 3, 1};
    static const int kQuarter[4] = {3, 5, 4, 2};
    if (style == ArpStyle::None) return;
    const int step = style == ArpStyle::Sixteenths ? 1 : style == ArpStyle::Eighths ? 2 : 4;
    const int octave = instrument == iBell ? 12 : 0;
    std::vector<int> tones = arpTones(c);
    for (int r = 0; r < bar.rows(); r += step) {
        const int j = r / step;
        const int index = style == ArpStyle::Sixteenths ? kSixteen[r] : style == ArpStyle::Eighths ? kEight[j] : kQuarter[j];
        const int accent = r % 4 == 0 ? 0 : 5;
        const int side = style == ArpStyle::Quarters ? j % 2 : (j + r / 4) % 2;
        s.play(bar.start + r, kArp, tones[size_t(index) % tones.size()] + octave, instrument, volume - accent,
               kEffectPanning, side ? kRight : kLeft);
    }
}

enum class Drums {
    None,
    Heartbeat,  // a soft kick on the first beat
    HalfTime,   // kick on one, snare on three
    Floor,      // kick on every beat
    Backbeat,   // kick on every beat, snare on two and four
    Toms,       // kick on every beat, toms falling between them
};

void drumBar(Score& s, const Bar& bar, Drums style, int volume)
{
    for (int beat = 0; beat < bar.beats; beat++) {
        int row = bar.start + beat * kRowsPerBeat;
        switch (style) {
        case Drums::None:
            break;
        case Drums::Heartbeat:
            if (beat == 0) s.hit(row, kKick, iKick, volume);
            break;
        case Drums::HalfTime:
            if (beat == 0) s.hit(row, kKick, iKick, volume);
            if (beat == 2) s.hit(row, kSnare, iSnare, volume);
            if (beat == 2) s.hit(row + 2, kKick, iKick, volume - 10);
            break;
        case Drums::Floor:
        case Drums::Backbeat:
            s.hit(row, kKick, iKick, volume);
            if (style == Drums::Backbeat && beat % 2 == 1) s.hit(row, kSnare, iSnare, volume - 2);
            break;
        case Drums::Toms:
            s.hit(row, kKick, iKick, volume);
            if (beat % 2 == 1) s.play(row + 2, kPerc, 57, iTom, volume - 8);
            if (beat % 4 == 3) s.play(row + 3, kPerc, 52, iTom, volume - 12);
            break;
        }
    }
}

enum class Hats { None, Eighths, Sixteenths, OpenOffbeats };

// Closed hats alternate sides, each side taking the accent every other
// beat; open hats sit in the centre.
void hatBar(Score& s, const Bar& bar, Hats style, int volume)
{
    for (int r = 0; r < bar.rows(); r++) {
        int row = bar.start + r;
        int pan = (r + r / 4) % 2 ? kRight : kLeft;
        switch (style) {
        case Hats::None:
            break;
        case Hats::Eighths:
            if (r % 2 == 0)
                s.play(row, kHat, 60, iClosedHat, r % 4 == 0 ? volume - 6 : volume, kEffectPanning,
                       (r / 2 + r / 4) % 2 ? kRight : kLeft);
            break;
        case Hats::Sixteenths:
            s.play(row, kHat, 60, iClosedHat, r % 4 == 2 ? volume : volume - 8, kEffectPanning, pan);
            break;
        case Hats::OpenOffbeats:
            if (r % 4 == 2) s.play(row, kHat, 60, iOpenHat, volume, kEffectPanning, kCentre);
            else s.play(row, kHat, 60, iClosedHat, r % 4 == 0 ? volume - 4 : volume - 10, kEffectPanning, pan);
            break;
        }
    }
}

// Sixteenths of air above the hats, the offbeat ones on top, bouncing
// between the sides a pair at a time.
void shakerBar(Score& s, const Bar& bar, int volume)
{
    for (int r = 0; volume > 0 && r < bar.rows(); r++)
        s.play(bar.start + r, kShaker, 60, iShaker, r % 2 ? volume : volume - 12, kEffectPanning,
               (r / 2) % 2 ? kRight : kLeft);
}

// One arrangement of the rhythm section and the harmony for a run of bars,
// written part by part: Groove().drums(Drums::Floor, 52).pads(iPad, 16).
struct Groove {
    Drums drumStyle = Drums::None;
    int drumLevel = 0;
    Hats hatStyle = Hats::None;
    int hatLevel = 0;
    int shakerLevel = 0;  // 0: no shaker
    BassStyle bassStyle = BassStyle::None;
    int bassLevel = 0;
    int upperBassLevel = 0;  // the bass doubled an octave up, 0 for none
    int bassOctave = 0;      // semitones above its usual register: 0 or 12
    SubStyle subStyle = SubStyle::None;
    int subLevel = 0;
    int padInstrument = iPad;
    int padLevel = 0;  // 0: the pads rest
    ArpStyle arpStyle = ArpStyle::None;
    int arpInstrument = iPluck;
    int arpLevel = 0;

    Groove& drums(Drums style, int level) { drumStyle = style, drumLevel = level; return *this; }
    Groove& hats(Hats style, int level) { hatStyle = style, hatLevel = level; return *this; }
    Groove& shaker(int level) { shakerLevel = level; return *this; }
    Groove& bass(BassStyle style, int level, int upper = 0, int octave = 0)
    {
        bassStyle = style, bassLevel = level, upperBassLevel = upper, bassOctave = octave;
        return *this;
    }
    Groove& sub(SubStyle style, int level) { subStyle = style, subLevel = level; return *this; }
    Groove& pads(int instrument, int level) { padInstrument = instrument, padLevel = level; return *this; }
    Groove& arp(ArpStyle style, int instrument, int level)
    {
        arpStyle = style, arpInstrument = instrument, arpLevel = level;
        return *this;
    }
};

// Plays `groove` over the bars of `span`, walking `chords` from its first
// chord.
void arrange(Score& s, Band& band, const Span& span, const Progression& chords, const Groove& g)
{
    if (span.empty()) return;
    if (band.upperLevel > 0 && g.upperBassLevel == 0) s.off(span.start(), kUpperBass);
    band.upperLevel = g.upperBassLevel;
    if (g.padLevel == 0) padsOff(s, band, span.start());
    if (g.arpStyle == ArpStyle::None) s.off(span.start(), kArp);
    for (int i = 0; i < span.count(); i++) {
        const Bar& bar = span.bar(i);
        const Chord& c = chord(chords[size_t(i) % chords.size()]);
        if (g.padLevel > 0) padBar(s, band, bar, c, g.padInstrument, g.padLevel);
        bassBar(s, band, bar, c, g.bassStyle, g.bassLevel, g.bassOctave);
        subBar(s, band, bar, c, g.subStyle, g.subLevel);
        arpBar(s, bar, c, g.arpStyle, g.arpInstrument, g.arpLevel);
        drumBar(s, bar, g.drumStyle, g.drumLevel);
        hatBar(s, bar, g.hatStyle, g.hatLevel);
        shakerBar(s, bar, g.shakerLevel);
    }
}

// ---------------------------------------------------------------------
// The lead.

// A melody bar such as "A4:6 D5:6~ E5:4/" (note or rest r, colon, length
// in rows; `~` adds vibrato, `/` slides into the note from the one
// before, `>` fades the note out). Notes past the end of a shorter bar are
// left out. The lead is two voices in unison, a little apart and to
// either side of the centre; two echoes
// answer it, softer, a dotted eighth later from the left and a quarter
// later from the right.
void leadBar(Score& s, const Bar& bar, const char* text, int volume)
{
    static const struct { int channel, instrument, pan; } kVoices[] = {{kLead, iLead, 0x60}, {kLead2, iLeadUnison, 0xA0}};
    static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    static const struct { int channel, delay, pan; } kEchoes[] = {{kEcho, 3, kWideLeft}, {kEcho2, 4, kWideRight}};
    const char* p = text;
    int row = bar.start;
    while (*p) {
        if (*p == ' ') { p++; continue; }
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
            midi = 12 * (octave + 1) + pc;
        }
        assert(*p == ':');
        p++;
        int length = int(std::strtol(p, const_cast<char**>(&p), 10));
        bool vibrato = false, slide = false, fade = false;
        for (;; p++) {
            if (*p == '~') vibrato = true;
            else if (*p == '/') slide = true;
            else if (*p == '>') fade = true;
            else break;
        }
        if (row >= bar.end()) break;
        int end = std::min(row + length, bar.end());
        if (midi < 0) {
            for (const auto& v : kVoices) s.off(row, v.channel);
            for (const auto& e : kEchoes) s.off(row + e.delay, e.channel);
        } else {
            for (const auto& v : kVoices) {
                if (slide) s.play(row, v.channel, midi, v.instrument, volume, kEffectTonePorta, 0x18);
                else s.play(row, v.channel, midi, v.instrument, volume, kEffectPanning, v.pan);
                for (int r = row + 2; vibrato && r < end; r++) {
                    s.at(r, v.channel).effect = kEffectVibrato;
                    s.at(r, v.channel).param = 0x54;
                }
                for (int r = std::max(row + 1, end - length / 2); fade && r < end; r++) {
                    s.at(r, v.channel).effect = kEffectVolumeSlide;
                    s.at(r, v.channel).param = 0x03;
                }
            }
            for (const auto& e : kEchoes)
                s.play(row + e.delay, e.channel, midi, iLead, volume * 9 / 16, kEffectPanning, e.pan);
        }
        row = end;
    }
}

// Plays one phrase a bar over the bars of `span`, the first `rests` bars
// silent.
void leadBars(Score& s, const Span& span, const std::vector<const char*>& phrases, int volume, int rests = 0)
{
    for (int i = rests; i < span.count(); i++) leadBar(s, span.bar(i), phrases[size_t(i) % phrases.size()], volume);
}

// The bars of `span` that make up its first whole bar of four beats (two
// when it begins with shorter ones), fewer if the span is shorter: how
// long the melody waits when a new texture is to be heard alone first.
int barsOfAir(const Span& span)
{
    int bars = 0;
    for (int rows = 0; rows < kRowsPerBar && bars + 1 < span.count(); bars++) rows += span.bar(bars).rows();
    return bars;
}

// Ends the lead at `row`; its echoes die away after it, or, `withEchoes`,
// stop with it, the echoes of its last notes left out.
void leadOff(Score& s, int row, bool withEchoes = false)
{
    s.off(row, kLead);
    s.off(row, kLead2);
    if (!withEchoes) {
        s.off(row + 3, kEcho);
        s.off(row + 4, kEcho2);
        return;
    }
    for (int channel : {kEcho, kEcho2}) {
        for (int r = row; r < std::min(row + 5, s.rows()); r++) s.at(r, channel) = XmCell();
        s.off(row, channel);
    }
}

// The theme, one phrase for each chord of kTheme.
const std::vector<const char*> kThemeA = {
    "A4:6 D5:6 E5:4", "F5:6~ E5:4 D5:6", "C5:6 A4:6 C5:4", "E5:8~ G5:4 E5:4",
    "F5:6 A5:6 G5:4", "F5:4 D5:4 F5:4 Bb5:4", "A5:6~ G5:6 F5:4", "E5:8~ C#5:4/ E5:4",
};
// Its answer over kMinorLoop.
const std::vector<const char*> kThemeB = {
    "D5:4 F5:4 A5:8~", "G5:6 F5:2 D5:8~", "F5:4 D5:4 Bb4:8~", "C#5:8/ E5:8>",
};
// Long tones over the water, sliding.
const std::vector<const char*> kWaterLine = {
    "A5:12~ G5:2 F5:2", "D5:4 G5:12/~", "F5:12~ D5:4", "E5:16~>",
};
// Floating over kFloat.
const std::vector<const char*> kFloatLine = {
    "F5:16~", "E5:8/ G5:8~", "E5:16~", "D5:8 A4:8~>",
};
// Fragments in the white, over kWhite.
const std::vector<const char*> kWhiteLine = {
    "F5:12~ E5:4", "C5:16~>", "E5:8 G5:8", "F5:16~>", "D5:12~ F5:4", "G5:16~>", "E5:16~", "r:16",
};
// The climax's counter-melody over kTheme, a fourth to an octave above
// the theme.
const std::vector<const char*> kCounter = {
    "D6:4 C6:4 A5:8~", "Bb5:6 A5:4 F5:6", "A5:4 C6:4 F6:8~", "E6:6 D6:2 C6:8",
    "D6:8 F6:8/~", "D6:4 Bb5:4 D6:4 F6:4", "E6:6~ D6:6 Bb5:4", "C#6:8~ E6:4 A5:4",
};
const std::vector<const char*> kHomeLine = {
    "A4:16~", "D5:16~", "Bb4:12 A4:4", "C#5:16~>",
};

// ---------------------------------------------------------------------
// Textures: what plays, and how loud, in each kind of passage. Every change
// of scene changes the texture: parts come in or drop out, the bass gives
// way to the sub, the pluck to the bell, the warm pads to bright ones. The
// lead sits well above the pads and the arpeggio.

// The light before the first flash: the pads, the bass, a slow arpeggio
// and a soft shaker over the sub.
Groove glow()
{
    return Groove().shaker(22).bass(BassStyle::Long, 36).sub(SubStyle::Hold, 16).pads(iPad, 26)
        .arp(ArpStyle::Quarters, iPluck, 18);
}
Groove heartbeat()
{
    return Groove().drums(Drums::Heartbeat, 40).shaker(26).bass(BassStyle::Long, 46).sub(SubStyle::Hold, 18)
        .pads(iPad, 22).arp(ArpStyle::Quarters, iPluck, 23);
}
Groove pulse()
{
    return Groove().drums(Drums::Heartbeat, 46).hats(Hats::Eighths, 44).bass(BassStyle::Pulse, 50)
        .sub(SubStyle::Hold, 18).pads(iPad, 22).arp(ArpStyle::Eighths, iPluck, 23);
}
Groove floor()
{
    return Groove().drums(Drums::Floor, 52).hats(Hats::Eighths, 48).shaker(36).bass(BassStyle::Offbeat, 56, 26)
        .sub(SubStyle::Pump, 28).pads(iPad, 16).arp(ArpStyle::Eighths, iPluck, 21);
}
// A fade to black: the bass and the pads hold.
Groove fading() { return Groove().bass(BassStyle::Long, 44).sub(SubStyle::Hold, 22).pads(iPad, 22); }
Groove halfTime(int drums)
{
    return Groove().drums(Drums::HalfTime, drums).hats(Hats::Eighths, 50).bass(BassStyle::Pulse, 56)
        .sub(SubStyle::Hold, 26).pads(iPad, 18).arp(ArpStyle::Sixteenths, iPluck, 21);
}
// The water: no beat; the sub under rippling bells.
Groove water() { return Groove().sub(SubStyle::Hold, 32).pads(iPad, 20).arp(ArpStyle::Sixteenths, iBell, 24); }
Groove backbeat()
{
    return Groove().drums(Drums::Backbeat, 56).hats(Hats::OpenOffbeats, 50).shaker(42)
        .bass(BassStyle::Offbeat, 58, 34).sub(SubStyle::Pump, 30).pads(iPad, 16)
        .arp(ArpStyle::Sixteenths, iPluck, 21);
}
// The planes: no beat, wide pads, bells on the beat.
Groove floating() { return Groove().sub(SubStyle::Hold, 30).pads(iPad, 28).arp(ArpStyle::Quarters, iBell, 24); }
Groove driving()
{
    return Groove().drums(Drums::Backbeat, 54).hats(Hats::OpenOffbeats, 48).shaker(44)
        .bass(BassStyle::Drive, 54, 30).sub(SubStyle::Pump, 30).pads(iBrightPad, 26)
        .arp(ArpStyle::Sixteenths, iPluck, 21);
}
Groove swelling()
{
    return Groove().drums(Drums::Floor, 52).hats(Hats::Sixteenths, 46).bass(BassStyle::Pulse, 56)
        .sub(SubStyle::Hold, 26).pads(iBrightPad, 30).arp(ArpStyle::Sixteenths, iPluck, 21);
}
// The white: no beat and no bass; the sub barely, bells, the pads.
Groove white() { return Groove().sub(SubStyle::Hold, 14).pads(iPad, 18).arp(ArpStyle::Quarters, iBell, 21); }
// Out of the white: the kick alone over the sub.
Groove rising() { return Groove().drums(Drums::Floor, 48).sub(SubStyle::Hold, 26); }
// The climax's layers, each adding to the one before, dark and bright in
// turn.
Groove layer(int n)
{
    switch (n) {
    case 0:  // dark and heavy: the beat in half time, no cymbals, no arpeggio
        return halfTime(56).hats(Hats::None, 0).bass(BassStyle::Pulse, 52).sub(SubStyle::Hold, 22)
            .arp(ArpStyle::None, iPluck, 0);
    case 1:  // bright and rolling: sixteenths on the hats, the shaker, bright pads and bells
        return Groove().drums(Drums::Floor, 48).hats(Hats::Sixteenths, 50).shaker(48).bass(BassStyle::Drive, 48)
            .sub(SubStyle::Pump, 34).pads(iBrightPad, 30).arp(ArpStyle::Sixteenths, iBell, 22);
    case 2:  // darker and barer: toms instead of cymbals, arpeggio and pads, the bass doubled
        return Groove().drums(Drums::Toms, 64).bass(BassStyle::Drive, 58, 46).sub(SubStyle::Pump, 40);
    default:  // everything, the bass lifted an octave over the sub, a crash on every bar
        return Groove().drums(Drums::Backbeat, 50).hats(Hats::Sixteenths, 56).shaker(54)
            .bass(BassStyle::Drive, 46, 0, 12).sub(SubStyle::Pump, 38).pads(iBrightPad, 40)
            .arp(ArpStyle::Sixteenths, iBell, 28);
    }
}
Groove falling()
{
    return Groove().bass(BassStyle::Long, 50).sub(SubStyle::Hold, 26).pads(iPad, 20).arp(ArpStyle::Quarters, iPluck, 21);
}
Groove home()
{
    return Groove().drums(Drums::Heartbeat, 36).bass(BassStyle::Long, 50).sub(SubStyle::Hold, 22).pads(iPad, 24)
        .arp(ArpStyle::Eighths, iPluck, 21);
}

// ---------------------------------------------------------------------
// Sections.

// What the sections write: the score, what the parts carry from bar to
// bar, and how loud the cue gestures are at each row.
struct Writing {
    Score& score;
    Band band;
    std::vector<double> accent;  // per row, 0..1
    std::set<int> drops;         // rows where the texture thins: their crash is choked
};

// A roll of sixteenths on the snare over the last `beats` beats before
// `row`, from soft to `loudest`.
void roll(Score& s, int row, int beats, int loudest)
{
    const int from = row - beats * kRowsPerBeat;
    for (int r = std::max(0, from); r < row; r++) s.hit(r, kSnare, iSnare, 16 + (loudest - 16) * (r - from) / (row - from));
}

// The volumes: pads over the sub until the first flash, the heartbeat with
// the flashes, the pulse from the third, the theme from the fifth; the
// fade to black empties the stage.
void intro(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& band = w.band;
    const int dim = span.cue(CueKind::FadeOut);
    const Span lit = span.before(dim), dark = span.after(dim);
    const Span first = lit.before(lit.cue(CueKind::Flash, 0));
    const Span flashes = lit.between(lit.cue(CueKind::Flash, 0), lit.cue(CueKind::Flash, 2));
    const Span beat = lit.between(lit.cue(CueKind::Flash, 2), lit.cue(CueKind::Flash, 4));
    const Span theme = lit.after(lit.cue(CueKind::Flash, 4));
    arrange(s, band, first, kTheme, glow());
    arrange(s, band, flashes, kTheme, heartbeat());
    arrange(s, band, beat, {"Dm", "Bb", "Gm", "A"}, pulse());
    arrange(s, band, theme, kTheme, floor());
    leadBars(s, theme, kThemeA, 60);
    for (int r = theme.start(); r < span.stop(); r++) w.accent[size_t(r)] = 0.8;
    if (dark.empty()) return;
    leadOff(s, dark.start());
    arrange(s, band, dark, {"Bb", "A"}, fading());
}

// The metaballs blurred in half time, the water without a beat, the
// metaballs' groove with the theme: one texture per scene, in turn.
void flow(Writing& w, const Span& span)
{
    Score& s = w.score;
    const std::vector<Span> scenes = span.scenes();
    for (size_t i = 0; i < scenes.size(); i++) {
        const Span& scene = scenes[i];
        switch (i % 3) {
        case 0:
            arrange(s, w.band, scene, kMinorLoop, halfTime(56));
            leadBars(s, scene, kThemeB, 58);
            break;
        case 1:
            arrange(s, w.band, scene, kMinorLoop, water());
            leadOff(s, scene.start(), true);
            leadBars(s, scene, kWaterLine, 58, barsOfAir(scene));
            w.drops.insert(scene.start());
            break;
        case 2:
            arrange(s, w.band, scene, kTheme, backbeat());
            leadBars(s, scene, kThemeA, 60);
            break;
        }
    }
}

// The planes: no beat, wide pads, bells, the lead floats in a bar later
// and slides.
void planes(Writing& w, const Span& p)
{
    Score& s = w.score;
    arrange(s, w.band, p, kFloat, floating());
    leadOff(s, p.start(), true);
    leadBars(s, p, kFloatLine, 58, barsOfAir(p));
    w.drops.insert(p.start());
}

// The stripes: the full drive, the whole theme from its second bar; from
// the fade to white a swell into the white.
void stripes(Writing& w, const Span& span)
{
    Score& s = w.score;
    const Span drive = span.before(span.cue(CueKind::ToWhite)), swell = span.after(span.cue(CueKind::ToWhite));
    arrange(s, w.band, drive, kTheme, driving());
    leadOff(s, drive.start(), true);
    leadBars(s, drive, kThemeA, 60, barsOfAir(drive));
    if (swell.empty()) return;
    arrange(s, w.band, swell, {"Gm", "A", "A"}, swelling());
    leadBars(s, swell, {"D5:16~", "E5:16~", "C#5:8~"}, 58);
    leadOff(s, swell.stop() - kRowsPerBeat);
    roll(s, swell.stop() - kRowsPerBeat, (swell.stop() - swell.start()) / kRowsPerBeat - 1, 58);
    s.hit(swell.stop() - 16, kCrash, iRiser, 40);
}

// The planes again in white: the beat and the bass drop out, then from
// the fade to black the kick returns under a roll.
void breakdown(Writing& w, const Span& span)
{
    Score& s = w.score;
    const Span bright = span.before(span.cue(CueKind::FadeOut)), rise = span.after(span.cue(CueKind::FadeOut));
    arrange(s, w.band, bright, kWhite, white());
    leadBars(s, bright, kWhiteLine, 34);
    w.drops.insert(bright.start());
    if (rise.empty()) return;
    leadOff(s, rise.start());
    arrange(s, w.band, rise, {"Gm", "A"}, rising());
    roll(s, rise.stop(), (rise.stop() - rise.start()) / kRowsPerBeat - 2, 56);
    s.hit(rise.stop() - 16, kCrash, iRiser, 44);
}

// The climax: each scene adds a layer, its first starting it and its last
// the peak, dark and bright in turn (the cymbals come and go with the
// scenes); the counter-melody replaces the theme. From the fade to black,
// the falling decay.
void climax(Writing& w, const Span& span)
{
    Score& s = w.score;
    const int dim = span.cue(CueKind::FadeOut);
    const std::vector<Span> scenes = span.before(dim).scenes();
    const Span fall = span.after(dim);
    static const std::vector<const char*> kLines[4] = {
        {},
        kCounter,
        {"D6:4 C6:4 A5:8~", "Bb5:6 D6:4 F6:6~", "G5:4 Bb5:4 D6:8", "C#6:8~ E6:8/~"},
        {"F6:8~ E6:4 D6:4", "D6:6 F6:6 Bb5:4", "C6:4 A5:4 F6:8~", "G6:8/~ E6:8"},
    };
    static const Progression kChords[4] = {{"Dm", "A"}, kTheme, {"Dm", "Bb", "Gm", "A"}, kTheme};
    for (size_t i = 0; i < scenes.size(); i++) {
        const size_t n = i == 0 ? 0 : i + 1 == scenes.size() ? 3 : std::min<size_t>(i, 2);
        const Span& scene = scenes[i];
        arrange(s, w.band, scene, kChords[n], layer(int(n)));
        // The first layer is the band alone; the melody comes in with the
        // second, and from then on lets each new layer be heard alone for a
        // bar first.
        const int rests = n > 1 ? barsOfAir(scene) : 0;
        if (n == 0 || rests) leadOff(s, scene.start(), true);
        if (n > 0) leadBars(s, scene, kLines[n], 64, rests);
        for (int b = 0; n == 3 && b < scene.count(); b++) s.hit(scene.bar(b).start, kCrash, iCrash, 46);
        if (n % 2 == 0) w.drops.insert(scene.start());
    }
    if (fall.empty()) return;
    leadOff(s, fall.start() + 8);
    arrange(s, w.band, fall, {"Gm", "A", "A"}, falling());
}

// The volumes again: pads, a soft arpeggio and the theme's opening, the
// last chord on the fade to black, silence before the end.
void ending(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& band = w.band;
    const Span homeward = span.before(span.cue(CueKind::FadeOut)), last = span.after(span.cue(CueKind::FadeOut));
    arrange(s, band, homeward, {"Dm", "Bb", "Gm", "A"}, home());
    leadBars(s, homeward, kHomeLine, 50);
    if (last.empty()) return;
    leadOff(s, last.start());
    padsOff(s, band, last.start() - 1);
    padBar(s, band, last.bar(0), chord("Dm"), iPad, 30);
    playBass(s, band, last.start(), bassNote(chord("Dm")), 40);
    s.play(last.start(), kSub, subNote(chord("Dm")), iSub, 30);
    s.play(last.start(), kArp, 74, iBell, 22, kEffectPanning, kCentre);
    padsOff(s, band, last.start() + 16);
    s.off(last.start() + 12, kBass);
    s.off(last.start() + 12, kSub);
}

// The sections of the piece, in order, each named by the chapter of the
// show it begins on; it lasts until the next one begins, the last until
// the show's end.
struct SectionPlan {
    const char* name;     // what it accompanies, for readers and messages
    const char* chapter;  // the chapter it begins on
    int occurrence;       // which time that chapter begins in the show, from 1
    double accent;        // how loud its cue gestures are, 0..1
    double gainDb;        // the mix's level for the whole section, on top of the faders
    void (*write)(Writing& w, const Span& span);
};

const SectionPlan kPlan[] = {
    {"the opening", "Light volumes", 1, 0.55, 1.3, intro},
    {"the flow", "Metaballs, blurred", 1, 0.9, 2.3, flow},
    {"the planes", "Planes", 1, 0.75, 2.2, planes},
    {"the stripes", "Stripes, blurred", 1, 1.0, -0.5, stripes},
    {"the white", "Planes in white", 1, 0.75, 0.7, breakdown},
    {"the climax", "Metaballs, blurred", 2, 1.0, 2.3, climax},
    {"the finale", "Finale", 1, 0.6, 1.1, ending},
};

// ---------------------------------------------------------------------
// Cue gestures.

// Air before each accent, `rows` of it (half a beat unless the texture
// thins there): the drums and the bass stop, so that the accent lands in a
// gap. A held bass note is struck again on the accent.
void breathe(Score& s, int row, int rows = 2)
{
    XmCell held;
    for (int r = row - 3; r >= 0; r--) {
        const XmCell& c = s.at(r, kBass);
        if (c.note == 0) continue;
        if (c.note != kNoteOff && c.effect == 0) held = c;
        break;
    }
    for (int r = std::max(0, row - rows); r < row; r++) {
        s.at(r, kHat) = XmCell();
        s.at(r, kShaker) = XmCell();
        s.at(r, kSnare) = XmCell();
        s.at(r, kPerc) = XmCell();
        s.at(r, kBass) = XmCell();
    }
    if (row >= rows) s.at(row - rows, kBass).note = kNoteOff;
    if (held.note != 0 && s.at(row, kBass).note == 0) s.at(row, kBass) = held;
}

// Before an accent into a thinner texture, the whole band falls silent for
// `rows`: the harmony and the melody are cut too, so that the accent and
// what follows it stand alone.
void hush(Score& s, int row, int rows)
{
    for (int channel : {kPad1, kPad2, kPad3, kShimmer, kArp, kLead, kLead2, kEcho, kEcho2}) {
        for (int r = std::max(0, row - rows); r < row; r++) s.at(r, channel) = XmCell();
        if (row >= rows) s.at(row - rows, channel).volume = 0x10;
    }
}

int scaled(int volume, double e) { return int(volume * e + 0.5); }

// A flash: kick, snare and an open hat on the downbeat.
void hitGesture(Score& s, int row, double e)
{
    s.hit(row, kKick, iKick, scaled(64, e));
    s.hit(row, kSnare, iSnare, scaled(60, e));
    s.hit(row, kHat, iOpenHat, scaled(60, e));
}

// Into black: the hats stop a beat early (out of the climax the whole band
// a dotted eighth early), then a hit and a tom falling a fifth and fading.
void fallGesture(Score& s, int row, double e)
{
    for (int r = std::max(0, row - kRowsPerBeat); r < row; r++) s.at(r, kHat) = s.at(r, kShaker) = XmCell();
    if (row >= kRowsPerBeat) s.volume(row - kRowsPerBeat, kCrash, 0);
    if (e >= 1.0) hush(s, row, 3);  // out of the climax, the band stops too
    s.hit(row, kKick, iKick, scaled(60, e));
    s.hit(row, kHat, iOpenHat, scaled(64, e));
    if (e >= 1.0) s.hit(row, kCrash, iCrash, 64);  // the end of the climax
    s.play(row, kPerc, 55, iTom, scaled(58, e), kEffectPortaDown, 0x06);
    for (int r = row + 1; r < row + 12; r++) {
        s.at(r, kPerc).effect = kEffectPortaDown;
        s.at(r, kPerc).param = 0x06;
        s.at(r, kPerc).volume = uint8_t(0x10 + std::max(0, scaled(58, e) - 4 * (r - row)));
    }
}

// A scene change: the crash with a kick under it. Into a thinner texture
// the band falls silent a dotted eighth before, and neither a cymbal nor a kick
// rings on: a snare and an open hat mark it, both caught after a
// sixteenth, so that the stage empties at once.
void crashGesture(Score& s, int row, double e, bool thinning)
{
    if (thinning) {
        hush(s, row, 3);
        s.hit(row, kSnare, iSnare, scaled(64, e));
        s.hit(row, kHat, iOpenHat, scaled(60, e));
        s.volume(row + 1, kSnare, 0);
        s.volume(row + 1, kHat, 0);
        return;
    }
    s.hit(row, kCrash, iCrash, std::max(56, scaled(62, e)));
    s.hit(row, kKick, iKick, scaled(64, e));
}

// Into white: a hit, then the pads swell over the rest of the cue's span.
void swellGesture(Score& s, int row, double e)
{
    hitGesture(s, row, e);
    for (int v = 0; v < 3; v++)
        for (int r = row + 4; r < row + 40; r += 8) {
            s.at(r, kPad1 + v).effect = kEffectVolumeSlide;
            s.at(r, kPad1 + v).param = 0x10;
        }
}

// Each cue gets the gesture of its kind; a change of scene, a crash; a
// chapter without a cue, a crash as well.
void cueGestures(Writing& w, const ShowCues& cues)
{
    Score& s = w.score;
    const std::vector<double>& scenes = cues.sceneChanges;
    auto isScene = [&](double t) { return std::find(scenes.begin(), scenes.end(), t) != scenes.end(); };
    std::set<int> cued;
    for (const Cue& c : cues.fades) {
        int row = rowAt(c.seconds);
        double e = w.accent[size_t(row)];
        cued.insert(row);
        breathe(s, row, w.drops.count(row) ? 3 : 2);
        if (c.seconds > 0.0 && (isScene(c.seconds) || c.kind == CueKind::FromWhite))
            crashGesture(s, row, e, w.drops.count(row) > 0);
        else if (c.kind == CueKind::FadeOut) fallGesture(s, row, e);
        else if (c.kind == CueKind::ToWhite) swellGesture(s, row, e);
        else hitGesture(s, row, e);
    }
    for (const Chapter& c : cues.chapters) {
        int row = rowAt(c.seconds);
        if (c.seconds > 0.0 && !cued.count(row)) {
            breathe(s, row, w.drops.count(row) ? 3 : 2);
            crashGesture(s, row, w.accent[size_t(row)], w.drops.count(row) > 0);
        }
    }
}

// ---------------------------------------------------------------------
// The mix: one fader per channel and a level per section, in dB, applied
// to every volume the score sets (a note's volume, never above 64).
constexpr double kFaderDb[kChannels] = {
    // kick, snare, hats, crash, bass, the three pads, arpeggio, lead,
    // echo, toms, upper bass, shaker, sub, echo, lead unison, shimmer
    0.0, 2.0, 2.0, 1.0, -1.0, 0.5, 0.5, 0.5, 0.0, 0.0,
    0.0, 1.0, -1.0, -2.0, 0.0, 0.0, 0.0, 0.5,
};

void mixDown(const Form& form, Score& s)
{
    for (size_t i = 0; i < form.sections.size(); i++) {
        const int from = form.sections[i].row;
        const int to = i + 1 < form.sections.size() ? form.sections[i + 1].row : form.rows;
        for (int c = 0; c < kChannels; c++) {
            const double gain = std::pow(10.0, (kFaderDb[c] + kPlan[i].gainDb) / 20.0);
            for (int row = from; row < to; row++) {
                XmCell& cell = s.at(row, c);
                if (cell.volume < 0x10 || cell.volume > 0x50) continue;
                cell.volume = uint8_t(0x10 + std::min(64L, std::lround((cell.volume - 0x10) * gain)));
            }
        }
    }
}

std::string ordinal(int n)
{
    static const char* const kWords[] = {"first", "second", "third", "fourth", "fifth"};
    return n >= 1 && n <= 5 ? kWords[n - 1] : std::to_string(n) + "th";
}

std::string times(int n)
{
    return n == 0 ? "nowhere" : n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times";
}

// Where each section of the plan begins on the show: false with the
// reason if its chapter is missing or comes before the previous section's.
bool placeSections(const Show& show, Form& form, std::string& error)
{
    for (const SectionPlan& plan : kPlan) {
        const Chapter* found = nullptr;
        int seen = 0;
        for (const Chapter& c : form.cues.chapters)
            if (std::strcmp(c.name, plan.chapter) == 0 && ++seen == plan.occurrence) found = &c;
        const std::string which = std::string("the music's section for ") + plan.name + " begins where chapter '" +
                                  plan.chapter + "' begins for the " + ordinal(plan.occurrence) + " time";
        if (!found) {
            error = which + "; the show's table begins it " + times(seen);
            return false;
        }
        const int row = rowAt(found->seconds);
        if (form.sections.empty() ? row != 0 : row <= form.sections.back().row) {
            error = which + " at " + describeEntry(show, found->entry) +
                    (form.sections.empty() ? ", not at the show's start" : ", not after the section before it");
            return false;
        }
        form.sections.push_back({plan.name, row});
    }
    return true;
}

}  // namespace

bool placeForm(const Show& show, Form& form, std::string& error)
{
    form = Form{};
    form.cues = readCues(show);
    error = form.cues.error;
    return error.empty() && cutBars(show, form, error) && placeSections(show, form, error);
}

const Form& showForm()
{
    static const Form form = [] {
        Form f;
        std::string error;
        if (!placeForm(theShow, f, error)) stopGenerator(error);
        return f;
    }();
    return form;
}

const ShowCues& showCues() { return showForm().cues; }

void compose(const Form& form, Score& score)
{
    Writing w{score, Band{}, std::vector<double>(size_t(form.rows), 0.0), {}};
    for (size_t i = 0; i < form.sections.size(); i++) {
        const int from = form.sections[i].row;
        const int to = i + 1 < form.sections.size() ? form.sections[i + 1].row : form.rows;
        std::fill(w.accent.begin() + from, w.accent.begin() + to, kPlan[i].accent);
    }
    for (size_t i = 0; i < form.sections.size(); i++) {
        const int from = form.sections[i].row;
        const int to = i + 1 < form.sections.size() ? form.sections[i + 1].row : form.rows;
        kPlan[i].write(w, Span{&form, from, to});
    }
    cueGestures(w, form.cues);
    mixDown(form, score);
}

}  // namespace assetgen
