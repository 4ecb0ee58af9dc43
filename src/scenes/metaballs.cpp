#include "scenes/metaballs.h"

#include "assets/render_state.h"

void meta_load() {}

// Not built yet: the frame stays black.
void meta_render()
{
    SR::clear(0, 0, 0, 1);
}

// Not built yet: the frame stays black.
void meta_blur()
{
    SR::clear(0, 0, 0, 1);
}

void meta_exit() {}
