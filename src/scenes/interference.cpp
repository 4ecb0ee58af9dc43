#include "scenes/interference.h"

#include "assets/render_state.h"

void inter_load() {}

// Not built yet: the frame stays black.
void inter_water_render()
{
    SR::clear(0, 0, 0, 1);
}

// Not built yet: the frame stays black.
void inter_tunnel_render()
{
    SR::clear(0, 0, 0, 1);
}

void inter_exit() {}
