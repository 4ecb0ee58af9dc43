// VORNE in the browser: the desktop's start-up with the page's options, the
// show's clock reading the audio clock, and stills for tests and thumbnails.
#include "base/frame.h"
#include "base/gl.h"
#include "core/show.h"
#include "core/startup.h"
#include "core/timeline.h"
#include "page.h"
#include "soundtrack.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The show's clock: a fixed frame step while seeking or drawing a still,
// the audio clock while playing.
struct Player {
    bool live = false;
    long frame = 0;  // the frame the fixed step reports
    int fps = 60;
};
Player player;

void readClock(long& seconds, long& microseconds)
{
    if (!player.live) {
        fixedStepReading(player.frame, player.fps, seconds, microseconds);
        return;
    }
    // The same origin as the fixed step's, so that going live continues it.
    long long us = static_cast<long long>(std::floor(audioClock() * 1e6));
    seconds = 1000000 + static_cast<long>(us / 1000000);
    microseconds = static_cast<long>(us % 1000000);
}

// The first frame at or after `seconds`, as the offline renderer counts.
long frameAt(double seconds, int fps)
{
    return static_cast<long>(std::ceil(seconds * fps - 1e-6));
}

// One frame, and the request for the next: the browser paces the frames to
// its display. The show's code runs with the runtime released, so that an
// exit inside it ends the program as on the desktop.
void playFrame()
{
    holdRuntime(false);
    demo_loop();
    if (eventFunc) reportFrame(timer_float, eventFunctionName(eventFunc), eventStart);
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

void specialKeyDown(int key, int x, int y)
{
    holdRuntime(false);
    specialfunc(key, x, y);
    holdRuntime(true);
}

struct Still {
    std::vector<unsigned char> rgba;
    double seconds = 0;
};
Still still;

void readStill()
{
    int w = static_cast<int>(screenWidth), h = static_cast<int>(screenHeight);
    still.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, still.rgba.data());
    reportStill(still.rgba.data(), w, h, still.seconds);
}

// Passes over the frames before `frame` and draws it, with the frame before
// it (a fade trigger lays its overlay over that one), as the offline
// renderer reaches it by drawing every frame. From the show's end on
// nothing is drawn, so the picture is the last frame drawn before it.
void drawStill(double seconds)
{
    const long end = frameAt(showLength, player.fps);
    const long picture = std::min(frameAt(seconds, player.fps), end - 1);
    for (player.frame = 0; player.frame <= picture - 2; player.frame++) demo_skip();
    if (picture >= 1) {
        player.frame = picture - 1;
        demo_loop();
    }
    still.seconds = seconds;
    frameSwap = readStill;
    player.frame = picture;
    demo_loop();
}

// Passes over the frames before `seconds` on the fixed step, then hands the
// clock to the audio.
void playFrom(double seconds)
{
    const long first = frameAt(seconds, player.fps);
    for (player.frame = 0; player.frame < first; player.frame++) demo_skip();
    if (NOSOUND) startAudio(seconds);
    player.live = true;
}

}  // namespace

int main()
{
    std::atexit(shutdown);
    std::atexit(exitMessageFollows);
    initialize();
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::memset(kbdBuffer, 0, sizeof kbdBuffer);

    const PageOptions options = pageOptions();
    const bool stillOnly = options.still >= 0.0;
    char program[] = "vorne", win[] = "-win", nosound[] = "-nosound";
    std::vector<char*> args = {program, win};
    if (!options.sound || stillOnly) args.push_back(nosound);
    openLiveWindow("vorne", static_cast<int>(args.size()), args.data(), options.width, options.height);
    loadExtensions();
    reshape(options.width, options.height);

    glutDisplayFunc(playFrame);
    glutKeyboardFunc(keyDown);
    glutKeyboardUpFunc(kbdupfunc);
    glutSpecialFunc(specialKeyDown);
    glutSpecialUpFunc(specialupfunc);
    glutReshapeFunc(reshape);

    initWindowState();
    player.fps = std::max(1, options.fps);
    setTimeSource(readClock);
    if (stillOnly) {
        demo_init();
        drawStill(options.still);
        return 0;
    }
    setMusicStart(options.at);
    demo_init();
    playFrom(options.at);
    glutSetCursor(GLUT_CURSOR_NONE);
    holdRuntime(true);
    glutMainLoop();
    return 0;
}
