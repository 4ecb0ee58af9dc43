#include "capture/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    long total = 0;
    bool terminal = false;
    Clock::time_point start;
    Clock::time_point lastDrawn;
    int lastTenth = 0;
};
Progress progress;

std::string minutesSeconds(double seconds)
{
    long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

void describe(long done, char* line, size_t size)
{
    double elapsed = std::chrono::duration<double>(Clock::now() - progress.start).count();
    double rate = elapsed > 0 ? done / elapsed : 0;
    std::string left = rate > 0 ? minutesSeconds((progress.total - done) / rate) : "?";
    std::snprintf(line, size, "%ld/%ld frames, %.1f fps, %s left", done, progress.total, rate,
                  left.c_str());
}

}  // namespace

void startProgress(long total)
{
    progress.total = total;
    progress.terminal = isatty(STDERR_FILENO);
    progress.start = progress.lastDrawn = Clock::now();
    progress.lastTenth = 0;
}

void reportProgress(long done)
{
    char line[128];
    if (progress.terminal) {
        Clock::time_point now = Clock::now();
        if (done < progress.total && now - progress.lastDrawn < std::chrono::milliseconds(200)) return;
        progress.lastDrawn = now;
        const int width = 30;
        int filled = static_cast<int>(width * done / progress.total);
        describe(done, line, sizeof line);
        std::fprintf(stderr, "\r[%s%s] %s ", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), line);
        std::fflush(stderr);
        return;
    }
    int tenth = static_cast<int>(10 * done / progress.total);
    if (tenth <= progress.lastTenth) return;
    progress.lastTenth = tenth;
    describe(done, line, sizeof line);
    std::fprintf(stderr, "vorne-capture: %d%%: %s\n", tenth * 10, line);
}

void endProgress()
{
    if (progress.terminal) std::fprintf(stderr, "\n");
}
