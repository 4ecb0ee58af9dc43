// The show played on a fixed frame step: frame k happens at exactly k / fps
// seconds of show time, whatever the real time. Every program that plays
// the show frame by frame (the offline renderer, the preview, soak, the
// page) drives this player; none keeps a clock of its own. Any frame can be
// reached without drawing the ones before it: the show's state is saved
// before frame 0 and put back when a frame lies behind, and the frames in
// between are passed over with the scenes' steps. Every way of reaching a
// frame leaves the picture and the state that playing every frame from 0
// leaves.
#pragma once
#include "core/show.h"

#include <vector>

namespace player {

// The clock's reading of frame `frame` at `fps` frames a second: frame / fps
// seconds past an origin well away from second 0, in whole microseconds,
// so that no step drifts.
void frameReading(long frame, int fps, long& seconds, long& microseconds);
// The first frame at or after `seconds` of show time. A millionth of a
// frame of slack keeps times written in decimals (7.2 s at 30 fps) on their
// frame.
long frameAt(double seconds, int fps);
// The last frame at or before `seconds`: the one on screen when the show has
// played that long. The same slack as frameAt.
long frameDueAt(double seconds, int fps);

// The frame on which each entry of the table is taken on a step of `fps`
// frames a second, one per entry in the table's order: at most one entry a
// frame, as the frame loop takes them. A table that ends without its final
// entry ends the list at its last row.
std::vector<long> entryFrames(int fps, const Table<Event>& events = theShow.events);

// Where each chapter of the show begins on a step of `fps` frames a second:
// the frame on which its entry is taken, one frame after a fade trigger of
// the same time, and so the first frame that shows its picture. In the
// order of the table, up to its final entry (or its last, in a table that
// lacks one).
struct ChapterStart {
    long frame;        // frame number from the show's start
    const char* name;  // the entry's chapter name
};
std::vector<ChapterStart> chapterStarts(int fps, const Table<Event>& events = theShow.events);

// Takes the show's clock, loads the show with demo_init (which starts the
// music unless NOSOUND) and saves its state before frame 0. The window and
// its GL state must exist. Called once.
void open(int fps);

// The open player's step, in frames a second.
int fps();
// frameAt and frameDueAt on that step, and a frame's show time.
long frameAt(double seconds);
long frameDueAt(double seconds);
double secondsOf(long frame);
// The frame that takes the final entry: from it on nothing is drawn and the
// picture is the one before it.
long endFrame();

// Puts the show into its state after frame `frame` without drawing (after
// none for -1), from the start again if it is already past it.
void passOverTo(long frame);

// Puts frame `frame`'s picture into the back buffer and the show into its
// state after that frame. Draws only what the picture needs: the frame
// itself, and the frame before it when the frame only arms a fade (whose
// overlay is laid over the picture before it) and the back buffer does not
// hold that one already. From endFrame() on the picture is the frame
// before it. Returns whether frame `frame` itself was drawn now.
bool drawFrame(long frame);

// Puts frame `frame`'s picture on screen and the show into its state after
// that frame: draws it as drawFrame does, lays `overlay` (if any) over it
// and shows it with frameSwap (the toolkit's swap), unless that picture is
// on screen already, as it is at every frame past the end. What the back
// buffer holds after a swap is not to be relied on, so the player no
// longer counts on it. Returns whether frame `frame` itself was drawn now.
bool showFrame(long frame, void (*overlay)() = nullptr);
// Makes the next drawFrame or showFrame draw its picture even if the back
// buffer or the screen holds it already (after an expose, with another
// overlay, or to draw it another way).
void forgetPictures();

// The last frame played or passed over; -1 before the first.
long played();

// Draws the show in its calm version (on) or as made (off, the
// default) from the next frame drawn on: the same frames, the same state,
// the flashes and fades and the blur's pulse drawn softer (calmVersion). A
// picture already in the back buffer or on screen is drawn again.
void setCalm(bool on);
bool calm();

}  // namespace player
