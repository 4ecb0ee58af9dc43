#include "capture/encoder.h"

#include "capture/soundtrack.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <time.h>

const std::vector<std::string> x264Presets = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                              "medium",    "slow",      "slower",   "veryslow"};

namespace {

const int ringSize = 4;  // frames rendered ahead of the encoder

// State shared by the render thread, the two feeding threads and the
// clean-up that signals and exit run.
struct Encoder {
    EncoderSettings settings;
    size_t frameBytes = 0;
    std::vector<unsigned char> ring[ringSize];
    std::mutex lock;
    std::condition_variable changed;
    long queued = 0;         // frames handed over by the render thread
    long written = 0;        // frames the video thread has written
    bool inputEnded = false; // no more frames will come
    bool broken = false;     // a pipe to ffmpeg failed
    int feedersRunning = 0;
    int videoFd = -1, audioFd = -1;
    int rawFd = -1;          // the raw copy of the frames, if asked for
    pid_t ffmpeg = -1;
    EncoderCosts costs;
    char temporary[4096] = "";  // the file ffmpeg writes; empty once renamed or removed
};
// Never destroyed: a fatal error may end the process while the feeding
// threads still hold it.
Encoder& encoder = *new Encoder;

// Async-signal-safe: stops ffmpeg and removes its unfinished file.
void discardOutput()
{
    if (encoder.ffmpeg > 0) {
        kill(encoder.ffmpeg, SIGKILL);
        waitpid(encoder.ffmpeg, nullptr, 0);
        encoder.ffmpeg = -1;
    }
    if (encoder.temporary[0]) unlink(encoder.temporary);
    encoder.temporary[0] = '\0';
}

void onSignal(int sig)
{
    discardOutput();
    signal(sig, SIG_DFL);
    raise(sig);
}

void installCleanup()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(discardOutput);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A write to an ffmpeg that died fails with EPIPE instead of killing us.
    signal(SIGPIPE, SIG_IGN);
}

bool writeAll(int fd, const void* data, size_t bytes)
{
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// Writes one frame with its rows in reverse order: top-down, as the raw
// video input expects them.
bool writeFlipped(int fd, const unsigned char* rgba)
{
    const size_t rowBytes = static_cast<size_t>(encoder.settings.width) * 4;
    const int rowsPerCall = 256;
    iovec rows[rowsPerCall];
    int y = encoder.settings.height - 1;
    while (y >= 0) {
        int count = 0;
        for (; count < rowsPerCall && y >= 0; count++, y--)
            rows[count] = {const_cast<unsigned char*>(rgba + y * rowBytes), rowBytes};
        size_t total = rowBytes * count;
        ssize_t n = writev(fd, rows, count);
        if (n < 0 && errno == EINTR) n = 0;
        if (n < 0) return false;
        if (static_cast<size_t>(n) < total) {
            // A short write: finish this batch byte by byte from where it stopped.
            size_t done = static_cast<size_t>(n);
            for (int i = 0; i < count; i++) {
                if (done >= rowBytes) {
                    done -= rowBytes;
                    continue;
                }
                const unsigned char* row = static_cast<const unsigned char*>(rows[i].iov_base);
                if (!writeAll(fd, row + done, rowBytes - done)) return false;
                done = 0;
            }
        }
    }
    return true;
}

void feederDone(bool ok)
{
    std::lock_guard<std::mutex> guard(encoder.lock);
    if (!ok) encoder.broken = true;
    encoder.feedersRunning--;
    encoder.changed.notify_all();
}

void feedVideo()
{
    bool ok = true;
    for (;;) {
        std::unique_lock<std::mutex> guard(encoder.lock);
        encoder.changed.wait(guard, [] {
            return encoder.written < encoder.queued || encoder.inputEnded || encoder.broken;
        });
        if (encoder.written == encoder.queued || encoder.broken) break;
        const unsigned char* frame = encoder.ring[encoder.written % ringSize].data();
        guard.unlock();
        ok = writeFlipped(encoder.videoFd, frame) &&
             (encoder.rawFd < 0 || writeFlipped(encoder.rawFd, frame));
        guard.lock();
        if (!ok) break;
        encoder.written++;
        encoder.changed.notify_all();
    }
    close(encoder.videoFd);
    timespec cpu;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    encoder.costs.handOverCpu = cpu.tv_sec + cpu.tv_nsec * 1e-9;
    feederDone(ok);
}

void feedAudio()
{
    const std::vector<float>& audio = encoder.settings.audio;
    bool ok = writeAll(encoder.audioFd, audio.data(), audio.size() * sizeof(float));
    close(encoder.audioFd);
    feederDone(ok);
}

// The video's input: raw frames on standard input, or the list of parts
// there. The list names files by URL ("file:/..."), which the concat
// demuxer opens only when it is not "safe" and the file protocol is allowed
// beside the pipe the list comes through.
std::vector<std::string> videoInput()
{
    const EncoderSettings& s = encoder.settings;
    if (!s.joined.empty()) return {"-f", "concat", "-safe", "0", "-protocol_whitelist", "file,pipe", "-i", "pipe:0"};
    return {"-f", "rawvideo", "-pix_fmt", "rgb0",
            "-video_size", std::to_string(s.width) + "x" + std::to_string(s.height),
            "-framerate", std::to_string(s.fps), "-i", "pipe:0"};
}

// x264's settings beyond the preset and CRF. A key frame at least every two
// seconds, as video sites ask, so that a viewer can seek in the upload.
// Ultrafast is otherwise taken as it is, with three of its switches back
// on: the deblocking filter (it costs little and lifts the SSIM), the 8x8
// transform (which makes the stream High profile) and two B-frames.
// Measured on forty seconds of the show at 720p30 (white flashes, fades,
// both blurred scenes, the water, the planes, the tunnel) against ultrafast
// with deblocking alone and a key frame every 250 frames: the 8x8 transform
// and the key frames cost nothing and keep the size and the SSIM; two
// B-frames make the file 14 % smaller at the same CRF (7 % at the same
// SSIM) for about 3 % more encoder CPU. CABAC would make it 17 % smaller
// still, but costs 11 to 18 % more encoder CPU, more than an export should
// grow by. The slower presets have all of these on already.
std::string x264Parameters()
{
    const EncoderSettings& s = encoder.settings;
    std::string parameters = "deblock=0,0:keyint=" + std::to_string(2 * s.fps);
    if (s.x264Preset == "ultrafast") parameters += ":8x8dct=1:bframes=2";
    return parameters;
}

// How the video is written: the parts' pictures copied as they are, or the
// frames encoded with the preset and CRF asked for.
// The default setting is measured on forty seconds of the show at 720p
// (white flashes, fades to black and from white, both blurred scenes, the
// water, the planes, the tunnel): an export keeps both cores busy and the
// encoder takes about 30 % of its CPU, so an encoder that needs x % more
// CPU makes the export about 0.3 x % slower. Every preset slower than
// ultrafast needs at least 1.4 times its CPU, and whole exports timed side
// by side took 11 % longer or more; ultrafast at CRF 23 writes half the
// bytes of CRF 17 in the same time, at an SSIM of 0.98 against the
// rendered frames.
// Colours are converted with the BT.709 matrix into limited range, and the
// stream says so: players and video sites take HD video as BT.709, and a
// stream that says what it is is decoded the same way at every size. Exact
// rounding costs nothing measurable and keeps the mean colour unbiased.
std::vector<std::string> videoOutput()
{
    const EncoderSettings& s = encoder.settings;
    if (!s.joined.empty()) return {"-c:v", "copy"};
    return {"-c:v", "libx264", "-preset", s.x264Preset, "-x264-params", x264Parameters(), "-crf", std::to_string(s.crf),
            "-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd", "-pix_fmt", "yuv420p",
            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
}

// The sound as video sites ask for it: AAC-LC at 48 kHz and 256 kbit/s,
// resampled from the show's 44.1 kHz by the SoX resampler at its very high
// quality (28 bits; a tenth of a second of CPU for the whole show), which
// delays nothing: an impulse lands on its exact sample at 48 kHz. ffmpeg's
// AAC encoder at 384 kbit/s would spend 2.4 s of CPU more on the show than
// at 256, 7 % of a 720p30 export's encoder CPU.
std::vector<std::string> soundOutput()
{
    return {"-af", "aresample=resampler=soxr:precision=28", "-ar", std::to_string(videoSoundRate),
            "-c:a", "aac", "-profile:a", "aac_low", "-b:a", "256k"};
}

// A part of a split export has no sound nor chapters; the whole has both.
// The metadata (tags and chapters) comes from its own input only, never
// from the parts a join copies.
std::vector<std::string> ffmpegArguments(const std::string& program)
{
    const EncoderSettings& s = encoder.settings;
    std::vector<std::string> args = {program, "-hide_banner", "-loglevel", "error", "-nostats"};
    const std::vector<std::string> input = videoInput(), output = videoOutput();
    args.insert(args.end(), input.begin(), input.end());
    if (s.sound)
        args.insert(args.end(), {"-f", "f32le", "-ar", std::to_string(soundtrackRate), "-ac", "2", "-i", "pipe:3"});
    const std::string metadata = s.sound ? "2" : "1";
    args.insert(args.end(), {"-f", "ffmetadata", "-i", "pipe:4", "-map", "0:v"});
    if (s.sound) args.insert(args.end(), {"-map", "1:a"});
    args.insert(args.end(), {"-map_metadata", metadata, "-map_chapters", metadata});
    args.insert(args.end(), output.begin(), output.end());
    if (s.sound) {
        const std::vector<std::string> sound = soundOutput();
        args.insert(args.end(), sound.begin(), sound.end());
    }
    args.insert(args.end(), {"-movflags", s.sound ? "+faststart" : "+faststart+use_metadata_tags", "-f", "mp4", "-y",
                             encoder.temporary});
    return args;
}

// The concat demuxer's list of the parts: a quoted URL per line, a quote
// within it closed, escaped and opened again, and the part's duration,
// which places the next part. Without it the demuxer would take the file's
// duration in the MP4's milliseconds and move every later picture by up to
// half a millisecond per part. It counts in microseconds: each duration is
// the step between the parts' starts, each rounded to the microsecond, so
// that the start of every part is within half a microsecond of its exact
// time however many parts there are, and the picture's ticks (at least ten
// thousand a second) land exactly on their frames.
std::string joinedList()
{
    std::string text = "ffconcat version 1.0\n";
    const int fps = encoder.settings.fps;
    auto microseconds = [fps](long frame) { return (frame * 1000000LL * 2 + fps) / (2LL * fps); };
    long start = 0;
    for (const JoinedPart& part : encoder.settings.joined) {
        text += "file 'file:";
        for (char c : part.path) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const long long us = microseconds(start + part.frames) - microseconds(start);
        char duration[48];
        std::snprintf(duration, sizeof duration, "%lld.%06lld", us / 1000000, us % 1000000);
        text += "'\nduration " + std::string(duration) + "\n";
        start += part.frames;
    }
    return text;
}

// ffmpeg's metadata file: the tags, then the chapters, timed in frames.
std::string metadataFile()
{
    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
            out += c;
        }
        return out;
    };
    std::string text = ";FFMETADATA1\n";
    for (const auto& [key, value] : encoder.settings.tags) text += escaped(key) + "=" + escaped(value) + "\n";
    for (const VideoChapter& c : encoder.settings.chapters)
        text += "[CHAPTER]\nTIMEBASE=1/" + std::to_string(encoder.settings.fps) + "\nSTART=" +
                std::to_string(c.start) + "\nEND=" + std::to_string(c.end) + "\ntitle=" + escaped(c.title) + "\n";
    return text;
}

// The child gets the video pipe (or the list of parts) as standard input,
// the audio pipe as descriptor 3 and the metadata's as 4; it runs in a
// process group of its own, so that Ctrl+C reaches only us and we decide
// what happens to its file.
// The metadata is written whole before the frames start: ffmpeg reads it
// while it opens its inputs, and it is far smaller than a pipe holds.
bool spawnFfmpeg(const std::string& program, std::string& error)
{
    int pipes[3][2];  // video, audio, metadata
    for (int i = 0; i < 3; i++) {
        if (pipe2(pipes[i], O_CLOEXEC) == 0) continue;
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int j = 0; j < i; j++) close(pipes[j][0]), close(pipes[j][1]);
        return false;
    }
    std::vector<std::string> args = ffmpegArguments(program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const std::string metadata = metadataFile();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Copied out of the way of 0, 3 and 4 first, so that no dup2 below
        // closes a pipe end still to be placed; dup2's copies stay open
        // across exec, the rest closes.
        const int targets[3] = {STDIN_FILENO, 3, 4};
        int moved[3];
        for (int i = 0; i < 3; i++) moved[i] = fcntl(pipes[i][0], F_DUPFD_CLOEXEC, 10);
        for (int i = 0; i < 3; i++) dup2(moved[i], targets[i]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (auto& p : pipes) close(p[0]);
    if (pid < 0) {
        for (auto& p : pipes) close(p[1]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    encoder.ffmpeg = pid;
    // A larger pipe takes a frame in fewer writes and wake-ups; the default
    // size stays if the system refuses.
    fcntl(pipes[0][1], F_SETPIPE_SZ, 1 << 20);
    encoder.audioFd = pipes[1][1];
    // An ffmpeg that has died already is found when it is waited for. The
    // list of parts is its first input, read whole while it opens it.
    if (encoder.settings.joined.empty()) {
        encoder.videoFd = pipes[0][1];
    } else {
        const std::string list = joinedList();
        writeAll(pipes[0][1], list.data(), list.size());
        close(pipes[0][1]);
    }
    writeAll(pipes[2][1], metadata.data(), metadata.size());
    close(pipes[2][1]);
    return true;
}

// A hidden file beside the output, so that the final rename stays on one
// file system; readable as the output would have been.
bool makeTemporary(const std::string& output, std::string& error)
{
    size_t slash = output.rfind('/');
    std::string dir = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
    std::string pattern = dir + "." + base + ".XXXXXX";
    if (pattern.size() >= sizeof encoder.temporary) {
        error = "cannot write '" + output + "': the name is too long";
        return false;
    }
    std::strcpy(encoder.temporary, pattern.c_str());
    int fd = mkstemp(encoder.temporary);
    if (fd < 0) {
        encoder.temporary[0] = '\0';
        error = "cannot write '" + output + "': " + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return true;
}

// Why an export failed, from how ffmpeg ended.
std::string ffmpegFailure(int status)
{
    if (WIFSIGNALED(status))
        return "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + "); no video written";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "cannot run ffmpeg";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status)) + "; no video written";
    return "ffmpeg failed: it stopped reading its input; no video written";
}

}  // namespace

std::string findInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

bool startEncoder(EncoderSettings settings, std::string& error)
{
    std::string program = findInPath("ffmpeg");
    if (program.empty()) {
        error = "ffmpeg not found in PATH (on Debian: apt-get install ffmpeg)";
        return false;
    }
    installCleanup();
    encoder.settings = std::move(settings);
    const bool joining = !encoder.settings.joined.empty();
    encoder.frameBytes = static_cast<size_t>(encoder.settings.width) * encoder.settings.height * 4;
    if (!joining)
        for (auto& buffer : encoder.ring) buffer.resize(encoder.frameBytes);
    if (!makeTemporary(encoder.settings.output, error)) return false;
    if (!spawnFfmpeg(program, error)) {
        discardOutput();
        return false;
    }
    if (!encoder.settings.rawCopy.empty()) {
        encoder.rawFd = open(encoder.settings.rawCopy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (encoder.rawFd < 0) {
            error = "cannot write '" + encoder.settings.rawCopy + "': " + std::strerror(errno);
            discardOutput();
            return false;
        }
    }
    // Detached: an exit in the middle (a fatal error while rendering) must
    // not wait for them; the clean-up at exit kills ffmpeg, which ends them.
    encoder.feedersRunning = joining ? 1 : 2;
    if (!joining) std::thread(feedVideo).detach();
    std::thread(feedAudio).detach();
    return true;
}

unsigned char* nextFrameBuffer()
{
    auto started = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(encoder.lock);
    encoder.changed.wait(guard, [] { return encoder.queued - encoder.written < ringSize || encoder.broken; });
    encoder.costs.waitedForFree +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (encoder.broken) return nullptr;
    return encoder.ring[encoder.queued % ringSize].data();
}

void queueFrame()
{
    std::lock_guard<std::mutex> guard(encoder.lock);
    encoder.queued++;
    encoder.changed.notify_all();
}

bool finishEncoder(std::string& error)
{
    bool broken;
    {
        std::unique_lock<std::mutex> guard(encoder.lock);
        encoder.inputEnded = true;
        encoder.changed.notify_all();
        encoder.changed.wait(guard, [] { return encoder.feedersRunning == 0; });
        broken = encoder.broken;
    }
    if (encoder.rawFd >= 0) close(encoder.rawFd);
    encoder.rawFd = -1;
    int status = 0;
    rusage usage {};
    pid_t waited;
    while ((waited = wait4(encoder.ffmpeg, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    encoder.ffmpeg = -1;  // reaped, or not ours to wait for: never signalled again
    if (waited < 0) {
        // Without ffmpeg's exit status the file cannot be trusted: a parent
        // that ignores SIGCHLD, for one, leaves nothing to wait for.
        error = std::string("cannot learn how ffmpeg ended (") + std::strerror(errno) + "); no video written";
        discardOutput();
        return false;
    }
    encoder.costs.encoderCpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                               usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || broken) {
        discardOutput();
        error = ffmpegFailure(status);
        return false;
    }
    if (rename(encoder.temporary, encoder.settings.output.c_str()) != 0) {
        error = "cannot write '" + encoder.settings.output + "': " + std::strerror(errno);
        discardOutput();
        return false;
    }
    encoder.temporary[0] = '\0';
    return true;
}

EncoderCosts encoderCosts() { return encoder.costs; }
