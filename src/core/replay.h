// Everything the show carries from one frame to the next, saved and put
// back whole, so that a player can jump anywhere in the show: put back the
// state of an earlier frame and pass over the frames up to the new one
// with demo_skip. What is saved is what the declarations list: the
// runtime's own and each scene's from the show's scene list.
#pragma once
#include "core/show.h"

#include <vector>

// Every declaration of carried state in `show`: the timeline and frame
// clock, the fade and the random sequence, then each scene's that carries
// any, in the order of its scenes, under the scene's name.
std::vector<CarriedState> carriedStates(const Show& show);
// Those of theShow, listed once.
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
ShowState saveShow(const std::vector<CarriedState>& declarations = carriedStates());
// Puts the show back into a state saved before with the same declarations,
// in this process, with the scenes loaded as they were then.
void restoreShow(const ShowState& state, const std::vector<CarriedState>& declarations = carriedStates());
