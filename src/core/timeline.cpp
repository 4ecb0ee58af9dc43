#include "core/timeline.h"

#include "core/fade.h"
#include "core/sound.h"
#include "core/startup.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

int eventIndex = 0;
void (*eventFunc)() = nullptr;

namespace {

ClockReader systemClock = clock_gettime;

// The default time source: a clock that only ever runs forward at a steady
// rate, so that setting the system's time (by hand, by NTP) moves neither the
// picture against the music nor the frame delta below zero.
void steadyClock(long& seconds, long& microseconds)
{
    timespec now{};
    systemClock(CLOCK_MONOTONIC, &now);
    seconds = static_cast<long>(now.tv_sec);
    microseconds = static_cast<long>(now.tv_nsec / 1000);
}

struct Clock {
    TimeSource source = steadyClock;
    bool started = false;  // the first reading, the origin, has been taken
    long originSeconds = 0;
    long originMicroseconds = 0;
};
Clock showClock;

void takeDueEntry()
{
    if (!entryDue(theShow.events, eventIndex, timer_float)) return;
    const Event& entry = eventList[eventIndex];
    eventFunc = entry.func;
    eventStart = entry.time;
    eventIndex++;
    if (eventIndex < eventCount) {
        eventEnd = eventList[eventIndex].time;
        eventLength = eventEnd - eventStart;
    } else {
        // The final entry lasts for ever: its window is empty.
        eventEnd = eventStart;
        eventLength = 0.0f;
    }
}

}  // namespace

bool timelineEnded(const Table<Event>& events, int index)
{
    return index >= events.size() || (index > 0 && events[index - 1].func == nullptr);
}

bool entryDue(const Table<Event>& events, int index, float seconds)
{
    return !timelineEnded(events, index) && seconds >= events[index].time;
}

int millisecondsBetween(long originSeconds, long originMicroseconds, long seconds, long microseconds)
{
    double now = seconds * 1000.0 + microseconds / 1000.0;
    double origin = originSeconds * 1000.0 + originMicroseconds / 1000.0;
    return static_cast<int>(now - origin);
}

void setTimeSource(TimeSource source)
{
    showClock.source = source ? source : steadyClock;
    showClock.started = false;
}

void setClockReader(ClockReader reader)
{
    systemClock = reader ? reader : clock_gettime;
}

int currentTime()
{
    long seconds, microseconds;
    showClock.source(seconds, microseconds);
    if (!showClock.started) {
        showClock.started = true;
        showClock.originSeconds = seconds;
        showClock.originMicroseconds = microseconds;
    }
    return millisecondsBetween(showClock.originSeconds, showClock.originMicroseconds, seconds, microseconds);
}

void demo_init()
{
    for (const Scene& scene : sceneList) scene.load();
    if (!NOSOUND) {
        SND_Init(0);
        SND_Load(const_cast<char*>("data/music.xm"));
    }
    eventIndex = 0;
    if (!NOSOUND) SND_Play();
    timer_current = timer_last = currentTime();
}

namespace {

void readFrameClock()
{
    timer_last = timer_current;
    timer_current = currentTime();
    timer_float = timer_current / 1000.0f;
    timer_delta = (timer_current - timer_last) / 1000.0f;
}

}  // namespace

bool demo_draw()
{
    readFrameClock();
    takeDueEntry();
    if (eventFunc == nullptr) return false;
    eventFunc();
    fade();
    return true;
}

void demo_loop()
{
    if (demo_draw()) frameSwap();
}

void demo_skip()
{
    readFrameClock();
    takeDueEntry();
    if (eventFunc == nullptr) return;
    const TimelineFunction* current = timelineFunction(eventFunc);
    if (current && current->step) current->step();
    advanceFade();
}

void demo_shutdown()
{
    std::puts("Shutdown...");
    if (!NOSOUND) SND_Exit();
    for (const Scene& scene : sceneList) scene.exit();
}
