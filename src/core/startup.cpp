#include "core/startup.h"

#include "core/gl.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

float defaultWidth = 800.0f;
float defaultHeight = 600.0f;
float screenWidth = defaultWidth;
float screenHeight = defaultHeight;
bool NOSOUND = false;
bool DEBUG = true;
uint8_t kbdBuffer[256];

static char error_msg[1024];

void initialize()
{
    std::strcpy(error_msg, "VORNE by DRUMVEX.\n");
}

void shutdown()
{
    std::puts(error_msg);
}

void FAIL(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(error_msg, sizeof error_msg, format, args);
    va_end(args);
    std::exit(-1);
}

void toolkitError(const char* format, va_list args)
{
    const char prefix[] = "GLUT Error: ";
    std::strcpy(error_msg, prefix);
    size_t used = sizeof prefix - 1;
    std::vsnprintf(error_msg + used, sizeof error_msg - used, format, args);
    used = std::strlen(error_msg);
    if (used + 1 < sizeof error_msg) std::strcpy(error_msg + used, "\n");
    std::exit(-1);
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
