#include "preview/player.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "base/gl.h"
#include "core/replay.h"
#include "core/show.h"
#include "core/sound.h"
#include "core/startup.h"
#include "core/timeline.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace preview {

void (*overlay)() = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

struct Player {
    int fps = 60;
    ShowState start;          // before frame 0
    long clockFrame = 0;      // the frame the clock reports: the one being played
    long played = -1;         // the last frame played or passed over; -1: none
    bool drewPlayed = false;  // that frame was drawn, so the back buffer holds it
    long shown = 0;           // the frame on screen
    bool swapping = true;     // frames drawn now are shown
    bool paused = false;
    bool looping = false;
    long loopFirst = 0, loopEnd = 0;
    long anchorFrame = 0;     // shown at anchorTime; playing goes on from there
    Clock::time_point anchorTime;
    double frameMs = 0;
};
Player player;

// The same clock as vorne-capture's, so that frame k shows what it renders.
void readFrameClock(long& seconds, long& microseconds)
{
    fixedStepReading(player.clockFrame, player.fps, seconds, microseconds);
}

void swapFrame()
{
    if (!player.swapping) return;
    if (overlay) overlay();
    glutSwapBuffers();
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void passOver(long frame)
{
    player.clockFrame = frame;
    demo_skip();
    player.played = frame;
    player.drewPlayed = false;
}

// Draws the next frame; `show` clear: into the back buffer only.
void draw(long frame, bool show)
{
    Clock::time_point started = Clock::now();
    player.clockFrame = frame;
    player.swapping = show;
    demo_loop();
    player.swapping = true;
    player.played = frame;
    player.drewPlayed = true;
    if (show) player.frameMs = millisecondsSince(started);
}

// Plays on to `frame` without drawing, from the start again if the show is
// already past it.
void passOverTo(long frame)
{
    if (player.played > frame) {
        restoreShow(player.start);
        player.played = -1;
        player.drewPlayed = false;
    }
    for (long f = player.played + 1; f <= frame; f++) passOver(f);
}

// Whether frame `frame` draws no scene, only a fade trigger's overlay over
// what the back buffer holds. The show has played up to frame - 2; the two
// frames are tried on its state, which is then put back.
bool onlyArmsAFade(long frame)
{
    const ShowState saved = saveShow();
    const auto player0 = player;
    passOver(frame - 1);
    passOver(frame);
    const TimelineFunction* current = timelineFunction(eventFunc);
    const bool trigger = current && current->kind == FunctionKind::FadeTrigger;
    restoreShow(saved);
    player = player0;
    return trigger;
}

// Puts `frame`'s picture on screen with the state playing from 0 reaches.
// Every scene clears the frame before it draws, but a frame that only arms
// a fade lays its overlay over the back buffer, which holds the frame
// before it when the show is played from 0: that one is drawn too, unshown,
// unless it has just been drawn. From the end frame on nothing is drawn and
// the last drawn picture stays, so that one is drawn.
void replayTo(long frame)
{
    frame = std::clamp(frame, 0L, finalEntryFrame());
    const long picture = std::min(frame, finalEntryFrame() - 1);
    if (player.played != picture - 1 || !player.drewPlayed) {
        passOverTo(picture - 2);
        if (picture == 0)
            SR::clear(0.0f, 0.0f, 0.0f, 1.0f);  // as start-up leaves the back buffer
        else if (onlyArmsAFade(picture))
            draw(picture - 1, false);
        else
            passOver(picture - 1);
    }
    draw(picture, true);
    for (long f = picture + 1; f <= frame; f++) passOver(f);
    player.shown = frame;
}

void anchor()
{
    player.anchorFrame = player.shown;
    player.anchorTime = Clock::now();
}

// Puts the music at the time of the frame on screen.
void moveMusic()
{
    if (!NOSOUND) SND_Seek(secondsOf(player.shown));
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
    player.fps = fps;
    player.clockFrame = 0;
    player.played = -1;
    setTimeSource(readFrameClock);
    frameSwap = swapFrame;
    demo_init();
    player.start = saveShow();
    anchor();
}

long frameAt(double seconds)
{
    return ::frameAt(seconds, player.fps);
}

double secondsOf(long frame)
{
    return static_cast<double>(frame) / player.fps;
}

long finalEntryFrame()
{
    return frameAt(showLength);
}

void seek(long frame)
{
    Clock::time_point started = Clock::now();
    replayTo(frame);
    moveMusic();
    anchor();
    double ms = millisecondsSince(started);
    report("seek to %.3f s (frame %ld) in %.1f ms, %s\n", secondsOf(player.shown), player.shown, ms,
           musicText());
}

void step()
{
    setPaused(true);
    replayTo(player.shown + 1);
    moveMusic();
    report("step to %.3f s (frame %ld), %s\n", secondsOf(player.shown), player.shown, musicText());
}

void redraw()
{
    replayTo(player.shown);
}

void setPaused(bool paused)
{
    if (paused == player.paused) return;
    player.paused = paused;
    if (!NOSOUND) SND_Pause(paused);
    moveMusic();
    anchor();
    report("%s at %.3f s, %s\n", paused ? "paused" : "playing", secondsOf(player.shown), musicText());
}

void setLoop(bool on, long first, long end)
{
    player.looping = on && first < end;
    player.loopFirst = first;
    player.loopEnd = end;
    if (player.looping)
        report("loop %.3f s to %.3f s\n", secondsOf(first), secondsOf(end));
    else
        report("loop off\n");
}

double tick()
{
    if (player.paused) return 0.02;
    long due = player.anchorFrame +
               static_cast<long>(std::floor(std::chrono::duration<double>(Clock::now() - player.anchorTime).count() *
                                            player.fps));
    if (player.looping && player.shown < player.loopEnd && due >= player.loopEnd) {
        replayTo(player.loopFirst);
        moveMusic();
        anchor();
        report("loop back to %.3f s, %s\n", secondsOf(player.shown), musicText());
        return 0;
    }
    if (due >= finalEntryFrame()) {
        replayTo(finalEntryFrame());
        report("end of the show\n");
        setPaused(true);
        return 0;
    }
    if (due <= player.shown) return secondsOf(player.shown + 1 - player.anchorFrame) -
                                    std::chrono::duration<double>(Clock::now() - player.anchorTime).count();
    replayTo(due);
    return 0;
}

Status status()
{
    Status s;
    s.frame = player.shown;
    s.seconds = secondsOf(player.shown);
    s.paused = player.paused;
    s.looping = player.looping;
    s.loopStart = secondsOf(player.loopFirst);
    s.loopEnd = secondsOf(player.loopEnd);
    s.entry = eventFunc ? eventFunctionName(eventFunc) : "end";
    s.frameMs = player.frameMs;
    return s;
}

}  // namespace preview
