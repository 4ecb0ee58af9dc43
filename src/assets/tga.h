// Uncompressed true-colour TGA images.
#pragma once
#include <cstdint>

// A decoded image: tightly packed rows in file order (bottom row first for
// the usual TGA origin, as OpenGL expects), RGB or RGBA bytes per pixel.
struct Bitmap {
    uint32_t width = 0;     // pixels, 1..65535 once loaded
    uint32_t height = 0;    // pixels, 1..65535 once loaded
    uint32_t bpp = 0;       // bits per pixel, 24 or 32
    uint8_t* data = nullptr;  // width * height * bpp/8 bytes, owned

    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap() { destroy(); }
    // Frees the pixels and zeroes every field; safe to repeat.
    void destroy();
};

// Decodes the `size`-byte TGA file image in `file` into a new pixel array
// (freed with delete[]). Only uncompressed true-colour images (type 2) of 24
// or 32 bits are read; an image ID field and a colour map are skipped. Any
// other type, and any bad or short file, ends the program with a message
// that starts "Error loading TGA: ".
unsigned char* loadTGA(unsigned char* file, int size, unsigned& width, unsigned& height,
                       unsigned& bpp);

// Reads and decodes the TGA file at `path` into a new Bitmap.
Bitmap* loadTexture(char* path);
