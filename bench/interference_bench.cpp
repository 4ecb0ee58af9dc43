// Per-frame vertex update of the water and the tunnel (no drawing): the
// scene's hoisted update against the literal per-vertex transcription of the
// formulas that the tests hold it to, bit for bit.
#include "../tests/scenes/interference_reference.h"
#include "scenes/interference.h"

#include <benchmark/benchmark.h>

namespace {

// Steps the time argument as the show does at 60 frames per second
// (water: seconds * 0.075, tunnel: seconds * 0.1).
template <typename Surface, void (*Update)(Surface&, float)>
void frames(benchmark::State& state, const Surface& settings, float step)
{
    Grid<Surface> grid(settings);
    float t = 3.0f;
    for (auto _ : state) {
        Update(grid.wave, t);
        benchmark::DoNotOptimize(grid.mesh.vertices);
        benchmark::ClobberMemory();
        t += step;
    }
    const double vertices = static_cast<double>(grid.mesh.vertexCount);
    state.SetItemsProcessed(state.iterations() * grid.mesh.vertexCount);
    // Seconds per vertex, printed with an SI prefix (e.g. "15.6ns").
    state.counters["per_vertex"] = benchmark::Counter(
        vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void waterUpdate(Interference& w, float t) { w.update(t); }
void tunnelUpdate(InterferenceTunnel& w, float t) { w.update(t); }
void waterLiteral(Interference& w, float t) { reference::update(w, t); }
void tunnelLiteral(InterferenceTunnel& w, float t) { reference::update(w, t); }

void BM_WaterLiteral(benchmark::State& s) { frames<Interference, waterLiteral>(s, waterSettings, 0.075f / 60); }
void BM_WaterUpdate(benchmark::State& s) { frames<Interference, waterUpdate>(s, waterSettings, 0.075f / 60); }
void BM_TunnelLiteral(benchmark::State& s) { frames<InterferenceTunnel, tunnelLiteral>(s, tunnelSettings, 0.1f / 60); }
void BM_TunnelUpdate(benchmark::State& s) { frames<InterferenceTunnel, tunnelUpdate>(s, tunnelSettings, 0.1f / 60); }

}  // namespace

BENCHMARK(BM_WaterLiteral);
BENCHMARK(BM_WaterUpdate);
BENCHMARK(BM_TunnelLiteral);
BENCHMARK(BM_TunnelUpdate);
