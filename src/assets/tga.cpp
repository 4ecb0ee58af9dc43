#include "assets/tga.h"

#include "assets/file.h"
#include "base/exit.h"

#include <new>

namespace {

constexpr int headerSize = 18;  // bytes of the fixed header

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

// What a TGA image type holds, for the message that turns it down.
const char* imageTypeName(unsigned type)
{
    switch (type) {
    case 0: return "no image data";
    case 1: return "colour-mapped";
    case 3: return "greyscale";
    case 9: return "run-length encoded colour-mapped";
    case 10: return "run-length encoded true-colour";
    case 11: return "run-length encoded greyscale";
    default: return "unknown";
    }
}

// Bytes between the header and the pixels: the image ID field, and the
// colour map that a true-colour image may carry (its entries are not used).
uint64_t bytesBeforePixels(const unsigned char* file)
{
    uint64_t skip = file[0];
    if (file[1] == 1) {
        unsigned entries = readU16(file + 5);
        unsigned entryBytes = (file[7] + 7) / 8;
        skip += uint64_t(entries) * entryBytes;
    }
    return skip;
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
// read, only uncompressed true-colour images are read at all, the depth is
// reported before the size, and the ID field, the colour map and the pixel
// data must be complete before anything is allocated or copied. Compressed
// images are turned down by their type, so their length is never judged.
unsigned char* loadTGA(unsigned char* file, int size, unsigned& width, unsigned& height,
                       unsigned& bpp)
{
    if (size < headerSize)
        FAIL("Error loading TGA: File too short for its header (%d bytes, %d needed).\n", size,
             headerSize);

    unsigned type = file[2];
    if (type != 2)
        FAIL("Error loading TGA: Unsupported image type %u (%s), only uncompressed true-colour "
             "(2) is read.\n",
             type, imageTypeName(type));

    unsigned w = readU16(file + 12);
    unsigned h = readU16(file + 14);
    unsigned depth = file[16];
    bpp = depth;
    if (depth != 24 && depth != 32) FAIL("Error loading TGA: Unsupported format %d bpp.\n", depth);
    if (w == 0 || h == 0) FAIL("Error loading TGA: Wrong size.\n");

    unsigned bytes = depth / 8;
    uint64_t pixels = uint64_t(w) * h;
    uint64_t offset = headerSize + bytesBeforePixels(file);
    uint64_t needed = offset + pixels * bytes;
    if (uint64_t(size) < needed)
        FAIL("Error loading TGA: File too short (%d bytes, %llu needed).\n", size,
             static_cast<unsigned long long>(needed));

    unsigned char* data = new (std::nothrow) unsigned char[pixels * bytes];
    if (!data) FAIL("Error loading TGA: Out of memory.\n");

    swizzle(file + offset, data, pixels, bytes);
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
