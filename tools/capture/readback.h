// The offline renderer's window: the show opened on the player's fixed step
// in a window of its own, and its pictures read back from the back buffer,
// where the player leaves every frame it draws (the offline renderer never
// swaps).
#pragma once

// Opens the window at the given size, starts GL and opens the player at
// `fps` without sound. Every run of the same frames draws the same pixels.
// With `supersample` above 1 the show draws every frame that many times
// larger in each direction, and each block of it is averaged into one
// pixel of the window as the frame is read.
void openShow(int width, int height, int fps, int supersample = 1);

// Reads the back buffer as RGB, three bytes a pixel, no padding, rows
// bottom-up as GL stores them.
void readPixels(unsigned char* rgb);

// Reads the back buffer as RGBA, four bytes a pixel, rows bottom-up: the
// order in which the driver keeps the window's pixels, so it copies them
// without converting. Waits until the frame has been drawn.
void readBackRgba(unsigned char* rgba);
