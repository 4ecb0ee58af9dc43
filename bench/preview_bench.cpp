// The preview's seeks, the longest one into each timeline function: to the
// last frame of its last period, from the show's end, so the show is put
// back to its start and every frame up to the target is passed over, then
// the frame before it and the target are drawn and the music is moved. At
// 1280 x 800 on a fixed step of 60 frames a second, with the music playing
// on SDL's dummy output. Needs an X display (run it under xvfb-run).
#include "core/player.h"
#include "core/show.h"
#include "desktop/window.h"
#include "preview/player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const int width = 1280, height = 800, fps = 60;

// The timeline's functions, each with the end of its last period.
std::vector<std::pair<void (*)(), float>> lastPeriods()
{
    std::vector<std::pair<void (*)(), float>> periods;
    for (int i = 0; i + 1 < eventCount; i++) {
        void (*f)() = eventList[i].func;
        if (timelineFunction(f)->kind != FunctionKind::SceneRender) continue;
        float end = showLength;
        for (int j = i + 1; j < eventCount; j++)
            if (eventList[j].time > eventList[i].time) {
                end = eventList[j].time;
                break;
            }
        bool known = false;
        for (auto& p : periods)
            if (p.first == f) p.second = end, known = true;
        if (!known) periods.push_back({f, end});
    }
    return periods;
}

bool openPreview()
{
    static bool opened = false;
    if (opened) return true;
    if (!std::getenv("DISPLAY")) return false;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    openOfflineWindow("vorne_bench", width, height);
    preview::reportTo = nullptr;
    preview::open(fps);
    opened = true;
    return true;
}

void BM_PreviewSeek(benchmark::State& state)
{
    if (!openPreview()) return state.SkipWithError("no X display");
    const auto period = lastPeriods()[state.range(0)];
    const long target = player::frameAt(period.second) - 1;
    state.SetLabel(std::string(eventFunctionName(period.first)) + " to " + std::to_string(player::secondsOf(target)));
    preview::seek(target);  // the driver's first drawing of the scene is not what is measured
    for (auto _ : state) {
        state.PauseTiming();
        preview::seek(player::endFrame());
        state.ResumeTiming();
        preview::seek(target);
    }
}

// One seek benchmark per timeline function (BM_PreviewSeek/N), registered
// during static initialisation: the show's tables are constants, complete
// before any initialiser runs.
const bool registered = [] {
    benchmark::internal::Benchmark* seek = benchmark::RegisterBenchmark("BM_PreviewSeek", BM_PreviewSeek);
    for (size_t i = 0; i < lastPeriods().size(); i++) seek->Arg(static_cast<long>(i));
    seek->Unit(benchmark::kMillisecond)->Iterations(5);
    return true;
}();

}  // namespace
