// The show's fixed timeline, the frame clock and the frame loop.
#pragma once

struct Event {
    float time;        // start time, seconds since the clock's origin
    void (*func)();    // run every frame while current; null ends the show
};

constexpr int eventCount = 76;
extern const Event eventList[eventCount];

extern int eventIndex;        // next entry to take, 0..eventCount
extern void (*eventFunc)();   // function of the current entry, null before the first
extern float eventStart;      // time of the current entry, seconds
extern float eventEnd;        // time of the following entry, seconds
extern float eventLength;     // eventEnd - eventStart, seconds

extern int timer_current;     // this frame's clock reading, ms since the origin
extern int timer_last;        // the previous frame's reading, ms
extern float timer_float;     // timer_current in seconds
extern float timer_delta;     // seconds since the previous frame

// Where the clock's wall-clock readings come from; gettimeofday by default.
// Tests and the offline renderer drive the show with a virtual clock.
using TimeSource = void (*)(long& seconds, long& microseconds);
// Installs a time source (null: the wall clock) and forgets the origin, so
// the next currentTime() returns 0. The source must never report second 0.
void setTimeSource(TimeSource source);

// How a finished frame is shown; glutSwapBuffers by default. The offline
// renderer puts a read-back in front of the swap.
extern void (*frameSwap)();

// Milliseconds since the first call (which returns 0), truncated.
int currentTime();

void demo_init();
void demo_loop();
void demo_shutdown();

// Uniform in [a, b) from the never-seeded C generator: the same every run.
float random2(float a, float b);
// Mean of n >= 1 draws of random2(a, b).
float gaussRandom(float a, float b, int n);
