#include "assets/tga.h"

#include "assets/file.h"
#include "base/exit.h"

#include <new>

namespace {

constexpr int headerSize = 18;  // bytes before the pixel data

unsigned readU16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Turns BGR(A) pixels into RGB(A), row after row in file order.
void swizzle(const unsigned char* src, unsigned char* dst, uint64_t pixels, unsigned bytes)
{
    for (uint64_t i = 0; i < pixels; i++) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        if (bytes == 4) dst[3] = src[3];
        src += bytes;
        dst += bytes;
    }
}

}  // namespace

void Bitmap::destroy()
{
    delete[] data;
    data = nullptr;
    bpp = 0;
    height = 0;
    width = 0;
}

// Checks run in a fixed order: the header must be there before any of it is
// read, the depth is reported before the size, and the pixel data must be
// complete before anything is allocated or copied.
unsigned char* loadTGA(unsigned char* file, int size, unsigned& width, unsigned& height,
                       unsigned& bpp)
{
    if (size < headerSize)
        FAIL("Error loading TGA: File too short for its header (%d bytes, %d needed).\n", size,
             headerSize);

    unsigned w = readU16(file + 12);
    unsigned h = readU16(file + 14);
    unsigned depth = file[16];
    bpp = depth;
    if (depth != 24 && depth != 32) FAIL("Error loading TGA: Unsupported format %d bpp.\n", depth);
    if (w == 0 || h == 0) FAIL("Error loading TGA: Wrong size.\n");

    unsigned bytes = depth / 8;
    uint64_t pixels = uint64_t(w) * h;
    uint64_t needed = headerSize + pixels * bytes;
    if (uint64_t(size) < needed)
        FAIL("Error loading TGA: File too short (%d bytes, %llu needed).\n", size,
             static_cast<unsigned long long>(needed));

    unsigned char* data = new (std::nothrow) unsigned char[pixels * bytes];
    if (!data) FAIL("Error loading TGA: Out of memory.\n");

    swizzle(file + headerSize, data, pixels, bytes);
    width = w;
    height = h;
    return data;
}

Bitmap* loadTexture(char* path)
{
    int size = 0;
    unsigned char* file = loadFile(path, size);
    if (!file) return nullptr;
    Bitmap* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap) FAIL("Error loading TGA: Out of memory.\n");
    bitmap->data = loadTGA(file, size, bitmap->width, bitmap->height, bitmap->bpp);
    delete[] file;
    return bitmap;
}
