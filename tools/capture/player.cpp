#include "capture/player.h"

#include "base/gl.h"
#include "core/startup.h"
#include "core/timeline.h"

#include <GL/freeglut.h>

namespace {

struct Player {
    int width = 0, height = 0;
    int fps = 30;
    long frame = 0;          // the frame being played
    FrameHooks hooks;
    bool swapped = false;
};
Player player;

void readVirtualClock(long& seconds, long& microseconds)
{
    fixedStepReading(player.frame, player.fps, seconds, microseconds);
}

void swapWithHooks()
{
    if (player.hooks.beforeSwap) player.hooks.beforeSwap(player.hooks.context);
    player.swapped = true;
    if (player.hooks.show) glutSwapBuffers();
}

}  // namespace

void openShow(int width, int height, int fps)
{
    player.width = width, player.height = height, player.fps = fps;
    openOfflineWindow("vorne-capture", width, height);

    NOSOUND = true;
    setTimeSource(readVirtualClock);
    frameSwap = swapWithHooks;
    player.frame = 0;
    demo_init();
}

bool playFrame(long frame, const FrameHooks& hooks)
{
    player.frame = frame;
    player.hooks = hooks;
    player.swapped = false;
    demo_loop();
    glutMainLoopEvent();
    return player.swapped;
}

void readPixels(bool front, unsigned char* rgb)
{
    glReadBuffer(front ? GL_FRONT : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, player.width, player.height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

void readBackRgba(unsigned char* rgba)
{
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, player.width, player.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
