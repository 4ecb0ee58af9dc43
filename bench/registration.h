// Benchmarks whose arguments come from the show's tables. The tables of
// other files are complete only once static initialisation is over, so
// these register from main, not from a static initialiser.
#pragma once

// One seek benchmark per timeline function (BM_PreviewSeek/N).
void registerPreviewBenchmarks();
