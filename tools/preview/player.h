// The show's player paced live against the wall clock, with its music:
// frame k is shown k / fps seconds after frame 0, as vorne-capture renders
// it. Frames that come due while an earlier one is still being drawn are
// passed over without drawing, so the scenes' state always is that of
// playing every frame from 0; any frame can be reached at once (the
// player's seek).
#pragma once
#include <cstdio>

namespace preview {

// Where the player stands and how it plays, for the overlay and the keys.
struct Status {
    long frame = 0;        // the frame on screen
    double seconds = 0;    // its show time
    bool paused = false;
    bool looping = false;
    double loopStart = 0, loopEnd = 0;  // seconds, while looping
    const char* entry = "";             // the current timeline function
    double frameMs = 0;                 // time the last drawn frame took
};

// Opens the player at `fps` (it loads the show and starts the music unless
// NOSOUND, as the demo does). The window and its GL state must exist.
void open(int fps);

// Shows frame `frame` (clamped to 0..player::endFrame()): the picture vorne-capture
// renders for it, and the state that playing from 0 reaches. The music
// moves to its time; playing goes on from there.
void seek(long frame);
// Pauses and shows the next frame.
void step();
// Draws the frame on screen again, as it was (after an expose, or with the
// overlay switched).
void redraw();

// Pauses or resumes picture and music together.
void setPaused(bool paused);
// Loops frames [first, end) while on: playing that reaches `end` from
// before it jumps back to `first`. A seek past the range leaves it.
void setLoop(bool on, long first = 0, long end = 0);

// While playing: shows the frame that is due now, passing over those that
// were missed; at the loop's end jumps back to its start, at the show's end
// pauses. Returns the seconds until the next frame is due (0 if one was
// drawn), so the caller can wait.
double tick();

// Drawn over every frame before it is shown, or null.
extern void (*overlay)();

Status status();

// Prints one line of what the player did on reportTo (standard output by
// default; null: nowhere).
void report(const char* format, ...);
extern FILE* reportTo;

}  // namespace preview
