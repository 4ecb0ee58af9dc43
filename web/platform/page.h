// The page around the program: what it was asked to do (its parameters),
// the music it plays through Web Audio, and what the program reports back
// (frames drawn, the still, the end).
#pragma once

// What the page was asked to do, as its script settled it from the address
// and its defaults (web/page/settings.js, the one place for both); the
// program keeps no defaults of its own.
struct PageOptions {
    bool sound;         // false for ?nosound and for stills
    bool antialias;     // the canvas anti-aliased where the browser can; false for ?noantialias
    bool calm;          // the show's calm version: ?calm, the Reduce flashing switch
    double at;          // ?at=S: show time to start at, seconds, 0..showLength
    double still;       // ?still=S: the one frame to draw; negative: play
    int fps;            // ?fps=N: the frame step of play, seeks and stills, 1..240
    int width, height;  // drawing size in pixels: a still's ?size, or the picture's on screen
};
PageOptions pageOptions();

// The soundtrack through Web Audio: starts it at `seconds` from its start;
// stops it. Nothing happens when the page has no soundtrack.
void startAudio(double seconds);
void stopAudio();
// Seconds of the soundtrack played: the audio clock while it plays, the
// page's clock from the start otherwise. Never goes backwards.
double audioClock();

// After each frame the show drew: its show time, the current timeline
// function's name and that entry's time, for the page's figures and the tests.
void reportFrame(double seconds, const char* entry, double entryStart);
// The still's pixels, RGBA, rows bottom-up.
void reportStill(const unsigned char* rgba, int width, int height, double seconds);

// Tells the page that what the program prints from now on is its exit
// message; an exit handler that runs before the one that prints it.
void exitMessageFollows();

// Whether the program stays alive when a callback of the page returns (true
// between frames while the show plays). Released, an exit() in the show's
// code ends the program as on the desktop: exit handlers, then the page
// learns the status; held, the browser's runtime would skip both.
void holdRuntime(bool hold);

// Called by the page, not by the program (exported from the WebAssembly):
// pageChapters hands the page, through VORNE.chapter(frame, name), the frame
// on which each chapter of the show begins on a step of `fps` frames a
// second; pageShowLength is the show's length in seconds.
extern "C" void pageChapters(int fps);
extern "C" double pageShowLength();
// The page gave the canvas a new size (which clears it): the next frame
// draws its picture again, even if the show is paused.
extern "C" void pageCanvasResized();
// The viewer switched Reduce flashing on (1) or off (0): the show plays on
// in its calm version or as made, the frame on screen drawn again.
extern "C" void pageSetCalm(int on);
