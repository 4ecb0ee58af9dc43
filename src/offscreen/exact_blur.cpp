#include "offscreen/exact_blur.h"

#include "base/gl.h"
#include "offscreen/quads.h"

// Layers are added weighted by alpha; their weights sum to
// 0.15 * (count + 1) / 2, so many layers glow and saturate.
void renderBlur(int count, float spread, int width, int height)
{
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    pushScreenSpace();

    glBegin(GL_QUADS);
    float d = 0.0f;
    float alpha = 0.15f;
    for (int k = 0; k < count; k++) {
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        viewportQuad(d, static_cast<float>(width), static_cast<float>(height));
        d += spread;
        alpha -= 0.15f / count;
    }
    glEnd();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    popScreenSpace();
}
