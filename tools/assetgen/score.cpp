#include "score.h"

#include "cues.h"
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The piece, in D minor, phrased to the show: its bars are cut so that
// every fade cue and scene change falls on a downbeat, the chord moves on
// every bar, each scene has an arrangement of its own, and each kind of
// cue has its own gesture (a hit for a flash, a swell into white, a
// falling decay into black). Crashes mark scene changes (and the end of
// the climax) only.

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

int bassNote(const Chord& c) { return place(c.bass, 33); }  // A1..G#2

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
// Parts, bar by bar.

// What the parts carry from one bar to the next.
struct Band {
    int note[3] = {0, 0, 0};  // the pads' held notes, 0 when silent
    int upperLevel = 0;       // volume of the bass's upper octave, 0 when it rests
};

// Pads: three voices in close position between E3 and D#4, panned left,
// centre and right. A held voice only gets the new volume; a voice whose
// note changes is struck again.
void padBar(Score& s, Band& state, const Bar& bar, const Chord& c, int volume)
{
    static const int kPan[3] = {0x08, 0x70, 0xF8};
    int notes[3];
    for (int i = 0; i < 3; i++) notes[i] = place(c.tones[i], 52);
    std::sort(notes, notes + 3);
    for (int v = 0; v < 3; v++) {
        if (state.note[v] == notes[v]) {
            s.volume(bar.start, kPad1 + v, volume);
        } else {
            s.play(bar.start, kPad1 + v, notes[v], iPad, volume, kEffectPanning, kPan[v]);
            state.note[v] = notes[v];
        }
    }
}

void padsOff(Score& s, Band& state, int row)
{
    for (int v = 0; v < 3; v++) {
        s.off(row, kPad1 + v);
        state.note[v] = 0;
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

void bassBar(Score& s, Band& band, const Bar& bar, const Chord& c, BassStyle style, int volume)
{
    int root = bassNote(c);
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
            int octave = (r % 8 == 3 || r % 8 == 6) ? 12 : 0;
            int level = r % 4 == 0 ? volume - 22 : (r % 2 == 0 ? volume : volume - 8);
            playBass(s, band, row, root + octave, level, kEffectExtended, kNoteCut | 5);
            break;
        }
        }
    }
}

enum class ArpStyle { None, Quarters, Eighths, Sixteenths };

// The arpeggio bounces between the left and the right.
void arpBar(Score& s, const Bar& bar, const Chord& c, ArpStyle style, int volume)
{
    static const int kSixteen[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 5, 4, 3, 2};
    static const int kEight[8] = {0, 2, 1, 3, 2, 4, 3, 1};
    static const int kQuarter[4] = {3, 5, 4, 2};
    std::vector<int> tones = arpTones(c);
    for (int r = 0; r < bar.rows(); r++) {
        int index = -1;
        if (style == ArpStyle::Sixteenths) index = kSixteen[r];
        else if (style == ArpStyle::Eighths && r % 2 == 0) index = kEight[r / 2];
        else if (style == ArpStyle::Quarters && r % 4 == 0) index = kQuarter[r / 4];
        if (index < 0) continue;
        int accent = r % 4 == 0 ? 0 : 5;
        int pan = (r / (style == ArpStyle::Sixteenths ? 1 : 2)) % 2 ? 0xE8 : 0x18;
        s.play(bar.start + r, kArp, tones[size_t(index) % tones.size()], iPluck, volume - accent,
               kEffectPanning, pan);
    }
}

enum class Drums {
    None,
    Heartbeat,  // a soft kick on the first beat
    HalfTime,   // kick on one, snare on three
    Floor,      // kick on every beat
    Backbeat,   // kick on every beat, snare on two and four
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
        }
    }
}

enum class Hats { None, Eighths, Sixteenths, OpenOffbeats };

// Closed hats sway between left and right; open hats sit left.
void hatBar(Score& s, const Bar& bar, Hats style, int volume)
{
    for (int r = 0; r < bar.rows(); r++) {
        int row = bar.start + r;
        int pan = (r / 2) % 2 ? 0xF0 : 0x10;
        switch (style) {
        case Hats::None:
            break;
        case Hats::Eighths:
            if (r % 2 == 0)
                s.play(row, kHat, 60, iClosedHat, r % 4 == 0 ? volume - 6 : volume, kEffectPanning, pan);
            break;
        case Hats::Sixteenths:
            s.play(row, kHat, 60, iClosedHat, r % 4 == 2 ? volume : volume - 8, kEffectPanning, pan);
            break;
        case Hats::OpenOffbeats:
            if (r % 4 == 2) s.hit(row, kHat, iOpenHat, volume);
            else s.play(row, kHat, 60, iClosedHat, r % 4 == 0 ? volume - 4 : volume - 10, kEffectPanning, pan);
            break;
        }
    }
}

// One arrangement of the rhythm section and the harmony for a run of bars.
struct Groove {
    Drums drums;
    Hats hats;
    BassStyle bass;
    ArpStyle arp;
    int drumLevel;
    int hatLevel;
    int bassLevel;
    int padLevel;
    int arpLevel;
    int upperBassLevel = 0;  // the bass doubled an octave up, 0 for none
};

// Plays `groove` over the bars of `span`, walking `chords` from its first
// chord.
void arrange(Score& s, Band& pad, const Span& span, const Progression& chords, const Groove& g)
{
    if (span.empty()) return;
    if (pad.upperLevel > 0 && g.upperBassLevel == 0) s.off(span.start(), kUpperBass);
    pad.upperLevel = g.upperBassLevel;
    for (int i = 0; i < span.count(); i++) {
        const Bar& bar = span.bar(i);
        const Chord& c = chord(chords[size_t(i) % chords.size()]);
        if (g.padLevel > 0) padBar(s, pad, bar, c, g.padLevel);
        bassBar(s, pad, bar, c, g.bass, g.bassLevel);
        arpBar(s, bar, c, g.arp, g.arpLevel);
        drumBar(s, bar, g.drums, g.drumLevel);
        hatBar(s, bar, g.hats, g.hatLevel);
    }
}

// ---------------------------------------------------------------------
// The lead.

// A melody bar such as "A4:6 D5:6~ E5:4/" (note or rest r, colon, length
// in rows; `~` adds vibrato, `/` slides into the note from the one
// before, `>` fades the note out). Notes past the end of a shorter bar are
// left out. The echo follows a dotted eighth later, softer, from the
// other side each note.
void leadBar(Score& s, const Bar& bar, const char* text, int volume, int transpose = 0)
{
    static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char* p = text;
    int row = bar.start;
    int count = 0;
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
            midi = 12 * (octave + 1) + pc + transpose;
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
        int echoPan = count++ % 2 ? 0xF8 : 0x08;
        if (midi < 0) {
            s.off(row, kLead);
            s.off(row + 3, kEcho);
        } else {
            if (slide) s.play(row, kLead, midi, iLead, volume, kEffectTonePorta, 0x18);
            else s.play(row, kLead, midi, iLead, volume);
            s.play(row + 3, kEcho, midi, iLead, volume * 2 / 3, kEffectPanning, echoPan);
            for (int r = row + 2; vibrato && r < end; r++) {
                s.at(r, kLead).effect = kEffectVibrato;
                s.at(r, kLead).param = 0x54;
            }
            for (int r = std::max(row + 1, end - length / 2); fade && r < end; r++) {
                s.at(r, kLead).effect = kEffectVolumeSlide;
                s.at(r, kLead).param = 0x03;
            }
        }
        row = end;
    }
}

// Plays one phrase a bar over the bars of `span`.
void leadBars(Score& s, const Span& span, const std::vector<const char*>& phrases, int volume, int transpose = 0)
{
    for (int i = 0; i < span.count(); i++)
        leadBar(s, span.bar(i), phrases[size_t(i) % phrases.size()], volume, transpose);
}

void leadOff(Score& s, int row)
{
    s.off(row, kLead);
    s.off(row + 3, kEcho);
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
// Sections. Levels: the lead sits well above the pads and the arpeggio.

// What the sections write: the score, what the parts carry from bar to
// bar, and how loud the cue gestures are at each row.
struct Writing {
    Score& score;
    Band band;
    std::vector<double> accent;  // per row, 0..1
};

// The volumes: pads alone until the first flash, the heartbeat with the
// flashes, the pulse from the third, the theme from the fifth; the fade to
// black empties the stage.
void intro(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& pad = w.band;
    const int dim = span.cue(CueKind::FadeOut);
    const Span lit = span.before(dim), dark = span.after(dim);
    const Span first = lit.before(lit.cue(CueKind::Flash, 0));
    const Span flashes = lit.between(lit.cue(CueKind::Flash, 0), lit.cue(CueKind::Flash, 2));
    const Span pulse = lit.between(lit.cue(CueKind::Flash, 2), lit.cue(CueKind::Flash, 4));
    const Span theme = lit.after(lit.cue(CueKind::Flash, 4));
    arrange(s, pad, first, kTheme, {Drums::None, Hats::None, BassStyle::None, ArpStyle::None, 0, 0, 0, 28, 0});
    arrange(s, pad, flashes, kTheme,
            {Drums::Heartbeat, Hats::None, BassStyle::Long, ArpStyle::Quarters, 40, 0, 54, 22, 23});
    arrange(s, pad, pulse, {"Dm", "Bb", "Gm", "A"},
            {Drums::Heartbeat, Hats::Eighths, BassStyle::Pulse, ArpStyle::Eighths, 46, 28, 56, 22, 23});
    arrange(s, pad, theme, kTheme,
            {Drums::Floor, Hats::Eighths, BassStyle::Offbeat, ArpStyle::Eighths, 52, 32, 62, 16, 21, 28});
    leadBars(s, theme, kThemeA, 60);
    for (int r = theme.start(); r < span.stop(); r++) w.accent[size_t(r)] = 0.8;
    if (dark.empty()) return;
    leadOff(s, dark.start());
    arrange(s, pad, dark, {"Bb", "A"}, {Drums::None, Hats::None, BassStyle::Long, ArpStyle::None, 0, 0, 46, 22, 0});
    s.hit(dark.bar(dark.count() - 1).start - 8, kCrash, iRiser, 30);
}

// The metaballs in half time, the water without snare, the metaballs'
// groove with the theme: one arrangement per scene, in turn.
void flow(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& pad = w.band;
    const std::vector<Span> scenes = span.scenes();
    for (size_t i = 0; i < scenes.size(); i++) {
        const Span& scene = scenes[i];
        switch (i % 3) {
        case 0:
            arrange(s, pad, scene, kMinorLoop,
                    {Drums::HalfTime, Hats::Eighths, BassStyle::Pulse, ArpStyle::Sixteenths, 56, 32, 62, 16, 21});
            leadBars(s, scene, kThemeB, 58);
            break;
        case 1:
            arrange(s, pad, scene, kMinorLoop,
                    {Drums::Heartbeat, Hats::Sixteenths, BassStyle::Long, ArpStyle::Eighths, 48, 30, 58, 18, 23});
            leadBars(s, scene, kWaterLine, 58);
            break;
        case 2:
            arrange(s, pad, scene, kTheme,
                    {Drums::Backbeat, Hats::OpenOffbeats, BassStyle::Offbeat, ArpStyle::Sixteenths, 56, 34, 64, 16, 21,
                     38});
            leadBars(s, scene, kThemeA, 60);
            break;
        }
    }
    s.hit(span.bar(span.count() - 1).start - 8, kCrash, iRiser, 28);
}

// The planes: no beat, wide pads, the lead floats and slides.
void planes(Writing& w, const Span& p)
{
    Score& s = w.score;
    arrange(s, w.band, p, kFloat, {Drums::None, Hats::Eighths, BassStyle::Long, ArpStyle::Quarters, 0, 24, 60, 24, 23});
    leadBars(s, p, kFloatLine, 58);
    // The last bar rolls into the stripes.
    const Bar& last = p.bar(p.count() - 1);
    for (int r = last.start; r < last.end(); r++) s.hit(r, kSnare, iSnare, 20 + 2 * (r - last.start));
    s.hit(last.end() - 16, kCrash, iRiser, 34);
}

// The stripes: the full drive and the whole theme; from the fade to white
// a swell into the white.
void stripes(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& pad = w.band;
    const Span drive = span.before(span.cue(CueKind::ToWhite)), swell = span.after(span.cue(CueKind::ToWhite));
    arrange(s, pad, drive, kTheme,
            {Drums::Backbeat, Hats::OpenOffbeats, BassStyle::Drive, ArpStyle::Sixteenths, 52, 28, 58, 16, 21, 32});
    leadBars(s, drive, kThemeA, 60);
    if (swell.empty()) return;
    arrange(s, pad, swell, {"Gm", "A", "A"},
            {Drums::Floor, Hats::Sixteenths, BassStyle::Pulse, ArpStyle::Sixteenths, 52, 30, 60, 20, 21});
    leadBars(s, swell, {"D5:16~", "E5:16~", "C#5:8~"}, 58);
    leadOff(s, swell.stop() - kRowsPerBeat);
    for (int r = swell.start(); r < swell.stop() - kRowsPerBeat; r++)
        s.hit(r, kSnare, iSnare, 18 + 40 * (r - swell.start()) / (swell.stop() - swell.start()));
    s.hit(swell.stop() - 16, kCrash, iRiser, 40);
}

// The planes again in white: the beat and the bass drop out, then from
// the fade to black the kick returns under a roll.
void breakdown(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& pad = w.band;
    const Span white = span.before(span.cue(CueKind::FadeOut)), rise = span.after(span.cue(CueKind::FadeOut));
    arrange(s, pad, white, kWhite, {Drums::None, Hats::None, BassStyle::None, ArpStyle::Quarters, 0, 0, 0, 16, 19});
    leadBars(s, white, kWhiteLine, 34);
    if (rise.empty()) return;
    leadOff(s, rise.start());
    arrange(s, pad, rise, {"Gm", "A"}, {Drums::Floor, Hats::None, BassStyle::Long, ArpStyle::None, 48, 0, 52, 16, 0});
    for (int r = rise.start() + 8; r < rise.stop(); r++)
        s.hit(r, kSnare, iSnare, 16 + 40 * (r - rise.start()) / (rise.stop() - rise.start()));
    s.hit(rise.stop() - 16, kCrash, iRiser, 44);
}

// The climax: each scene adds a layer, its first starting it and its last
// the peak; the counter-melody replaces the theme; from the fade to black
// the falling decay.
void climax(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& pad = w.band;
    const int dim = span.cue(CueKind::FadeOut);
    const std::vector<Span> scenes = span.before(dim).scenes();
    const Span fall = span.after(dim);
    for (size_t i = 0; i < scenes.size(); i++) {
        const Span& scene = scenes[i];
        const size_t layer = i == 0 ? 0 : i + 1 == scenes.size() ? 3 : std::min<size_t>(i, 2);
        switch (layer) {
        case 0:
            arrange(s, pad, scene, {"Dm", "A"},
                    {Drums::HalfTime, Hats::Eighths, BassStyle::Pulse, ArpStyle::Sixteenths, 64, 40, 64, 20, 21});
            leadBars(s, scene, {"D5:8 F5:4 A5:4", "C#6:12~ A5:4"}, 64);
            break;
        case 1:
            arrange(s, pad, scene, kTheme,
                    {Drums::Floor, Hats::Sixteenths, BassStyle::Drive, ArpStyle::Sixteenths, 64, 44, 64, 34, 27, 48});
            leadBars(s, scene, kCounter, 64);
            break;
        case 2:
            arrange(s, pad, scene, {"Dm", "Bb", "Gm", "A"},
                    {Drums::Backbeat, Hats::OpenOffbeats, BassStyle::Drive, ArpStyle::Sixteenths, 64, 52, 64, 34, 27,
                     52});
            leadBars(s, scene, {"D6:4 C6:4 A5:8~", "Bb5:6 D6:4 F6:6~", "G5:4 Bb5:4 D6:8", "C#6:8~ E6:8/~"}, 64);
            break;
        case 3:
            arrange(s, pad, scene, kTheme,
                    {Drums::Backbeat, Hats::Sixteenths, BassStyle::Drive, ArpStyle::Sixteenths, 64, 52, 64, 34, 27,
                     56});
            leadBars(s, scene, {"F6:8~ E6:4 D6:4", "D6:6 F6:6 Bb5:4", "C6:4 A5:4 F6:8~", "G6:8/~ E6:8"}, 64);
            break;
        }
    }
    if (fall.empty()) return;
    leadOff(s, fall.start() + 8);
    arrange(s, pad, fall, {"Gm", "A", "A"}, {Drums::None, Hats::None, BassStyle::Long, ArpStyle::Quarters, 0, 0, 52, 20, 21});
}

// The volumes again: pads, a soft arpeggio and the theme's opening, the
// last chord on the fade to black, silence before the end.
void ending(Writing& w, const Span& span)
{
    Score& s = w.score;
    Band& pad = w.band;
    const Span home = span.before(span.cue(CueKind::FadeOut)), last = span.after(span.cue(CueKind::FadeOut));
    arrange(s, pad, home, {"Dm", "Bb", "Gm", "A"},
            {Drums::Heartbeat, Hats::None, BassStyle::Long, ArpStyle::Eighths, 36, 0, 52, 24, 21});
    leadBars(s, home, kHomeLine, 50);
    if (last.empty()) return;
    leadOff(s, last.start());
    padsOff(s, pad, last.start() - 1);
    padBar(s, pad, last.bar(0), chord("Dm"), 30);
    playBass(s, pad, last.start(), bassNote(chord("Dm")), 40);
    s.play(last.start(), kArp, 74, iPluck, 22);
    padsOff(s, pad, last.start() + 16);
    s.off(last.start() + 12, kBass);
}

// The sections of the piece, in order, each named by the chapter of the
// show it begins on; it lasts until the next one begins, the last until
// the show's end.
struct SectionPlan {
    const char* name;     // what it accompanies, for readers and messages
    const char* chapter;  // the chapter it begins on
    int occurrence;       // which time that chapter begins in the show, from 1
    double accent;        // how loud its cue gestures are, 0..1
    void (*write)(Writing& w, const Span& span);
};

const SectionPlan kPlan[] = {
    {"the opening", "Light volumes", 1, 0.55, intro},
    {"the flow", "Metaballs, blurred", 1, 0.9, flow},
    {"the planes", "Planes", 1, 0.75, planes},
    {"the stripes", "Stripes, blurred", 1, 1.0, stripes},
    {"the white", "Planes in white", 1, 0.75, breakdown},
    {"the climax", "Metaballs, blurred", 2, 1.0, climax},
    {"the finale", "Finale", 1, 0.6, ending},
};

// ---------------------------------------------------------------------
// Cue gestures.

// Half a beat of air before each accent: drums and bass stop, so that the
// accent lands in a gap. A held bass note is struck again on the accent.
void breathe(Score& s, int row)
{
    XmCell held;
    for (int r = row - 3; r >= 0; r--) {
        const XmCell& c = s.at(r, kBass);
        if (c.note == 0) continue;
        if (c.note != kNoteOff && c.effect == 0) held = c;
        break;
    }
    for (int r = std::max(0, row - 2); r < row; r++) {
        s.at(r, kHat) = XmCell();
        s.at(r, kSnare) = XmCell();
        s.at(r, kPerc) = XmCell();
        s.at(r, kBass) = XmCell();
    }
    if (row >= 2) s.at(row - 2, kBass).note = kNoteOff;
    if (held.note != 0 && s.at(row, kBass).note == 0) s.at(row, kBass) = held;
}

int scaled(int volume, double e) { return int(volume * e + 0.5); }

// A flash: kick, snare and an open hat on the downbeat.
void hitGesture(Score& s, int row, double e)
{
    s.hit(row, kKick, iKick, scaled(64, e));
    s.hit(row, kSnare, iSnare, scaled(60, e));
    s.hit(row, kHat, iOpenHat, scaled(60, e));
}

// Into black: the hats stop a beat early, then a hit and a tom falling a
// fifth and fading.
void fallGesture(Score& s, int row, double e)
{
    for (int r = std::max(0, row - kRowsPerBeat); r < row; r++) s.at(r, kHat) = XmCell();
    s.hit(row, kKick, iKick, scaled(60, e));
    s.hit(row, kHat, iOpenHat, scaled(54, e));
    if (e >= 1.0) s.hit(row, kCrash, iCrash, 60);  // the end of the climax
    s.play(row, kPerc, 55, iTom, scaled(58, e), kEffectPortaDown, 0x06);
    for (int r = row + 1; r < row + 12; r++) {
        s.at(r, kPerc).effect = kEffectPortaDown;
        s.at(r, kPerc).param = 0x06;
        s.at(r, kPerc).volume = uint8_t(0x10 + std::max(0, scaled(58, e) - 4 * (r - row)));
    }
}

// A scene change: the crash with a kick under it.
void crashGesture(Score& s, int row, double e)
{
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

void cueGestures(Writing& w, const ShowCues& cues)
{
    Score& s = w.score;
    const std::vector<double>& scenes = cues.sceneChanges;
    auto isScene = [&](double t) { return std::find(scenes.begin(), scenes.end(), t) != scenes.end(); };
    for (const Cue& c : cues.fades) {
        int row = rowAt(c.seconds);
        double e = w.accent[size_t(row)];
        breathe(s, row);
        if (c.seconds > 0.0 && (isScene(c.seconds) || c.kind == CueKind::FromWhite)) crashGesture(s, row, e);
        else if (c.kind == CueKind::FadeOut) fallGesture(s, row, e);
        else if (c.kind == CueKind::ToWhite) swellGesture(s, row, e);
        else hitGesture(s, row, e);
    }
    for (double t : scenes) {
        int row = rowAt(t);
        if (t > 0.0 && s.at(row, kCrash).note == 0) {
            breathe(s, row);
            crashGesture(s, row, w.accent[size_t(row)]);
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

void compose(const Form& form, Score& score)
{
    Writing w{score, Band{}, std::vector<double>(size_t(form.rows), 0.0)};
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
}

}  // namespace assetgen
