#include "core/sound.h"
#include "desktop/soundlib.h"
#include "desktop/sound_fixture.h"
#include "support/child.h"
#include "support/demo_process.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace sndtest;

namespace {

using Clock = std::chrono::steady_clock;

const char* musicPath = "data/music.xm";
const float tolerance = 1e-4f;
const std::string titleOnly = "VORNE by DRUMVEX.\n\n";

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Frames from `from` on that are all silent.
bool silentFrom(const std::vector<float>& audio, size_t from)
{
    return firstSound(audio, from) == frameCount(audio);
}

}  // namespace

// The show's own path: the module starts at the play call, from its first
// sample, and keeps playing without further calls; freeing it silences the
// output at once.
TEST(Music, ShowModulePlaysFromItsBeginningUntilFreed)
{
    const size_t second = rate;
    std::vector<float> reference = renderModule(musicPath, 3 * second);
    ASSERT_EQ(frameCount(reference), 3 * second) << "the music is shorter than 3 s";
    size_t leadIn = firstSound(reference);
    ASSERT_LT(leadIn, second / 2) << "the music is silent for its first half second";

    DiskCapture capture("show.raw");
    SND_Init(0);
    SND_Load(const_cast<char*>(musicPath));
    size_t before = capture.frames();
    Clock::time_point played = Clock::now();
    SND_Play();
    size_t heard = capture.waitForSound(before);
    double latency = millisecondsSince(played);
    size_t start = heard - leadIn;

    capture.waitForFrames(start + 3 * second / 2);
    std::vector<float> audio = capture.read();
    ASSERT_GE(frameCount(audio), start + second);
    EXPECT_LE(maxDifference(audio, start, reference, 0, second), tolerance);
    // The offline render that the video export uses is what the device
    // played, from the start and from a frame in the middle.
    std::vector<float> rendered;
    ASSERT_TRUE(SND_Render(musicPath, 0, second, rendered));
    EXPECT_LE(maxDifference(audio, start, rendered, 0, second), tolerance);
    ASSERT_TRUE(SND_Render(musicPath, second / 3, second / 2, rendered));
    EXPECT_LE(maxDifference(audio, start + second / 3, rendered, 0, second / 2), tolerance);

    // Everything mixed after the free is silence; allow the blocks already
    // mixed then and still on their way to the file.
    SND_Exit();
    audio = capture.read();
    size_t freed = frameCount(audio);
    ASSERT_LE(freed - start, 3 * second) << "the test fell behind the output";
    ASSERT_LT(firstSound(reference, freed - start), frameCount(reference))
        << "the music is silent where it was freed, so the free shows nothing";
    EXPECT_TRUE(silentFrom(audio, freed + 2 * blockFrames)) << "sound after the free";

    std::printf("play call to first sound on the device: %.1f ms\n", latency);
    RecordProperty("StartLatencyMs", std::to_string(latency));
}

// A module plays once: after its end the output is silence, not a repeat.
// Played again, it starts from its beginning again, on the next block.
TEST(Music, ModuleEndsInSilenceAndRestartsFromTheBeginning)
{
    std::string path = tempPath("tiny.xm");
    writeBytes(path, tinyModule());
    std::vector<float> reference = renderModule(path, rate);
    size_t length = frameCount(reference);
    ASSERT_GT(length, rate / 4u);
    ASSERT_LT(length, rate * 3 / 4u);
    ASSERT_EQ(firstSound(reference), 0u);
    ASSERT_NE(reference[2 * (length - 1)], 0.0f) << "the fixture must sound to its last frame";

    DiskCapture capture("tiny.raw");
    FSOUND_Init(rate, 32, 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
    ASSERT_NE(mod, nullptr);
    std::vector<double> latencies;
    for (int round = 0; round < 5; round++) {
        size_t before = capture.frames();
        Clock::time_point played = Clock::now();
        FMUSIC_PlaySong(mod);
        size_t start = capture.waitForSound(before);
        latencies.push_back(millisecondsSince(played));

        capture.waitForFrames(start + length + rate / 2);
        std::vector<float> audio = capture.read();
        ASSERT_GE(frameCount(audio), start + length + rate / 2);
        EXPECT_LE(maxDifference(audio, start, reference, 0, length), tolerance) << "round " << round;
        EXPECT_TRUE(silentFrom(audio, start + length)) << "sound after the end, round " << round;
    }
    FMUSIC_FreeSong(mod);
    FSOUND_Close();

    // Rendered offline across its end: its last frames, then silence.
    std::vector<float> tail;
    ASSERT_TRUE(SND_Render(path.c_str(), long(length) - 10, 100, tail));
    ASSERT_EQ(frameCount(tail), 100u);
    EXPECT_LE(maxDifference(tail, 0, reference, length - 10, 10), tolerance);
    EXPECT_TRUE(silentFrom(tail, 10));
    std::remove(path.c_str());

    std::printf("play call to first sound on the device, ms:");
    for (double ms : latencies) std::printf(" %.1f", ms);
    std::printf("\n");
}

// Stream mode: a WAV file plays back sample for sample, then silence.
TEST(Music, StreamPlaysTheFileSampleForSample)
{
    std::string path = tempPath("tone.wav");
    std::vector<float> samples = writeWav(path, rate, 2, rate / 2);
    ASSERT_EQ(frameCount(samples), rate / 2u);
    ASSERT_EQ(firstSound(samples), 1u) << "the tone starts at zero, then sounds";

    DiskCapture capture("stream.raw");
    SND_Init(1);
    SND_Load(const_cast<char*>(path.c_str()));
    size_t before = capture.frames();
    SND_Play();
    size_t start = capture.waitForSound(before) - 1;
    capture.waitForFrames(start + rate);
    std::vector<float> audio = capture.read();
    ASSERT_GE(frameCount(audio), start + rate);
    EXPECT_LE(maxDifference(audio, start, samples, 0, rate / 2), 1e-6f);
    EXPECT_TRUE(silentFrom(audio, start + rate / 2));
    SND_Exit();
    std::remove(path.c_str());
}

// A stream at another rate and channel count is converted to the output:
// a mono file at half the rate lasts as long and sounds on both sides alike.
TEST(Music, StreamIsConvertedToTheOutputRateAndStereo)
{
    std::string path = tempPath("mono.wav");
    writeWav(path, rate / 2, 1, rate / 4);

    DiskCapture capture("mono.raw");
    FSOUND_Init(rate, 32, 0);
    FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), 0x130, 0, 0);
    ASSERT_NE(stream, nullptr);
    size_t before = capture.frames();
    EXPECT_GE(FSOUND_Stream_Play(-1, stream), 0);
    size_t start = capture.waitForSound(before);
    capture.waitForFrames(start + rate);
    std::vector<float> audio = capture.read();
    size_t end = start;
    for (size_t i = start; i < frameCount(audio); i++) {
        EXPECT_EQ(audio[2 * i], audio[2 * i + 1]) << "frame " << i;
        if (audio[2 * i] != 0.0f) end = i + 1;
        if (audio[2 * i] != audio[2 * i + 1]) break;
    }
    EXPECT_NEAR(static_cast<double>(end - start), rate / 2.0, rate / 100.0);
    FSOUND_Stream_Stop(stream);
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    std::remove(path.c_str());
}

// Stopping a stream silences it at once, though its file goes on.
TEST(Music, StreamStopSilencesTheOutput)
{
    std::string path = tempPath("long.wav");
    writeWav(path, rate, 2, 4 * rate);

    DiskCapture capture("stop.raw");
    FSOUND_Init(rate, 32, 0);
    FSOUND_STREAM* stream = FSOUND_Stream_Open(path.c_str(), 0x130, 0, 0);
    ASSERT_NE(stream, nullptr);
    FSOUND_Stream_Play(-1, stream);
    size_t start = capture.waitForSound(capture.frames());
    capture.waitForFrames(start + rate / 2);
    FSOUND_Stream_Stop(stream);
    size_t stopped = capture.frames();
    capture.waitForFrames(stopped + rate / 2);
    std::vector<float> audio = capture.read();
    EXPECT_LT(firstSound(audio, start), stopped) << "no sound before the stop";
    EXPECT_TRUE(silentFrom(audio, stopped + 2 * blockFrames)) << "sound after the stop";
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    std::remove(path.c_str());
}

// Bad music files and odd calling orders: nothing crashes, nothing is
// printed (standard error is folded into the captured output), and a failed
// load plays nothing.
enum class Made { nothing, file, directory };

struct BadFileCase {
    const char* label;
    int mode;          // 0 module, 1 stream
    const char* name;  // file name in the temporary directory; null: no load
    Made made;         // what the test puts under that name
    std::string contents;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.label; }

class BadMusicFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadMusicFile, IsSilentAndQuiet)
{
    const BadFileCase& c = GetParam();
    std::string path = c.name ? tempPath(c.name) : "";
    if (c.made == Made::file) writeText(path, c.contents);
    if (c.made == Made::directory) {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    ChildResult result = runInChild([&] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SND_Init(c.mode);
        if (c.name) SND_Load(const_cast<char*>(path.c_str()));
        SND_Play();
        sleepMs(100);
        SND_Exit();
        SND_Exit();
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, titleOnly);
    if (c.mode == 0 && c.name) {
        // The offline render takes what playback takes, and nothing else.
        FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
        std::vector<float> out;
        EXPECT_EQ(SND_Render(path.c_str(), 0, 100, out), mod != nullptr);
        FMUSIC_FreeSong(mod);
    }
    if (c.made != Made::nothing) std::remove(path.c_str());
}

std::string truncatedModule()
{
    std::vector<char> bytes = tinyModule();
    return std::string(bytes.begin(), bytes.begin() + 400);
}

INSTANTIATE_TEST_SUITE_P(
    Music, BadMusicFile,
    ::testing::Values(
        BadFileCase{"missing module", 0, "missing.xm", Made::nothing, ""},
        BadFileCase{"empty module", 0, "empty.xm", Made::file, ""},
        BadFileCase{"text named .xm", 0, "text.xm", Made::file, "This is not music.\n"},
        BadFileCase{"truncated module", 0, "cut.xm", Made::file, truncatedModule()},
        BadFileCase{"directory as module", 0, "dir.xm", Made::directory, ""},
        BadFileCase{"missing stream", 1, "missing.wav", Made::nothing, ""},
        BadFileCase{"empty stream", 1, "empty.wav", Made::file, ""},
        BadFileCase{"text stream", 1, "text.wav", Made::file, "This is not sound either.\n"},
        BadFileCase{"directory as stream", 1, "dir.wav", Made::directory, ""},
        BadFileCase{"close without load", 0, nullptr, Made::nothing, ""},
        BadFileCase{"close without load, stream", 1, nullptr, Made::nothing, ""}));

TEST(Music, FailedLoadsPlayNothing)
{
    std::string text = tempPath("text.xm");
    writeText(text, "This is not music.\n");
    DiskCapture capture("failed.raw");
    FSOUND_Init(rate, 32, 0);
    FMUSIC_MODULE* missing = FMUSIC_LoadSong(tempPath("missing.xm").c_str());
    FMUSIC_MODULE* notModule = FMUSIC_LoadSong(text.c_str());
    FSOUND_STREAM* notStream = FSOUND_Stream_Open(text.c_str(), 0x130, 0, 0);
    size_t before = capture.frames();
    FMUSIC_PlaySong(missing);
    FMUSIC_PlaySong(notModule);
    FSOUND_Stream_Play(-1, notStream);
    capture.waitForFrames(before + rate / 2);
    EXPECT_TRUE(silentFrom(capture.read(), 0));
    FMUSIC_FreeSong(missing);
    FMUSIC_FreeSong(notModule);
    FSOUND_Stream_Stop(notStream);
    FSOUND_Stream_Close(notStream);
    FSOUND_Close();
    std::remove(text.c_str());
}

// Without an audio device every call still works, silently.
TEST(Music, NoDeviceLeavesEverythingWorkingQuietly)
{
    std::string module = tempPath("quiet.xm");
    std::string wav = tempPath("quiet.wav");
    writeBytes(module, tinyModule());
    writeWav(wav, rate, 2, rate / 10);
    struct Driver {
        const char* name;  // null: the machine's own choice (no device here)
        const char* file;
        bool opens;        // whether the output may open
    };
    const Driver drivers[] = {
        {nullptr, "", true},
        {"no-such-driver", "", false},
        {"disk", "/nonexistent-dir/out.raw", false},  // a file it cannot create
    };
    for (const Driver& driver : drivers) {
        const char* label = driver.name ? driver.name : "default";
        ChildResult result = runInChild([&] {
            if (driver.name) {
                setenv("SDL_AUDIODRIVER", driver.name, 1);
                setenv("SDL_DISKAUDIOFILE", driver.file, 1);
            } else {
                unsetenv("SDL_AUDIODRIVER");
            }
            dup2(STDOUT_FILENO, STDERR_FILENO);
            if (FSOUND_Init(rate, 32, 0) && !driver.opens) std::exit(3);
            FMUSIC_MODULE* mod = FMUSIC_LoadSong(module.c_str());
            FSOUND_STREAM* stream = FSOUND_Stream_Open(wav.c_str(), 0x130, 0, 0);
            if (!mod || !stream) std::exit(4);
            FMUSIC_PlaySong(mod);
            FSOUND_Stream_Play(-1, stream);
            sleepMs(100);
            FMUSIC_FreeSong(mod);
            FSOUND_Stream_Stop(stream);
            FSOUND_Stream_Close(stream);
            FSOUND_Close();
        });
        EXPECT_EQ(result.status, 0) << label;
        EXPECT_EQ(result.output, titleOnly) << label;
    }
    std::remove(module.c_str());
    std::remove(wav.c_str());
}

// "-nosound" keeps the demo from ever opening an audio device; the same run
// with sound writes the music to the disk driver's file, and SIGTERM, as a
// user's interrupt, still ends it.
TEST(Music, DemoWithNosoundOpensNoAudioDevice)
{
    std::string audioFile = tempPath("demo.raw");
    std::remove(audioFile.c_str());
    const std::vector<std::string> disk = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioFile};
    {
        DemoProcess demo({"-win", "-nosound"}, VORNE_SOURCE_DIR, disk);
        // Escape is handled only once loading is over and frames are drawn,
        // past the point where the music would have been started.
        ASSERT_TRUE(demo.focusWindow()) << demo.diagnose();
        demo.key("Escape");
        ASSERT_EQ(demo.waitExit(120), 0) << demo.diagnose();
        EXPECT_FALSE(fileExists(audioFile));
    }
    DemoProcess demo({"-win"}, VORNE_SOURCE_DIR, disk);
    auto playedMusic = [&] {
        std::string bytes = readFile(audioFile);
        std::vector<float> audio(bytes.size() / sizeof(float) / 2 * 2);
        if (audio.empty()) return false;
        std::memcpy(audio.data(), bytes.data(), audio.size() * sizeof(float));
        return firstSound(audio) < frameCount(audio);
    };
    EXPECT_TRUE(waitFor(120, playedMusic)) << "the demo played no music; " << demo.diagnose();
    demo.signal(SIGTERM);
    EXPECT_NE(demo.waitExit(60), -1) << "SIGTERM did not end the demo";
    std::remove(audioFile.c_str());
}

namespace {

// The block boundary at or after `from` (give or take `blocks` blocks)
// where `audio` matches `reference` from frame `at` on for `frames` frames,
// searched from `from` - 2 blocks; the frame count if there is none.
size_t matchingBlock(const std::vector<float>& audio, size_t from, const std::vector<float>& reference,
                     size_t at, size_t frames, int blocks)
{
    size_t first = from >= 2 * blockFrames ? from - 2 * blockFrames : 0;
    for (size_t start = first; start <= from + blocks * blockFrames; start += blockFrames) {
        if (start + frames > frameCount(audio)) break;
        if (maxDifference(audio, start, reference, at, frames) <= tolerance) return start;
    }
    return frameCount(audio);
}

// Whole blocks from frame `from` to frame `to`.
int blocksBetween(size_t from, size_t to) { return static_cast<int>((to - from) / blockFrames); }

}  // namespace

// For players that jump in the show: a seek puts the music at that time to
// the frame, heard from the next block on, the same music as played from
// the start (the notes that sound across the jump are rebuilt by the
// decoder, so the comparison starts after them); paused, the output is
// silent and the position stands still; resumed, it goes on from there.
TEST(Music, SeekPauseAndResumeFollowTheShowTime)
{
    const double target = 30.0;
    const size_t targetFrame = static_cast<size_t>(target * rate);
    const size_t settle = rate * 6 / 10, span = rate / 2;
    std::vector<float> reference = renderModule(musicPath, targetFrame + 4 * rate);
    ASSERT_EQ(frameCount(reference), targetFrame + 4 * rate);

    DiskCapture capture("seek.raw");
    SND_Init(0);
    SND_Load(const_cast<char*>(musicPath));
    SND_Play();
    capture.waitForSound(0);
    // The jump is heard from a block boundary between these two counts (or
    // the block being written as the second is taken), however long the
    // seek or the scheduler took between them.
    size_t beforeSeek = capture.frames();
    SND_Seek(target);
    const double seekedTo = SND_Position();
    size_t afterSeek = capture.frames();
    // At the target, or past it by the blocks mixed since the swap.
    EXPECT_GE(seekedTo, target - 1.0 / rate);
    EXPECT_LE(seekedTo, target + ((blocksBetween(beforeSeek, afterSeek) + 1) * blockFrames + 1.0) / rate);
    capture.waitForFrames(afterSeek + settle + span + 4 * blockFrames);
    std::vector<float> audio = capture.read();
    size_t start = matchingBlock(audio, beforeSeek + settle, reference, targetFrame + settle, span,
                                 blocksBetween(beforeSeek, afterSeek) + 2);
    EXPECT_LT(start, frameCount(audio)) << "the music after the seek is not the music at " << target << " s";

    SND_Pause(true);
    double pausedPosition = SND_Position();
    size_t pausedAt = capture.frames();
    capture.waitForFrames(pausedAt + 10 * blockFrames);
    EXPECT_EQ(SND_Position(), pausedPosition);
    EXPECT_TRUE(silentFrom(capture.read(), pausedAt + 2 * blockFrames)) << "sound while paused";

    size_t beforeResume = capture.frames();
    SND_Pause(false);
    size_t afterResume = capture.frames();
    capture.waitForFrames(afterResume + span + 4 * blockFrames);
    audio = capture.read();
    size_t pausedFrame = static_cast<size_t>(std::lround(pausedPosition * rate));
    start = matchingBlock(audio, beforeResume, reference, pausedFrame, span,
                          blocksBetween(beforeResume, afterResume) + 2);
    EXPECT_LT(start, frameCount(audio)) << "the music does not go on from " << pausedPosition << " s";
    EXPECT_GT(SND_Position(), pausedPosition);
    SND_Exit();
}

namespace {

// The first frame in [from, to) from which `audio` holds the `frames` frames
// of `pattern` from `at`, bit for bit; the frame count if there is none.
size_t exactMatch(const std::vector<float>& audio, size_t from, size_t to, const std::vector<float>& pattern,
                  size_t at, size_t frames)
{
    for (size_t start = from; start < to && start + frames <= frameCount(audio); start++)
        if (std::equal(audio.begin() + 2 * start, audio.begin() + 2 * (start + frames), pattern.begin() + 2 * at))
            return start;
    return frameCount(audio);
}

}  // namespace

// What a seek plays depends on the time alone: sought to one time right
// after playing from the start, and again after a seek elsewhere and a
// pause made as the preview makes it (pause, seek, resume, seek), the music
// is the same bit for bit from the jump on, the notes rebuilt across it
// included; sought there repeatedly while paused, its position is the same.
TEST(Music, SeekGivesTheSameSamplesWhateverCameBefore)
{
    const double target = 44.0, elsewhere = 120.0;
    const size_t span = rate / 2, window = 8 * blockFrames;

    DiskCapture capture("again.raw");
    SND_Init(0);
    SND_Load(const_cast<char*>(musicPath));
    SND_Play();
    capture.waitForFrames(capture.waitForSound(0) + rate / 4);
    SND_Seek(target);
    size_t first = capture.frames();
    capture.waitForFrames(first + window + span);

    SND_Seek(elsewhere);
    capture.waitForFrames(capture.frames() + rate / 4);
    SND_Pause(true);
    SND_Seek(target);
    double pausedAt = SND_Position();
    EXPECT_NEAR(pausedAt, target, 1.0 / rate);
    SND_Seek(target);
    EXPECT_EQ(SND_Position(), pausedAt);
    SND_Seek(target);
    SND_Pause(false);
    SND_Seek(target);
    // One block mixed before the jump may still be on its way to the file.
    size_t again = capture.frames() + 2 * blockFrames;
    capture.waitForFrames(again + span);
    std::vector<float> audio = capture.read();
    SND_Exit();

    ASSERT_LT(firstSound(audio, again), again + span) << "the music at " << target << " s is silent";
    size_t from = first > window ? first - window : 0;
    EXPECT_LT(exactMatch(audio, from, first + window, audio, again, span), frameCount(audio))
        << "the second seek to " << target << " s played other samples than the first";
}
