// Anti-aliased frames for the offline renderer: the show drawn into a
// window N times larger in each direction, and every N x N block of its
// picture averaged into one pixel of the frame that is read back.
#pragma once

constexpr int smallestSupersample = 2, largestSupersample = 4;

// Makes the offline window, open at width x height pixels, `factor` times
// larger in each direction, where the show draws its frames (the show
// takes it for its window as any other), and prepares the averaging. A size
// the driver cannot draw, or memory it cannot have, ends the program with a
// message and status 2: the larger size must fit within the driver's and the
// window system's largest side.
void openSupersampling(int width, int height, int factor);

// Reads the frame in the window's back buffer averaged: every factor x
// factor block one pixel, rows bottom-up, `format` GL_RGB or GL_RGBA (the
// alpha opaque). The block's stored levels are turned into linear light
// (the sRGB curve), added, and the mean is stored as the nearest level;
// in integers, exactly. The rows are split among the cores the process
// may use. The back buffer is left as it was.
void readAveraged(unsigned int format, unsigned char* pixels);
