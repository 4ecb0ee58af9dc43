#include "desktop/soundlib.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

// Two decoders of the same module: the mixer plays `decoder`; a seek readies
// `spare` on the main thread while the music plays on, then swaps the two.
struct FMUSIC_MODULE {
    openmpt_module* decoder;  // the one the mixer plays; changed under the device lock
    openmpt_module* spare;    // the main thread's alone: the next seek's
    bool playing;             // mixed into the output; cleared at the module's end
    bool started;             // played before: a restart must seek back to the start
    FMUSIC_MODULE* next;      // every loaded module, in a list the mixer walks
    bool paused = false;      // kept out of the output, its position standing still
};

struct FSOUND_STREAM {
    SNDFILE* file;
    int channels;                  // of the file, 1..8
    int rate;                      // of the file, frames per second
    int voice;                     // number handed out by FSOUND_Stream_Play
    SDL_AudioStream* converter;    // file rate and channels to the output's; made by play
    bool playing;                  // mixed into the output; cleared at the file's end
    bool drained;                  // the whole file has gone into the converter
    FSOUND_STREAM* next;           // every open stream, in a list the mixer walks
};

namespace {

const int blockFrames = 1024;    // frames per device block: about 23 ms at 44100 Hz
const int scratchFloats = 4096;  // room for one decoded piece of any voice

// The library's state. The lists and the voices' playing state and decoders
// are shared with the audio thread: the main thread changes them only while
// it holds the device lock, and the mixer runs with that lock held. A
// module's spare decoder is never seen by the audio thread.
struct Library {
    bool initialised = false;     // FSOUND_Init ran and FSOUND_Close did not follow
    bool audioUp = false;         // the audio subsystem is initialised
    bool exitGuard = false;       // the at-exit silencer is registered
    SDL_AudioDeviceID device = 0; // 0: no output, everything plays in silence
    int rate = 44100;             // output frames per second
    int nextVoice = 0;
    FMUSIC_MODULE* modules = nullptr;
    FSOUND_STREAM* streams = nullptr;
    float scratch[scratchFloats];  // audio thread only
};
Library lib;

// Holds the device lock for one scope, so that a change to the lists or a
// voice is never seen half-made by the mixer.
struct DeviceLock {
    SDL_AudioDeviceID device;
    DeviceLock() : device(lib.device) { if (device) SDL_LockAudioDevice(device); }
    ~DeviceLock() { if (device) SDL_UnlockAudioDevice(device); }
};

void addInto(float* out, const float* in, int count)
{
    for (int i = 0; i < count; i++) out[i] += in[i];
}

// Live playback and offline rendering make and decode every module through
// these two functions, so that both produce the same samples.
openmpt_module* createDecoder(const std::vector<char>& file)
{
    openmpt_module* decoder = openmpt_module_create_from_memory2(
        file.data(), file.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (decoder) openmpt_module_set_repeat_count(decoder, 0);
    return decoder;
}

// Decodes up to `frames` stereo frames at `rate`; fewer only at the end.
int decode(openmpt_module* decoder, int rate, int frames, float* out)
{
    return static_cast<int>(openmpt_module_read_interleaved_float_stereo(decoder, rate, frames, out));
}

// Adds up to `frames` frames of the module; a module that has ended stops
// playing and adds nothing more.
void mixModule(FMUSIC_MODULE& mod, float* out, int frames)
{
    const int pieceFrames = scratchFloats / 2;
    while (frames > 0 && mod.playing && !mod.paused) {
        int want = std::min(frames, pieceFrames);
        int got = decode(mod.decoder, lib.rate, want, lib.scratch);
        addInto(out, lib.scratch, got * 2);
        if (got < want) mod.playing = false;
        out += got * 2;
        frames -= got;
    }
}

// Puts `decoder` at `seconds` to the output frame. The decoder's own seek
// lands on the start of a row, which may lie after the time asked for;
// aiming a tenth of a second earlier at a time finds one at or before it,
// and decoding from there reaches the frame. The notes sounding there are
// rebuilt by the decoder's seek. The decoder lays its rows out in frames of
// the rate it last decoded at, so it first decodes nothing at the output's
// rate: the result then depends on `seconds` alone, not on what the decoder
// played before. Main thread only.
void seekDecoder(openmpt_module* decoder, double seconds)
{
    const double stepBack = 0.1;  // seconds
    static float discard[scratchFloats];
    decode(decoder, lib.rate, 0, discard);
    openmpt_module_ctl_set_boolean(decoder, "seek.sync_samples", 1);
    double landed = openmpt_module_set_position_seconds(decoder, seconds);
    for (double aim = seconds - stepBack; landed > seconds && aim > -stepBack; aim -= stepBack)
        landed = openmpt_module_set_position_seconds(decoder, std::max(0.0, aim));
    long skip = std::lround((seconds - landed) * lib.rate);
    while (skip > 0) {
        int want = static_cast<int>(std::min<long>(skip, scratchFloats / 2));
        int got = decode(decoder, lib.rate, want, discard);
        if (got == 0) break;
        skip -= got;
    }
}

// SDL's resampler keeps back the last few hundred frames it was given, even
// through a flush; silence after the file's end pushes them out.
void padResampler(FSOUND_STREAM& stream)
{
    if (stream.rate == lib.rate) return;
    int padFrames = 1024 * std::max(1, (stream.rate + lib.rate - 1) / lib.rate);
    const int pieceFrames = scratchFloats / stream.channels;
    std::fill(lib.scratch, lib.scratch + scratchFloats, 0.0f);
    for (int done = 0; done < padFrames; done += pieceFrames) {
        int frames = std::min(pieceFrames, padFrames - done);
        SDL_AudioStreamPut(stream.converter, lib.scratch,
                           frames * stream.channels * static_cast<int>(sizeof(float)));
    }
}

// Feeds the converter from the file until it holds `bytes` of output or the
// file is used up.
void fillConverter(FSOUND_STREAM& stream, int bytes)
{
    const int pieceFrames = scratchFloats / stream.channels;
    while (!stream.drained && SDL_AudioStreamAvailable(stream.converter) < bytes) {
        sf_count_t got = sf_readf_float(stream.file, lib.scratch, pieceFrames);
        if (got > 0) {
            SDL_AudioStreamPut(stream.converter, lib.scratch,
                               static_cast<int>(got * stream.channels * sizeof(float)));
        } else {
            padResampler(stream);
            SDL_AudioStreamFlush(stream.converter);
            stream.drained = true;
        }
    }
}

// Adds `frames` frames of the stream, read from disk as they are needed; a
// stream that has ended stops playing.
void mixStream(FSOUND_STREAM& stream, float* out, int frames)
{
    const int pieceFrames = scratchFloats / 2;
    while (frames > 0 && stream.playing) {
        int want = std::min(frames, pieceFrames);
        int bytes = want * 2 * static_cast<int>(sizeof(float));
        fillConverter(stream, bytes);
        int gotBytes = SDL_AudioStreamGet(stream.converter, lib.scratch, bytes);
        int got = gotBytes > 0 ? gotBytes / (2 * static_cast<int>(sizeof(float))) : 0;
        addInto(out, lib.scratch, got * 2);
        if (got < want) {
            // Short only at the file's end; never wait on the audio thread.
            if (stream.drained) stream.playing = false;
            return;
        }
        out += got * 2;
        frames -= got;
    }
}

// The device's callback, on the audio thread with the device lock held:
// silence, plus every playing voice, clipped to the output's range.
void mix(void*, Uint8* buffer, int bytes)
{
    float* out = reinterpret_cast<float*>(buffer);
    int frames = bytes / (2 * static_cast<int>(sizeof(float)));
    std::fill(out, out + frames * 2, 0.0f);
    for (FMUSIC_MODULE* mod = lib.modules; mod; mod = mod->next) mixModule(*mod, out, frames);
    for (FSOUND_STREAM* stream = lib.streams; stream; stream = stream->next) mixStream(*stream, out, frames);
    for (int i = 0; i < frames * 2; i++) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// The process may end while music plays (the show quits through exit()).
// Pausing stops the callback before the decoders' own static state is torn
// down behind the audio thread's back.
void silenceAtExit()
{
    if (lib.device) SDL_PauseAudioDevice(lib.device, 1);
}

// Runs `body` with standard error pointed at /dev/null. The device backends'
// client libraries print their complaints there when no device exists (and
// SDL's disk driver announces itself there), but the library stays quiet.
template <typename Body>
auto withoutStandardError(Body body)
{
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    auto result = body();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

bool openDevice()
{
    SDL_AudioSpec want{};
    want.freq = lib.rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = blockFrames;
    want.callback = mix;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the hardware wants another format.
    lib.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (lib.device == 0) return false;
    if (!lib.exitGuard) {
        std::atexit(silenceAtExit);
        lib.exitGuard = true;
    }
    SDL_PauseAudioDevice(lib.device, 0);
    return true;
}

bool readWholeFile(const char* name, std::vector<char>& data)
{
    FILE* file = name ? std::fopen(name, "rb") : nullptr;
    if (!file) return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok && !data.empty();
}

template <typename Voice>
void removeFromList(Voice*& list, Voice* voice)
{
    for (Voice** link = &list; *link; link = &(*link)->next) {
        if (*link == voice) {
            *link = voice->next;
            return;
        }
    }
}

}  // namespace

bool FSOUND_Init(int mixrate, int, unsigned int)
{
    if (lib.initialised) return lib.device != 0;
    lib.initialised = true;
    lib.rate = mixrate > 0 ? mixrate : 44100;
    // SDL would otherwise turn SIGINT and SIGTERM into quit events that
    // nobody reads, and the program could no longer be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return withoutStandardError([] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        lib.audioUp = true;
        return openDevice();
    });
}

void FSOUND_Close()
{
    if (lib.device) SDL_CloseAudioDevice(lib.device);
    lib.device = 0;
    if (lib.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    lib.audioUp = false;
    lib.initialised = false;
    for (FMUSIC_MODULE* mod = lib.modules; mod; mod = mod->next) mod->playing = false;
    for (FSOUND_STREAM* stream = lib.streams; stream; stream = stream->next) stream->playing = false;
}

FMUSIC_MODULE* FMUSIC_LoadSong(const char* name)
{
    std::vector<char> data;
    if (!readWholeFile(name, data)) return nullptr;
    openmpt_module* decoder = createDecoder(data);
    if (!decoder) return nullptr;
    openmpt_module* spare = createDecoder(data);
    if (!spare) {
        openmpt_module_destroy(decoder);
        return nullptr;
    }
    FMUSIC_MODULE* mod = new FMUSIC_MODULE{decoder, spare, false, false, nullptr};
    DeviceLock lock;
    mod->next = lib.modules;
    lib.modules = mod;
    return mod;
}

bool FMUSIC_PlaySong(FMUSIC_MODULE* mod)
{
    if (!mod) return false;
    DeviceLock lock;
    if (mod->started) openmpt_module_set_position_seconds(mod->decoder, 0.0);
    mod->started = true;
    mod->playing = true;
    return true;
}

bool FMUSIC_FreeSong(FMUSIC_MODULE* mod)
{
    if (!mod) return false;
    {
        DeviceLock lock;
        removeFromList(lib.modules, mod);
    }
    openmpt_module_destroy(mod->decoder);
    openmpt_module_destroy(mod->spare);
    delete mod;
    return true;
}

bool FMUSIC_RenderSong(const char* name, int mixrate, long first, long count, std::vector<float>& out)
{
    std::vector<char> data;
    if (!readWholeFile(name, data) || first < 0 || count < 0) return false;
    openmpt_module* decoder = createDecoder(data);
    if (!decoder) return false;
    out.assign(static_cast<size_t>(count) * 2, 0.0f);
    // Decoded from the start and cut, rather than sought: a seek gets the
    // time to the frame, but the notes it rebuilds there sound for a moment
    // unlike the ones played up to it.
    std::vector<float> piece(scratchFloats);
    const long pieceFrames = scratchFloats / 2;
    for (long done = 0; done < first + count;) {
        int got = decode(decoder, mixrate, static_cast<int>(std::min(pieceFrames, first + count - done)), piece.data());
        if (got == 0) break;
        long from = std::max(first, done), to = done + got;  // the part of this piece that is wanted
        if (to > from)
            std::copy(piece.begin() + (from - done) * 2, piece.begin() + (to - done) * 2, out.begin() + (from - first) * 2);
        done = to;
    }
    openmpt_module_destroy(decoder);
    // As the output clips the mix.
    for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
    return true;
}

bool FMUSIC_SetPaused(FMUSIC_MODULE* mod, bool paused)
{
    if (!mod) return false;
    DeviceLock lock;
    mod->paused = paused;
    return true;
}

double FMUSIC_GetPosition(FMUSIC_MODULE* mod)
{
    if (!mod) return 0.0;
    DeviceLock lock;
    return openmpt_module_get_position_seconds(mod->decoder);
}

// The spare decoder is sought without the device lock, so the mixer plays
// on meanwhile; under the lock the two decoders only trade places.
bool FMUSIC_SetPosition(FMUSIC_MODULE* mod, double seconds)
{
    if (!mod) return false;
    seekDecoder(mod->spare, std::max(0.0, seconds));
    DeviceLock lock;
    std::swap(mod->decoder, mod->spare);
    mod->playing = mod->started;
    return true;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int, int, int)
{
    if (!name) return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(name, SFM_READ, &info);
    if (!file) return nullptr;
    if (info.channels < 1 || info.channels > 8 || info.samplerate <= 0) {
        sf_close(file);
        return nullptr;
    }
    FSOUND_STREAM* stream =
        new FSOUND_STREAM{file, info.channels, info.samplerate, lib.nextVoice++, nullptr, false, false, nullptr};
    DeviceLock lock;
    stream->next = lib.streams;
    lib.streams = stream;
    return stream;
}

int FSOUND_Stream_Play(int, FSOUND_STREAM* stream)
{
    if (!stream) return -1;
    SDL_AudioStream* converter =
        SDL_NewAudioStream(AUDIO_F32SYS, stream->channels, stream->rate, AUDIO_F32SYS, 2, lib.rate);
    if (!converter) return -1;
    SDL_AudioStream* old;
    {
        DeviceLock lock;
        sf_seek(stream->file, 0, SEEK_SET);
        old = stream->converter;
        stream->converter = converter;
        stream->drained = false;
        stream->playing = true;
    }
    if (old) SDL_FreeAudioStream(old);
    return stream->voice;
}

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream)
{
    if (!stream) return false;
    DeviceLock lock;
    stream->playing = false;
    return true;
}

bool FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    if (!stream) return false;
    {
        DeviceLock lock;
        removeFromList(lib.streams, stream);
    }
    if (stream->converter) SDL_FreeAudioStream(stream->converter);
    sf_close(stream->file);
    delete stream;
    return true;
}
