#include "support/picture_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace testgl {

std::string Difference::describe() const
{
    return "PSNR " + std::to_string(psnr) + " dB, largest difference " + std::to_string(largest) + " levels";
}

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels, int compared)
{
    Difference d;
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    size_t count = 0;
    for (size_t p = 0; p + channels <= std::min(a.size(), b.size()); p += channels)
        for (int c = 0; c < compared; c++) {
            const int delta = std::abs(int(a[p + c]) - int(b[p + c]));
            sum += double(delta) * delta;
            d.largest = std::max(d.largest, delta);
            count++;
        }
    const double mse = count ? sum / count : 0;
    d.psnr = mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
    return d;
}

}  // namespace testgl
