// Where an export's time goes, and the line that says so at its end.
#pragma once
#include <time.h>

// The reading of `clock` (CLOCK_MONOTONIC, CLOCK_THREAD_CPUTIME_ID, ...) in
// seconds.
double clockSeconds(clockid_t clock);

// The render thread's wall seconds per part of the work, and CPU seconds of
// the capture process that are not rendering.
struct ExportCosts {
    double drawing = 0, rasterising = 0, readingBack = 0;  // wall
    double readBackCpu = 0;                                // cpu of the render thread
    double preparingCpu = -1;  // cpu before the first frame of the range: loading, sound, reaching it; -1: not reached
    double reachingCpu = 0;    // cpu of passing over the frames before the range, part of preparingCpu
};

// Prints one line: the export's wall time `seconds` split as the render
// thread spent it (the encoder's wait for a free buffer included), and the
// CPU seconds of the capture process (preparing, of which reaching the
// range's first frame, rendering, reading back,
// handing over) and of the encoder. Call it once the encoder has finished.
void printCosts(double seconds, const ExportCosts& costs);
