// The zoom blur beside the fill limit of the GL it runs on: the same number
// of blended, textured, full-viewport quads sampling the same rectangle
// texture with the same filter, each showing the whole picture once. The
// blur's layers differ only in their texture coordinates, so the ratio of
// the two says how much the blur costs beyond filling the pixels. Beside
// them the blur at its source's detail (layers added into the intermediate
// target, stretched once), at 1280 x 800, 1920 x 1080 and 3840 x 2160.
// Every benchmark draws into a render target of its size. Needs an X
// display (run under xvfb-run).
//
// BM_DetailBlurTradeoff weighs sizes and depths of the intermediate on a
// picture of the show with 41 layers: its time, and how far its picture lies
// from the exact drawing (psnr_exact, largest_exact: what the tests hold to
// 50 dB and 8 levels) and from the same layers added without rounding
// (psnr_unrounded). exact_unrounded is the exact drawing's own distance from
// the unrounded one.
#include "base/frame.h"
#include "base/gl.h"
#include "offscreen/exact_blur.h"
#include "offscreen/quads.h"
#include "offscreen/render_target.h"
#include "offscreen/source_blur.h"

#include "gl_window.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

const float spread = 0.035f;  // the middle of the range the scenes use

// The window and a 256 x 256 target holding a picture with some structure,
// made once for every benchmark of the run.
RenderTarget* target()
{
    static RenderTarget* rt = nullptr;
    if (rt || !openBenchWindow()) return rt;
    rt = new RenderTarget;
    rt->create(256, 256, 0);
    glViewport(0, 0, rt->width, rt->height);
    rt->begin();
    glClearColor(0.1f, 0.0f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    pushScreenSpace();
    glBegin(GL_QUADS);
    glColor4f(1.0f, 0.8f, 0.2f, 1.0f);
    glVertex2f(-0.5f, 0.5f);
    glColor4f(0.2f, 0.4f, 1.0f, 0.7f);
    glVertex2f(-0.5f, -0.5f);
    glColor4f(0.0f, 1.0f, 0.3f, 1.0f);
    glVertex2f(0.5f, -0.5f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
    glVertex2f(0.5f, 0.5f);
    glEnd();
    popScreenSpace();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return rt;
}

// `count` layers of the whole picture, unmagnified, in the blur's state and
// weights: what filling the viewport `count` times costs at the least.
void fillLayers(int count, int width, int height)
{
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    pushScreenSpace();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    glBegin(GL_QUADS);
    float alpha = 0.15f;
    for (int k = 0; k < count; k++) {
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        viewportQuad(0.0f, w, h);
        alpha -= 0.15f / count;
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    popScreenSpace();
}

void blurLayers(int count, int width, int height) { renderBlur(count, spread, width, height); }
void detailBlurLayers(int count, int width, int height)
{
    renderBlurAtSourceDetail(count, spread, width, height);
}
void noLayers(int, int, int) {}

// The surface drawn on: a target of width x height, made once per size and
// depth. With 16-bit float channels, blending there adds the layers
// without rounding them.
RenderTarget& destination(int width, int height, bool halfFloat = false)
{
    static std::map<std::tuple<int, int, bool>, RenderTarget> made;
    auto found = made.find({width, height, halfFloat});
    if (found != made.end()) return found->second;
    RenderTarget& rt = made[{width, height, halfFloat}];
    rt.create(width, height, 0);
    if (halfFloat) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, rt.texture);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    return rt;
}

// One frame's worth: clear the window, draw the layers, wait for the
// rasteriser. Wall time and the whole process's CPU time, since the
// rasteriser's own threads do the work.
template <void (*Draw)(int, int, int)>
void frames(benchmark::State& state)
{
    RenderTarget* rt = target();
    if (!rt) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    RenderTarget& surface = destination(width, height);
    rt->bind();
    surface.begin();
    glViewport(0, 0, width, height);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Draw(count, rt->width, rt->height);
        glFinish();
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    rt->end();
    const double pixels = static_cast<double>(width) * height * count;
    // Seconds per million layer pixels.
    if (count > 0)
        state.counters["per_Mpixel"] = benchmark::Counter(
        pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ClearOnly(benchmark::State& s) { frames<noLayers>(s); }
void BM_FillLimit(benchmark::State& s) { frames<fillLayers>(s); }
void BM_ZoomBlur(benchmark::State& s) { frames<blurLayers>(s); }
void BM_SourceDetailBlur(benchmark::State& s) { frames<detailBlurLayers>(s); }

// The stripes' golden frame at 99 s (320 x 200), stretched with hard pixel
// edges onto a 256 x 256 target, opaque: the show's sharpest blurred
// picture, where the two drawings differ most. Null without the file.
RenderTarget* showPicture()
{
    static RenderTarget* rt = nullptr;
    static bool tried = false;
    if (tried || !target()) return rt;
    tried = true;
    const std::string path = std::string(VORNE_SOURCE_DIR) + "/tests/golden/t099.000.png";
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!rgb) return nullptr;
    const int size = 256;
    std::vector<uint8_t> rgba(size * size * 4);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const unsigned char* p = rgb + ((h - 1 - y * h / size) * w + x * w / size) * 3;
            uint8_t* q = &rgba[(y * size + x) * 4];
            q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 255;
        }
    stbi_image_free(rgb);
    rt = new RenderTarget;
    rt->create(size, size, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, rt->texture);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rt;
}

// The blur of `picture` drawn onto `surface` by `draw`, read back as RGB.
template <typename Draw>
std::vector<uint8_t> blurredPicture(RenderTarget& picture, RenderTarget& surface, Draw draw)
{
    picture.bind();
    surface.begin();
    glViewport(0, 0, surface.width, surface.height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    std::vector<uint8_t> rgb(static_cast<size_t>(surface.width) * surface.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surface.width, surface.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    picture.end();
    return rgb;
}

struct Distance {
    double psnr;  // dB over the RGB channels; 999 for equal pictures
    int largest;  // levels
};

Distance distance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double squares = 0;
    int largest = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        squares += d * d, largest = std::max(largest, d);
    }
    if (squares == 0) return {999.0, 0};
    return {10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares), largest};
}

// Seconds of `slow` over seconds of `fast`, each drawn onto `surface` and
// waited for three times, alternately, so a change of load hits both.
template <typename Slow, typename Fast>
double timeRatio(RenderTarget& picture, RenderTarget& surface, Slow slow, Fast fast)
{
    using Clock = std::chrono::steady_clock;
    picture.bind();
    surface.begin();
    glViewport(0, 0, surface.width, surface.height);
    Clock::duration slowTime{}, fastTime{};
    for (int round = 0; round < 3; round++) {
        Clock::time_point start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        slow();
        glFinish();
        Clock::time_point middle = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        fast();
        glFinish();
        slowTime += middle - start, fastTime += Clock::now() - middle;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    picture.end();
    return std::chrono::duration<double>(slowTime) / std::chrono::duration<double>(fastTime);
}

// Arguments: the intermediate's scale in quarters of the source, 16-bit
// float channels (1) or 8 bits (0), the surface's width and height.
void BM_DetailBlurTradeoff(benchmark::State& state)
{
    RenderTarget* picture = showPicture();
    if (!picture) {
        state.SkipWithError("no X display (run under xvfb-run), or no golden frame t099.000.png");
        return;
    }
    const int count = 41;
    const float tradeoffSpread = 0.052f;  // the stripes' widest: layers past the picture's edges
    DetailOptions options;
    options.scale = static_cast<float>(state.range(0)) / 4.0f;
    options.halfFloat = state.range(1) != 0;
    const int width = static_cast<int>(state.range(2)), height = static_cast<int>(state.range(3));
    RenderTarget& surface = destination(width, height);
    auto exactly = [&] { renderBlur(count, tradeoffSpread, picture->width, picture->height); };
    auto atDetail = [&] {
        renderBlurAtSourceDetail(count, tradeoffSpread, picture->width, picture->height, options);
    };

    const std::vector<uint8_t> exact = blurredPicture(*picture, surface, exactly);
    const std::vector<uint8_t> unrounded = blurredPicture(*picture, destination(width, height, true), exactly);
    const std::vector<uint8_t> fast = blurredPicture(*picture, surface, atDetail);
    const Distance toExact = distance(fast, exact);
    state.counters["psnr_exact"] = toExact.psnr;
    state.counters["largest_exact"] = toExact.largest;
    state.counters["psnr_unrounded"] = distance(fast, unrounded).psnr;
    state.counters["exact_unrounded"] = distance(exact, unrounded).psnr;
    state.counters["speedup"] = timeRatio(*picture, surface, exactly, atDetail);

    picture->bind();
    surface.begin();
    glViewport(0, 0, width, height);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        atDetail();
        glFinish();
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    picture->end();
}

void tradeoff(int quarters, int halfFloat, int width, int height)
{
    benchmark::RegisterBenchmark("BM_DetailBlurTradeoff", BM_DetailBlurTradeoff)
        ->Args({quarters, halfFloat, width, height})
        ->ArgNames({"quarters", "float", "w", "h"})
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Each size and layer count runs exact and at the source's detail one right
// after the other, so a machine whose load changes treats both alike:
// 1, 20 and 41 layers at 1280 x 800, 1920 x 1080 and 3840 x 2160.
const bool registered = [] {
    for (auto [w, h] : {std::pair{1280, 800}, {1920, 1080}, {3840, 2160}})
        for (int count : {1, 20, 41}) {
            for (auto [name, run] : {std::pair{"BM_ZoomBlur", BM_ZoomBlur}, {"BM_SourceDetailBlur", BM_SourceDetailBlur}})
                benchmark::RegisterBenchmark(name, run)
                    ->Args({count, w, h})
                    ->ArgNames({"layers", "w", "h"})
                    ->MeasureProcessCPUTime()
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
        }
    // The trade-off at 1920 x 1080 and 3840 x 2160: 2, 2.5, 3, 4 and 4.25
    // times the source, 8 bits, and 2 and 2.5 times with float channels.
    for (auto [w, h] : {std::pair{1920, 1080}, {3840, 2160}}) {
        for (int quarters : {8, 10, 12, 16, 17})
            tradeoff(quarters, 0, w, h);
        for (int quarters : {8, 10})
            tradeoff(quarters, 1, w, h);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_ClearOnly)->Args({0, 1280, 800})->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillLimit)->Args({1, 1280, 800})->Args({20, 1280, 800})->Args({41, 1280, 800})
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
