#include "window.h"

#include "base/frame.h"
#include "glut.h"

void openPageWindow(int width, int height, bool antialias)
{
    char program[] = "vorne";
    char* argv[] = {program, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | (antialias ? GLUT_MULTISAMPLE : 0));
    glutInitWindowSize(width, height);
    glutCreateWindow("win");
    frameSwap = glutSwapBuffers;
}
