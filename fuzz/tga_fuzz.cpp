// Fuzz target: loadTGA on any byte string, given its length. A bad image
// ends the demo through FAIL; here FAIL throws instead (fail_throws.cpp), so
// that each rejection returns to this function and the fuzzer goes on. That
// is sound because loadTGA allocates nothing before its last check. A
// decoded image must fit in the input; a rejection must carry the TGA
// message prefix.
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
        size_t bytes = size_t(width) * height * (bpp / 8);
        check(18 + bytes <= size, "image larger than the file");
        // Without an image ID or colour map the pixels start at byte 18; the
        // first comes out as red, green, blue.
        if (data[0] == 0 && data[1] == 0)
            check(pixels[0] == data[20] && pixels[1] == data[19] && pixels[2] == data[18], "first pixel");
        delete[] pixels;
    } catch (const FailCalled& failure) {
        check(std::strncmp(failure.message, "Error loading TGA: ", 19) == 0, "rejection message");
    }
    return 0;
}
