// One frame of the metaball surface (no drawing): surface following against
// the full scan of every voxel, on the show's twenty balls after 0, 5 and 20
// seconds of motion, for grids of 48, 96 and 128 voxels a side. Both emit the
// same triangles; the counter says how many per frame.
#include "../tests/scenes/metaball_scan.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Counts the triangles of each batch instead of drawing them.
struct CountingMesh : MeshBase {
    int64_t triangles = 0;
    void render() override { triangles += indexCount / 3; }
};

const float layoutSeconds[] = {0.0f, 5.0f, 20.0f};

template <void (*Polygonise)(Metaballs&)>
void frames(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const float seconds = layoutSeconds[state.range(1)];
    Field<CountingMesh> field(n);
    field.advance(seconds);
    for (auto _ : state) {
        field.mesh.triangles = 0;
        Polygonise(field.balls);
        benchmark::DoNotOptimize(field.mesh.indices);
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = static_cast<double>(field.mesh.triangles);
    state.SetLabel(std::to_string(static_cast<int>(seconds)) + " s of motion");
}

void surface(Metaballs& m) { m.render(); }

void BM_MetaballsSurface(benchmark::State& s) { frames<surface>(s); }
void BM_MetaballsFullScan(benchmark::State& s) { frames<reference::fullScan>(s); }

void grids(benchmark::internal::Benchmark* b)
{
    for (int n : {48, 96, 128})
        for (int layout = 0; layout < 3; layout++) b->Args({n, layout});
    b->ArgNames({"N", "layout"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_MetaballsSurface)->Apply(grids);
BENCHMARK(BM_MetaballsFullScan)->Apply(grids);
