// Still frames: the pictures at requested times as PNG files, and the
// contact sheet of them.
#pragma once
#include "capture/options.h"

// Plays the show up to the latest requested time and writes each requested
// frame as OUT/tSSS.mmm.png (and, if asked, the sheet). A file that cannot
// be written ends the program with status 1.
int runStills(const Options& options);
