#include "music.h"

#include "instruments.h"
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace assetgen {

namespace {

// The player mixes at 44100 Hz and rounds each tick down to whole frames:
// 918 instead of 918.75 at 120 BPM, so a row lasts 4.5 frames too short
// and the music would be 0.14 s early by the last cue. One row at 119 BPM
// (926 frames a tick, 43.5 frames too long) wherever the lead grows past
// half of that keeps every row within a millisecond of its show time.
void keepTime(Score& s)
{
    const double nominal = 44100.0 / kRowsPerSecond;
    auto rowFrames = [](int bpm) { return kTicksPerRow * std::floor(44100.0 * 2.5 / bpm); };
    double lead = 0.0;  // frames the player is ahead of the show clock
    for (int row = 0; row + 1 < kSongRows; row++) {
        if (lead > (rowFrames(kBpm - 1) - nominal) / 2.0) {
            s.at(row, kCrash).effect = kEffectSpeed;
            s.at(row, kCrash).param = kBpm - 1;
            s.at(row + 1, kCrash).effect = kEffectSpeed;
            s.at(row + 1, kCrash).param = kBpm;
            lead -= rowFrames(kBpm - 1) - nominal;
        } else {
            lead += nominal - rowFrames(kBpm);
        }
    }
}

// Each section is cut into patterns of up to four bars.
std::vector<XmPattern> patterns(const Score& score)
{
    std::vector<int> starts = sectionStarts();
    starts.push_back(kSongRows);
    std::vector<XmPattern> list;
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        for (int row = starts[i]; row < starts[i + 1]; row += 4 * kRowsPerBar) {
            XmPattern p;
            p.rows = std::min(4 * kRowsPerBar, starts[i + 1] - row);
            auto first = score.cells().begin() + ptrdiff_t(row) * kChannels;
            p.cells.assign(first, first + ptrdiff_t(p.rows) * kChannels);
            list.push_back(p);
        }
    }
    return list;
}

XmModule module()
{
    Score score;
    compose(score);
    keepTime(score);
    XmModule m;
    m.name = "VORNE";
    m.tracker = "VORNE assetgen";
    m.channels = kChannels;
    m.restartPosition = 0;
    m.linearFrequencies = true;
    m.speed = kTicksPerRow;
    m.bpm = kBpm;
    m.patterns = patterns(score);
    for (size_t i = 0; i < m.patterns.size(); i++) m.order.push_back(uint8_t(i));
    m.instruments = instruments();
    return m;
}

}  // namespace

std::vector<uint8_t> encodeMusic() { return encodeXm(module()); }

}  // namespace assetgen
