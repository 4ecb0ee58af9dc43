#include "core/startup.h"

#include "assets/render_state.h"
#include "base/gl.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

float defaultWidth = 800.0f;
float defaultHeight = 600.0f;
bool NOSOUND = false;
bool DEBUG = true;
uint8_t kbdBuffer[256];

void toolkitError(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    FAIL("GLUT Error: %s\n", text);
}

namespace {

struct SizeOption {
    const char* name;
    float width, height;
};

const SizeOption sizeOptions[] = {
    {"-lores", 640.0f, 480.0f},
    {"-medres", 800.0f, 600.0f},
    {"-hires", 1024.0f, 768.0f},
    {"-wide", 1280.0f, 800.0f},
};

}  // namespace

void readOptions(int argc, char** argv, bool& fullScreen)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-win") == 0) fullScreen = false;
        if (std::strcmp(arg, "-nosound") == 0) NOSOUND = true;
        if (std::strcmp(arg, "-debug") == 0) DEBUG = true;
        for (const SizeOption& size : sizeOptions) {
            if (std::strcmp(arg, size.name) == 0) {
                defaultWidth = size.width;
                defaultHeight = size.height;
            }
        }
    }
}

void kbdfunc(unsigned char key, int, int)
{
    kbdBuffer[key] = 1;
    if (key == 27) std::exit(0);
}

void kbdupfunc(unsigned char key, int, int)
{
    kbdBuffer[key] = 0;
}

void specialfunc(int key, int, int)
{
    if (key == GLUT_KEY_F4 && glutGetModifiers() == GLUT_ACTIVE_ALT) std::exit(0);
    if (key >= 0 && key < 256) kbdBuffer[key] = 1;
}

void specialupfunc(int key, int, int)
{
    if (key >= 0 && key < 256) kbdBuffer[key] = 0;
}

void reshape(int w, int h)
{
    screenWidth = static_cast<float>(w);
    screenHeight = static_cast<float>(h);
    glViewport(0, 0, w, h);
}

void idlefunc()
{
    glutPostRedisplay();
}

void initWindowState()
{
    SR::init();
    SR::clear(0, 0, 0, 1);
    glutSwapBuffers();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void openLiveWindow(const char* name, int argc, char** argv, int width, int height)
{
    char program[64];
    std::snprintf(program, sizeof program, "%s", name);
    char* toolkitArgv[] = {program, nullptr};
    int toolkitArgc = 1;
    glutInitErrorFunc(toolkitError);
    glutInit(&toolkitArgc, toolkitArgv);

    bool fullScreen = true;
    readOptions(argc, argv, fullScreen);
    if (width > 0 && height > 0) defaultWidth = static_cast<float>(width), defaultHeight = static_cast<float>(height);
    screenWidth = defaultWidth;
    screenHeight = defaultHeight;

    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    glutCreateWindow("win");
    if (fullScreen) glutFullScreen();
}

void loadExtensions()
{
    GLenum result = glewInit();
    if (result != GLEW_OK) FAIL("GLEW Error: %s\n", glewGetErrorString(result));
}

void openOfflineWindow(const char* name, int width, int height)
{
    char program[64];
    std::snprintf(program, sizeof program, "%s", name);
    char* argv[] = {program, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("win");
    loadExtensions();
    glutDisplayFunc([] {});
    glutReshapeFunc(reshape);
    for (int i = 0; i < 10; i++) glutMainLoopEvent();
    reshape(width, height);
    initWindowState();
}
