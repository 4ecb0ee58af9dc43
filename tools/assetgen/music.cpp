#include "music.h"

#include "instruments.h"
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace assetgen {

namespace {

// The player mixes at 44100 Hz and rounds each tick down to whole frames:
// 918 instead of 918.75 at 120 BPM, so the music would run 0.08 % fast
// and be 0.14 s early by the last cue. One row of seven ticks instead of
// six, wherever the lag grows past half a tick, keeps every row within
// half a tick (10 ms) of its nominal time.
void keepTime(Score& s)
{
    const double framesPerTick = 44100.0 * 2.5 / kBpm;
    const double playedPerTick = std::floor(framesPerTick);
    double lag = 0.0;  // frames the player has gained on the nominal time
    for (int row = 0; row < kSongRows; row++) {
        lag += kTicksPerRow * (framesPerTick - playedPerTick);
        if (lag > playedPerTick / 2.0 && row + 1 < kSongRows) {
            s.at(row, kCrash).effect = kEffectSpeed;
            s.at(row, kCrash).param = kTicksPerRow + 1;
            s.at(row + 1, kCrash).effect = kEffectSpeed;
            s.at(row + 1, kCrash).param = kTicksPerRow;
            lag -= playedPerTick;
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
