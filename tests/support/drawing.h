// Small things to draw in GL tests: bitmaps filled by a function, solid
// materials and a full-viewport quad.
#pragma once
#include "assets/material.h"
#include "assets/mesh.h"
#include "base/gl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace testgl {

// Materials live until the process ends in the program; tests free theirs.
using MaterialPtr = std::unique_ptr<Material>;

// A bitmap of w x h pixels, 3 or 4 bytes each, filled by `color(x, y)`
// (returning RGBA) with rows bottom first.
template <typename F>
Bitmap* makeBitmap(unsigned w, unsigned h, unsigned bpp, F color)
{
    Bitmap* b = new Bitmap;
    b->width = w;
    b->height = h;
    b->bpp = bpp;
    b->data = new uint8_t[w * h * bpp / 8];
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            std::array<uint8_t, 4> c = color(x, y);
            std::memcpy(b->data + (y * w + x) * (bpp / 8), c.data(), bpp / 8);
        }
    return b;
}

// An opaque material of one texel of the given colour.
MaterialPtr solidMaterial(uint8_t r, uint8_t g, uint8_t b);

// A quad over the whole viewport at depth z, wound counter-clockwise (front
// facing) or clockwise, u and v running from 0 at the bottom left to 1.
void makeQuad(Mesh& mesh, bool counterClockwise, Vector normal = {0, 0, 1}, float z = 0);

// None of the client vertex, texture-coordinate and normal arrays is on.
void expectClientArraysOff();

// Fills the colour of the window and of each framebuffer in `targets` with
// (r, g, b, 1) and their depth with `depth`, as earlier frames might have
// left them, and binds the window again. The clear colour and clear depth
// go back to black and 1.
void fillBuffers(float r, float g, float b, double depth, std::initializer_list<GLuint> targets = {});

}  // namespace testgl
