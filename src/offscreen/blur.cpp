#include "offscreen/blur.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "base/gl.h"
#include "offscreen/quads.h"
#include "offscreen/source_blur.h"

#include <cmath>

namespace {

// One full-viewport quad showing the part of the picture between d and
// 1 - d of each dimension, in the corner order of the screen quads.
void blurLayer(float d, float width, float height)
{
    glTexCoord2f(width * d, height * (1.0f - d));
    glVertex2f(-1.0f, 1.0f);
    glTexCoord2f(width * d, height * d);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(width * (1.0f - d), height * d);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(width * (1.0f - d), height * (1.0f - d));
    glVertex2f(1.0f, 1.0f);
}

}  // namespace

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
        blurLayer(d, static_cast<float>(width), static_cast<float>(height));
        d += spread;
        alpha -= 0.15f / count;
    }
    glEnd();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    popScreenSpace();
}

BlurDrawing blurDrawing = BlurDrawing::Exact;

void showThroughPulsingBlur(RenderTarget& rt, float s)
{
    rt.bind();
    glViewport(0, 0, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    SR::clear(0.0f, 0.0f, 0.0f, 1.0f);
    const int count = 1 + static_cast<int>(40.0f * std::fabs(std::sin(1.1f * s)));
    const float spread = 0.01f + 0.05f * std::fabs(std::sin(std::cos(s)));
    if (blurDrawing == BlurDrawing::SourceDetail)
        renderBlurAtSourceDetail(count, spread, rt.width, rt.height);
    else
        renderBlur(count, spread, rt.width, rt.height);
    rt.end();
}
