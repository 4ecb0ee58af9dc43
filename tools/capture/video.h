// The video export: the show (or a range of it) with its music as an MP4.
#pragma once
#include "capture/options.h"

// Plays the frames of the range (and, unrecorded, every frame before it:
// scenes carry state from frame to frame), hands them to the encoder with
// the sound track of the same time, and prints what was written and the
// cost line. An error ends the program with status 2 and leaves no file.
int runVideo(const Options& options);
