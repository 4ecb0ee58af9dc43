#include "core/startup.h"

#include "assets/render_state.h"
#include "base/gl.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

float defaultWidth = 800.0f;
float defaultHeight = 600.0f;
bool NOSOUND = false;
bool DEBUG = true;
uint8_t kbdBuffer[256];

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

void specialKeyDown(int key, int modifiers)
{
    if (key == keyF4 && modifiers == modifierAlt) std::exit(0);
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

void beginStartUp()
{
    std::atexit(shutdown);
    initialize();
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::memset(kbdBuffer, 0, sizeof kbdBuffer);
}

void loadExtensions()
{
    GLenum result = glewInit();
    if (result != GLEW_OK) FAIL("GLEW Error: %s\n", glewGetErrorString(result));
}

void loadExtensionsAndSayWhich()
{
    loadExtensions();
    std::printf("Using GLEW %s\n", glewGetString(GLEW_VERSION));
}

void initWindowState()
{
    assert(frameSwap && "the platform installs its swap as it opens the window");
    SR::init();
    SR::clear(0, 0, 0, 1);
    frameSwap();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
