// Uncompressed true-colour TGA images as the demo's decoder reads them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// A picture being drawn: linear floats per channel, nominally 0..1, rows in
// the order they go into the file (row 0 is the first row written, which the
// demo uploads as texture coordinate t = 0).
struct Image {
    int width = 0;             // pixels, a power of two
    int height = 0;            // pixels, a power of two
    bool alpha = false;        // written as 32 bits per pixel when set, else 24
    bool topFirst = false;     // row 0 is the top of the picture (origin bit set)
    std::vector<float> rgba;   // width * height * 4 floats

    Image(int w, int h, bool withAlpha)
        : width(w), height(h), alpha(withAlpha), rgba(size_t(w) * size_t(h) * 4, 0.0f) {}
    float* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const float* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Rounds a 0..1 channel value to a byte, clamping outside values.
uint8_t quantise(float value);

// The file bytes: an 18-byte header (no image ID, no colour map, type 2,
// lower-left origin, or upper-left for topFirst images) followed by the rows in image order, each pixel blue,
// green, red and, for 32 bits, alpha.
std::vector<uint8_t> encodeTGA(const Image& image);

}  // namespace assetgen
