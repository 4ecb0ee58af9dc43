#include "desktop/sound_fixture.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sndtest {

namespace {

// Little-endian byte writer for the module fixture.
struct Bytes {
    std::vector<char> data;
    void u8(int v) { data.push_back(static_cast<char>(v & 0xff)); }
    void u16(int v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(static_cast<int>(v & 0xffff)); u16(static_cast<int>(v >> 16)); }
    void text(const char* s, size_t width)
    {
        size_t n = std::strlen(s);
        for (size_t i = 0; i < width; i++) u8(i < n ? s[i] : 0);
    }
    void zeros(size_t n) { data.insert(data.end(), n, 0); }
};

void moduleHeader(Bytes& b)
{
    b.text("Extended Module: ", 17);
    b.text("tiny", 20);
    b.u8(0x1a);
    b.text("vorne tests", 20);
    b.u16(0x0104);
    b.u32(276);        // header size from here
    b.u16(1);          // orders
    b.u16(0);          // restart position
    b.u16(2);          // channels
    b.u16(1);          // patterns
    b.u16(1);          // instruments
    b.u16(1);          // linear frequencies
    b.u16(3);          // ticks per row
    b.u16(125);        // BPM
    b.zeros(256);      // order table: pattern 0
}

// 8 rows, 2 channels: C-4 with instrument 1 in the first cell, the rest
// empty (packed cells with no fields).
void modulePattern(Bytes& b)
{
    const int rows = 8, channels = 2;
    b.u32(9);
    b.u8(0);
    b.u16(rows);
    b.u16(5 + rows * channels - 1);
    b.u8(49);
    b.u8(1);
    b.zeros(3);
    for (int i = 1; i < rows * channels; i++) b.u8(0x80);
}

// One instrument without envelopes holding one looped 16-bit square wave.
void moduleInstrument(Bytes& b)
{
    const int period = 64, length = period * 4;
    b.u32(263);
    b.text("square", 22);
    b.u8(0);
    b.u16(1);          // samples
    b.u32(40);         // sample header size
    b.zeros(96 + 48 + 48 + 2 + 6 + 2 + 4 + 2 + 22);
    b.u32(length * 2);  // bytes
    b.u32(0);
    b.u32(length * 2);
    b.u8(48);           // volume
    b.u8(0);            // finetune
    b.u8(0x11);         // 16-bit, forward loop
    b.u8(128);          // centre
    b.u8(12);           // an octave up
    b.u8(0);
    b.text("square", 22);
    int previous = 0;
    for (int i = 0; i < length; i++) {
        int value = (i % period) < period / 2 ? 12000 : -12000;
        b.u16((value - previous) & 0xffff);
        previous = value;
    }
}

}  // namespace

std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "vorne_sound_" + std::to_string(getpid()) + "_" + name;
}

void writeText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::vector<char> tinyModule()
{
    Bytes b;
    moduleHeader(b);
    modulePattern(b);
    moduleInstrument(b);
    return b.data;
}

void writeBytes(const std::string& path, const std::vector<char>& bytes)
{
    writeText(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<float> writeWav(const std::string& path, int fileRate, int channels, int frames)
{
    SF_INFO info{};
    info.samplerate = fileRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
    if (!out) return {};
    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) {
            double hz = 440.0 * (c + 2) / 2;
            pcm[static_cast<size_t>(i) * channels + c] =
                static_cast<short>(16000 * std::sin(2 * M_PI * hz * i / fileRate));
        }
    }
    sf_writef_short(out, pcm.data(), frames);
    sf_close(out);

    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(in, nullptr);
    if (!in) return {};
    std::vector<float> samples(pcm.size());
    sf_readf_float(in, samples.data(), frames);
    sf_close(in);
    return samples;
}

std::vector<float> renderModule(const std::string& path, size_t frames)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    std::vector<char> data;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + got);
    std::fclose(f);
    openmpt_module* mod = openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
        nullptr, nullptr, nullptr);
    EXPECT_NE(mod, nullptr) << path;
    if (!mod) return {};
    std::vector<float> audio(frames * 2);
    size_t done = 0;
    while (done < frames) {
        size_t n = openmpt_module_read_interleaved_float_stereo(
            mod, rate, std::min<size_t>(frames - done, 4096), audio.data() + done * 2);
        if (n == 0) break;
        done += n;
    }
    openmpt_module_destroy(mod);
    audio.resize(done * 2);
    for (float& s : audio) s = std::clamp(s, -1.0f, 1.0f);
    return audio;
}

size_t frameCount(const std::vector<float>& audio) { return audio.size() / 2; }

size_t firstSound(const std::vector<float>& audio, size_t from)
{
    for (size_t i = from; i < frameCount(audio); i++)
        if (audio[2 * i] != 0.0f || audio[2 * i + 1] != 0.0f) return i;
    return frameCount(audio);
}

float maxDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b,
                    size_t bFrom, size_t frames)
{
    float worst = 0.0f;
    for (size_t i = 0; i < frames * 2; i++)
        worst = std::max(worst, std::fabs(a[aFrom * 2 + i] - b[bFrom * 2 + i]));
    return worst;
}

DiskCapture::DiskCapture(const std::string& name) : file(tempPath(name))
{
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

DiskCapture::~DiskCapture() { std::remove(file.c_str()); }

size_t DiskCapture::frames() const
{
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return 0;
    return static_cast<size_t>(st.st_size) / (2 * sizeof(float));
}

std::vector<float> DiskCapture::read() const
{
    std::vector<float> audio(frames() * 2);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return {};
    size_t got = std::fread(audio.data(), 2 * sizeof(float), audio.size() / 2, f);
    std::fclose(f);
    audio.resize(got * 2);
    return audio;
}

size_t DiskCapture::waitForFrames(size_t count) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frames() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return frames();
}

size_t DiskCapture::waitForSound(size_t from) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t checked = from;
    while (std::chrono::steady_clock::now() < deadline) {
        size_t written = frames();
        if (written > checked) {
            FILE* f = std::fopen(file.c_str(), "rb");
            if (!f) continue;
            std::vector<float> fresh((written - checked) * 2);
            std::fseek(f, static_cast<long>(checked * 2 * sizeof(float)), SEEK_SET);
            size_t got = std::fread(fresh.data(), 2 * sizeof(float), written - checked, f);
            std::fclose(f);
            fresh.resize(got * 2);
            size_t at = firstSound(fresh);
            if (at < got) return checked + at;
            checked += got;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return frames();
}

}  // namespace sndtest

// SDL keeps a buffer of its message-bus connection (made to raise the audio
// thread's priority) that nothing can free; the leak checker of sanitizer
// builds would report it at the exit of every process that opened the output,
// into the output that the quiet-failure tests compare.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
