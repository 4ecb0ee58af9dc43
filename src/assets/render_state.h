// Thin helpers over fixed-function OpenGL state.
#pragma once

namespace SR {

// 2D texturing, depth test and back-face culling on.
void init();
// Clears colour and depth to (r, g, b, a).
void clear(float r, float g, float b, float a);
// Clears colour alone, for a frame that neither tests nor writes depth; the
// depth buffer keeps what it held.
void clearColour(float r, float g, float b, float a);
// Clears depth alone, for a frame whose first draw covers every pixel
// opaquely; the colour buffer keeps what it held until then.
void clearDepth();
// Multiplies the current matrix by a perspective frustum; fovy is the full
// vertical field of view in degrees. Selects no matrix, loads no identity.
void setPerspective(float fovy, float aspect, float znear, float zfar);
// Enables 2D texturing and binds `texture`; `unit` has no effect.
void setTexture(unsigned unit, unsigned texture);
// Creates a repeating, linearly filtered texture from tightly packed RGB
// (bpp 24) or RGBA (bpp 32) rows, bottom row first; any other depth gives
// an empty texture. Returns its name, left bound. `flags` has no effect.
unsigned uploadTexture(unsigned char* pixels, unsigned width, unsigned height,
                       unsigned bpp, unsigned flags);

}  // namespace SR
