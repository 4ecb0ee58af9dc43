#include "gl_window.h"

#include "desktop/window.h"

#include <cstdlib>

bool openBenchWindow()
{
    static bool open = false;
    if (open) return true;
    if (!std::getenv("DISPLAY")) return false;
    openOfflineWindow("vorne_bench", benchWindowWidth, benchWindowHeight);
    open = true;
    return true;
}
