// The scenes' pulsing zoom blur, and the one choice of how it is drawn:
// every layer at the viewport's size (the exact drawing, the demo's), or
// the layers added at the source's detail and stretched once (the offline
// tools' and the preview's, for speed at large sizes; the page's, for
// speed on weak GPUs).
#pragma once
#include "offscreen/render_target.h"
#include "offscreen/source_blur.h"

enum class BlurDrawing { Exact, SourceDetail };
extern BlurDrawing blurDrawing;   // Exact unless a program chooses otherwise
extern DetailOptions blurDetail;  // the intermediate that SourceDetail draws through

// The layers the pulse draws at scene time s: 1 + trunc(40 |sin 1.1 s|), or
// in the show's calm version (calmVersion) 1 + trunc(20 |sin 1.1 s|): the
// pulse goes half as far, its weights summing to at most 1.65 instead of
// 3.15, so that the blurred pictures' brightness swings less and their
// ribbons and blobs, magnified over the whole window, glow less.
int pulsingBlurLayers(float s);

// Shows the picture just drawn into `rt` on the window through the pulsing
// blur of scene time s: binds the target, sets the window's viewport, clears
// its colour (its depth keeps what it held), draws pulsingBlurLayers(s)
// layers spread by 0.01 + 0.05 |sin(cos s)| in the drawing blurDrawing names,
// and switches rectangle texturing off again.
void showThroughPulsingBlur(RenderTarget& rt, float s);
