#include "capture/readback.h"

#include "base/gl.h"
#include "capture/supersample.h"
#include "core/player.h"
#include "core/startup.h"
#include "desktop/window.h"

namespace {

struct Window {
    int width = 0, height = 0;  // pixels of a frame read back
    bool supersampled = false;  // the window is larger and its blocks are averaged into the frame
};
Window window;

void readBack(GLenum format, unsigned char* pixels)
{
    if (window.supersampled) return readAveraged(format, pixels);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window.width, window.height, format, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void openShow(int width, int height, int fps, int supersample)
{
    window.width = width, window.height = height;
    window.supersampled = supersample > 1;
    openOfflineWindow("vorne-capture", width, height);
    if (window.supersampled) openSupersampling(width, height, supersample);
    NOSOUND = true;
    player::open(fps);
}

void readPixels(unsigned char* rgb)
{
    readBack(GL_RGB, rgb);
}

void readBackRgba(unsigned char* rgba)
{
    readBack(GL_RGBA, rgba);
}
