#include "support/picture_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace testgl {

double Difference::largestMean() const
{
    double largestMean = 0;
    for (double m : mean) largestMean = std::max(largestMean, std::fabs(m));
    return largestMean;
}

std::string Difference::describe() const
{
    char means[96];
    std::snprintf(means, sizeof means, ", mean difference %+.3f %+.3f %+.3f levels", mean[0], mean[1], mean[2]);
    return "PSNR " + std::to_string(psnr) + " dB, largest difference " + std::to_string(largest) + " levels" +
           means;
}

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels, int compared)
{
    Difference d;
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    size_t count = 0;
    std::array<double, 4> signedSum{};
    for (size_t p = 0; p + channels <= std::min(a.size(), b.size()); p += channels)
        for (int c = 0; c < compared; c++) {
            const int signedDelta = int(a[p + c]) - int(b[p + c]);
            const int delta = std::abs(signedDelta);
            sum += double(delta) * delta;
            signedSum[c] += signedDelta;
            d.largest = std::max(d.largest, delta);
            count++;
        }
    const size_t pixels = compared ? count / compared : 0;
    for (int c = 0; c < compared && pixels; c++) d.mean[c] = signedSum[c] / pixels;
    const double mse = count ? sum / count : 0;
    d.psnr = mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
    return d;
}

}  // namespace testgl
