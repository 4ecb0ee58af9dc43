// Reading a 1280 x 720 frame back from the window's back buffer, as the
// video export does after every frame, in the formats and paths it could
// use: straight into memory as RGB (three bytes a pixel, converted by the
// driver), as BGRA or RGBA, and through a pixel buffer object that is then
// mapped and copied out. Each iteration clears the buffer first, so the
// read waits for a finished frame as it does in the export. Wall time and
// the whole process's CPU time.
#include "base/gl.h"

#include "gl_window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

const int width = 1280, height = 720;

struct Format {
    GLenum format, type;
    int bytes;
};
const Format formats[] = {
    {GL_RGB, GL_UNSIGNED_BYTE, 3},
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
};
const char* formatNames[] = {"RGB", "RGBA", "BGRA", "BGRA_8888_REV"};

void clearFrame(int i)
{
    glClearColor((i % 7) / 7.0f, 0.3f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void BM_ReadPixels(benchmark::State& state)
{
    if (!openBenchWindow()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const Format& f = formats[state.range(0)];
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * f.bytes);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    int i = 0;
    for (auto _ : state) {
        clearFrame(i++);
        glReadPixels(0, 0, width, height, f.format, f.type, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(formatNames[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}

// The read goes into a buffer object; mapping it waits for the copy, and
// the mapped bytes are copied out as a frame handed over would be. The
// counter call_ms is the time of the read call alone: near the whole when
// the driver copies at the call instead of later.
void BM_ReadPixelsThroughBuffer(benchmark::State& state)
{
    if (!openBenchWindow()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const Format& f = formats[state.range(0)];
    const size_t bytes = static_cast<size_t>(width) * height * f.bytes;
    std::vector<unsigned char> pixels(bytes);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    int i = 0;
    double callSeconds = 0;
    for (auto _ : state) {
        clearFrame(i++);
        auto started = std::chrono::steady_clock::now();
        glReadPixels(0, 0, width, height, f.format, f.type, nullptr);
        callSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
        std::memcpy(pixels.data(), mapped, bytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        benchmark::DoNotOptimize(pixels.data());
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    state.counters["call_ms"] = 1000 * callSeconds / static_cast<double>(state.iterations());
    state.SetLabel(formatNames[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_ClearFrame(benchmark::State& state)
{
    if (!openBenchWindow()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        clearFrame(i++);
        glFinish();
    }
}

}  // namespace

BENCHMARK(BM_ClearFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixels)->DenseRange(0, 3)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsThroughBuffer)->DenseRange(0, 3)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
