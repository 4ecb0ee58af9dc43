// The desktop toolkit's calls that the browser's GLUT lacks.
#include <GL/freeglut.h>

void glutInitErrorFunc(void (*)(const char*, va_list)) {}

void glutSetKeyRepeat(int) {}

void glutMainLoopEvent() {}
