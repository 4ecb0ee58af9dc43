#include "scenes/scene_camera.h"

#include "assets/render_state.h"
#include "base/gl.h"

void pushSceneCamera()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SR::setPerspective(90.0f, 1.0f, 0.01f, 1000.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}
