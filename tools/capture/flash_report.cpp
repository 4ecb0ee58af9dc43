#include "capture/flash_report.h"

#include "capture/flash.h"
#include "capture/readback.h"
#include "core/player.h"
#include "capture/progress.h"

#include <cstdio>
#include <vector>

void runFlashReport(long first, long end, int width, int height, int fps)
{
    openShow(width, height, fps);
    FlashCounter counter(width, height, fps);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    // The frames before the range are passed over, not drawn.
    startProgress(end - first);
    for (long frame = first; frame < end; frame++) {
        player::drawFrame(frame);
        readPixels(rgb.data());
        counter.add(rgb.data());
        reportProgress(frame + 1 - first);
    }
    endProgress();
    std::printf("flash report: %dx%d, %d fps, %.3f s to %.3f s (%ld frames)%s\n", width, height, fps,
                static_cast<double>(first) / fps, static_cast<double>(end) / fps, end - first,
                player::calm() ? ", the calm version" : "");
    std::printf("%s", flashReport(counter, first).c_str());
}
