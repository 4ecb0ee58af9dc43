// Everything the show carries from one frame to the next, saved and put
// back whole, so that a player can jump anywhere in the show: put back the
// state of an earlier frame and pass over the frames up to the new one
// with demo_skip. What is saved is what the declarations list: the
// runtime's own and each scene's from sceneList.
#pragma once
#include "core/show.h"

#include <vector>

// Every declaration of carried state: the timeline and frame clock, the
// fade and the random sequence, then each scene's that carries any, in
// sceneList order.
const std::vector<CarriedState>& carriedStates();

struct ShowState {
    // The saved form of each declaration of carriedStates(), one after the
    // other; equal bytes are equal states.
    std::vector<unsigned char> bytes;

    bool operator==(const ShowState& other) const { return bytes == other.bytes; }
    bool operator!=(const ShowState& other) const { return bytes != other.bytes; }
};

// The state as it stands after the last frame played or skipped; after
// demo_init, the state before the first frame.
ShowState saveShow();
// Puts the show back into a state saved before, in this process, with the
// scenes loaded as they were then.
void restoreShow(const ShowState& state);
