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
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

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

// What a frame drawn by `draw` leaves in the window when the buffers it
// draws into held something before: first over black with depth 1, then
// over magenta with depth 0 (which fails every depth test), in the window
// and in each framebuffer of `targets` alike. A frame that clears what it
// reads leaves the same picture both times. The clear colour and depth go
// back to black and 1; the window is bound again.
struct PicturesOverHeldBuffers {
    std::vector<uint8_t> overBlack;
    std::vector<uint8_t> overMagenta;
};
PicturesOverHeldBuffers picturesOverHeldBuffers(const std::function<void()>& draw,
                                                std::initializer_list<GLuint> targets = {});

}  // namespace testgl
