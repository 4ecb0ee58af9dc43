// Normals and adjacency of a closed mesh of 100,000 triangles: a torus grid
// of 250 x 200 quads, as a 3DS file would give it (triangle records filled).
#include "mesh/meshbase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int around = 250;  // quads around the ring
constexpr int across = 200;  // quads around the tube

struct Torus : MeshBase {
    Torus()
    {
        create(around * across, 2 * around * across);
        for (int i = 0; i < around; i++)
            for (int j = 0; j < across; j++) {
                float a = 6.2831853f * i / around, b = 6.2831853f * j / across;
                float r = 60 + 15 * std::cos(b);
                addVertex({r * std::cos(a), 15 * std::sin(b), r * std::sin(a)}, {0, 0, 0}, 0, 0);
            }
        int f = 0;
        auto index = [](int i, int j) { return (i % around) * across + j % across; };
        for (int i = 0; i < around; i++)
            for (int j = 0; j < across; j++) {
                int q[4] = {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)};
                face(f++, q[0], q[1], q[2]);
                face(f++, q[0], q[2], q[3]);
            }
    }
    ~Torus() { destroy(); }

    void face(int f, int a, int b, int c)
    {
        addTriangle(a, b, c);
        triangles[f].vertex[0] = a;
        triangles[f].vertex[1] = b;
        triangles[f].vertex[2] = c;
    }
};

// Seconds per triangle, printed with an SI prefix, and triangles per second.
void perTriangle(benchmark::State& state, const MeshBase& mesh)
{
    const double triangles = double(mesh.triangles.size());
    state.SetItemsProcessed(int64_t(state.iterations() * triangles));
    state.counters["per_triangle"] = benchmark::Counter(
        triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CalculateNormals(benchmark::State& state)
{
    Torus mesh;
    for (auto _ : state) {
        mesh.calculateNormals();
        benchmark::DoNotOptimize(mesh.vertices);
        benchmark::ClobberMemory();
    }
    perTriangle(state, mesh);
}

// The pass prints its report each time; standard output goes to /dev/null
// while it runs, so that only the benchmark's own table is shown.
void BM_CalculateAdjacency(benchmark::State& state)
{
    Torus mesh;
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        mesh.hasAdjacency = false;
        mesh.calculateAdjacency();
        benchmark::DoNotOptimize(mesh.edges.data());
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
    if (mesh.edges.size() != 3 * mesh.triangles.size() / 2) state.SkipWithError("torus not closed");
    perTriangle(state, mesh);
}

}  // namespace

BENCHMARK(BM_CalculateNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateAdjacency)->Unit(benchmark::kMillisecond);
