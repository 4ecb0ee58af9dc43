#include "music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "xm_writer.h"

namespace {

const int kChannels = 8;
const int kRows = 1360;  // 170 s at 8 rows per second

XmInstrument sineInstrument()
{
    XmInstrument ins;
    ins.name = "sine";
    XmSample s;
    s.name = "sine";
    const int period = 168;  // 44100 / 168 = 262.5 Hz, near C-4
    for (int i = 0; i < period * 4; i++)
        s.data.push_back(int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * i / period))));
    s.loopStart = 0;
    s.loopLength = uint32_t(s.data.size());
    tuneSample(s, 44100.0);
    ins.samples.push_back(s);
    return ins;
}

}  // namespace

bool writeMusic(const std::string& path)
{
    XmModule m;
    m.name = "VORNE";
    m.tracker = "VORNE assetgen";
    m.channels = kChannels;
    m.speed = 6;
    m.bpm = 120;
    for (int start = 0; start < kRows; start += 256) {
        XmPattern p;
        p.rows = std::min(256, kRows - start);
        p.cells.resize(size_t(p.rows) * kChannels);
        if (start == 0) {
            p.cells[0].note = 49;
            p.cells[0].instrument = 1;
        }
        m.order.push_back(uint8_t(m.patterns.size()));
        m.patterns.push_back(p);
    }
    m.instruments.push_back(sineInstrument());
    std::vector<uint8_t> bytes = encodeXm(m);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("Cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::printf("Cannot write %s\n", path.c_str());
    return ok;
}
