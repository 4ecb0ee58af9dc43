// What a frame of the show costs to export, by the entry of the show's
// table that draws it: the frame profile's CPU means, measured once at a
// few sizes and kept here, and the encoder's share, which grows with the
// picture. A split export cuts its range where these costs are equal, so
// that parts drawn side by side end together.
#pragma once
#include "core/show.h"

#include <vector>

// The sizes the tables hold, in pixels (width times height); sizes between
// and beyond them are interpolated along the pixel count.
constexpr int costSizeCount = 4;
extern const long costSizes[costSizeCount];

// A row of the profile: the mean CPU time (every thread's, the
// rasteriser's included, drawing until glFinish returns) of the frames of
// one entry of the show's table, in ms at each of costSizes.
struct EntryCost {
    float time;        // the entry's, as in eventList; < 0: every entry of a fade trigger, a frame each
    const char* name;  // the entry's function, as eventFunctionName names it
    double ms[costSizeCount];
};
// With the blur the tools draw by default: every scene entry of the show
// and every fade trigger.
extern const Table<EntryCost> entryCosts;
// With --exact-blur: the entries of the blurred scenes, the others draw
// the same either way.
extern const Table<EntryCost> exactBlurCosts;

// The export cost of each frame first..end-1 of the show at that size and
// rate, in ms of CPU: the drawing of the entry current on the frame (at
// `supersample` times the width and height), and the reading back and
// encoding of every frame (also those past the show's end, where nothing
// is drawn).
std::vector<double> frameCosts(long first, long end, int width, int height, int fps, bool exactBlur,
                               int supersample = 1);

// Cuts frames first..end-1 into `parts` ranges of as nearly equal cost as
// whole frames allow, each at least one frame long: parts + 1 frame
// numbers, the first `first`, the last `end`. Assumes end - first >= parts.
std::vector<long> equalCostCuts(long first, long end, long parts, int width, int height, int fps, bool exactBlur,
                                int supersample = 1);
