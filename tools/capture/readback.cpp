#include "capture/readback.h"

#include "base/gl.h"

#include <cstring>

namespace {

const int bufferCount = 2;

struct ReadBack {
    int width = 0, height = 0;
    size_t frameBytes = 0;
    GLuint buffers[bufferCount] = {};
    long started = 0;    // reads issued
    long collected = 0;  // reads copied out
};
ReadBack readBack;

}  // namespace

void openReadBack(int width, int height)
{
    readBack.width = width, readBack.height = height;
    readBack.frameBytes = static_cast<size_t>(width) * height * 4;
    glGenBuffers(bufferCount, readBack.buffers);
    for (GLuint buffer : readBack.buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(readBack.frameBytes), nullptr,
                     GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

size_t readBackFrameBytes() { return readBack.frameBytes; }

void startRead()
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readBack.buffers[readBack.started % bufferCount]);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, readBack.width, readBack.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Without a swap nothing else would start the rasteriser on this frame
    // before its pixels are wanted.
    glFlush();
    readBack.started++;
}

bool collectFrame(unsigned char* bgra)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, readBack.buffers[readBack.collected % bufferCount]);
    const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (pixels) std::memcpy(bgra, pixels, readBack.frameBytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    readBack.collected++;
    return pixels != nullptr;
}

int pendingReads() { return static_cast<int>(readBack.started - readBack.collected); }
