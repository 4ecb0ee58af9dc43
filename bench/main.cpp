// The benchmarks' entry point: Google Benchmark's usual main, with the
// benchmarks that read the show's tables registered first.
#include "registration.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    registerPreviewBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
