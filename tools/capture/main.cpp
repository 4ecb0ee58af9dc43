// vorne-capture: plays the show offline against a virtual clock at a fixed
// frame rate. It writes the frames at requested times as PNG files (with a
// contact sheet of them), exports the show with its music as an MP4 video
// (or a part of one, and joins such parts), prints a profile of the frame
// times per timeline function, or prints the show's table or a split
// export's ranges without opening a window. Every run gives the same
// frames.
#include "capture/flash_report.h"
#include "capture/options.h"
#include "capture/profile.h"
#include "capture/split.h"
#include "capture/stills.h"
#include "capture/timeline_json.h"
#include "capture/video.h"
#include "core/player.h"
#include "core/startup.h"
#include "offscreen/blur.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    markProgramStart();
    // Standard output goes out line by line even into a pipe or a file, so
    // the loading report and the written files keep their places among the
    // progress lines on standard error.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    const Options options = parseArguments(argc, argv);
    if (options.mode == Mode::PrintTimeline) {
        if (std::fputs(timelineJson(theShow).c_str(), stdout) < 0 || std::fflush(stdout) != 0)
            fatal("cannot write the timeline to standard output");
        return 0;
    }
    // Neither draws: no window is opened.
    if (options.mode == Mode::PrintParts) return runPrintParts(options);
    if (options.mode == Mode::Join) return runJoin(options);
    blurDrawing = options.exactBlur ? BlurDrawing::Exact : BlurDrawing::SourceDetail;
    player::setCalm(options.calm);
    std::atexit(shutdown);
    initialize();
    switch (options.mode) {
    case Mode::Stills: return runStills(options);
    case Mode::Video: return runVideo(options);
    case Mode::Profile:
        runProfile(rangeStart(options), rangeEnd(options), options.width, options.height, options.fps);
        return 0;
    case Mode::FlashReport:
        runFlashReport(rangeStart(options), rangeEnd(options), options.width, options.height, options.fps);
        return 0;
    case Mode::PrintTimeline:
    case Mode::PrintParts:
    case Mode::Join: break;
    }
    return 0;
}
