// The desktop's window on GLUT (freeglut): opening it for the programs that
// play the show live and for the offline tools, the toolkit's errors, and
// the callbacks whose work needs the toolkit.
#pragma once
#include <cstdarg>

// The toolkit's fatal errors (no display, no window): the same as FAIL, with
// the text prefixed "GLUT Error: ".
[[noreturn]] void toolkitError(const char* format, va_list args);

// The special-key callback: the show's special key with the modifiers the
// toolkit reports for it.
void specialfunc(int key, int x, int y);
// The idle callback: asks for the next frame at once, without a rate limit.
void idlefunc();

// For the programs that play the show live: starts the toolkit under the
// name `name` with a command line of its own (so toolkit options on the real
// one, a display or a geometry, have no effect), reads the demo's options
// from `argv`, and opens the window at their size, or at width x height
// when those are positive, full screen unless "-win". Installs the
// toolkit's swap as frameSwap. The caller loads the GL extensions and
// registers its callbacks next.
void openLiveWindow(const char* name, int argc, char** argv, int width = 0, int height = 0);

// For the offline tools: opens a window of width x height pixels for a
// program called `name` (no full screen, toolkit callbacks left empty but
// reshape), loads the GL extensions, lets the window system settle, stores
// the size and sets the window state as the demo does. A failure ends the
// program through FAIL.
void openOfflineWindow(const char* name, int width, int height);
