// The frame clock and the frame loop that plays the show's timeline.
#pragma once
#include "base/frame.h"
#include "core/show.h"

#include <time.h>

#include <vector>

extern int eventIndex;        // next entry to take, 0..eventCount
extern void (*eventFunc)();   // function of the current entry, null before the first

// Where the clock's readings come from; by default the system's monotonic
// clock, which setting the time of day does not move. Tests and the offline
// renderer drive the show with a virtual clock.
using TimeSource = void (*)(long& seconds, long& microseconds);
// Installs a time source (null: the monotonic clock) and forgets the origin,
// so the next currentTime() returns 0.
void setTimeSource(TimeSource source);

// How the default time source reads the system's clocks; clock_gettime
// unless a test puts a fake system in its place (null: clock_gettime again).
using ClockReader = int (*)(clockid_t clock, timespec* now);
void setClockReader(ClockReader reader);

// A reading for time sources that play the show on a fixed step: frame
// `frame` of `fps` a second is frame / fps seconds past an origin well away
// from second 0, in whole microseconds, so that no step drifts.
void fixedStepReading(long frame, int fps, long& seconds, long& microseconds);
// The other way: the first frame at or after `seconds` of show time on that
// step. A millionth of a frame of slack keeps times written in decimals
// (7.2 s at 30 fps) on their frame.
long frameAt(double seconds, int fps);

// Where each chapter of the show begins when it is played on a fixed step
// of `fps` frames a second: the frame on which its entry is taken, one frame
// after a fade trigger of the same time, and so the first frame that shows
// its picture. In the order of the table.
struct ChapterStart {
    long frame;        // frame number from the show's start
    const char* name;  // the entry's chapter name
};
std::vector<ChapterStart> chapterStarts(int fps);

// How a finished frame is shown; glutSwapBuffers by default. The offline
// renderer puts a read-back in front of the swap.
extern void (*frameSwap)();

// Milliseconds since the first call (which returns 0), truncated.
int currentTime();

// Loads every scene of sceneList in order, starts the music unless
// NOSOUND, and takes the clock's origin: time zero is the music's start.
void demo_init();
// One frame: reads the clock, takes at most one due entry, runs it, lays
// the fade over it and swaps. After the final entry it only reads the clock.
void demo_loop();
// One frame as demo_loop plays it, with nothing drawn: the clock, the
// timeline, the fade and the scenes' motion advance exactly as they would,
// so a player can pass over frames it does not show.
void demo_skip();
// Stops the music and runs every scene's exit function in order.
void demo_shutdown();
