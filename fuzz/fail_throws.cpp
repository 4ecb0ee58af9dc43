// FAIL for the fuzz targets: formats the message as the demo does and throws
// it, so that a rejected input returns to the fuzz target.
#include "base/exit.h"
#include "fail_throws.h"

#include <cstdarg>
#include <cstdio>

void FAIL(const char* format, ...)
{
    FailCalled failure;
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure.message, sizeof failure.message, format, args);
    va_end(args);
    throw failure;
}
