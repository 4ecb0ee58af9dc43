// Process-wide window, sound and key state, the command line, the toolkit
// callbacks and the GL state of a new window.
#pragma once
#include "base/exit.h"
#include "base/frame.h"

#include <cstdarg>
#include <cstdint>

extern float defaultWidth;   // window width chosen by the command line, pixels
extern float defaultHeight;  // window height chosen by the command line, pixels
extern bool NOSOUND;         // true: the music is never initialised or played
extern bool DEBUG;           // set by "-debug"; nothing reads it
extern uint8_t kbdBuffer[256];  // 1 while the key with that code is held

// The toolkit's fatal errors (no display, no window): the same as FAIL, with
// the text prefixed "GLUT Error: ".
[[noreturn]] void toolkitError(const char* format, va_list args);

// Reads arguments 1..argc-1. Each must equal an option exactly; anything
// else is ignored. Clears fullScreen for "-win".
void readOptions(int argc, char** argv, bool& fullScreen);

void kbdfunc(unsigned char key, int x, int y);
void kbdupfunc(unsigned char key, int x, int y);
void specialfunc(int key, int x, int y);
void specialupfunc(int key, int x, int y);
void reshape(int w, int h);
void idlefunc();

// The GL state of a window that has just been made current: the initial
// render state, one black frame shown while the assets load, then 2D
// texturing with textures multiplied by the current colour. The demo, the
// offline renderer and the test context all start from it.
void initWindowState();

// For the programs that play the show live: starts the toolkit under the
// name `name` with a command line of its own (so toolkit options on the real
// one, a display or a geometry, have no effect), reads the demo's options
// from `argv`, and opens the window at their size, or at width x height
// when those are positive, full screen unless "-win". The caller loads the
// GL extensions and registers its callbacks next.
void openLiveWindow(const char* name, int argc, char** argv, int width = 0, int height = 0);

// Loads the GL extensions of the current window; ends the program through
// FAIL if they cannot be loaded.
void loadExtensions();

// For the offline tools: opens a window of width x height pixels for a
// program called `name` (no full screen, toolkit callbacks left empty but
// reshape), loads the GL extensions, lets the window system settle, stores
// the size and sets the window state as the demo does. A failure ends the
// program through FAIL.
void openOfflineWindow(const char* name, int width, int height);
