#include "scenes/planes.h"

#include "assets/render_state.h"

void alpha_load() {}

// Not built yet: the frame stays black.
void alpha_render()
{
    SR::clear(0, 0, 0, 1);
}

// Not built yet: the frame stays black.
void alpha_render2()
{
    SR::clear(0, 0, 0, 1);
}

void alpha_exit() {}
