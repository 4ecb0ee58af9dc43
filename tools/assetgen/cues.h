// The show's cues as the music follows them, read from the show's own
// tables: the fade triggers of its timed entries, the chapters (where the
// picture changes from one render to another), the times where the scene
// changes, and the end. Nothing here names a scene or a fade: a scene
// registered in the show is followed as soon as its render functions are
// in the table.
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
    int entry;       // index of its entry in the show's table
};

// An entry that changes the picture from one render function to another.
struct Chapter {
    double seconds;    // show time
    const char* name;  // the entry's chapter name, else its function's
    int entry;         // index of the entry in the show's table
    bool newScene;     // a different scene draws from here (not only another render of the same one)
};

struct ShowCues {
    std::vector<Cue> fades;            // every fade trigger, in time order
    std::vector<Chapter> chapters;     // in time order, starting with the first scene's
    // Show times at which a different scene starts drawing, in time order,
    // starting with the first scene's.
    std::vector<double> sceneChanges;
    double end = 0.0;                  // time of the final entry, the show's end
    int endEntry = -1;                 // its index
    // Why the music cannot follow the show: an entry whose function the
    // show declares neither as a scene's render function nor as a fade
    // trigger, a fade it has no gesture for, or a table without its final
    // entry. Empty if it can.
    std::string error;
};

// Reads the cues of `show`. Each fade trigger's kind is what the fade it
// arms looks like (its colour, direction and length), read by arming it.
ShowCues readCues(const Show& show);

// Says why the music cannot follow (`reason`) on standard error
// ("assetgen: ...") and ends the process with status 1, in every build.
[[noreturn]] void stopGenerator(const std::string& reason);

// The cues of `show` for the generator: when the music cannot follow it,
// stops the generator with the reason.
ShowCues followedCues(const Show& show);

// "entry 34 (at 64.000 s)": an entry of `show`, for messages.
std::string describeEntry(const Show& show, int index);

// The cues of theShow, which the music is composed to, read once with the
// piece's form placed on them (showForm, score.h): when the music cannot
// follow the show, stops the generator with the reason.
const ShowCues& showCues();

}  // namespace assetgen
