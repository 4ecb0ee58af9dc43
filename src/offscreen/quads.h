// Rectangles given in window pixels (y down from the top edge), drawn over
// the picture without touching the scene's cameras. Both leave the matrices
// as found and return with GL_MODELVIEW selected.
#pragma once

// Textured with whatever texture the caller bound; (u, v) at the top-left
// corner, advancing by uSpan across and vSpan down. Leaves depth test and
// depth writes on and the colour white; texturing and blending untouched.
void drawBitmap(float x, float y, float width, float height,
                float uSpan, float vSpan, float u, float v);

// Flat colour (r, g, b) at opacity a. Afterwards 2D texturing is on,
// blending off, depth test and depth writes on, the colour opaque white.
void drawBlock(float x, float y, float width, float height,
               float r, float g, float b, float a);

// One quad over the whole viewport, for a caller inside glBegin(GL_QUADS)
// between pushScreenSpace and popScreenSpace: corners in the order of the
// rectangles above, textured with the part of a width x height rectangle
// texture between d and 1 - d of each dimension (all of it for d = 0).
void viewportQuad(float d, float width, float height);

// Pushes both matrices and loads identities, for drawing in normalised
// device coordinates; popScreenSpace() restores them.
void pushScreenSpace();
void popScreenSpace();
