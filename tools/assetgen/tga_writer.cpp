#include "tga_writer.h"

#include <cmath>

namespace assetgen {

uint8_t quantise(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

std::vector<uint8_t> encodeTGA(const Image& image)
{
    const int depth = image.alpha ? 32 : 24;
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = uint8_t(image.width & 0xFF);
    out[13] = uint8_t(image.width >> 8);
    out[14] = uint8_t(image.height & 0xFF);
    out[15] = uint8_t(image.height >> 8);
    out[16] = uint8_t(depth);
    // Alpha bits, and the origin: the demo decodes rows in file order whatever
    // this says, so it only tells other viewers which way is up.
    out[17] = uint8_t((image.alpha ? 8 : 0) | (image.topFirst ? 0x20 : 0));
    out.reserve(out.size() + size_t(image.width) * size_t(image.height) * size_t(depth / 8));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float* p = image.at(x, y);
            out.push_back(quantise(p[2]));
            out.push_back(quantise(p[1]));
            out.push_back(quantise(p[0]));
            if (image.alpha) out.push_back(quantise(p[3]));
        }
    }
    return out;
}

}  // namespace assetgen
