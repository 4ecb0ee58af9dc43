// Stripes: a tumbling blob inside a cloud of additive ribbons, plain or blurred.
#pragma once
#include "assets/mesh.h"
#include "offscreen/render_target.h"

#include <cstdint>

// A path through points of `dimension` floats, one unit of time per segment.
struct Track {
    int32_t dimension;     // floats per point
    int32_t pointCount;    // points, >= 2
    const float* points;   // pointCount * dimension floats, point after point; not owned
    bool looping;          // when clear, time is clamped to pointCount - 1

    // Writes the point at `time` (negative: as at 0) into out[0..dimension).
    // Segment k runs from point k mod (pointCount - 1) to the next one, also
    // taken mod (pointCount - 1), so the last point is never reached.
    void evaluate(float time, float* out) const;
};

namespace stripes {

constexpr int stripeCount = 200;

// Everything the scene owns; both render functions share it.
struct State {
    Mesh* mesh = nullptr;     // the blob, drawn over the stripes
    Mesh* stripes = nullptr;  // 200 ribbons, 4 vertices and 2 triangles each
    RenderTarget rt;          // 256 x 256, the blurred pass
    float timer = 0.0f;       // scene clock: 0.2 per second of drawn frames
};

// Read-only view of the scene's state.
const State& state();

// What the scene carries from one drawn frame to the next, for players that
// jump in the show.
struct Motion {
    float timer;  // State::timer
};
Motion motion();
void setMotion(const Motion& motion);

// The camera's path: back and forth between (50, 50, 200) and (-300, -200, 10).
const Track& cameraTrack();

}  // namespace stripes

// Replaces the stripes with 200 new ribbons from the random sequence.
void make_stripes();

void nelk_load();
// Advances the scene clock by one frame as both render functions do,
// drawing nothing.
void nelk_step();
void nelk_render();
void nelk_blur();
void nelk_exit();
