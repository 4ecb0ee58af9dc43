// A split export: the video's range cut into parts that separate runs (on
// this machine or others) export with --part, then joined into one video
// without encoding the pictures again, with the sound track and chapters of
// the whole range.
#pragma once
#include "capture/options.h"

// Prints the --from and --to of each of options.parts parts of the range,
// one part a line ("FROM TO", seconds that fall exactly on the parts' first
// and end frames), in order; every part gets at least one frame. The
// parts' other options have been checked by then.
int runPrintParts(const Options& options);

// Checks that the parts (options.joined) are MP4s of H.264 pictures of the
// video's size and rate, made alike, that together hold the range's frames;
// then writes options.video: their pictures one after the other, the sound
// track and the chapters of the range. Prints what was written. An error
// ends the program with status 2 and leaves no file.
int runJoin(const Options& options);
