// The video export: the show (or a range of it) with its music as an MP4.
#pragma once
#include "capture/encoder.h"
#include "capture/options.h"

#include <string>
#include <utility>
#include <vector>

// Plays the frames of the range (and, unrecorded, every frame before it:
// scenes carry state from frame to frame), hands them to the encoder with
// the sound track of the same time (none for a part), and prints what was
// written and the cost line. An error ends the program with status 2 and leaves no file.
int runVideo(const Options& options);

// The sound track of frames first..end-1 at `fps`: sample 0 is the range's
// first frame. An unreadable module ends the program with status 2.
std::vector<float> soundtrackFor(long first, long end, int fps);
// The show's chapters within frames first..end-1, counted from `first`; the
// first begins with the range.
std::vector<VideoChapter> chaptersFor(long first, long end, int fps);
// The tags of a whole video of frames first..end-1: the show's title, the
// group as its artist, the day it was made (UTC) and a comment that names
// both and says what the video holds.
std::vector<std::pair<std::string, std::string>> videoTags(long first, long end, const Options& options);
