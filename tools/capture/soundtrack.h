// The show's music rendered offline, as the video's sound track.
#pragma once
#include <string>
#include <vector>

const int soundtrackRate = 48000;  // frames per second

// Renders the module `path` from its start and returns `count` stereo frames
// (interleaved floats) from frame `first` on; silence where the music has
// ended. Returns false with a reason if the module cannot be read.
bool renderSoundtrack(const std::string& path, long first, long count, std::vector<float>& out,
                      std::string& error);
