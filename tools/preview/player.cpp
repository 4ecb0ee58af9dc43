#include "preview/player.h"

#include "core/player.h"
#include "core/show.h"
#include "core/sound.h"
#include "core/startup.h"
#include "core/timeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace preview {

void (*overlay)() = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

struct Pacing {
    long shown = 0;           // the frame on screen
    bool paused = false;
    bool looping = false;
    long loopFirst = 0, loopEnd = 0;
    long anchorFrame = 0;     // shown at anchorTime; playing goes on from there
    Clock::time_point anchorTime;
    double frameMs = 0;       // time the last frame shown took to draw
};
Pacing pacing;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Puts `frame`'s picture on screen, with the overlay over it, and the state
// that playing from 0 reaches.
void show(long frame)
{
    frame = std::clamp(frame, 0L, player::endFrame());
    Clock::time_point started = Clock::now();
    if (player::showFrame(frame, overlay)) pacing.frameMs = millisecondsSince(started);
    pacing.shown = frame;
}

void anchor()
{
    pacing.anchorFrame = pacing.shown;
    pacing.anchorTime = Clock::now();
}

// Puts the music at the time of the frame on screen.
void moveMusic()
{
    if (!NOSOUND) SND_Seek(player::secondsOf(pacing.shown));
}

// "music at 12.000 s", or that there is none.
const char* musicText()
{
    static char text[48];
    if (NOSOUND) return "no music";
    std::snprintf(text, sizeof text, "music at %.3f s", SND_Position());
    return text;
}

}  // namespace

FILE* reportTo = stdout;

void report(const char* format, ...)
{
    if (!reportTo) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(reportTo, format, args);
    va_end(args);
    std::fflush(reportTo);
}

void open(int fps)
{
    pacing = Pacing{};
    player::open(fps);
    anchor();
}

void seek(long frame)
{
    Clock::time_point started = Clock::now();
    player::forgetPictures();  // a seek draws its frame, also the one on screen
    show(frame);
    moveMusic();
    anchor();
    double ms = millisecondsSince(started);
    report("seek to %.3f s (frame %ld) in %.1f ms, %s\n", player::secondsOf(pacing.shown), pacing.shown, ms,
           musicText());
}

void step()
{
    setPaused(true);
    show(pacing.shown + 1);
    moveMusic();
    report("step to %.3f s (frame %ld), %s\n", player::secondsOf(pacing.shown), pacing.shown, musicText());
}

void redraw()
{
    player::forgetPictures();
    show(pacing.shown);
}

void setPaused(bool paused)
{
    if (paused == pacing.paused) return;
    pacing.paused = paused;
    if (!NOSOUND) SND_Pause(paused);
    moveMusic();
    anchor();
    report("%s at %.3f s, %s\n", paused ? "paused" : "playing", player::secondsOf(pacing.shown), musicText());
}

void setLoop(bool on, long first, long end)
{
    pacing.looping = on && first < end;
    pacing.loopFirst = first;
    pacing.loopEnd = end;
    if (pacing.looping)
        report("loop %.3f s to %.3f s\n", player::secondsOf(first), player::secondsOf(end));
    else
        report("loop off\n");
}

double tick()
{
    if (pacing.paused) return 0.02;
    const double playing = std::chrono::duration<double>(Clock::now() - pacing.anchorTime).count();
    const long due = pacing.anchorFrame + player::frameDueAt(playing);
    if (pacing.looping && pacing.shown < pacing.loopEnd && due >= pacing.loopEnd) {
        show(pacing.loopFirst);
        moveMusic();
        anchor();
        report("loop back to %.3f s, %s\n", player::secondsOf(pacing.shown), musicText());
        return 0;
    }
    if (due >= player::endFrame()) {
        show(player::endFrame());
        report("end of the show\n");
        setPaused(true);
        return 0;
    }
    if (due <= pacing.shown) return player::secondsOf(pacing.shown + 1 - pacing.anchorFrame) - playing;
    show(due);
    return 0;
}

Status status()
{
    Status s;
    s.frame = pacing.shown;
    s.seconds = player::secondsOf(pacing.shown);
    s.paused = pacing.paused;
    s.looping = pacing.looping;
    s.loopStart = player::secondsOf(pacing.loopFirst);
    s.loopEnd = player::secondsOf(pacing.loopEnd);
    s.entry = eventFunc ? eventFunctionName(eventFunc) : "end";
    s.frameMs = pacing.frameMs;
    return s;
}

}  // namespace preview
