// vorne-capture: plays the show offline against a virtual clock at a fixed
// frame rate. It writes the frames at requested times as PNG files (with a
// contact sheet of them), exports the show with its music as an MP4 video,
// or prints a profile of the frame times per timeline function. Every run
// gives the same frames.
#include "base/gl.h"
#include "capture/encoder.h"
#include "capture/options.h"
#include "capture/player.h"
#include "capture/profile.h"
#include "capture/progress.h"
#include "capture/soundtrack.h"
#include "core/show.h"
#include "core/startup.h"
#include "offscreen/blur.h"

#include <stb_image_write.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

Options options;
unsigned char* readTarget = nullptr;  // where the next back-buffer read goes

double secondsOf(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Where an export's time goes. Wall seconds are the render thread's; CPU
// seconds are the process's, of which the read-back's and the hand-over's
// are their threads' own.
struct ExportCosts {
    double drawing = 0, rasterising = 0, readingBack = 0;  // wall
    double readBackCpu = 0;                                // cpu
    double preparingCpu = -1;  // cpu before the first frame of the range: loading, sound, earlier frames
};
ExportCosts costs;

void readBackBuffer() { readPixels(false, readTarget); }

// Plays a frame and reads its picture into `rgb`: the frame it drew, or,
// when it drew nothing, the picture left on screen.
void playAndRead(long frame, unsigned char* rgb)
{
    readTarget = rgb;
    FrameHooks hooks;
    hooks.beforeSwap = readBackBuffer;
    if (!playFrame(frame, hooks)) readPixels(true, rgb);
}

std::string stillName(double t)
{
    char name[32];
    std::snprintf(name, sizeof name, "t%07.3f.png", t);
    return options.out + "/" + name;
}

// Writes bottom-up RGB rows as a top-down PNG.
void writePng(const std::string& path, int w, int h, const unsigned char* rgb)
{
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb, w * 3)) {
        std::fprintf(stderr, "vorne-capture: cannot write '%s'\n", path.c_str());
        std::exit(1);
    }
    std::printf("wrote %s\n", path.c_str());
}

// The stills side by side, four to a row in the order requested, on a dark
// grey ground; rows bottom-up like the stills themselves.
void writeSheet(const std::vector<std::vector<unsigned char>>& stills)
{
    const int columns = std::min<int>(4, stills.size()), gap = 4;
    const int w = options.width, h = options.height;
    const int rows = (static_cast<int>(stills.size()) + columns - 1) / columns;
    const int sheetW = columns * (w + gap) + gap, sheetH = rows * (h + gap) + gap;
    std::vector<unsigned char> sheet(static_cast<size_t>(sheetW) * sheetH * 3, 40);
    for (size_t i = 0; i < stills.size(); i++) {
        int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        int left = gap + column * (w + gap);
        int bottom = sheetH - (gap + row * (h + gap)) - h;  // the first row at the top
        for (int y = 0; y < h; y++)
            std::copy_n(&stills[i][static_cast<size_t>(y) * w * 3], w * 3,
                        &sheet[(static_cast<size_t>(bottom + y) * sheetW + left) * 3]);
    }
    writePng(options.sheet, sheetW, sheetH, sheet.data());
}

int runStills()
{
    struct stat info;
    if (stat(options.out.c_str(), &info) != 0 && mkdir(options.out.c_str(), 0755) != 0)
        usageError("cannot create output directory '" + options.out + "'");
    std::vector<long> wanted;  // frame of each requested time
    for (double t : options.times) wanted.push_back(frameAt(t, options.fps));
    long last = *std::max_element(wanted.begin(), wanted.end());

    openShow(options.width, options.height, options.fps);
    std::vector<unsigned char> pixels(static_cast<size_t>(options.width) * options.height * 3);
    std::vector<std::vector<unsigned char>> stills(wanted.size());  // kept for the sheet
    startProgress(last + 1);
    for (long frame = 0; frame <= last; frame++) {
        bool keep = std::find(wanted.begin(), wanted.end(), frame) != wanted.end();
        if (keep) playAndRead(frame, pixels.data());
        else playFrame(frame);
        for (size_t i = 0; i < wanted.size(); i++) {
            if (wanted[i] != frame) continue;
            if (!options.sheet.empty()) stills[i] = pixels;
            writePng(stillName(options.times[i]), options.width, options.height, pixels.data());
        }
        reportProgress(frame + 1);
    }
    endProgress();
    if (!options.sheet.empty()) writeSheet(stills);
    return 0;
}

long endFrame() { return frameAt(options.to < 0 ? showLength : options.to, options.fps); }

// The sound track of frames first..end-1: sample 0 is show time 0.
std::vector<float> soundtrackFor(long first, long end)
{
    long from = first * soundtrackRate / options.fps;
    long to = end * soundtrackRate / options.fps;
    std::vector<float> audio;
    std::string error;
    if (!renderSoundtrack("data/music.xm", from, to - from, audio, error)) fatal(error);
    return audio;
}

// One line: the render thread's wall time and the CPU time of both
// processes, split by what they went to.
void printCosts(double seconds)
{
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    double cpu = self.ru_utime.tv_sec + self.ru_utime.tv_usec * 1e-6 + self.ru_stime.tv_sec +
                 self.ru_stime.tv_usec * 1e-6;
    EncoderCosts encoding = encoderCosts();
    double rendering = cpu - costs.preparingCpu - costs.readBackCpu - encoding.handOverCpu;
    std::printf("cost: wall %.1f s (drawing %.1f, waiting for the rasteriser %.1f, reading back %.1f, "
                "waiting for the encoder %.1f); "
                "cpu: capture %.1f s (preparing %.1f, rendering %.1f, reading back %.1f, handing over %.1f), "
                "encoder %.1f s\n",
                seconds, costs.drawing, costs.rasterising, costs.readingBack, encoding.waitedForFree, cpu,
                costs.preparingCpu, rendering, costs.readBackCpu, encoding.handOverCpu, encoding.encoderCpu);
}

// Plays an exported frame and reads it into `rgba`, timing each part.
void playAndReadBack(long frame, unsigned char* rgba)
{
    // Not shown: drawn or not, the frame leaves its picture in the back
    // buffer (after the show's end a frame draws nothing and the last
    // picture stays), and a swap would only copy it to the window.
    FrameHooks unshown;
    unshown.show = false;
    double started = secondsOf(CLOCK_MONOTONIC);
    playFrame(frame, unshown);
    double drawn = secondsOf(CLOCK_MONOTONIC);
    glFinish();
    double rasterised = secondsOf(CLOCK_MONOTONIC), cpu = secondsOf(CLOCK_THREAD_CPUTIME_ID);
    readBackRgba(rgba);
    costs.readBackCpu += secondsOf(CLOCK_THREAD_CPUTIME_ID) - cpu;
    double read = secondsOf(CLOCK_MONOTONIC);
    costs.drawing += drawn - started;
    costs.rasterising += rasterised - drawn;
    costs.readingBack += read - rasterised;
}

int runVideo()
{
    auto started = std::chrono::steady_clock::now();
    if (findInPath("ffmpeg").empty()) fatal("ffmpeg not found in PATH (on Debian: apt-get install ffmpeg)");
    long first = frameAt(options.from, options.fps), end = endFrame();
    EncoderSettings settings;
    settings.output = options.video;
    settings.width = options.width, settings.height = options.height, settings.fps = options.fps;
    settings.audio = soundtrackFor(first, end);
    settings.rawCopy = options.rawCopy;
    std::string error;
    if (!startEncoder(std::move(settings), error)) fatal(error);

    openShow(options.width, options.height, options.fps);
    startProgress(end);
    for (long frame = 0; frame < end; frame++) {
        if (frame < first) {
            playFrame(frame);  // scenes carry state from frame to frame
        } else {
            if (costs.preparingCpu < 0) costs.preparingCpu = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
            unsigned char* buffer = nextFrameBuffer();
            if (!buffer) break;  // the encoder failed: finishing reports it
            playAndReadBack(frame, buffer);
            queueFrame();
        }
        reportProgress(frame + 1);
    }
    endProgress();
    if (!finishEncoder(error)) fatal(error);

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double length = static_cast<double>(end - first) / options.fps;
    struct stat info {};
    stat(options.video.c_str(), &info);
    std::printf("wrote %s: %ldx%d at %d fps, %.2f s, %.1f MB, in %.1f s (%.2f of real time)\n",
                options.video.c_str(), static_cast<long>(options.width), options.height, options.fps,
                length, info.st_size / 1e6, seconds, seconds / length);
    printCosts(seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    markProgramStart();
    // Standard output goes out line by line even into a pipe or a file, so
    // the loading report and the written files keep their places among the
    // progress lines on standard error.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    options = parseArguments(argc, argv);
    blurDrawing = options.exactBlur ? BlurDrawing::Exact : BlurDrawing::SourceDetail;
    std::atexit(shutdown);
    initialize();
    switch (options.mode) {
    case Mode::Stills: return runStills();
    case Mode::Video: return runVideo();
    case Mode::Profile:
        runProfile(frameAt(options.from, options.fps), endFrame(), options.width, options.height, options.fps);
        return 0;
    }
    return 0;
}
