// Planes: five translucent squares flying at a rolling camera.
#pragma once
#include "assets/material.h"
#include "assets/mesh.h"

namespace planes {

constexpr int count = 5;

// Everything the scene owns. Its two render functions share it, so the
// second timeline slot continues the motion of the first.
struct State {
    Mesh* plane = nullptr;     // the square, drawn once per copy; two-sided
    Material* mat1 = nullptr;  // "data/waterenv.tga", the square's first material
    Material* mat2 = nullptr;  // "data/darkwall.tga", put on plane by alpha_render2
    float plane_pos[count] = {};  // z of each copy, wrapped into 0..250
    float timer = 0.0f;        // camera roll, radians; 0.2 per second of drawn frames
};

// Read-only view of the scene's state.
const State& state();

// What the scene carries from one drawn frame to the next, for players that
// jump in the show.
struct Motion {
    float plane_pos[count];
    float timer;
    Material* material;  // the square's
};
Motion motion();
void setMotion(const Motion& motion);

}  // namespace planes

// Creates the square and puts the copies at 0, 50, 100, 150, 200.
void planes_init();

void alpha_load();
void alpha_render();
void alpha_render2();
// What the two render functions do to the scene's motion and material,
// drawing nothing.
void alpha_step();
void alpha_step2();
void alpha_exit();
