#include "scenes/stripes.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "base/gl.h"
#include "base/random.h"
#include "offscreen/blur.h"
#include "scenes/scene_camera.h"

#include <cassert>
#include <cmath>

namespace {

const float pos_data[9] = {50.0f, 50.0f, 200.0f, -300.0f, -200.0f, 10.0f, 50.0f, 50.0f, -200.0f};
const Track posTrack = {3, 3, pos_data, true};

stripes::State scene;

// Three draws in the order z, y, x.
Vector randomVector(float low, float high)
{
    Vector v;
    v.z = random2(low, high);
    v.y = random2(low, high);
    v.x = random2(low, high);
    return v;
}

// A flat ribbon 60 units wide from p to q, facing along its width direction
// `across` (a unit vector); u runs across the ribbon, v along it.
void addRibbon(Mesh& mesh, Vector p, Vector q, Vector across)
{
    const Vector w = 30.0f * across;
    int a = mesh.addVertex(p - w, across, 0.0f, 0.0f);
    int b = mesh.addVertex(p + w, across, 1.0f, 0.0f);
    int c = mesh.addVertex(q - w, across, 0.0f, 1.0f);
    int d = mesh.addVertex(q + w, across, 1.0f, 1.0f);
    mesh.addTriangle(b, a, c);
    mesh.addTriangle(c, d, b);
}

// Camera on the track at the scene clock, looking at the origin.
void setTrackCamera()
{
    pushSceneCamera();
    float eye[3];
    posTrack.evaluate(scene.timer, eye);
    gluLookAt(eye[0], eye[1], eye[2], 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// The blob tumbles with the program clock, not the scene clock.
void tumble()
{
    glRotated(std::sin(timer_current / 15000.0) * 90.0 + 90.0, 0.0, 1.0, 0.0);
    glRotated(std::cos(timer_current / 16000.0) * 90.0, 0.0, 0.0, 1.0);
}

}  // namespace

void Track::evaluate(float time, float* out) const
{
    assert(pointCount >= 2);
    float x = time < 0.0f ? 0.0f : time;
    const float last = static_cast<float>(pointCount - 1);
    if (!looping && x > last) x = last;
    const int k = static_cast<int>(x);
    const int i = k % (pointCount - 1);
    const int n = (i + 1) % (pointCount - 1);
    const float f = x - static_cast<float>(k);
    for (int c = 0; c < dimension; c++) {
        const float from = points[i * dimension + c];
        out[c] = from + f * (points[n * dimension + c] - from);
    }
}

const stripes::State& stripes::state()
{
    return scene;
}

stripes::Motion stripes::motion()
{
    return {scene.timer};
}

void stripes::setMotion(const Motion& m)
{
    scene.timer = m.timer;
}

const Track& stripes::cameraTrack()
{
    return posTrack;
}

// Nine draws per ribbon: start, end, then width direction, each z, y, x.
// The layout therefore depends on how many draws earlier loads made.
void make_stripes()
{
    deleteMesh(scene.stripes);
    scene.stripes = new Mesh;
    scene.stripes->create(4 * stripes::stripeCount, 2 * stripes::stripeCount);
    for (int s = 0; s < stripes::stripeCount; s++) {
        const Vector p = randomVector(-300.0f, 300.0f);
        const Vector q = randomVector(-300.0f, 300.0f);
        const Vector across = normalize(randomVector(-1.0f, 1.0f));
        addRibbon(*scene.stripes, p, q, across);
    }
}

void nelk_load()
{
    scene.mesh = loadMesh(const_cast<char*>("data/metablob3ds.3ds"),
                          const_cast<char*>("Clay Surfa"), 0.0f, 0.0f);
    if (scene.mesh) {
        scene.mesh->calculateNormals();
        scene.mesh->material = loadMaterial("data/metablobpcx.tga", 0);
    }
    make_stripes();
    scene.stripes->material = loadMaterial("data/enviroment04.tga", 1);
    scene.rt.create(256, 256, 0);
}

void nelk_step()
{
    scene.timer += 0.2f * timer_delta;
}

// Stripes first, added without depth test, which writes no depth either:
// the blob meets the depth buffer as the frame's clear left it, so no stripe
// ever hides the blob.
void nelk_render()
{
    assert(scene.stripes);
    nelk_step();
    SR::clear(0.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    setTrackCamera();
    glDisable(GL_DEPTH_TEST);
    scene.stripes->render();
    glEnable(GL_DEPTH_TEST);
    tumble();
    if (scene.mesh) scene.mesh->render();
    glPopMatrix();
}

// The picture drawn at 256 x 256, shown through a zoom blur whose layer
// count and spread pulse with the scene clock.
void nelk_blur()
{
    RenderTarget& rt = scene.rt;
    glViewport(0, 0, rt.width, rt.height);
    rt.begin();
    nelk_render();
    showThroughPulsingBlur(rt, scene.timer);
}

void nelk_exit()
{
    deleteMesh(scene.mesh);
    deleteMesh(scene.stripes);
}
