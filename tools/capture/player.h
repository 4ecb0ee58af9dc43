// Plays the show in a window of its own against a virtual clock: frame k
// happens at exactly k / fps seconds of show time, whatever the real time.
#pragma once
#include <vector>

// Opens the window at the given size, starts GL and loads the show without
// sound. Every run of the same frames draws the same pixels.
void openShow(int width, int height, int fps);

// Hooks around one frame: `beforeSwap` runs with `context` when the frame
// has been drawn, just before the buffers are swapped (not at all in frames
// that draw nothing).
struct FrameHooks {
    void (*beforeSwap)(void* context) = nullptr;
    void* context = nullptr;  // what beforeSwap works on: a read-back target, a record of times
    // False: the frame is drawn but not shown. It stays in the back buffer,
    // which is what the window's swap leaves there too, so the next frame
    // (a fade trigger draws over the previous picture) sees the same pixels.
    bool show = true;
};

// Plays frame `frame` (numbered from 0 at show time 0; frames must come in
// order). Returns whether it drew (and swapped, if it is shown).
bool playFrame(long frame, const FrameHooks& hooks = {});

// Reads the picture of the frame just played: from the back buffer inside
// beforeSwap, from the front buffer after a frame that drew nothing. Rows
// come bottom-up as GL stores them, RGB, three bytes a pixel, no padding.
void readPixels(bool front, unsigned char* rgb);

// Reads the back buffer as RGBA, four bytes a pixel, rows bottom-up: the
// order in which the driver keeps the window's pixels, so it copies them
// without converting. Waits until the frame has been drawn.
void readBackRgba(unsigned char* rgba);
