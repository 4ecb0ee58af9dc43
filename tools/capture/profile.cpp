#include "capture/profile.h"

#include "capture/costs.h"
#include "capture/readback.h"
#include "capture/progress.h"
#include "base/gl.h"
#include "core/show.h"
#include "core/player.h"
#include "core/timeline.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Samples {
    std::vector<double> cpu;         // ms
    std::vector<double> frame;       // ms
    std::vector<double> processCpu;  // ms
};

struct Profile {
    double programStart = 0;       // monotonic seconds
    double frameStartWall = 0, frameStartCpu = 0, frameStartProcessCpu = 0;
    double cpuMs = 0, frameMs = 0, processCpuMs = 0;  // of the frame just played
    double firstFrameMs = -1;       // program start to the end of the first frame
};
Profile profile;

// Runs once a frame's GL calls have been issued.
void measureFrame(Profile& p)
{
    p.cpuMs = (clockSeconds(CLOCK_THREAD_CPUTIME_ID) - p.frameStartCpu) * 1000;
    glFinish();
    double now = clockSeconds(CLOCK_MONOTONIC);
    p.frameMs = (now - p.frameStartWall) * 1000;
    p.processCpuMs = (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - p.frameStartProcessCpu) * 1000;
    if (p.firstFrameMs < 0) p.firstFrameMs = (now - p.programStart) * 1000;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * (values.size() - 1) + 0.5);
    return values[index];
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values) sum += v;
    return sum / values.size();
}

// Rows in the order the timeline first runs each function.
void printTable(const std::map<void (*)(), Samples>& samples)
{
    std::printf("%-20s %7s %11s %8s %13s %10s %16s\n", "function", "frames", "cpu median", "cpu p95",
                "frame median", "frame p95", "process cpu mean");
    std::vector<void (*)()> order;
    for (const Event& e : eventList)
        if (e.func && samples.count(e.func) &&
            std::find(order.begin(), order.end(), e.func) == order.end())
            order.push_back(e.func);
    for (void (*func)() : order) {
        const Samples& s = samples.at(func);
        std::printf("%-20s %7zu %11.2f %8.2f %13.2f %10.2f %16.2f\n", eventFunctionName(func), s.cpu.size(),
                    percentile(s.cpu, 0.5), percentile(s.cpu, 0.95), percentile(s.frame, 0.5),
                    percentile(s.frame, 0.95), mean(s.processCpu));
    }
}

// Rows in the table's order: every entry that drew frames, with the mean
// CPU of all threads over its frames.
void printEntries(const std::map<int, std::vector<double>>& processCpu)
{
    std::printf("%5s %8s  %-20s %7s %16s\n", "entry", "time", "function", "frames", "process cpu mean");
    for (const auto& [index, values] : processCpu)
        std::printf("%5d %8.2f  %-20s %7zu %16.2f\n", index, eventList[index].time,
                    eventFunctionName(eventList[index].func), values.size(), mean(values));
}

}  // namespace

void markProgramStart() { profile.programStart = clockSeconds(CLOCK_MONOTONIC); }

void runProfile(long first, long end, int width, int height, int fps)
{
    openShow(width, height, fps);
    std::map<void (*)(), Samples> samples;
    std::map<int, std::vector<double>> entryCpu;  // by the index of the entry current on the frame
    // The frames before the range are passed over, not drawn; a frame that
    // needs the one before it drawn as well counts both.
    player::passOverTo(first - 1);
    startProgress(end - first);
    for (long frame = first; frame < end; frame++) {
        profile.frameStartWall = clockSeconds(CLOCK_MONOTONIC);
        profile.frameStartCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        profile.frameStartProcessCpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        if (player::drawFrame(frame)) {
            measureFrame(profile);
            Samples& s = samples[eventFunc];
            s.cpu.push_back(profile.cpuMs);
            s.frame.push_back(profile.frameMs);
            s.processCpu.push_back(profile.processCpuMs);
            entryCpu[eventIndex - 1].push_back(profile.processCpuMs);
        }
        reportProgress(frame + 1 - first);
    }
    endProgress();
    std::printf("frame profile: %dx%d, %d fps, frames %ld to %ld; times in ms\n", width, height, fps,
                first, end - 1);
    std::printf("start to first frame: %.1f ms\n", profile.firstFrameMs);
    printTable(samples);
    printEntries(entryCpu);
}
