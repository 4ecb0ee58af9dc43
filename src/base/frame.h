// What every frame publishes for the code that draws it: the drawable size,
// the frame clock and the window of the current timeline entry. The runtime
// writes these values; the fades, the screen quads and the scenes read them.
// And how a finished frame is shown.
#pragma once

extern float screenWidth;    // drawable width in pixels, follows every reshape
extern float screenHeight;   // drawable height in pixels, follows every reshape

extern int timer_current;    // this frame's clock reading, ms since the origin
extern int timer_last;       // the previous frame's reading, ms
extern float timer_float;    // timer_current in seconds
extern float timer_delta;    // seconds since the previous frame

extern float eventStart;     // time of the current entry, seconds
extern float eventEnd;       // time of the following entry, seconds
extern float eventLength;    // eventEnd - eventStart, seconds

// Whether frames are drawn in the show's calm version: its white flashes
// and fades softened, its zoom blur pulsing half as far. A setting the
// player switches (player::setCalm), never part of the state the show
// carries from frame to frame: either version plays from the same state.
extern bool calmVersion;

// Shows the finished frame in the back buffer: the toolkit's swap, which the
// platform installs as it opens the window. Null until then.
extern void (*frameSwap)();
