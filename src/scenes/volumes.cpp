#include "scenes/volumes.h"

#include "assets/render_state.h"

void volumes_load() {}

// Not built yet: the frame stays black.
void volumes_render()
{
    SR::clear(0, 0, 0, 1);
}

void volumes_exit() {}
