// Process-wide window, sound and key state, the command line, the show's
// keys and the start-up steps that every program playing the show takes
// around its window. Knows no toolkit: the platform (desktop/ on GLUT,
// web/platform/ in the browser) opens the window, delivers the keys and
// installs the swap that shows a frame.
#pragma once
#include "base/exit.h"
#include "base/frame.h"

#include <cstdint>

extern float defaultWidth;   // window width chosen by the command line, pixels
extern float defaultHeight;  // window height chosen by the command line, pixels
extern bool NOSOUND;         // true: the music is never initialised or played
extern bool DEBUG;           // set by "-debug"; nothing reads it
extern uint8_t kbdBuffer[256];  // 1 while the key with that code is held

// A key's codes as both platforms' toolkits deliver them.
constexpr int keyF4 = 4;        // the special-key code of F4
constexpr int modifierAlt = 4;  // the modifier mask of Alt, the only one held

// Reads arguments 1..argc-1. Each must equal an option exactly; anything
// else is ignored. Clears fullScreen for "-win".
void readOptions(int argc, char** argv, bool& fullScreen);

// The key callbacks. Ordinary and special keys share one table, which a
// special code outside 0..255 never touches. Escape ends the program with
// status 0.
void kbdfunc(unsigned char key, int x, int y);
void kbdupfunc(unsigned char key, int x, int y);
void specialupfunc(int key, int x, int y);
// A special key pressed while the modifier mask is `modifiers`: Alt+F4 with
// no other modifier ends the program with status 0 and leaves the table
// alone; any other key is held in the table.
void specialKeyDown(int key, int modifiers);

// A new drawable size: stored in screenWidth and screenHeight, and the
// viewport covers it. The projection is not touched.
void reshape(int w, int h);

// The first steps of a program that plays the show, before its window
// opens: the exit handler, the title line as the exit message, standard
// output line by line (so that its lines keep their order among what the
// libraries print on standard error), and an empty key table.
void beginStartUp();

// Loads the GL extensions of the current window; ends the program through
// FAIL ("GLEW Error: ...") if they cannot be loaded.
void loadExtensions();
// For the programs that play the show live: loads the extensions and says
// which loader is in use ("Using GLEW ...").
void loadExtensionsAndSayWhich();

// The GL state of a window that has just been made current: the initial
// render state, one black frame shown (with frameSwap, which the platform
// installs as it opens the window) while the assets load, then 2D
// texturing with textures multiplied by the current colour. The demo, the
// offline renderer and the test context all start from it.
void initWindowState();
