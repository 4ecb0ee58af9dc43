#include "base/exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static char error_msg[1024];

void initialize()
{
    std::snprintf(error_msg, sizeof error_msg, "%s by %s.\n", showName, groupName);
}

void shutdown()
{
    std::puts(error_msg);
}

void FAIL(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(error_msg, sizeof error_msg, format, args);
    va_end(args);
    std::exit(-1);
}
