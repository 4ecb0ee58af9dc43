// A split export: the video's range cut into parts that separate runs (on
// this machine or others) export with --part, then joined into one video
// without encoding the pictures again, with the sound track and chapters of
// the whole range.
#pragma once
#include "capture/options.h"

// Prints the --from and --to of each of options.parts parts of the range,
// one part a line ("FROM TO", seconds that fall exactly on the parts' first
// and end frames), in order, cut where the parts cost equally much to
// export at the video's size and rate (frame_costs.h); every part gets at
// least one frame. The parts' other options have been checked by then.
int runPrintParts(const Options& options);

// Checks that the parts (options.joined) are whole MP4s of H.264 pictures
// of the video's size and rate, made alike by --part, whose records say
// that they hold the range's frames once each, in the order given; then
// writes options.video: their pictures one after the other at their exact
// times, the sound track, the chapters and the tags of the range. Prints
// what was written. An error names the part and what is wrong with it, ends
// the program with status 2 and leaves no file.
int runJoin(const Options& options);
