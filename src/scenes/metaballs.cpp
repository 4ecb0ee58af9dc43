#include "scenes/metaballs.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "base/gl.h"
#include "offscreen/blur.h"
#include "offscreen/quads.h"
#include "scenes/scene_camera.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace {

constexpr int gridSize = 48;
constexpr float ballSpeedup = 2.5f;  // ball time per second of demo time

meta::State scene;

// Circles the vertical axis at radius 0.9, once in 2 pi / 0.1 seconds,
// looking at a point that bobs along y.
void placeCamera(float t)
{
    gluLookAt(0.9 * std::sin(0.1 * t), 0.5 * std::cos(0.01 * t), 0.9 * std::cos(0.1 * t),
              0.0, 0.1 * std::sin(0.75 * t), 0.0, 0.0, 1.0, 0.0);
}

// The wall once across the viewport, scrolling up a tenth of its height per
// second: opaque over every pixel, so it replaces the whole picture before.
// It writes no depth, so the blobs always lie in front of it.
void drawWall(float t)
{
    glDisable(GL_BLEND);
    scene.bg_material->enable();
    drawBitmap(0.0f, 0.0f, screenWidth, screenHeight, 1.0f, 1.0f, 0.0f, 0.1f * t);
    scene.bg_material->disable();
}

}  // namespace

const meta::State& meta::state()
{
    return scene;
}

meta::Motion meta::motion()
{
    Motion m;
    std::copy(std::begin(scene.metaballs->balls), std::end(scene.metaballs->balls), m.balls);
    return m;
}

void meta::setMotion(const Motion& m)
{
    std::copy(std::begin(m.balls), std::end(m.balls), scene.metaballs->balls);
}

void meta_load()
{
    scene.mesh = new Mesh;
    scene.mesh->material = loadMaterial("data/sphere.tga", 0);
    scene.mesh->material->sphereMap = 1;
    scene.metaballs = new Metaballs(scene.mesh);
    scene.metaballs->SetGridSize(gridSize);
    scene.bg_material = loadMaterial("data/darkwall.tga", 0);
    scene.rt.create(256, 256, 0);
}

void meta_step()
{
    assert(scene.metaballs);
    scene.metaballs->Update(ballSpeedup * timer_delta);
}

// Leaves the square perspective projection set. The wall covers the
// picture, so only depth is cleared.
void meta_render()
{
    assert(scene.metaballs);
    const float t = timer_float;
    SR::clearDepth();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawWall(t);
    pushSceneCamera();
    placeCamera(t);
    meta_step();
    scene.metaballs->render();
    glPopMatrix();
}

// The picture drawn at 256 x 256, shown only through the zoom blur, whose
// layer count pulses with |sin 1.1 t| and whose spread drifts with cos t.
void meta_blur()
{
    RenderTarget& rt = scene.rt;
    const float t = timer_float;
    glViewport(0, 0, rt.width, rt.height);
    rt.begin();
    meta_render();
    showThroughPulsingBlur(rt, t);
}

// The materials, their textures and the render target live on.
void meta_exit()
{
    deleteMesh(scene.mesh);
    delete scene.metaballs;
    scene.metaballs = nullptr;
}
