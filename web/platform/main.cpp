// VORNE in the browser: the show's start-up with the page's options and
// its canvas for a window, the show's player following the page's clock,
// and stills for tests and thumbnails.
#include "base/frame.h"
#include "base/gl.h"
#include "core/player.h"
#include "core/show.h"
#include "core/startup.h"
#include "core/timeline.h"
#include "glut.h"
#include "offscreen/blur.h"
#include "page.h"
#include "soundtrack.h"
#include "window.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// One frame of the page: the show's player puts on screen the frame due at
// the page's clock (the audio clock while the music plays), passing over
// the frames it missed, or going back when the clock went back. The show's
// code runs with the runtime released, so that an exit inside it ends the
// program as on the desktop.
void playFrame()
{
    holdRuntime(false);
    if (player::showFrame(player::frameDueAt(audioClock())) && eventFunc)
        reportFrame(timer_float, eventFunctionName(eventFunc), eventStart);
    holdRuntime(true);
    glutPostRedisplay();
}

// The show's key handlers (Escape ends the show), run as the frame is.
void keyDown(unsigned char key, int x, int y)
{
    holdRuntime(false);
    kbdfunc(key, x, y);
    holdRuntime(true);
}

void specialKey(int key, int, int)
{
    holdRuntime(false);
    specialKeyDown(key, glutGetModifiers());
    holdRuntime(true);
}

// Draws the frame at `seconds` as the offline renderer does and hands its
// pixels to the page.
void drawStill(double seconds)
{
    player::drawFrame(player::frameAt(seconds));
    const int w = static_cast<int>(screenWidth), h = static_cast<int>(screenHeight);
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    reportStill(rgba.data(), w, h, seconds);
}

}  // namespace

int main()
{
    beginStartUp();
    std::atexit(exitMessageFollows);

    const PageOptions options = pageOptions();
    const bool stillOnly = options.still >= 0.0;
    NOSOUND = !options.sound || stillOnly;
    openPageWindow(options.width, options.height, options.antialias);
    loadExtensionsAndSayWhich();
    reshape(options.width, options.height);

    glutDisplayFunc(playFrame);
    glutKeyboardFunc(keyDown);
    glutKeyboardUpFunc(kbdupfunc);
    glutSpecialFunc(specialKey);
    glutSpecialUpFunc(specialupfunc);
    glutReshapeFunc(reshape);

    initWindowState();
    // The blurred scenes through the intermediate: the exact drawing's
    // forty-one layers at the canvas's size are more than weak GPUs and
    // software WebGL draw in a frame's time.
    blurDrawing = BlurDrawing::SourceDetail;
    player::setCalm(options.calm);
    if (stillOnly) {
        player::open(std::max(1, options.fps));
        drawStill(options.still);
        return 0;
    }
    setMusicStart(options.at);
    player::open(std::max(1, options.fps));
    // Without music the page's clock stands for it, from the same time.
    if (NOSOUND) startAudio(options.at);
    holdRuntime(true);
    glutMainLoop();
    return 0;
}
