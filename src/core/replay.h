// Everything the show carries from one frame to the next, saved and put
// back whole, so that a player can jump anywhere in the show: put back the
// state of an earlier frame and pass over the frames up to the new one
// with demo_skip.
#pragma once
#include "core/fade.h"
#include "scenes/metaballs.h"
#include "scenes/planes.h"
#include "scenes/stripes.h"

struct ShowState {
    int eventIndex;
    void (*eventFunc)();
    float eventStart, eventEnd, eventLength;
    int timerCurrent, timerLast;
    float timerFloat, timerDelta;
    FadeState fade;
    meta::Motion metaballs;
    stripes::Motion stripes;
    planes::Motion planes;
    long randomDraws;  // draws from the random sequence
};

// The state as it stands after the last frame played or skipped; after
// demo_init, the state before the first frame.
ShowState saveShow();
// Puts the show back into a state saved before, in this process, with the
// scenes loaded as they were then.
void restoreShow(const ShowState& state);
