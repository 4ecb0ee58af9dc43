#include "capture/readback.h"

#include "base/gl.h"
#include "core/player.h"
#include "core/startup.h"
#include "desktop/window.h"

namespace {

struct Window {
    int width = 0, height = 0;  // pixels
};
Window window;

void readBack(GLenum format, unsigned char* pixels)
{
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window.width, window.height, format, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void openShow(int width, int height, int fps)
{
    window.width = width, window.height = height;
    openOfflineWindow("vorne-capture", width, height);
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
