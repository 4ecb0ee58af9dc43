// A real OpenGL context for drawing tests: one small double-buffered GLUT
// window (RGBA, depth) on the test's X display, created on first use and
// shared by every test of the process.
#pragma once
#include "base/gl.h"

#include <array>
#include <cstdint>
#include <vector>

namespace testgl {

constexpr int windowWidth = 64;
constexpr int windowHeight = 48;

// Creates the window once (with the start-up's render state: SR::init and
// modulate), sets screenWidth/screenHeight and the viewport to its size, and
// makes its context current.
void ensureContext();

// Resizes the test window to width x height pixels (it may be larger than
// the screen), waits until the window system has done so, and sets the
// screen size and the viewport as the demo's reshape does. A test that
// resizes puts the size back (resizeWindow(windowWidth, windowHeight)).
void resizeWindow(int width, int height);

// The whole back buffer of a window of width x height, rows bottom first,
// RGBA.
std::vector<uint8_t> readBack(int width, int height);

// RGBA bytes of one pixel of the back buffer, x from the left, y from the
// bottom (OpenGL's window coordinates).
std::array<uint8_t, 4> pixel(int x, int y);

// The whole back buffer, rows bottom first, RGBA.
std::vector<uint8_t> readBack();

// The red, green and blue of a pixel read back, as ints for comparisons.
using Rgb = std::array<int, 3>;
inline Rgb rgb(std::array<uint8_t, 4> p) { return {p[0], p[1], p[2]}; }

// Pixels of the back buffer whose red + green + blue exceeds `threshold`.
int litPixels(int threshold = 0);

bool isEnabled(GLenum cap);
GLint getInt(GLenum name);

}  // namespace testgl

// Base fixture for tests that draw: the context exists and the frame is
// cleared to black with the start-up's state.
#include <gtest/gtest.h>
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
};
