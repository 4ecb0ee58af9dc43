// vorne-capture: plays the show offline against a virtual clock at a fixed
// frame rate and writes the frames at the requested times as PNG files.
// Every run gives the same frames.
#include "base/gl.h"
#include "core/startup.h"
#include "core/timeline.h"

#include <GL/freeglut.h>
#include <stb_image_write.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* usage =
    "usage: vorne-capture [--size WxH] [--fps N] --at SECONDS[,SECONDS...] --out DIR\n";

struct Options {
    int width = 640;
    int height = 400;
    int fps = 30;
    std::vector<double> times;  // seconds, as requested
    std::string out;
};

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "vorne-capture: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

long parseInt(const std::string& text, long lo, long hi, const char* what)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < lo || value > hi)
        usageError(std::string("bad ") + what + " '" + text + "' (expected " +
                   std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return value;
}

void parseSize(const std::string& text, Options& options)
{
    size_t x = text.find('x');
    if (x == std::string::npos) usageError("bad size '" + text + "' (expected WxH, e.g. 640x400)");
    options.width = parseInt(text.substr(0, x), 16, 8192, "width");
    options.height = parseInt(text.substr(x + 1), 16, 8192, "height");
}

void parseTimes(const std::string& text, Options& options)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        double t = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0' || !std::isfinite(t) || t < 0 || t > 999)
            usageError("bad time '" + item + "' (expected seconds from 0 to 999)");
        options.times.push_back(t);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

Options parseArguments(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", usage);
            std::exit(0);
        }
        if (i + 1 >= argc) usageError("missing value after '" + arg + "'");
        std::string value = argv[++i];
        if (arg == "--size") parseSize(value, options);
        else if (arg == "--fps") options.fps = parseInt(value, 1, 1000, "frame rate");
        else if (arg == "--at") parseTimes(value, options);
        else if (arg == "--out") options.out = value;
        else usageError("unknown option '" + arg + "'");
    }
    if (options.times.empty()) usageError("no frame times given (--at)");
    if (options.out.empty()) usageError("no output directory given (--out)");
    return options;
}

// The virtual clock: frame k of the run is at k / fps seconds past an origin
// well away from second 0 (which the clock reserves for "no reading yet").
struct VirtualClock {
    long frame = 0;
    int fps = 30;
};
VirtualClock virtualClock;

void readVirtualClock(long& seconds, long& microseconds)
{
    const long origin = 1000000;
    long long us = virtualClock.frame * 1000000LL / virtualClock.fps;
    seconds = origin + static_cast<long>(us / 1000000);
    microseconds = static_cast<long>(us % 1000000);
}

struct Capture {
    Options options;
    std::vector<long> wanted;  // frame index for each requested time
    bool swapped = false;
    std::vector<unsigned char> pixels;
};
Capture capture;

void readFrame(GLenum buffer)
{
    int w = capture.options.width, h = capture.options.height;
    capture.pixels.resize(static_cast<size_t>(w) * h * 3);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, capture.pixels.data());
}

bool frameWanted(long frame)
{
    return std::find(capture.wanted.begin(), capture.wanted.end(), frame) != capture.wanted.end();
}

void swapAndKeep()
{
    if (frameWanted(virtualClock.frame)) readFrame(GL_BACK);
    capture.swapped = true;
    glutSwapBuffers();
}

std::string fileName(double t)
{
    char name[32];
    std::snprintf(name, sizeof name, "t%07.3f.png", t);
    return capture.options.out + "/" + name;
}

void writeFrame(double t)
{
    int w = capture.options.width, h = capture.options.height;
    std::string path = fileName(t);
    // OpenGL's rows run bottom-up; PNG's top-down.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 3, capture.pixels.data(), w * 3)) {
        std::fprintf(stderr, "vorne-capture: cannot write '%s'\n", path.c_str());
        std::exit(1);
    }
    std::printf("wrote %s\n", path.c_str());
}

// On a terminal, a line for every ten seconds of show rendered.
void showProgress(long frame, long last)
{
    static const bool terminal = isatty(STDERR_FILENO);
    long step = 10L * capture.options.fps;
    if (terminal && frame > 0 && frame % step == 0)
        std::fprintf(stderr, "rendered %ld of %ld s\n", frame / capture.options.fps,
                     (last + capture.options.fps - 1) / capture.options.fps);
}

void openWindow()
{
    char name[] = "vorne-capture";
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(capture.options.width, capture.options.height);
    glutCreateWindow("win");
    GLenum result = glewInit();
    if (result != GLEW_OK) FAIL("GLEW Error: %s\n", glewGetErrorString(result));
    glutDisplayFunc([] {});
    glutReshapeFunc(reshape);
    for (int i = 0; i < 10; i++) glutMainLoopEvent();
    reshape(capture.options.width, capture.options.height);

    initWindowState();
}

}  // namespace

int main(int argc, char** argv)
{
    capture.options = parseArguments(argc, argv);
    struct stat info;
    if (stat(capture.options.out.c_str(), &info) != 0 && mkdir(capture.options.out.c_str(), 0755) != 0)
        usageError("cannot create output directory '" + capture.options.out + "'");

    std::atexit(shutdown);
    initialize();
    virtualClock.fps = capture.options.fps;
    long last = 0;
    for (double t : capture.options.times) {
        // The first frame at or after the requested time.
        long frame = static_cast<long>(std::ceil(t * capture.options.fps - 1e-6));
        capture.wanted.push_back(frame);
        last = std::max(last, frame);
    }

    openWindow();
    NOSOUND = true;
    setTimeSource(readVirtualClock);
    frameSwap = swapAndKeep;
    demo_init();

    for (virtualClock.frame = 0; virtualClock.frame <= last; virtualClock.frame++) {
        capture.swapped = false;
        demo_loop();
        if (frameWanted(virtualClock.frame) && !capture.swapped) readFrame(GL_FRONT);
        for (size_t i = 0; i < capture.wanted.size(); i++)
            if (capture.wanted[i] == virtualClock.frame) writeFrame(capture.options.times[i]);
        showProgress(virtualClock.frame, last);
        glutMainLoopEvent();
    }
    return 0;
}
