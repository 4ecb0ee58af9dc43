// vorne-soak: plays the show offline against a virtual clock, past its end,
// and reports the heap in use: at chosen moments, and for every scene the
// change within its first period on screen and within all its later ones. A
// per-frame path that leaks shows as growth within the periods. Its options
// are in `usage` below.
//
// Later passes play the show again from time zero with everything loaded
// once: caches that the GL driver fills on first use are full by then.
// In a sanitizer build the heap is the sanitizer allocator's count of bytes
// in use; otherwise the C library's (mallinfo2).
#include "base/gl.h"
#include "core/player.h"
#include "core/show.h"
#include "core/startup.h"
#include "desktop/window.h"
#include "core/timeline.h"
#include "options/option_values.h"

#include <GL/freeglut.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer allocator's own count (its public interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const char* usage = "usage: vorne-soak [--size WxH] [--fps N] [--until SECONDS] [--at SECONDS,...] [--passes N]\n";
const OptionValues values("vorne-soak", usage);
const double latestTime = 9999;  // seconds of virtual time

struct Options {
    int width = 160;                         // pixels, smallestSide..largestSide
    int height = 100;
    int fps = 30;                            // frames per second of virtual time, 1..1000
    double until = 230.0;                    // seconds of virtual time to play, 0..latestTime
    std::vector<double> at = {60.0, 230.0};  // moments to report the heap
    int passes = 1;                          // the show played again from time zero, 1..100
};

Options parseArguments(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        values.answerHelp(arg);
        // Every option takes a value; one left off is named only once the
        // option is known to exist.
        const char* next = i + 1 < argc ? argv[++i] : nullptr;
        const auto value = [&]() -> std::string {
            if (!next) values.usageError("missing value after '" + arg + "'");
            return next;
        };
        if (arg == "--size") values.size(value(), o.width, o.height);
        else if (arg == "--fps") o.fps = values.integer(value(), 1, 1000, "frame rate");
        else if (arg == "--until") o.until = values.seconds(value(), latestTime);
        else if (arg == "--passes") o.passes = values.integer(value(), 1, 100, "number of passes");
        else if (arg == "--at") o.at = values.secondsList(value(), latestTime);
        else values.usageError("unknown option '" + arg + "'");
    }
    return o;
}

size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The name of a scene's render function; null for a fade trigger.
const char* sceneName(void (*f)())
{
    const TimelineFunction* declared = timelineFunction(f);
    return declared && declared->kind == FunctionKind::SceneRender ? declared->name : nullptr;
}

// A scene period is measured from the heap after its first few frames, so
// that what a scene change makes the driver allocate or free is left out.
constexpr long settleFrames = 3;

// Heap change of one scene within its periods on screen, in bytes.
struct SceneHeap {
    int periods = 0;
    long frames = 0;
    long long first = 0;  // over its first period
    long long later = 0;  // summed over every later period
};

void openWindow(const Options& o)
{
    openOfflineWindow("vorne-soak", o.width, o.height);
}

// Plays one pass of the show from time zero to `until`, drawing every
// frame, and prints the heap at the chosen moments and per scene.
void playPass(const Options& o, int pass)
{
    std::map<std::string, SceneHeap> scenes;
    std::vector<std::string> order;
    const char* current = nullptr;  // scene of the period being measured
    long periodFrames = 0;          // frames of the current period so far
    size_t periodStart = 0, previous = heapInUse();
    auto closePeriod = [&] {
        if (!current) return;
        SceneHeap& s = scenes[current];
        long long change = periodFrames > settleFrames ? (long long)previous - (long long)periodStart : 0;
        (s.periods++ == 0 ? s.first : s.later) += change;
    };
    const long last = player::frameAt(o.until);
    for (long frame = 0; frame <= last; frame++) {
        int entry = eventIndex;
        player::showFrame(frame);
        size_t heap = heapInUse();
        if (eventIndex != entry) {
            closePeriod();
            current = eventFunc ? sceneName(eventFunc) : nullptr;
            if (current && !scenes.count(current)) order.push_back(current);
            periodFrames = 0;
        }
        if (current) {
            scenes[current].frames++;
            if (++periodFrames == settleFrames) periodStart = heap;
        }
        previous = heap;
        for (double t : o.at)
            if (frame == player::frameAt(t))
                std::printf("pass %d: heap in use at %.1f s: %zu bytes\n", pass, t, heap);
        glutMainLoopEvent();
    }
    closePeriod();

    std::printf("pass %d: %-20s %7s %7s %14s %14s\n", pass, "scene", "periods", "frames",
                "first (bytes)", "later (bytes)");
    for (const std::string& name : order) {
        const SceneHeap& s = scenes[name];
        std::printf("pass %d: %-20s %7d %7ld %14lld %14lld\n", pass, name.c_str(), s.periods,
                    s.frames, s.first, s.later);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options o = parseArguments(argc, argv);
    std::atexit(shutdown);
    initialize();
    openWindow(o);
    NOSOUND = true;
    player::open(o.fps);
    std::printf("heap in use after loading: %zu bytes\n", heapInUse());
    for (int pass = 1; pass <= o.passes; pass++) playPass(o, pass);
    return 0;
}
