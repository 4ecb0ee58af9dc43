// The pulsing zoom blur: fading, ever more magnified copies of a render
// target's picture added over the whole viewport.
#pragma once
#include "offscreen/render_target.h"

// Draws `count` layers sampling the bound rectangle texture of width x
// height pixels. Layer k shows the part of the picture between k * spread
// and 1 - k * spread of each dimension, at weight 0.15 falling by
// 0.15 / count per layer. Leaves depth test and depth writes on, blending
// off and the matrices as found (GL_MODELVIEW selected). count <= 0 draws
// nothing.
void renderBlur(int count, float spread, int width, int height);

// Which drawing shows the scenes' blurred pictures: every layer at the
// viewport's size (the demo's), or the layers added at the source's detail
// and stretched once (renderBlurAtSourceDetail; the offline renderer's and
// the preview's, for speed at large sizes).
enum class BlurDrawing { Exact, SourceDetail };
extern BlurDrawing blurDrawing;  // Exact unless a program chooses otherwise

// Shows the picture just drawn into `rt` on the window through the pulsing
// blur of scene time s: binds the target, sets the window's viewport, clears
// it, draws 1 + trunc(40 |sin 1.1 s|) layers spread by
// 0.01 + 0.05 |sin(cos s)| in the drawing blurDrawing names, and switches
// rectangle texturing off again.
void showThroughPulsingBlur(RenderTarget& rt, float s);
