// The zoom blur beside the fill limit of the GL it runs on: the same number
// of blended, textured, full-viewport quads sampling the same rectangle
// texture with the same filter, each showing the whole picture once. The
// blur's layers differ only in their texture coordinates, so the ratio of
// the two says how much the blur costs beyond filling the pixels. Beside
// them the blur at its source's detail (layers added into the intermediate
// target, stretched once), at 1280 x 800, 1920 x 1080 and 3840 x 2160.
// Every benchmark draws into a render target of its size. Needs an X
// display (run under xvfb-run).
#include "base/frame.h"
#include "base/gl.h"
#include "offscreen/blur.h"
#include "offscreen/quads.h"
#include "offscreen/render_target.h"
#include "offscreen/source_blur.h"

#include "gl_window.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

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
        glTexCoord2f(0.0f, h);
        glVertex2f(-1.0f, 1.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(w, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(w, h);
        glVertex2f(1.0f, 1.0f);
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

// The surface drawn on: a target of width x height, made once per size.
RenderTarget& destination(int width, int height)
{
    static std::map<std::pair<int, int>, RenderTarget> made;
    auto found = made.find({width, height});
    if (found != made.end()) return found->second;
    RenderTarget& rt = made[{width, height}];
    rt.create(width, height, 0);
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
    return true;
}();

}  // namespace

BENCHMARK(BM_ClearOnly)->Args({0, 1280, 800})->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillLimit)->Args({1, 1280, 800})->Args({20, 1280, 800})->Args({41, 1280, 800})
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
