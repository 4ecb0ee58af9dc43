// How long the music's mixing callback can be kept waiting for the audio
// device's lock while a player moves the music, as the preview does on a
// seek, a pause and a resume. The show's module plays on SDL's dummy output
// (real time, no sound card); a probe thread takes and drops the device lock
// the way the audio thread does before each callback, every half
// millisecond, and keeps its longest wait (`lock_wait_max_ms`: the longest
// the callback waits when it comes due at the worst moment) and the number
// of its waits over a millisecond (`waits_over_1ms`). With nobody moving the
// music (`BM_SoundIdle`) the probe waits only for the callback's own mixing
// of one block, which sets the floor. Each seek is followed by a pause of
// two output blocks, as key presses are far apart; the time shown is the
// seek call's alone. Run from the repository root (it reads data/music.xm).
#include "desktop/soundlib.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const int rate = 44100;
const auto twoBlocks = std::chrono::milliseconds(46);  // two output blocks of 1024 frames

// The show's module, playing on the dummy output, and the device it plays
// on; null and 0 if either could not be had.
struct Playing {
    FMUSIC_MODULE* mod = nullptr;
    SDL_AudioDeviceID device = 0;
};

Playing startMusic()
{
    static Playing playing;
    static bool tried = false;
    if (tried) return playing;
    tried = true;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!FSOUND_Init(rate, 32, 0)) return playing;
    playing.mod = FMUSIC_LoadSong("data/music.xm");
    if (!playing.mod) return playing;
    FMUSIC_PlaySong(playing.mod);
    // The library opens one device and keeps its id to itself; the open one
    // is the one that plays.
    for (SDL_AudioDeviceID id = 1; id < 64 && !playing.device; id++)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) playing.device = id;
    return playing;
}

// Takes and drops the device lock every half millisecond on a thread of its
// own, as the audio thread does around each callback, and keeps the longest
// time it waited for it.
class LockProbe {
public:
    explicit LockProbe(SDL_AudioDeviceID device) : device(device), thread([this] { run(); }) {}
    ~LockProbe()
    {
        stop = true;
        thread.join();
    }
    double longestMs() const { return longestNs.load() / 1e6; }
    long long waitsOverOneMs() const { return slowWaits.load(); }

private:
    void run()
    {
        // At the audio thread's priority, where the system grants it, so
        // that the wait is the lock's and not the scheduler's.
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
        while (!stop) {
            Clock::time_point asked = Clock::now();
            SDL_LockAudioDevice(device);
            Clock::time_point got = Clock::now();
            SDL_UnlockAudioDevice(device);
            long long waited = std::chrono::duration_cast<std::chrono::nanoseconds>(got - asked).count();
            if (waited > longestNs.load()) longestNs = waited;
            if (waited > 1000000) slowWaits++;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    SDL_AudioDeviceID device;
    std::atomic<bool> stop{false};
    std::atomic<long long> longestNs{0};  // written by the probe thread only
    std::atomic<long long> slowWaits{0};  // waits over a millisecond
    std::thread thread;
};

// Runs `move` once an iteration, timed, with the probe watching the lock;
// between iterations the music plays on undisturbed for two blocks.
template <typename Move>
void measure(benchmark::State& state, Move move)
{
    Playing playing = startMusic();
    if (!playing.mod) return state.SkipWithError("no music: no audio output or no data/music.xm");
    if (!playing.device) return state.SkipWithError("the playing audio device was not found");
    LockProbe probe(playing.device);
    for (auto _ : state) {
        move(playing.mod);
        state.PauseTiming();
        std::this_thread::sleep_for(twoBlocks);
        state.ResumeTiming();
    }
    state.counters["lock_wait_max_ms"] = probe.longestMs();
    state.counters["waits_over_1ms"] = static_cast<double>(probe.waitsOverOneMs());
}

// A seek to the argument's second of the show.
void BM_SoundSeek(benchmark::State& state)
{
    const double seconds = static_cast<double>(state.range(0));
    measure(state, [&](FMUSIC_MODULE* mod) { FMUSIC_SetPosition(mod, seconds); });
}

// A pause and a resume as the preview makes them: each sets the pause and
// then puts the music at the picture's time.
void BM_SoundPauseResume(benchmark::State& state)
{
    const double seconds = static_cast<double>(state.range(0));
    measure(state, [&](FMUSIC_MODULE* mod) {
        FMUSIC_SetPaused(mod, true);
        FMUSIC_SetPosition(mod, seconds);
        FMUSIC_SetPaused(mod, false);
        FMUSIC_SetPosition(mod, seconds);
    });
}

// Nothing moves the music: what the probe waits for the callback itself.
void BM_SoundIdle(benchmark::State& state)
{
    measure(state, [](FMUSIC_MODULE*) {});
}

}  // namespace

BENCHMARK(BM_SoundIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_SoundSeek)->Arg(10)->Arg(85)->Arg(160)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_SoundPauseResume)->Arg(85)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
