#include "scenes/stripes.h"

#include "assets/render_state.h"

void nelk_load() {}

// Not built yet: the frame stays black.
void nelk_render()
{
    SR::clear(0, 0, 0, 1);
}

// Not built yet: the frame stays black.
void nelk_blur()
{
    SR::clear(0, 0, 0, 1);
}

void nelk_exit() {}
