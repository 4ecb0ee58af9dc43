// The toolkit calls the show's start-up and frame loop make, for the
// browser: Emscripten's GLUT, plus the three calls of the desktop's toolkit
// that it lacks (defined in the web platform's toolkit.cpp).
#pragma once
#include <cstdarg>

#define GLUT_RGBA 0x0000
#define GLUT_DOUBLE 0x0002
#define GLUT_DEPTH 0x0010
#define GLUT_KEY_F4 0x0004
#define GLUT_ACTIVE_ALT 0x0004
#define GLUT_CURSOR_NONE 0x0065
#define GLUT_KEY_REPEAT_OFF 0x0000

extern "C" {
void glutInit(int* argc, char** argv);
void glutInitDisplayMode(unsigned int mode);
void glutInitWindowSize(int width, int height);
int glutCreateWindow(const char* title);
void glutFullScreen();
void glutSetCursor(int cursor);
void glutDisplayFunc(void (*callback)());
void glutIdleFunc(void (*callback)());
void glutReshapeFunc(void (*callback)(int, int));
void glutKeyboardFunc(void (*callback)(unsigned char, int, int));
void glutKeyboardUpFunc(void (*callback)(unsigned char, int, int));
void glutSpecialFunc(void (*callback)(int, int, int));
void glutSpecialUpFunc(void (*callback)(int, int, int));
int glutGetModifiers();
void glutPostRedisplay();
void glutSwapBuffers();
void glutMainLoop();
}

// Not in the browser's GLUT, and nothing to do there: the error hook (the
// browser's toolkit reports no errors; a window without WebGL 2 fails when
// the extensions are loaded), key repeat (only Escape acts, once) and one
// turn of the event loop (the browser dispatches events between frames).
void glutInitErrorFunc(void (*callback)(const char* format, va_list args));
void glutSetKeyRepeat(int mode);
void glutMainLoopEvent();
