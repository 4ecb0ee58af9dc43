#include "core/player.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "core/replay.h"
#include "core/show.h"
#include "core/timeline.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace player {

namespace {

// A millionth of a frame: times written in decimals stay on their frame.
constexpr double frameSlack = 1e-6;

struct Player {
    int fps = 30;
    long clockFrame = 0;    // the frame the clock reads: the one being played
    long played = -1;       // the last frame played or passed over; -1: none
    long inBackBuffer = -1; // the frame whose picture the back buffer holds; -1: none known
    long onScreen = -1;     // the frame whose picture is on screen; -1: none known
    ShowState start;        // before frame 0
    ShowState beforePlayed; // before frame `played`, after the one before it
};
Player state;

void readFrameClock(long& seconds, long& microseconds)
{
    frameReading(state.clockFrame, state.fps, seconds, microseconds);
}

// The next frame, passed over or drawn; the state before it is kept, so
// that the frame before a picture can still be drawn when it turns out to
// be needed.
void passOver(long frame)
{
    assert(frame == state.played + 1);
    state.beforePlayed = saveShow();
    state.clockFrame = frame;
    demo_skip();
    state.played = frame;
}

void draw(long frame)
{
    assert(frame == state.played + 1);
    state.beforePlayed = saveShow();
    state.clockFrame = frame;
    // The show's first frame lays its fade over the black that start-up
    // leaves in the back buffer.
    if (frame == 0) SR::clear(0.0f, 0.0f, 0.0f, 1.0f);
    if (demo_draw()) state.inBackBuffer = frame;
    state.played = frame;
}

// The frame whose picture frame `frame` shows: itself, or from the end on
// the last frame drawn before it.
long pictureOf(long frame)
{
    return std::min(std::max(frame, 0L), endFrame() - 1);
}

void rewind()
{
    restoreShow(state.start);
    state.played = -1;
}

// Back to the state before the last frame played.
void stepBack()
{
    assert(state.played >= 0);
    restoreShow(state.beforePlayed);
    state.played--;
}

// Whether frame `frame` only arms a fade, drawing no scene, when the show
// stands at most two frames before it. The frames up to it are tried and
// the state is put back.
bool onlyArmsAFade(long frame)
{
    assert(state.played < frame && state.played >= frame - 2);
    const Player saved = state;
    const ShowState show = saveShow();
    while (state.played < frame) passOver(state.played + 1);
    const TimelineFunction* current = timelineFunction(eventFunc);
    const bool trigger = current && current->kind == FunctionKind::FadeTrigger;
    restoreShow(show);
    state = saved;
    return trigger;
}

// Draws frame `picture` (before the end) as playing from 0 draws it: from
// the state after the frame before it, over that frame's picture.
void drawPicture(long picture)
{
    if (state.played >= picture) rewind();
    if (state.played < picture - 2) passOverTo(picture - 2);
    const bool holdsBefore = picture > 0 && state.inBackBuffer == picture - 1;
    if (picture > 0 && !holdsBefore && onlyArmsAFade(picture)) {
        if (state.played == picture - 1) stepBack();
        draw(picture - 1);
    } else {
        passOverTo(picture - 1);
    }
    draw(picture);
}

}  // namespace

void frameReading(long frame, int fps, long& seconds, long& microseconds)
{
    const long origin = 1000000;
    long long us = frame * 1000000LL / fps;
    seconds = origin + static_cast<long>(us / 1000000);
    microseconds = static_cast<long>(us % 1000000);
}

long frameAt(double seconds, int fps)
{
    return static_cast<long>(std::ceil(seconds * fps - frameSlack));
}

long frameDueAt(double seconds, int fps)
{
    return static_cast<long>(std::floor(seconds * fps + frameSlack));
}

std::vector<long> entryFrames(int fps, const Table<Event>& events)
{
    std::vector<long> frames;
    long originSeconds, originMicroseconds;
    frameReading(0, fps, originSeconds, originMicroseconds);
    int index = 0;
    for (long frame = 0; !timelineEnded(events, index); frame++) {
        long seconds, microseconds;
        frameReading(frame, fps, seconds, microseconds);
        // The frame clock's own arithmetic: whole milliseconds, then a float.
        const float time = millisecondsBetween(originSeconds, originMicroseconds, seconds, microseconds) / 1000.0f;
        if (!entryDue(events, index, time)) continue;
        frames.push_back(frame);
        index++;
    }
    return frames;
}

std::vector<ChapterStart> chapterStarts(int fps, const Table<Event>& events)
{
    std::vector<ChapterStart> starts;
    const std::vector<long> frames = entryFrames(fps, events);
    for (size_t index = 0; index < frames.size(); index++)
        if (events[int(index)].chapter) starts.push_back({frames[index], events[int(index)].chapter});
    return starts;
}

void open(int fps)
{
    assert(fps > 0);
    state = Player{};
    state.fps = fps;
    setTimeSource(readFrameClock);
    demo_init();
    state.start = saveShow();
}

int fps()
{
    return state.fps;
}

long frameAt(double seconds)
{
    return frameAt(seconds, state.fps);
}

long frameDueAt(double seconds)
{
    return frameDueAt(seconds, state.fps);
}

double secondsOf(long frame)
{
    return static_cast<double>(frame) / state.fps;
}

long endFrame()
{
    return frameAt(showLength);
}

void passOverTo(long frame)
{
    if (state.played > frame) rewind();
    while (state.played < frame) passOver(state.played + 1);
}

bool drawFrame(long frame)
{
    frame = std::max(frame, 0L);
    const long picture = pictureOf(frame);
    const bool drawn = state.inBackBuffer != picture;
    if (drawn) drawPicture(picture);
    passOverTo(frame);
    return drawn && frame == picture;
}

bool showFrame(long frame, void (*overlay)())
{
    if (state.onScreen == pictureOf(frame)) {
        passOverTo(std::max(frame, 0L));
        return false;
    }
    const bool drawn = drawFrame(frame);
    if (overlay) overlay();
    frameSwap();
    state.onScreen = pictureOf(frame);
    state.inBackBuffer = -1;
    return drawn;
}

void forgetPictures()
{
    state.inBackBuffer = -1;
    state.onScreen = -1;
}

long played()
{
    return state.played;
}

void setCalm(bool on)
{
    if (calmVersion != on) forgetPictures();
    calmVersion = on;
}

bool calm()
{
    return calmVersion;
}

}  // namespace player
