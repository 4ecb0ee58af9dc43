// An offscreen drawing surface: a framebuffer object with a rectangle colour
// texture (addressed in pixels, 0..width and 0..height) and a 24-bit depth
// buffer. Created once at load time, never resized; its GL objects live
// until the process ends.
//
// One offscreen pass, as the scenes draw it each frame:
//   glViewport(0, 0, rt.width, rt.height); rt.begin();
//   ...draw the picture, clearing colour and depth first...
//   rt.bind(); glViewport(0, 0, window width, window height);
//   ...clear the window, draw with the texture (renderBlur)...
//   rt.end();
#pragma once
#include <cstdint>

class RenderTarget {
public:
    uint32_t framebuffer = 0;  // GL framebuffer object
    uint32_t depthBuffer = 0;  // GL renderbuffer attached as depth
    uint32_t texture = 0;      // GL rectangle texture attached as colour
    int32_t width = 0;         // pixels
    int32_t height = 0;        // pixels

    // Makes the GL objects and returns 1; drawing still goes to the window
    // afterwards. The third argument has no effect.
    int create(int width, int height, int);
    // Directs drawing into the target. Sets no viewport.
    void begin();
    // Directs drawing back to the window and makes the target's picture the
    // current texture (rectangle texturing on). Restores no viewport.
    void bind();
    // Switches rectangle texturing off; 2D textures apply again.
    void end();
};
