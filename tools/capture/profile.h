// The frame profile: how long each timeline function's frames take.
#pragma once

// Plays frames `first` to `end` - 1 (all frames before `first` are played
// too, unmeasured, since scenes carry state from frame to frame) and prints
// one row per timeline function: frames, median and 95th percentile of the
// render thread's CPU time until the frame's GL calls are issued, and of
// the whole frame until glFinish returns, and the mean CPU time of every
// thread of the process, the rasteriser's included, over the whole frame
// (what the function's frames add up to, for the split export's cost
// model).
// `startSeconds` is the wall time
// from the program's start to the end of its first frame.
void runProfile(long first, long end, int width, int height, int fps);

// Marks the program's start, for the time to the first frame.
void markProgramStart();
