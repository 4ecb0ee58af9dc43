// How far two pictures of the same size lie apart, channel by channel.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testgl {

struct Difference {
    double psnr = 0;  // dB over every channel compared; infinite for equal pictures
    int largest = 0;  // the largest difference of one channel, levels 0..255
    // The mean signed difference (first picture minus second) of each
    // channel compared, in levels: a bias that noise does not average out.
    std::array<double, 4> mean{};
    double largestMean() const;  // the largest of the means' magnitudes
    std::string describe() const;
};

// Compares the first `compared` channels of every pixel of two pictures
// whose pixels have `channels` bytes each (RGBA read back: 4, 3).
Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels = 4,
                   int compared = 3);

}  // namespace testgl
