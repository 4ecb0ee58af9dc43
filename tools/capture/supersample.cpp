#include "capture/supersample.h"

#include "base/gl.h"
#include "capture/options.h"
#include "core/startup.h"

#include <GL/freeglut.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Light is counted in integers, fullLight for a stored level of 255, so
// that the averages are exact and the same on every machine.
constexpr uint32_t fullLight = 1u << 20;
constexpr int largestWindowSide = 32767;  // pixels: X's coordinates are 16-bit signed

// The frame drawn large, and what averaging it needs.
struct Supersampling {
    int width = 0, height = 0;       // the output's pixels
    int factor = 1;                  // drawn pixels per output pixel, each direction
    std::vector<uint8_t> large;      // the window's picture, RGBA rows bottom-up
    uint32_t lightOf[256] = {};      // a stored level's light
    uint32_t halfwayUp[256] = {};    // the light halfway between a level and the next; past any sum for 255
    uint8_t levelBelow[4097] = {};   // the level of light k * 256, a start from which to count up
};
Supersampling state;

double linearLight(double level)
{
    const double c = level / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The sRGB curve in integers: each stored level's light, the halfway
// points between neighbouring levels, and a coarse table of levels by
// light that the encoding counts up from (a step or two).
void makeTables()
{
    for (int level = 0; level < 256; level++) {
        state.lightOf[level] = static_cast<uint32_t>(std::lround(fullLight * linearLight(level)));
        state.halfwayUp[level] = level < 255 ? static_cast<uint32_t>(std::lround(fullLight * linearLight(level + 0.5)))
                                             : UINT32_MAX;
    }
    int level = 0;
    for (uint32_t k = 0; k <= fullLight >> 8; k++) {
        while (level < 255 && (k << 8) >= state.halfwayUp[level]) level++;
        state.levelBelow[k] = static_cast<uint8_t>(level);
    }
}

// The stored level nearest (in the stored levels) to the mean light
// sum / blockSize: the number of halfway points the mean reaches.
uint8_t encode(uint32_t sum, uint32_t blockSize)
{
    int level = state.levelBelow[(sum / blockSize) >> 8];
    while (level < 255 && sum >= blockSize * state.halfwayUp[level]) level++;
    return static_cast<uint8_t>(level);
}

// Output rows first..end-1: each pixel's red, green and blue the average
// light of its block; with `channels` 4 an opaque alpha follows.
void averageRows(int first, int end, int channels, unsigned char* pixels)
{
    const int n = state.factor, w = state.width, largeWidth = w * n;
    const uint32_t blockSize = static_cast<uint32_t>(n * n);
    std::vector<uint32_t> sums(static_cast<size_t>(w) * 3);
    for (int y = first; y < end; y++) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int row = y * n; row < (y + 1) * n; row++) {
            const uint8_t* p = &state.large[static_cast<size_t>(row) * largeWidth * 4];
            for (int x = 0; x < w; x++) {
                uint32_t* sum = &sums[static_cast<size_t>(x) * 3];
                for (int i = 0; i < n; i++, p += 4) {
                    sum[0] += state.lightOf[p[0]];
                    sum[1] += state.lightOf[p[1]];
                    sum[2] += state.lightOf[p[2]];
                }
            }
        }
        unsigned char* out = pixels + static_cast<size_t>(y) * w * channels;
        for (int x = 0; x < w; x++, out += channels) {
            for (int c = 0; c < 3; c++) out[c] = encode(sums[static_cast<size_t>(x) * 3 + c], blockSize);
            if (channels == 4) out[3] = 255;
        }
    }
}

// The cores this process may run on: the averaging is split among them.
int usableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// The largest window side the show can be drawn on: the driver's largest
// viewport, renderbuffer and texture (the render targets and the blur's
// intermediate are textures), and X's largest window.
int largestDrawableSide()
{
    GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    return std::min({viewport[0], viewport[1], renderbuffer, texture, largestWindowSide});
}

// Makes the window width x height pixels and waits until the window
// system has resized it (up to 10 s, however busy the machine), then gives
// the show that size.
void enlargeWindow(int width, int height)
{
    glutReshapeWindow(width, height);
    auto resized = [&] { return glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (glutMainLoopEvent(); !resized() && std::chrono::steady_clock::now() < deadline; glutMainLoopEvent())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!resized())
        fatal("the window system did not make the window " + std::to_string(width) + "x" + std::to_string(height) +
              " for --supersample");
    reshape(width, height);
    // Black, as the window is when the show starts.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Why a frame of width x height pixels cannot be drawn `factor` times
// larger where at most `largestSide` pixels a side can be drawn; empty
// where it can.
std::string supersampleLimit(int width, int height, int factor, int largestSide)
{
    const long largeWidth = static_cast<long>(width) * factor, largeHeight = static_cast<long>(height) * factor;
    if (largeWidth <= largestSide && largeHeight <= largestSide) return "";
    return "--supersample " + std::to_string(factor) + " draws " + std::to_string(width) + "x" +
           std::to_string(height) + " at " + std::to_string(largeWidth) + "x" + std::to_string(largeHeight) +
           ", but at most " + std::to_string(largestSide) + " pixels a side can be drawn here";
}

}  // namespace

void openSupersampling(int width, int height, int factor)
{
    const std::string limit = supersampleLimit(width, height, factor, largestDrawableSide());
    if (!limit.empty()) fatal(limit);
    state.width = width, state.height = height, state.factor = factor;
    state.large.resize(static_cast<size_t>(width) * factor * height * factor * 4);
    makeTables();
    enlargeWindow(width * factor, height * factor);
}

void readAveraged(unsigned int format, unsigned char* pixels)
{
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, state.width * state.factor, state.height * state.factor, GL_RGBA, GL_UNSIGNED_BYTE,
                 state.large.data());
    const int channels = format == GL_RGBA ? 4 : 3;
    const int workers = std::min(usableCores(), state.height);
    std::vector<std::thread> threads;
    for (int k = 1; k < workers; k++)
        threads.emplace_back(averageRows, state.height * k / workers, state.height * (k + 1) / workers, channels,
                             pixels);
    averageRows(0, state.height / workers, channels, pixels);
    for (std::thread& thread : threads) thread.join();
}
