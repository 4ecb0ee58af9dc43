// Metaballs: drifting blobs over a scrolling wall, plain or through the zoom blur.
#pragma once
#include "assets/mesh.h"
#include "offscreen/render_target.h"
#include "scenes/metaball_field.h"

namespace meta {

// Everything the scene owns; both render functions share it.
struct State {
    Mesh* mesh = nullptr;            // the blob triangles, sphere-mapped; culled
    Metaballs* metaballs = nullptr;  // twenty balls on a 48-voxel grid, filling mesh
    RenderTarget rt;                 // 256 x 256, the blurred pass
    Material* bg_material = nullptr; // the wall, opaque
};

// Read-only view of the scene's state.
const State& state();

// What the scene carries from one drawn frame to the next: the balls'
// motion. Players that jump in the show save and restore it.
struct Motion {
    Metaballs::Ball balls[32];
};
Motion motion();
void setMotion(const Motion& motion);

}  // namespace meta

void meta_load();
// Moves the balls by one frame as both render functions do, drawing nothing.
void meta_step();
// The picture straight to the window; the balls advance 2.5 x timer_delta.
void meta_render();
// The same picture through a 256 x 256 target and the zoom blur.
void meta_blur();
void meta_exit();
