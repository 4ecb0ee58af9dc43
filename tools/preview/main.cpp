// vorne-preview: plays the show live with its music on a fixed frame step,
// the frames vorne-capture renders, and lets whoever works on it pause,
// jump and loop: Space pauses, Left/Right move 1 s, Page Up/Page Down 10 s,
// Home goes to the start, '.' steps one frame, [ and ] mark a range, L loops it (or the current
// timeline entry), F shows the overlay, C switches the calm version on and off, Escape quits.
#include "base/gl.h"
#include "core/player.h"
#include "core/show.h"
#include "core/startup.h"
#include "desktop/window.h"
#include "offscreen/blur.h"
#include "options/option_values.h"
#include "preview/overlay.h"
#include "preview/player.h"

#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* usage =
    "usage: vorne-preview [-win] [-nosound] [-lores|-medres|-hires|-wide] [--size WxH] [--fps N]\n"
    "                     [--at SECONDS] [--paused] [--exact-blur] [--calm]\n";

struct Options {
    double at = 0;        // seconds, 0..showLength
    int fps = 60;         // frames per second of show time, 1..1000
    int width = 0;        // pixels, smallestSide..largestSide; 0: as the size options say
    int height = 0;
    bool paused = false;  // start paused
    bool exactBlur = false;  // every blur layer drawn at the window's size, as the demo does
    bool calm = false;       // the show's calm version: flashes and fades softened, the blur's pulse halved
};

const OptionValues values("vorne-preview", usage);

// The preview's own options start with "--"; the rest go to the demo's
// option reader, which ignores what it does not know.
Options parseArguments(int argc, char** argv, std::vector<char*>& demoArgs)
{
    Options options;
    demoArgs.push_back(argv[0]);
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        values.answerHelp(arg);
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) values.usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--at") options.at = values.seconds(value(), showLength);
        else if (arg == "--fps") options.fps = values.integer(value(), 1, 1000, "frame rate");
        else if (arg == "--size") values.size(value(), options.width, options.height);
        else if (arg == "--paused") options.paused = true;
        else if (arg == "--exact-blur") options.exactBlur = true;
        else if (arg == "--calm") options.calm = true;
        else if (arg.rfind("--", 0) == 0) values.usageError("unknown option '" + arg + "'");
        else demoArgs.push_back(argv[i]);
    }
    return options;
}

bool overlayOn = false;
long markIn = -1, markOut = -1;  // frames marked with [ and ]; -1: none

void seekBy(double seconds)
{
    preview::seek(player::frameAt(std::max(0.0, preview::status().seconds + seconds)));
}

// The range marked with [ and ] if there is one, else the timeline entry
// on screen: from its time to the next later one.
void toggleLoop()
{
    if (preview::status().looping) return preview::setLoop(false);
    if (markIn >= 0 && markOut > markIn) return preview::setLoop(true, markIn, markOut);
    const double t = preview::status().seconds;
    double start = 0, end = showLength;
    for (const Event& e : eventList) {
        if (e.time <= t) start = e.time;
        else if (e.time < end) end = e.time;
    }
    if (start >= end) return preview::report("nothing to loop after the show's end\n");
    preview::setLoop(true, player::frameAt(start), player::frameAt(end));
}

void mark(long& which, const char* name)
{
    which = preview::status().frame;
    preview::report("loop %s at %.3f s\n", name, player::secondsOf(which));
    if (preview::status().looping && markIn >= 0 && markOut > markIn) preview::setLoop(true, markIn, markOut);
}

void onKey(unsigned char key, int x, int y)
{
    kbdfunc(key, x, y);  // Escape ends the program, as in the demo
    switch (key) {
    case ' ': preview::setPaused(!preview::status().paused); break;
    case 'l': case 'L': toggleLoop(); break;
    case '.': preview::step(); break;
    case '[': mark(markIn, "start"); break;
    case ']': mark(markOut, "end"); break;
    case 'c': case 'C':
        player::setCalm(!player::calm());
        preview::report("calm version %s\n", player::calm() ? "on" : "off");
        if (preview::status().paused) preview::redraw();
        break;
    case 'f': case 'F':
        overlayOn = !overlayOn;
        preview::overlay = overlayOn ? drawOverlay : nullptr;
        if (preview::status().paused) preview::redraw();
        break;
    }
}

void onSpecialKey(int key, int x, int y)
{
    specialfunc(key, x, y);  // Alt+F4 ends the program, as in the demo
    switch (key) {
    case GLUT_KEY_LEFT: seekBy(-1); break;
    case GLUT_KEY_RIGHT: seekBy(1); break;
    case GLUT_KEY_PAGE_UP: seekBy(-10); break;
    case GLUT_KEY_PAGE_DOWN: seekBy(10); break;
    case GLUT_KEY_HOME: preview::seek(0); break;
    }
}

// While paused the picture on screen is redrawn when the window system
// asks; while playing the next frame comes soon anyway.
void onDisplay()
{
    if (preview::status().paused) preview::redraw();
}

void onIdle()
{
    double wait = preview::tick();
    if (wait > 0) usleep(static_cast<useconds_t>(std::min(wait, 0.02) * 1e6));
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> demoArgs;
    Options options = parseArguments(argc, argv, demoArgs);
    blurDrawing = options.exactBlur ? BlurDrawing::Exact : BlurDrawing::SourceDetail;
    player::setCalm(options.calm);
    beginStartUp();
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);

    openLiveWindow("vorne-preview", static_cast<int>(demoArgs.size()), demoArgs.data(), options.width,
                   options.height);
    loadExtensions();

    glutDisplayFunc(onDisplay);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutKeyboardUpFunc(kbdupfunc);
    glutSpecialUpFunc(specialupfunc);
    glutReshapeFunc(reshape);
    glutIdleFunc(onIdle);

    initWindowState();
    preview::open(options.fps);
    preview::seek(player::frameAt(options.at));
    if (options.paused) preview::setPaused(true);
    glutMainLoop();
    return 0;
}
