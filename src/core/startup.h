// Process-wide window, sound and key state, the command line, the toolkit
// callbacks and the exit message that every way out of the process prints.
#pragma once
#include <cstdarg>
#include <cstdint>

extern float defaultWidth;   // window width chosen by the command line, pixels
extern float defaultHeight;  // window height chosen by the command line, pixels
extern float screenWidth;    // drawable width in pixels, follows every reshape
extern float screenHeight;   // drawable height in pixels, follows every reshape
extern bool NOSOUND;         // true: the music is never initialised or played
extern bool DEBUG;           // set by "-debug"; nothing reads it
extern uint8_t kbdBuffer[256];  // 1 while the key with that code is held

// Puts the title line into the exit message.
void initialize();
// Exit handler: prints the exit message and one newline on standard output.
void shutdown();
// Replaces the exit message with the formatted text (cut to 1023 characters)
// and ends the process with status 255. The text is printed by shutdown().
[[noreturn]] void FAIL(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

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
