// tga-mutants: damages the show's TGA images in many small ways (byte flips,
// truncations, extreme header fields), decodes each damaged copy with
// loadTGA in a child process, and counts what happened: rejected with a
// message, crashed or hung, or accepted, and then whether the pixels are the
// ones the file really holds. Build it with sanitizers to see reads past the
// end of a buffer as crashes.
//
//   tga-mutants [--per-file N] [--seed S] [--list] file.tga...
//
// --list prints the header of every mutant accepted with wrong pixels.
//
// "The pixels the file really holds" come from an independent reader where
// it reads the file the same way (no colour map), else from the format's
// layout: header, ID field, colour map, then rows of BGR(A) pixels.
#include "assets/file.h"
#include "assets/tga.h"
#include "base/exit.h"

#include <stb_image.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

enum Kind { flip, truncation, headerField, kindCount };
const char* kindNames[kindCount] = {"byte flips", "truncations", "header fields"};

enum Outcome {
    rejected,      // status 255 with an "Error loading TGA: " message
    crashed,       // a signal, a sanitizer report or any other status
    hung,          // still running after the alarm
    rightPixels,   // accepted, and the pixels are the file's
    wrongPixels,   // accepted, but the file holds other pixels or no valid image
    reservedMap,   // accepted, with a colour-map type the format leaves undefined
    outcomeCount
};
const char* outcomeNames[outcomeCount] = {"rejected with a message", "crashed", "hung",
                                          "accepted, right pixels", "accepted, wrong pixels",
                                          "accepted, reserved map"};

struct Rng {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

unsigned readU16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

Bytes mutate(const Bytes& original, Kind kind, Rng& rng)
{
    Bytes m = original;
    switch (kind) {
    case flip: {
        int flips = 1 + rng.below(4);
        for (int i = 0; i < flips; i++) {
            // Half of the flips land in the header, where they matter most.
            size_t at = rng.below(2) ? rng.below(18) : rng.below(uint32_t(m.size()));
            m[at] ^= static_cast<uint8_t>(1 + rng.below(255));
        }
        break;
    }
    case truncation:
        m.resize(rng.below(uint32_t(m.size())));
        break;
    case headerField: {
        // Offset and width of every header field, and the extremes tried.
        static const struct {
            int offset, width;
        } fields[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {7, 1}, {8, 2},
                      {10, 2}, {12, 2}, {14, 2}, {16, 1}, {17, 1}};
        const auto& f = fields[rng.below(sizeof fields / sizeof fields[0])];
        unsigned max = f.width == 1 ? 0xff : 0xffff;
        unsigned extremes[] = {0, 1, 2, max, max - 1, max / 2 + 1, rng.below(max + 1)};
        unsigned value = extremes[rng.below(7)];
        m[f.offset] = value & 0xff;
        if (f.width == 2) m[f.offset + 1] = value >> 8;
        break;
    }
    default:
        break;
    }
    return m;
}

// The pixels a valid uncompressed true-colour file holds, as RGB(A) rows in
// file order; empty if the file holds no such image.
Bytes truePixels(const Bytes& file)
{
    if (file.size() < 18 || file[2] != 2 || file[1] > 1) return {};
    unsigned w = readU16(file, 12), h = readU16(file, 14), depth = file[16];
    if (w == 0 || h == 0 || (depth != 24 && depth != 32)) return {};
    size_t bytes = depth / 8;
    if (file[1] == 0) {
        // The independent reader handles exactly this case.
        bool topFirst = file[17] & 0x20;
        stbi_set_flip_vertically_on_load(topFirst ? 0 : 1);
        int sw = 0, sh = 0, channels = 0;
        unsigned char* image = stbi_load_from_memory(file.data(), int(file.size()), &sw, &sh,
                                                     &channels, 0);
        stbi_set_flip_vertically_on_load(0);
        if (!image) return {};
        Bytes out;
        // It pads a short file with unread memory: only complete files count.
        if (size_t(sw) == w && size_t(sh) == h && size_t(channels) == bytes &&
            file.size() >= 18 + file[0] + size_t(w) * h * bytes)
            out.assign(image, image + size_t(w) * h * bytes);
        stbi_image_free(image);
        return out;
    }
    size_t offset = 18 + file[0] + size_t(readU16(file, 5)) * ((file[7] + 7) / 8);
    if (file.size() < offset + size_t(w) * h * bytes) return {};
    Bytes out(size_t(w) * h * bytes);
    for (size_t i = 0; i < size_t(w) * h; i++) {
        const uint8_t* p = &file[offset + i * bytes];
        out[i * bytes] = p[2];
        out[i * bytes + 1] = p[1];
        out[i * bytes + 2] = p[0];
        if (bytes == 4) out[i * bytes + 3] = p[3];
    }
    return out;
}

// Decodes a copy of exactly the file's size in a child (loadTGA ends the
// process on every error). Status 0: the pixels match `expected`; 1: they
// differ.
Outcome decode(const Bytes& file, const Bytes& expected)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        alarm(20);
        std::atexit(shutdown);
        initialize();
        unsigned char* exact = new unsigned char[file.size() ? file.size() : 1];
        std::memcpy(exact, file.data(), file.size());
        unsigned w = 0, h = 0, bpp = 0;
        unsigned char* pixels = loadTGA(exact, int(file.size()), w, h, bpp);
        size_t n = size_t(w) * h * (bpp / 8);
        bool same = n == expected.size() && std::memcmp(pixels, expected.data(), n) == 0;
        delete[] pixels;
        delete[] exact;
        _exit(same ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
    close(fds[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGALRM) return hung;
    if (!WIFEXITED(raw)) return crashed;
    int status = WEXITSTATUS(raw);
    if (status == 0) return rightPixels;
    if (status == 1) return wrongPixels;
    if (status == 255 && out.rfind("Error loading TGA: ", 0) == 0) return rejected;
    return crashed;
}

}  // namespace

int main(int argc, char** argv)
{
    int perFile = 2000;
    uint64_t seed = 1;
    bool list = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--per-file") && i + 1 < argc)
            perFile = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--list"))
            list = true;
        else
            paths.push_back(argv[i]);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: tga-mutants [--per-file N] [--seed S] [--list] file.tga...\n");
        return 2;
    }

    long counts[kindCount][outcomeCount] = {};
    long truncatedAcceptedByReference = 0;
    Rng rng{seed};
    for (const std::string& path : paths) {
        int size = 0;
        unsigned char* data = loadFile(const_cast<char*>(path.c_str()), size);
        Bytes original(data, data + size);
        delete[] data;
        for (int i = 0; i < perFile; i++) {
            // Two flips, one truncation and two header changes in five.
            static const Kind cycle[] = {flip, flip, truncation, headerField, headerField};
            Kind kind = cycle[i % 5];
            Bytes m = mutate(original, kind, rng);
            if (kind == truncation && !m.empty()) {
                int w, h, c;
                unsigned char* image = stbi_load_from_memory(m.data(), int(m.size()), &w, &h, &c, 0);
                if (image) truncatedAcceptedByReference++;
                stbi_image_free(image);
            }
            Outcome outcome = decode(m, truePixels(m));
            // Whether such a file holds a colour map is anybody's guess.
            if ((outcome == rightPixels || outcome == wrongPixels) && m.size() > 1 && m[1] > 1)
                outcome = reservedMap;
            counts[kind][outcome]++;
            if (list && outcome == wrongPixels) {
                std::printf("%s, %zu bytes:", path.c_str(), m.size());
                for (size_t b = 0; b < 18 && b < m.size(); b++) std::printf(" %02x", m[b]);
                std::printf("\n");
            }
        }
    }

    std::printf("%-14s", "");
    for (const char* name : outcomeNames) std::printf(" %24s", name);
    std::printf("\n");
    long total[outcomeCount] = {};
    for (int k = 0; k < kindCount; k++) {
        std::printf("%-14s", kindNames[k]);
        for (int o = 0; o < outcomeCount; o++) {
            std::printf(" %24ld", counts[k][o]);
            total[o] += counts[k][o];
        }
        std::printf("\n");
    }
    std::printf("%-14s", "all");
    for (long t : total) std::printf(" %24ld", t);
    std::printf("\ntruncated files the independent reader returns as images: %ld\n",
                truncatedAcceptedByReference);
    return total[crashed] + total[hung] > 0 ? 1 : 0;
}
