// The show's cues as the music follows them, read from the show's own
// tables: the fade triggers of its timed entries and the times where the
// scene changes. Nothing here names a scene or a fade: a scene registered
// in the show is followed as soon as its render functions are in the
// table.
#pragma once
#include "core/show.h"

#include <string>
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

struct ShowCues {
    std::vector<Cue> fades;            // every fade trigger, in time order
    // Show times at which a different scene starts drawing, in time order,
    // starting with the first scene's.
    std::vector<double> sceneChanges;
    // Why the music cannot follow the show: an entry whose function the
    // show declares neither as a scene's render function nor as a fade
    // trigger, or a fade the music has no gesture for. Empty if it can.
    std::string error;
};

// Reads the cues of `show`. Each fade trigger's kind is what the fade it
// arms looks like (its colour, direction and length), read by arming it.
ShowCues readCues(const Show& show);

// The cues of `show` for the generator: when the music cannot follow it,
// says why on standard error ("assetgen: ...") and ends the process with
// status 1, in every build.
ShowCues followedCues(const Show& show);

// The cues of theShow, which the music is composed to; read once, through
// followedCues.
const ShowCues& showCues();

}  // namespace assetgen
