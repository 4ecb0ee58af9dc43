#include "capture/flash_report.h"

#include "capture/flash.h"
#include "capture/player.h"
#include "capture/progress.h"

#include <cstdio>
#include <vector>

void runFlashReport(long first, long end, int width, int height, int fps)
{
    openShow(width, height, fps);
    FlashCounter counter(width, height, fps);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    // Not shown: drawn or not, a frame leaves its picture in the back buffer.
    FrameHooks unshown;
    unshown.show = false;
    startProgress(end);
    for (long frame = 0; frame < end; frame++) {
        if (frame < first) {
            playFrame(frame);
        } else {
            playFrame(frame, unshown);
            readPixels(false, rgb.data());
            counter.add(rgb.data());
        }
        reportProgress(frame + 1);
    }
    endProgress();
    std::printf("flash report: %dx%d, %d fps, %.3f s to %.3f s (%ld frames)\n", width, height, fps,
                static_cast<double>(first) / fps, static_cast<double>(end) / fps, end - first);
    std::printf("%s", flashReport(counter, first).c_str());
}
