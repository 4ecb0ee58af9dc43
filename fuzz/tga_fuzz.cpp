// Fuzz target: loadTGA on any byte string, given its length. A bad image
// ends the demo through FAIL; here FAIL throws instead (fail_throws.cpp), so
// that each rejection returns to this function and the fuzzer goes on. That
// is sound because loadTGA allocates nothing before its last check. A
// decoded image must be of the one type read and fit in the input; a
// rejection must carry the TGA message prefix.
#include "assets/tga.h"
#include "fail_throws.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "tga_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return -1;
    std::vector<unsigned char> file(data, data + size);
    unsigned width = 0, height = 0, bpp = 0;
    try {
        unsigned char* pixels = loadTGA(file.data(), int(file.size()), width, height, bpp);
        check(bpp == 24 || bpp == 32, "accepted depth");
        check(width > 0 && height > 0, "accepted size");
        check(data[2] == 2, "accepted image type");
        size_t bytes = size_t(width) * height * (bpp / 8);
        // The pixels follow the header, the image ID and, when the colour-map
        // type says there is one, the colour map; the first comes out as
        // red, green, blue.
        size_t offset = 18 + data[0];
        if (data[1] == 1) offset += size_t(data[5] | data[6] << 8) * ((data[7] + 7) / 8);
        check(offset + bytes <= size, "image larger than the file");
        check(pixels[0] == data[offset + 2] && pixels[1] == data[offset + 1] &&
                  pixels[2] == data[offset],
              "first pixel");
        delete[] pixels;
    } catch (const FailCalled& failure) {
        check(std::strncmp(failure.message, "Error loading TGA: ", 19) == 0, "rejection message");
    }
    return 0;
}
