// The show's music rendered offline, as the video's sound track.
#pragma once
#include "core/sound.h"

#include <string>
#include <vector>

// The sound track keeps the rate the music is decoded at, live and here:
// resampled, it would be the same music, but one step further from what
// the demo plays.
const int soundtrackRate = musicRate;  // frames per second

// Renders the module `path` from its start as the demo plays it and
// returns `count` stereo frames (interleaved floats) from frame `first` on;
// silence where the music has ended. Returns false with a reason if the
// module cannot be read.
bool renderSoundtrack(const std::string& path, long first, long count, std::vector<float>& out,
                      std::string& error);
