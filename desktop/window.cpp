#include "desktop/window.h"

#include "base/gl.h"
#include "core/startup.h"

#include <GL/freeglut.h>

#include <cstdio>

void toolkitError(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    FAIL("GLUT Error: %s\n", text);
}

void specialfunc(int key, int, int)
{
    specialKeyDown(key, glutGetModifiers());
}

void idlefunc()
{
    glutPostRedisplay();
}

namespace {

// Starts the toolkit with a command line of its own: the program's name alone.
void startToolkit(const char* name)
{
    char program[64];
    std::snprintf(program, sizeof program, "%s", name);
    char* argv[] = {program, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
}

void createWindow(int width, int height)
{
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("win");
    frameSwap = glutSwapBuffers;
}

}  // namespace

void openLiveWindow(const char* name, int argc, char** argv, int width, int height)
{
    glutInitErrorFunc(toolkitError);
    startToolkit(name);
    bool fullScreen = true;
    readOptions(argc, argv, fullScreen);
    if (width > 0 && height > 0) defaultWidth = static_cast<float>(width), defaultHeight = static_cast<float>(height);
    screenWidth = defaultWidth;
    screenHeight = defaultHeight;
    createWindow(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    if (fullScreen) glutFullScreen();
}

void openOfflineWindow(const char* name, int width, int height)
{
    startToolkit(name);
    createWindow(width, height);
    loadExtensions();
    glutDisplayFunc([] {});
    glutReshapeFunc(reshape);
    for (int i = 0; i < 10; i++) glutMainLoopEvent();
    reshape(width, height);
    initWindowState();
}
