#include "capture/video.h"

#include "base/exit.h"
#include "base/gl.h"
#include "capture/costs.h"
#include "capture/encoder.h"
#include "capture/readback.h"
#include "capture/part_record.h"
#include "capture/progress.h"
#include "capture/soundtrack.h"
#include "core/player.h"
#include "core/show.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

std::vector<float> soundtrackFor(long first, long end, int fps)
{
    long from = first * soundtrackRate / fps;
    long to = end * soundtrackRate / fps;
    std::vector<float> audio;
    std::string error;
    if (!renderSoundtrack("data/music.xm", from, to - from, audio, error)) fatal(error);
    return audio;
}

std::vector<VideoChapter> chaptersFor(long first, long end, int fps)
{
    const std::vector<player::ChapterStart> starts = player::chapterStarts(fps);
    std::vector<VideoChapter> chapters;
    for (size_t i = 0; i < starts.size(); i++) {
        long from = std::max(starts[i].frame, first);
        long to = std::min(i + 1 < starts.size() ? starts[i + 1].frame : end, end);
        if (from < to) chapters.push_back({from - first, to - first, starts[i].name});
    }
    // The show's first frame, before its first picture, is black: it
    // belongs to the first chapter rather than to none.
    if (!chapters.empty()) chapters.front().start = 0;
    return chapters;
}

std::vector<std::pair<std::string, std::string>> videoTags(long first, long end, const Options& options)
{
    char date[16] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    if (gmtime_r(&now, &utc)) std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::string comment = std::string(showName) + " by " + groupName + ", a real-time demo, drawn frame by frame at " +
                          std::to_string(options.width) + "x" + std::to_string(options.height) + ", " +
                          std::to_string(options.fps) + " fps";
    if (first > 0 || end < player::frameAt(showLength, options.fps)) {
        char range[64];
        std::snprintf(range, sizeof range, ": %g to %g s of the show", double(first) / options.fps,
                      double(end) / options.fps);
        comment += range;
    }
    return {{"title", showName}, {"artist", groupName}, {"date", date}, {"comment", comment}};
}

namespace {

// Draws an exported frame and reads it into `rgba`, timing each part. The
// frame is not shown: a swap would only copy it to the window.
void drawAndReadBack(long frame, unsigned char* rgba, ExportCosts& costs)
{
    double started = clockSeconds(CLOCK_MONOTONIC);
    player::drawFrame(frame);
    double drawn = clockSeconds(CLOCK_MONOTONIC);
    glFinish();
    double rasterised = clockSeconds(CLOCK_MONOTONIC), cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    readBackRgba(rgba);
    costs.readBackCpu += clockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    double read = clockSeconds(CLOCK_MONOTONIC);
    costs.drawing += drawn - started;
    costs.rasterising += rasterised - drawn;
    costs.readingBack += read - rasterised;
}

}  // namespace

int runVideo(const Options& options)
{
    auto started = std::chrono::steady_clock::now();
    if (findInPath("ffmpeg").empty()) fatal("ffmpeg not found in PATH (on Debian: apt-get install ffmpeg)");
    long first = rangeStart(options), end = rangeEnd(options);
    EncoderSettings settings;
    settings.output = options.video;
    settings.width = options.width, settings.height = options.height, settings.fps = options.fps;
    settings.x264Preset = options.x264Preset, settings.crf = options.crf;
    settings.sound = !options.part;
    if (settings.sound) {
        settings.audio = soundtrackFor(first, end, options.fps);
        settings.chapters = chaptersFor(first, end, options.fps);
        settings.tags = videoTags(first, end, options);
    } else {
        settings.tags = {{partRecordTag, partRecordText(options, first, end - first)}};
    }
    settings.rawCopy = options.rawCopy;
    std::string error;
    if (!startEncoder(std::move(settings), error)) fatal(error);

    openShow(options.width, options.height, options.fps, options.supersample);
    ExportCosts costs;
    // The frames before the range are passed over, never drawn: the first
    // frame of the range is reached at once, with the state and the picture
    // that playing from 0 gives it.
    const double reaching = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    player::passOverTo(first - 1);
    costs.preparingCpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    costs.reachingCpu = costs.preparingCpu - reaching;
    startProgress(end - first);
    for (long frame = first; frame < end; frame++) {
        unsigned char* buffer = nextFrameBuffer();
        if (!buffer) break;  // the encoder failed: finishing reports it
        drawAndReadBack(frame, buffer, costs);
        queueFrame();
        reportProgress(frame + 1 - first);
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
    printCosts(seconds, costs);
    return 0;
}
