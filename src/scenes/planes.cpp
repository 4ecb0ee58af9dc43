#include "scenes/planes.h"

#include "assets/render_state.h"
#include "base/gl.h"
#include "base/frame.h"
#include "scenes/scene_camera.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace {

planes::State scene;

constexpr float farthest = 250.0f;  // depth at which a copy reappears
constexpr float speed = 50.0f;      // units per second towards the camera

// Moves a copy towards the camera by one frame. Once it has passed depth 0 it
// goes back to the far end, once per frame; a copy at exactly 0 stays there
// until a later frame moves it past.
void advance(float& depth, float delta)
{
    depth -= speed * delta;
    if (depth < 0.0f) depth += farthest;
}

// Invisible at both ends of the flight, fully opaque half-way.
float opacity(float depth)
{
    return static_cast<float>(std::fabs(std::sin(M_PI * depth / farthest)));
}

// Camera at distance 0.2 from the z axis, one unit before the origin, looking
// along +z and rolled by `roll` radians about the view axis.
void setRollingCamera(double roll)
{
    pushSceneCamera();
    gluLookAt(0.2 * std::sin(roll), 0.2 * std::cos(roll), -1.0, 0.0, 0.0, 0.0, std::sin(roll),
              std::cos(roll), 0.0);
}

// Draws the copies where they stand, farthest slot first, added onto the
// frame with their opacity as alpha and no depth test.
void drawPlanes()
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (int k = planes::count - 1; k >= 0; k--) {
        const float depth = scene.plane_pos[k];
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, depth);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1.0f, 1.0f, 1.0f, opacity(depth));
        scene.plane->render();
        glPopMatrix();
    }
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

}  // namespace

const planes::State& planes::state()
{
    return scene;
}

planes::Motion planes::motion()
{
    Motion m;
    std::copy(std::begin(scene.plane_pos), std::end(scene.plane_pos), m.plane_pos);
    m.timer = scene.timer;
    m.material = scene.plane->material;
    return m;
}

void planes::setMotion(const Motion& m)
{
    std::copy(std::begin(m.plane_pos), std::end(m.plane_pos), scene.plane_pos);
    scene.timer = m.timer;
    scene.plane->material = m.material;
}

// A second call replaces the square with a new one, without a material.
void planes_init()
{
    deleteMesh(scene.plane);
    scene.plane = new Mesh;
    scene.plane->create(4, 2);
    const Vector normal = {0.0f, 0.0f, 1.0f};
    int a = scene.plane->addVertex({-100.0f, 100.0f, 0.0f}, normal, 0.0f, 0.0f);
    int b = scene.plane->addVertex({100.0f, 100.0f, 0.0f}, normal, 1.0f, 0.0f);
    int c = scene.plane->addVertex({-100.0f, -100.0f, 0.0f}, normal, 0.0f, 1.0f);
    int d = scene.plane->addVertex({100.0f, -100.0f, 0.0f}, normal, 1.0f, 1.0f);
    scene.plane->addTriangle(b, a, c);
    scene.plane->addTriangle(c, d, b);
    for (int i = 0; i < planes::count; i++) scene.plane_pos[i] = 50.0f * i;
    scene.plane->flags |= 1;
}

void alpha_load()
{
    planes_init();
    scene.plane->material = scene.mat1 = loadMaterial("data/waterenv.tga", 0);
    scene.mat2 = loadMaterial("data/darkwall.tga", 0);
}

// The copies move independently, so moving them all before drawing gives
// the positions that moving each just before it is drawn would.
void alpha_step()
{
    scene.timer += 0.2f * timer_delta;
    for (float& depth : scene.plane_pos) advance(depth, timer_delta);
}

void alpha_step2()
{
    scene.plane->material = scene.mat2;
    alpha_step();
}

// Assumes planes_init has run. The flight never uses depth, so only colour
// is cleared.
void alpha_render()
{
    assert(scene.plane);
    alpha_step();
    SR::clearColour(0.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    setRollingCamera(scene.timer);
    drawPlanes();
    glPopMatrix();
}

// The same flight with the second texture, which the square keeps afterwards.
void alpha_render2()
{
    assert(scene.plane);
    scene.plane->material = scene.mat2;
    alpha_render();
}

void alpha_exit()
{
    deleteMesh(scene.plane);
}
