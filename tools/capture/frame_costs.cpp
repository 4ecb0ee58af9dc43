#include "capture/frame_costs.h"

#include "core/player.h"

#include <algorithm>
#include <cassert>
#include <cstring>

const long costSizes[costSizeCount] = {640L * 360, 1280L * 720, 1920L * 1080, 3840L * 2160};

// The "process cpu mean" column of the entries' table that `vorne-capture
// --profile` prints over the whole show at each size, at the rate of its
// presets (30 fps up to 1280x720, 60 above; the scenes cost up to 7 % more
// a frame at 10 fps), with LP_NUM_THREADS=2 as a part of a split export
// draws: the mean of two runs side by side on a shared machine, which
// differed by up to 20 %. The exact blur's rows at 10 fps (5 at 3840x2160).
// CPU rather than wall time: a part's cores are kept busy, by the
// rasteriser or by the encoder, so a part lasts as long as its CPU time,
// and a scene that keeps one core busy takes as long as one that keeps two
// busy half the time. By entry rather than by function: the same scene
// costs up to twice as much in one entry as in another (the blurred
// stripes at 85 s and at 93 s). An entry that is not here (the show's
// table changed since) costs the mean of its function's rows.
namespace {

const EntryCost defaultRows[] = {
    {0, "volumes_render", {3.55, 9.94, 20.4, 72.1}},
    {7, "volumes_render", {3.54, 9.54, 19.3, 64.2}},
    {10.5, "volumes_render", {3.52, 9.57, 19, 60.3}},
    {13.5, "volumes_render", {3.58, 10.7, 19.9, 64.5}},
    {17.5, "volumes_render", {3.4, 9.96, 18.8, 61.3}},
    {21, "volumes_render", {3.25, 9.16, 17.6, 58.8}},
    {25, "volumes_render", {3.2, 9.35, 18.3, 62.7}},
    {28, "volumes_render", {3.27, 9.2, 17.8, 59.5}},
    {31.5, "volumes_render", {3.93, 11.6, 22.7, 82.3}},
    {35.5, "meta_blur", {38.3, 72, 79.1, 122}},
    {39, "meta_blur", {36, 67.5, 74.6, 112}},
    {42.5, "inter_water_render", {4.78, 12.2, 22.5, 72}},
    {46, "inter_water_render", {4.79, 12.1, 21.1, 72.9}},
    {50, "meta_render", {4.02, 11.9, 24, 96.5}},
    {53, "meta_render", {3.44, 9.23, 19.4, 70.1}},
    {57, "meta_render", {3.46, 9.05, 18.9, 70.9}},
    {60.5, "meta_render", {3.31, 8.95, 17.7, 67.5}},
    {64, "alpha_render", {4.2, 16, 35.1, 151}},
    {67.5, "alpha_render", {4.33, 16.4, 35.8, 153}},
    {71, "alpha_render", {4.21, 16.3, 36.8, 154}},
    {74.5, "alpha_render", {4.11, 16.3, 36.8, 153}},
    {78, "nelk_blur", {29.9, 52.8, 62, 99.2}},
    {83, "nelk_render", {6.88, 22.4, 47.7, 171}},
    {85, "nelk_blur", {51, 93, 105, 143}},
    {87, "nelk_render", {7.48, 27.9, 59.1, 228}},
    {89, "nelk_blur", {28.2, 55.6, 63.5, 101}},
    {91, "nelk_render", {6.45, 24.1, 50.7, 193}},
    {93, "nelk_blur", {29.5, 56.8, 66.7, 107}},
    {97, "nelk_render", {8.04, 29.2, 61.6, 236}},
    {102, "nelk_render", {7.38, 26.5, 55.8, 209}},
    {107, "alpha_render2", {4.48, 18.3, 40, 156}},
    {117, "alpha_render2", {4.71, 19.5, 42.6, 169}},
    {121, "meta_blur", {38.3, 73.7, 81.7, 130}},
    {124.5, "inter_water_render", {4.52, 12.1, 21.5, 71.4}},
    {131.5, "meta_render", {3.47, 9.75, 20.1, 73.2}},
    {138.5, "inter_tunnel_render", {3.55, 9.04, 17.4, 63.1}},
    {145.5, "inter_tunnel_render", {4.26, 10.9, 20.4, 85.1}},
    {150, "volumes_render", {3.38, 9, 17.5, 67.5}},
    {165, "volumes_render", {3.41, 9.88, 19.5, 80.9}},
    {-1, "fadeIn", {1.74, 3.99, 7.7, 31}},
    {-1, "fadeStrobo", {0.865, 2.79, 7.36, 30.1}},
    {-1, "fadeOut", {0.83, 2.74, 6.13, 31.4}},
    {-1, "fadeFromWhite", {0.83, 2.9, 6.01, 24.9}},
    {-1, "fadeToWhite", {0.87, 3.3, 7.83, 31.8}},
};

const EntryCost exactBlurRows[] = {
    {35.5, "meta_blur", {35.3, 141, 301, 1096}},
    {39, "meta_blur", {34, 131, 288, 1081}},
    {78, "nelk_blur", {28, 105, 211, 902}},
    {85, "nelk_blur", {51.1, 198, 422, 1680}},
    {89, "nelk_blur", {30.2, 109, 248, 1027}},
    {93, "nelk_blur", {25.9, 93.9, 213, 637}},
    {121, "meta_blur", {36.6, 142, 309, 1206}},
};

}  // namespace

const Table<EntryCost> entryCosts = {defaultRows, sizeof defaultRows / sizeof defaultRows[0]};
const Table<EntryCost> exactBlurCosts = {exactBlurRows, sizeof exactBlurRows / sizeof exactBlurRows[0]};

namespace {

// Reading a frame back, handing it over and encoding it, in ms of CPU per
// million pixels: what those took per frame in whole exports of the show
// at 720p30 and 1080p60 (8.8 and 8.1).
const double encodingMsPerMegapixel = 8.4;

// A cost at `pixels`, along the line through the two measured sizes around
// it (the nearest two outside them), never below a twentieth of the
// smallest size's.
double interpolated(const double (&ms)[costSizeCount], long pixels)
{
    int i = 0;
    while (i + 2 < costSizeCount && pixels > costSizes[i + 1]) i++;
    const double t = double(pixels - costSizes[i]) / double(costSizes[i + 1] - costSizes[i]);
    return std::max(ms[0] / 20, ms[i] + t * (ms[i + 1] - ms[i]));
}

bool hasRow(const Table<EntryCost>& rows, const char* name)
{
    for (const EntryCost& row : rows)
        if (std::strcmp(row.name, name) == 0) return true;
    return false;
}

// The costs of entry `index` in `rows`: its own row (by time, or the one
// for every entry of its function), the mean of its function's rows where
// it has none, and the dearest row's where the function has none either,
// so that a new scene is never taken for free.
EntryCost costOf(int index, const Table<EntryCost>& rows)
{
    const Event& entry = eventList[index];
    const char* name = eventFunctionName(entry.func);
    EntryCost mean{entry.time, name, {}};
    int found = 0;
    for (const EntryCost& row : rows) {
        if (std::strcmp(row.name, name) != 0) continue;
        if (row.time == entry.time || row.time < 0) return row;
        for (int k = 0; k < costSizeCount; k++) mean.ms[k] += row.ms[k];
        found++;
    }
    if (found == 0)
        return *std::max_element(rows.begin(), rows.end(), [](const EntryCost& a, const EntryCost& b) {
            return a.ms[costSizeCount - 1] < b.ms[costSizeCount - 1];
        });
    for (double& ms : mean.ms) ms /= found;
    return mean;
}

}  // namespace

std::vector<double> frameCosts(long first, long end, int width, int height, int fps, bool exactBlur, int supersample)
{
    const long pixels = long(width) * height;
    const long drawn = pixels * supersample * supersample;
    const double encoding = encodingMsPerMegapixel * pixels / 1e6;
    const std::vector<long> entries = player::entryFrames(fps);
    std::vector<double> costs;
    int entry = -1;  // the entry current on the frame
    double drawing = 0;
    for (long frame = first; frame < end; frame++) {
        const int before = entry;
        while (entry + 1 < long(entries.size()) && entries[entry + 1] <= frame) entry++;
        if (entry != before) {
            const char* name = eventFunctionName(eventList[entry].func);
            const Table<EntryCost>& rows = exactBlur && hasRow(exactBlurCosts, name) ? exactBlurCosts : entryCosts;
            drawing = eventList[entry].func ? interpolated(costOf(entry, rows).ms, drawn) : 0;
        }
        costs.push_back((entry >= 0 ? drawing : 0) + encoding);
    }
    return costs;
}

std::vector<long> equalCostCuts(long first, long end, long parts, int width, int height, int fps, bool exactBlur,
                                int supersample)
{
    assert(parts >= 1 && end - first >= parts);
    const std::vector<double> costs = frameCosts(first, end, width, height, fps, exactBlur, supersample);
    std::vector<double> before(costs.size() + 1, 0.0);  // before[j]: the cost of the range's first j frames
    for (size_t j = 0; j < costs.size(); j++) before[j + 1] = before[j] + costs[j];
    const long count = end - first;
    std::vector<long> cuts = {first};
    long cut = 0;
    for (long k = 1; k < parts; k++) {
        const double target = before[count] * double(k) / double(parts);
        // The frame boundary nearest the target that leaves a frame for
        // this part and for each of the parts after it.
        long j = std::lower_bound(before.begin(), before.end(), target) - before.begin();
        if (j > 0 && target - before[j - 1] < before[j] - target) j--;
        cut = std::clamp(j, cut + 1, count - (parts - k));
        cuts.push_back(first + cut);
    }
    cuts.push_back(end);
    return cuts;
}
