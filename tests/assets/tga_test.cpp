#include "assets/file.h"
#include "assets/tga.h"
#include "support/child.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The 18-byte header of an uncompressed true-colour image.
Bytes header(unsigned width, unsigned height, unsigned depth, uint8_t descriptor = 0)
{
    Bytes h(18, 0);
    h[2] = 2;
    h[12] = width & 0xff;
    h[13] = width >> 8;
    h[14] = height & 0xff;
    h[15] = height >> 8;
    h[16] = static_cast<uint8_t>(depth);
    h[17] = descriptor;
    return h;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes withType(Bytes h, uint8_t type)
{
    h[2] = type;
    return h;
}

// Appends an image ID field to a bare 18-byte header.
Bytes withId(Bytes h, const Bytes& id)
{
    h[0] = static_cast<uint8_t>(id.size());
    return h + id;
}

// Appends a colour map of `entries` entries of `depth` bits after the
// header (and its ID field), filled with a byte no pixel uses.
Bytes withColourMap(Bytes h, unsigned entries, unsigned depth)
{
    h[1] = 1;
    h[5] = entries & 0xff;
    h[6] = entries >> 8;
    h[7] = static_cast<uint8_t>(depth);
    return h + Bytes(entries * ((depth + 7) / 8), 0xee);
}

// A fresh directory for the fixture files of one test.
class TgaFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "vorne_tga_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    std::string dir;
};

struct DecodeCase {
    const char* name;
    Bytes file;
    unsigned width, height, bpp;
    Bytes pixels;  // decoded, rows in file order
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class TgaDecode : public TgaFiles, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(TgaDecode, SwapsBlueAndRedAndKeepsFileOrder)
{
    const DecodeCase& c = GetParam();
    std::string path = write("image.tga", c.file);
    Bitmap* b = loadTexture(path.data());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, c.width);
    EXPECT_EQ(b->height, c.height);
    EXPECT_EQ(b->bpp, c.bpp);
    EXPECT_EQ(Bytes(b->data, b->data + c.pixels.size()), c.pixels);
    b->destroy();
    EXPECT_EQ(b->data, nullptr);
    EXPECT_EQ(b->width | b->height | b->bpp, 0u);
    delete b;  // destroys again, harmlessly
}

INSTANTIATE_TEST_SUITE_P(
    Tga, TgaDecode,
    ::testing::Values(
        DecodeCase{"rgb", header(2, 1, 24) + Bytes{10, 20, 30, 40, 50, 60}, 2, 1, 24,
                   {30, 20, 10, 60, 50, 40}},
        DecodeCase{"rgba", header(1, 1, 32, 8) + Bytes{10, 20, 30, 40}, 1, 1, 32,
                   {30, 20, 10, 40}},
        // The top-left origin bit changes nothing: rows stay in file order.
        DecodeCase{"topLeftOrigin", header(1, 2, 24, 0x20) + Bytes{1, 2, 3, 4, 5, 6}, 1, 2, 24,
                   {3, 2, 1, 6, 5, 4}},
        // Bytes after the pixel data are ignored.
        DecodeCase{"trailingBytes", header(1, 1, 24) + Bytes{7, 8, 9, 99, 99}, 1, 1, 24,
                   {9, 8, 7}},
        // The ID field and a colour map the true-colour pixels do not use lie
        // between the header and the pixels.
        DecodeCase{"idField", withId(header(2, 1, 24), {'V', 'O', 'R', 'N', 'E', 0}) +
                                  Bytes{10, 20, 30, 40, 50, 60},
                   2, 1, 24, {30, 20, 10, 60, 50, 40}},
        DecodeCase{"colourMap24", withColourMap(header(1, 1, 24), 3, 24) + Bytes{1, 2, 3}, 1, 1,
                   24, {3, 2, 1}},
        DecodeCase{"colourMap15", withColourMap(header(1, 1, 32), 2, 15) + Bytes{1, 2, 3, 4}, 1,
                   1, 32, {3, 2, 1, 4}},
        DecodeCase{"idFieldAndColourMap",
                   withColourMap(withId(header(1, 1, 24), {7, 7, 7}), 1, 32) + Bytes{1, 2, 3}, 1,
                   1, 24, {3, 2, 1}},
        // Without a colour map (type 0) the map length and depth in bytes 5-7 are ignored.
        DecodeCase{"mapSizeWithoutMap",
                   [] {
                       Bytes h = header(1, 1, 24);
                       h[5] = 200;
                       h[7] = 24;
                       return h + Bytes{1, 2, 3};
                   }(),
                   1, 1, 24, {3, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    Bytes file;
    std::string message;  // without the newline the exit handler adds
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class TgaFailure : public TgaFiles, public ::testing::WithParamInterface<FailCase> {};

TEST_P(TgaFailure, EndsTheProgramWithTheMessageAlone)
{
    const FailCase& c = GetParam();
    std::string path = write("bad.tga", c.file);
    ChildResult r = runInChild([&] { loadTexture(path.data()); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, c.message + "\n");
}

Bytes zeros(size_t n) { return Bytes(n, 0); }
Bytes firstBytes(Bytes b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

INSTANTIATE_TEST_SUITE_P(
    Tga, TgaFailure,
    ::testing::Values(
        FailCase{"headerOnly5", zeros(5),
                 "Error loading TGA: File too short for its header (5 bytes, 18 needed).\n"},
        FailCase{"header17", firstBytes(header(1, 1, 24), 17),
                 "Error loading TGA: File too short for its header (17 bytes, 18 needed).\n"},
        FailCase{"noPixels", header(2, 1, 24),
                 "Error loading TGA: File too short (18 bytes, 24 needed).\n"},
        FailCase{"lastByteMissing", header(2, 2, 32) + zeros(15),
                 "Error loading TGA: File too short (33 bytes, 34 needed).\n"},
        // The size needs 64 bits: 65535 x 65535 x 4 + 18.
        FailCase{"hugeImage", header(65535, 65535, 32),
                 "Error loading TGA: File too short (18 bytes, 17179344918 needed).\n"},
        FailCase{"widthZero", header(0, 4, 24) + zeros(12), "Error loading TGA: Wrong size.\n"},
        FailCase{"heightZero", header(4, 0, 32), "Error loading TGA: Wrong size.\n"},
        // The depth is checked before the size and before the length.
        FailCase{"depth8", header(2, 2, 8), "Error loading TGA: Unsupported format 8 bpp.\n"},
        FailCase{"depth16", header(2, 2, 16), "Error loading TGA: Unsupported format 16 bpp.\n"},
        FailCase{"depth16WidthZero", header(0, 2, 16),
                 "Error loading TGA: Unsupported format 16 bpp.\n"},
        FailCase{"depth0", header(1, 1, 0) + zeros(3),
                 "Error loading TGA: Unsupported format 0 bpp.\n"},
        // The ID field and the colour map count in the length the file needs.
        FailCase{"idFieldCounted", withId(header(1, 1, 24), zeros(6)) + zeros(2),
                 "Error loading TGA: File too short (26 bytes, 27 needed).\n"},
        FailCase{"colourMapCounted", withColourMap(header(1, 1, 24), 256, 24) + zeros(2),
                 "Error loading TGA: File too short (788 bytes, 789 needed).\n"},
        FailCase{"largestIdAndMapCounted",
                 withColourMap(withId(header(1, 1, 32), zeros(255)), 65535, 32),
                 "Error loading TGA: File too short (262413 bytes, 262417 needed).\n"},
        // Other image types are turned down by name, before their depth or
        // length is judged: a compressed image is not reported as short.
        FailCase{"colourMapped", withColourMap(withType(header(2, 2, 8), 1), 256, 24) + zeros(4),
                 "Error loading TGA: Unsupported image type 1 (colour-mapped), only "
                 "uncompressed true-colour (2) is read.\n"},
        FailCase{"greyscale", withType(header(2, 2, 8), 3) + zeros(4),
                 "Error loading TGA: Unsupported image type 3 (greyscale), only uncompressed "
                 "true-colour (2) is read.\n"},
        FailCase{"compressedColourMapped",
                 withColourMap(withType(header(4, 4, 8), 9), 2, 24) + Bytes{0x8f, 0},
                 "Error loading TGA: Unsupported image type 9 (run-length encoded "
                 "colour-mapped), only uncompressed true-colour (2) is read.\n"},
        FailCase{"compressedTrueColour", withType(header(64, 64, 24), 10) + Bytes{0xff, 1, 2, 3},
                 "Error loading TGA: Unsupported image type 10 (run-length encoded "
                 "true-colour), only uncompressed true-colour (2) is read.\n"},
        // Long enough to pass as uncompressed: still turned down.
        FailCase{"compressedButLongEnough", withType(header(1, 1, 32), 10) + Bytes{0, 1, 2, 3, 4},
                 "Error loading TGA: Unsupported image type 10 (run-length encoded "
                 "true-colour), only uncompressed true-colour (2) is read.\n"},
        FailCase{"compressedGreyscale", withType(header(8, 8, 8), 11) + Bytes{0xbf, 9},
                 "Error loading TGA: Unsupported image type 11 (run-length encoded greyscale), "
                 "only uncompressed true-colour (2) is read.\n"},
        FailCase{"noImageData", withType(header(1, 1, 24), 0) + zeros(3),
                 "Error loading TGA: Unsupported image type 0 (no image data), only "
                 "uncompressed true-colour (2) is read.\n"},
        FailCase{"unknownType", withType(header(1, 1, 24), 130) + zeros(3),
                 "Error loading TGA: Unsupported image type 130 (unknown), only uncompressed "
                 "true-colour (2) is read.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TgaFiles, MissingEmptyOrUnreadableFilesNameThePath)
{
    std::string paths[] = {dir + "/missing.tga", write("empty.tga", {}), dir};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ChildResult r = runInChild([&] { loadTexture(const_cast<char*>(path.c_str())); });
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.output, "File loading failed: '" + path + "'.\n\n");
    }
}

TEST_F(TgaFiles, LoadFileReturnsEveryByte)
{
    Bytes bytes{0, 1, 2, 255, 0, 7};
    std::string path = write("raw.bin", bytes);
    int size = -1;
    unsigned char* data = loadFile(path.data(), size);
    ASSERT_EQ(size, 6);
    EXPECT_EQ(Bytes(data, data + size), bytes);
    delete[] data;
}

// Decodes straight from a buffer of exactly `size` bytes, so that any read
// past its end shows in a sanitizer build.
TEST(TgaBuffer, ExactBufferIsReadUpToItsEndOnly)
{
    Bytes file = header(3, 1, 32) + Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned char* exact = new unsigned char[file.size()];
    std::copy(file.begin(), file.end(), exact);
    unsigned w = 0, h = 0, bpp = 0;
    unsigned char* pixels = loadTGA(exact, static_cast<int>(file.size()), w, h, bpp);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(bpp, 32u);
    EXPECT_EQ(Bytes(pixels, pixels + 12), (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}));
    delete[] pixels;
    delete[] exact;
}

// Generated images decoded by an independent reader must match pixel for
// pixel. That reader returns rows top first; asking it to flip gives rows
// bottom first, the file order of a lower-left-origin image.
TEST_F(TgaFiles, AgreesWithAnIndependentDecoder)
{
    struct Size {
        unsigned width, height, depth;
    } sizes[] = {{1, 1, 24}, {3, 5, 24}, {7, 3, 32}, {5, 4, 32}, {17, 9, 24}};
    unsigned seed = 12345;
    for (const Size& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << "x" << s.depth);
        Bytes pixels(s.width * s.height * s.depth / 8);
        for (uint8_t& p : pixels) p = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        std::string path = write("generated.tga", header(s.width, s.height, s.depth, s.depth == 32 ? 8 : 0) + pixels);

        Bitmap* ours = loadTexture(path.data());
        stbi_set_flip_vertically_on_load(1);
        int w = 0, h = 0, channels = 0;
        unsigned char* theirs = stbi_load(path.c_str(), &w, &h, &channels, 0);
        stbi_set_flip_vertically_on_load(0);
        ASSERT_NE(theirs, nullptr) << stbi_failure_reason();
        ASSERT_EQ(static_cast<unsigned>(w), ours->width);
        ASSERT_EQ(static_cast<unsigned>(h), ours->height);
        ASSERT_EQ(static_cast<unsigned>(channels * 8), ours->bpp);
        EXPECT_EQ(Bytes(ours->data, ours->data + pixels.size()),
                  Bytes(theirs, theirs + pixels.size()));
        stbi_image_free(theirs);
        delete ours;
    }
}

// The images the show reads decode as the independent reader sees them,
// in file order: bottom row first, or top row first when the origin bit
// says so (the bit itself has no effect on our decoding).
TEST(TgaData, ShippedImagesAgreeWithAnIndependentDecoder)
{
    const char* names[] = {"alpha01",  "darkwall", "enviroment04", "envmap",
                           "metablobpcx", "sphere", "vorne",       "waterenv"};
    for (const char* name : names) {
        std::string path = std::string("data/") + name + ".tga";
        SCOPED_TRACE(path);
        Bitmap* ours = loadTexture(path.data());
        int size = 0;
        unsigned char* file = loadFile(path.data(), size);
        bool topFirst = file[17] & 0x20;
        delete[] file;
        stbi_set_flip_vertically_on_load(topFirst ? 0 : 1);
        int w = 0, h = 0, channels = 0;
        unsigned char* theirs = stbi_load(path.c_str(), &w, &h, &channels, 0);
        stbi_set_flip_vertically_on_load(0);
        ASSERT_NE(theirs, nullptr) << stbi_failure_reason();
        ASSERT_EQ(static_cast<unsigned>(w), ours->width);
        ASSERT_EQ(static_cast<unsigned>(h), ours->height);
        ASSERT_EQ(static_cast<unsigned>(channels * 8), ours->bpp);
        size_t bytes = size_t(w) * h * channels;
        EXPECT_TRUE(std::equal(ours->data, ours->data + bytes, theirs));
        stbi_image_free(theirs);
        delete ours;
    }
}

}  // namespace
