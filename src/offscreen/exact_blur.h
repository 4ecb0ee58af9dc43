// The pulsing zoom blur drawn exactly: fading, ever more magnified copies
// of a render target's picture added, each at the viewport's size.
#pragma once

// Draws `count` layers sampling the bound rectangle texture of width x
// height pixels. Layer k shows the part of the picture between k * spread
// and 1 - k * spread of each dimension, at weight 0.15 falling by
// 0.15 / count per layer. Leaves depth test and depth writes on, blending
// off and the matrices as found (GL_MODELVIEW selected). count <= 0 draws
// nothing.
void renderBlur(int count, float spread, int width, int height);
