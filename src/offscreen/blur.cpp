#include "offscreen/blur.h"

#include "assets/render_state.h"
#include "base/frame.h"
#include "base/gl.h"
#include "offscreen/exact_blur.h"

#include <cmath>

BlurDrawing blurDrawing = BlurDrawing::Exact;
DetailOptions blurDetail;

int pulsingBlurLayers(float s)
{
    const float reach = calmVersion ? 20.0f : 40.0f;
    return 1 + static_cast<int>(reach * std::fabs(std::sin(1.1f * s)));
}

void showThroughPulsingBlur(RenderTarget& rt, float s)
{
    rt.bind();
    glViewport(0, 0, static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    // The layers neither test nor write depth.
    SR::clearColour(0.0f, 0.0f, 0.0f, 1.0f);
    const int count = pulsingBlurLayers(s);
    const float spread = 0.01f + 0.05f * std::fabs(std::sin(std::cos(s)));
    if (blurDrawing == BlurDrawing::SourceDetail)
        renderBlurAtSourceDetail(count, spread, rt.width, rt.height, blurDetail);
    else
        renderBlur(count, spread, rt.width, rt.height);
    rt.end();
}
