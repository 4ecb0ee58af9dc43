// The frame clock and the frame loop that plays the show's timeline.
#pragma once
#include "base/frame.h"
#include "core/show.h"

#include <time.h>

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

// Whether a timeline whose next entry to take is `index` has ended: its
// final entry (the one without a function) has been taken, or, in a table
// that lacks one, no entry is left.
bool timelineEnded(const Table<Event>& events, int index);
// Whether entry `index` of `events`, the next to take, falls due at
// `seconds` of the frame clock: never once the timeline has ended.
bool entryDue(const Table<Event>& events, int index, float seconds);

// The frame clock's arithmetic: milliseconds from the origin's reading to
// another reading, truncated, as currentTime() counts them.
int millisecondsBetween(long originSeconds, long originMicroseconds, long seconds, long microseconds);

// Milliseconds since the first call (which returns 0), truncated.
int currentTime();

// Loads every scene of sceneList in order, starts the music unless
// NOSOUND, and takes the clock's origin: time zero is the music's start.
void demo_init();
// One frame: reads the clock, takes at most one due entry, runs it, lays
// the fade over it and swaps. After the final entry it only reads the clock.
void demo_loop();
// One frame as demo_loop plays it, without the swap: the picture stays in
// the back buffer. Returns whether anything was drawn (false from the
// final entry on).
bool demo_draw();
// One frame as demo_loop plays it, with nothing drawn: the clock, the
// timeline, the fade and the scenes' motion advance exactly as they would,
// so a player can pass over frames it does not show.
void demo_skip();
// Stops the music and runs every scene's exit function in order.
void demo_shutdown();
