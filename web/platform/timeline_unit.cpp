// The show's frame loop (src/core/timeline.cpp) as the browser build
// compiles it. That file keeps its clock in a variable named `clock`, which
// the browser's C++ library makes ambiguous with the C library's clock():
// its <vector> brings in <time.h>. The C library's headers are read first
// under their own names; then the file's variable is compiled under another.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>
#include <vector>

#define clock timelineClock
#include "core/timeline.cpp"
#undef clock
