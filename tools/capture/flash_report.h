// The flash report: the show played offline through the flash counter.
#pragma once

// Plays frames `first` to `end` - 1 at the given size and rate (all frames
// before `first` are played too, uncounted, since scenes carry state from
// frame to frame), counts their flashes and prints the report.
void runFlashReport(long first, long end, int width, int height, int fps);
