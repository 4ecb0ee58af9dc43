// Reads the frames of the video export back from the window's back buffer
// without making the renderer wait for them. The read of a frame goes into
// one of two pixel buffer objects and is collected only after the next
// frame has been drawn, so the rasteriser works on one frame while the
// program prepares the next. Pixels come as BGRA, four bytes a pixel, the
// order in which the window's buffer keeps them, so the driver copies rows
// without converting them; rows bottom-up as GL stores them.
#pragma once
#include <cstddef>

// Makes the two buffers for frames of width x height pixels.
void openReadBack(int width, int height);

// Bytes of one frame: width * height * 4.
size_t readBackFrameBytes();

// Starts reading the picture now in the back buffer and hands the frame's
// drawing to the rasteriser. At most two reads may be pending.
void startRead();

// Copies the oldest pending frame (there must be one) to `bgra`
// (readBackFrameBytes() bytes), waiting until it has been drawn. False if
// the driver could not map its buffer.
bool collectFrame(unsigned char* bgra);

// Frames started but not yet collected.
int pendingReads();
