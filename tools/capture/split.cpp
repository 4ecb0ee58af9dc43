#include "capture/split.h"

#include "capture/encoder.h"
#include "capture/video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What ffprobe tells of a part's first video stream.
struct PartInfo {
    std::string codec;       // "h264"
    int width = 0, height = 0;
    std::string rate;        // "30/1"
    long frames = 0;         // packets counted, one a frame
    std::string extradata;   // hash of the stream's parameter sets: equal for parts encoded alike
};

// Runs `args` (args[0] a full path) without a shell and returns its
// standard output; false if it cannot run or does not exit with status 0.
bool programOutput(const std::vector<std::string>& args, std::string& output)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads a part's video stream with ffprobe, counting its packets without
// decoding them; false if it has none that ffprobe can read.
bool probePart(const std::string& ffprobe, const std::string& part, PartInfo& info)
{
    std::string text;
    if (!programOutput({ffprobe, "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_data_hash", "md5",
                        "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_packets,extradata_hash",
                        "-of", "default=noprint_wrappers=1", "file:" + part},
                       text))
        return false;
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    if (values.count("codec_name") == 0) return false;
    info.codec = values["codec_name"];
    info.width = std::atoi(values["width"].c_str());
    info.height = std::atoi(values["height"].c_str());
    info.rate = values["r_frame_rate"];
    info.frames = std::atol(values["nb_read_packets"].c_str());
    info.extradata = values["extradata_hash"];
    return true;
}

// The part's absolute path, for the list ffmpeg reads; a missing part, or
// one whose name the list cannot hold, ends the program.
std::string absolutePart(const std::string& part)
{
    if (part.find('\n') != std::string::npos || part.find('\r') != std::string::npos)
        fatal("cannot join '" + part + "': ffmpeg's list of parts cannot hold a line break in a name");
    char resolved[PATH_MAX];
    if (!realpath(part.c_str(), resolved)) fatal("cannot read the part '" + part + "': " + std::strerror(errno));
    return resolved;
}

// Checks every part against the video and the first part; returns the
// frames they hold together.
long checkParts(const Options& options, const std::vector<std::string>& parts)
{
    const std::string ffprobe = findInPath("ffprobe");
    if (ffprobe.empty()) fatal("ffprobe not found in PATH (on Debian: apt-get install ffmpeg)");
    const std::string rate = std::to_string(options.fps) + "/1";
    long frames = 0;
    PartInfo first;
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string& name = options.joined[i];
        PartInfo info;
        if (!probePart(ffprobe, parts[i], info)) fatal("cannot read the part '" + name + "': no video that ffprobe reads");
        if (info.codec != "h264" || info.width != options.width || info.height != options.height || info.rate != rate)
            fatal("the part '" + name + "' is " + info.codec + " " + std::to_string(info.width) + "x" +
                  std::to_string(info.height) + " at " + info.rate + " frames a second; the video is h264 " +
                  std::to_string(options.width) + "x" + std::to_string(options.height) + " at " + rate);
        if (i == 0) first = info;
        else if (info.extradata != first.extradata)
            fatal("the part '" + name + "' was encoded with other settings than '" + options.joined[0] +
                  "'; only parts made alike can be joined");
        frames += info.frames;
    }
    return frames;
}

}  // namespace

int runPrintParts(const Options& options)
{
    const long first = rangeStart(options), end = rangeEnd(options), count = end - first;
    // The shortest decimals that read back as the same double; frameAt takes
    // that back to the frame.
    auto seconds = [&](long frame) {
        const double value = static_cast<double>(frame) / options.fps;
        char text[40];
        for (int decimals = 0; decimals <= 17; decimals++) {
            std::snprintf(text, sizeof text, "%.*f", decimals, value);
            if (std::strtod(text, nullptr) == value) break;
        }
        return std::string(text);
    };
    for (long k = 0; k < options.parts; k++) {
        const long from = first + count * k / options.parts, to = first + count * (k + 1) / options.parts;
        std::printf("%s %s\n", seconds(from).c_str(), seconds(to).c_str());
    }
    if (std::fflush(stdout) != 0) fatal("cannot write the parts to standard output");
    return 0;
}

int runJoin(const Options& options)
{
    auto started = std::chrono::steady_clock::now();
    if (findInPath("ffmpeg").empty()) fatal("ffmpeg not found in PATH (on Debian: apt-get install ffmpeg)");
    const long first = rangeStart(options), end = rangeEnd(options);
    std::vector<std::string> parts;
    for (const std::string& part : options.joined) parts.push_back(absolutePart(part));
    const long frames = checkParts(options, parts);
    if (frames != end - first)
        fatal("the parts hold " + std::to_string(frames) + " frames; the range holds " + std::to_string(end - first));

    EncoderSettings settings;
    settings.output = options.video;
    settings.width = options.width, settings.height = options.height, settings.fps = options.fps;
    settings.joined = parts;
    settings.audio = soundtrackFor(first, end, options.fps);
    settings.chapters = chaptersFor(first, end, options.fps);
    std::string error;
    if (!startEncoder(std::move(settings), error) || !finishEncoder(error)) fatal(error);

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    struct stat info {};
    stat(options.video.c_str(), &info);
    std::printf("wrote %s: %dx%d at %d fps, %.2f s, %.1f MB, joined from %zu parts in %.1f s\n",
                options.video.c_str(), options.width, options.height, options.fps,
                static_cast<double>(end - first) / options.fps, info.st_size / 1e6, parts.size(), seconds);
    return 0;
}
