// The show's cues as the music follows them, read from the show's own
// event table: the fade triggers and the times where the scene changes.
#pragma once
#include <vector>

namespace assetgen {

enum class CueKind {
    FadeIn,     // from black
    FadeOut,    // to black
    ToWhite,    // a slow fade to white
    FromWhite,  // out of white
    Flash,      // a short white flash
};

struct Cue {
    double seconds;  // show time
    CueKind kind;
};

// Every fade trigger of the show, in time order.
std::vector<Cue> fadeCues();

// Show times at which a different scene starts drawing, in time order,
// starting with 0 (the first scene).
std::vector<double> sceneChanges();

}  // namespace assetgen
