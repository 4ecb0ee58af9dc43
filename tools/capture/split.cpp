#include "capture/split.h"

#include "capture/encoder.h"
#include "capture/frame_costs.h"
#include "capture/part_record.h"
#include "capture/video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// What ffprobe tells of a part: its first video stream and its record.
struct PartInfo {
    std::string codec;       // "h264"
    int width = 0, height = 0;
    std::string rate;        // "30/1"
    long frames = 0;         // packets read to the end of the file, one a frame
    std::string extradata;   // hash of the stream's parameter sets: equal for parts encoded alike
    std::string record;      // the part's record of itself, empty if it has none
    std::string damage;      // the first error ffprobe met reading it, empty if none
};

// A part as the join checks it: the name it was given by and what it says.
struct Part {
    std::string name;  // as given on the command line
    std::string path;  // absolute
    PartInfo info;
    PartRecord record;
};

// Reads a child's descriptor to its end into `text`.
void readAll(int fd, std::string& text)
{
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// Runs `args` (args[0] a full path) without a shell and returns its
// standard output and its standard error; false if it cannot run or does
// not exit with status 0. Standard error goes to a file, so that neither
// pipe can fill while the other is read.
bool programOutput(const std::vector<std::string>& args, std::string& output, std::string& errors)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    FILE* err = std::tmpfile();
    if (!err) {
        close(out[0]), close(out[1]);
        return false;
    }
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        std::fclose(err);
        return false;
    }
    readAll(out[0], output);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    lseek(fileno(err), 0, SEEK_SET);
    readAll(fileno(err), errors);
    std::fclose(err);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ffprobe's first error line without the "[h264 @ 0x...] " of its source.
std::string firstError(const std::string& errors)
{
    std::string line = errors.substr(0, errors.find('\n'));
    if (line.rfind("[", 0) == 0 && line.find("] ") != std::string::npos) line.erase(0, line.find("] ") + 2);
    return line;
}

// Reads a part with ffprobe, its video stream's packets to the end of the
// file without decoding them; false if it has no video that ffprobe can
// read.
bool probePart(const std::string& ffprobe, const std::string& part, PartInfo& info)
{
    std::string text, errors;
    const bool ran = programOutput(
        {ffprobe, "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_data_hash", "md5", "-show_entries",
         "stream=codec_name,width,height,r_frame_rate,nb_read_packets,extradata_hash:format_tags=" +
             std::string(partRecordTag),
         "-of", "default=noprint_wrappers=1", "file:" + part},
        text, errors);
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    if (!ran || values.count("codec_name") == 0) return false;
    info.codec = values["codec_name"];
    info.width = std::atoi(values["width"].c_str());
    info.height = std::atoi(values["height"].c_str());
    info.rate = values["r_frame_rate"];
    info.frames = std::atol(values["nb_read_packets"].c_str());
    info.extradata = values["extradata_hash"];
    info.record = values["TAG:" + std::string(partRecordTag)];
    info.damage = firstError(errors);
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

// A time in seconds to the millisecond, without trailing zeros: "42.3".
std::string secondsText(long frame, int fps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(frame) / fps);
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
    return out;
}

// "frames 410 to 422 (41 to 42.3 s)": frames first..end-1 of the show.
std::string framesText(long first, long end, int fps)
{
    return "frames " + std::to_string(first) + " to " + std::to_string(end - 1) + " (" + secondsText(first, fps) +
           " to " + secondsText(end, fps) + " s)";
}

std::string framesOf(const Part& part, int fps)
{
    return framesText(part.record.first, part.record.first + part.record.frames, fps);
}

// Reads a part and checks it on its own: a video that ffprobe reads whole,
// with a record of the frames it holds, as many as it records; and against
// the video: H.264 of its size and rate. Any fault ends the program.
Part readPart(const std::string& ffprobe, const std::string& name, const Options& options)
{
    Part part{name, absolutePart(name), {}, {}};
    const std::string quoted = "the part '" + name + "'";
    if (!probePart(ffprobe, part.path, part.info))
        fatal(quoted + " is damaged or not a video: ffprobe finds no video in it");
    const PartInfo& info = part.info;
    if (!readPartRecord(info.record, part.record))
        fatal(quoted + " is not a part of a split export: it carries no record of the frames it holds "
                       "(parts are made with --part)");
    if (!info.damage.empty())
        fatal(quoted + " is damaged or cut short: ffprobe cannot read it whole (" + info.damage + ")");
    if (info.frames != part.record.frames)
        fatal(quoted + " is damaged or cut short: it records " + std::to_string(part.record.frames) +
              " frames and holds " + std::to_string(info.frames));
    const std::string rate = std::to_string(options.fps) + "/1";
    if (info.codec != "h264" || info.width != options.width || info.height != options.height || info.rate != rate)
        fatal(quoted + " is " + info.codec + " " + std::to_string(info.width) + "x" + std::to_string(info.height) +
              " at " + info.rate + " frames a second; the video is h264 " + std::to_string(options.width) + "x" +
              std::to_string(options.height) + " at " + rate);
    return part;
}

// Checks that every part was made like the first: the same settings in
// their records and the same parameter sets in their streams.
void checkAlike(const std::vector<Part>& parts)
{
    const Part& first = parts.front();
    for (const Part& part : parts) {
        const auto [own, others] = firstDifference(part.record.settings, first.record.settings);
        if (!own.empty())
            fatal("the part '" + part.name + "' is from another export: it was made with " + own + ", '" +
                  first.name + "' with " + others);
        if (part.info.extradata != first.info.extradata)
            fatal("the part '" + part.name + "' was encoded with other settings than '" + first.name +
                  "'; only parts made alike can be joined");
    }
}

// Checks that the parts hold frames first..end-1 once each, in the order
// given: each begins where the one before it ends. The fault named is the
// one a person would fix: a part given twice, a gap, an overlap, the right
// parts in the wrong order.
void checkTiling(const std::vector<Part>& parts, long first, long end, int fps)
{
    for (size_t i = 0; i < parts.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (parts[i].record.first == parts[j].record.first && parts[i].record.frames == parts[j].record.frames)
                fatal(parts[i].path == parts[j].path
                          ? "the part '" + parts[i].name + "' is given twice; each part is joined once"
                          : "the part '" + parts[i].name + "' repeats '" + parts[j].name + "': both hold " +
                                framesOf(parts[i], fps) + "; each part is joined once");
    std::vector<const Part*> sorted;
    for (const Part& part : parts) sorted.push_back(&part);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Part* a, const Part* b) { return a->record.first < b->record.first; });
    long next = first;
    const Part* before = nullptr;
    for (const Part* part : sorted) {
        const long from = part->record.first, to = from + part->record.frames;
        if (from > next)
            fatal("the parts leave out " + framesText(next, from, fps) + ": no part holds them (" +
                  (before ? "after '" + before->name + "', " : std::string("")) + "before '" + part->name + "')");
        if (from < next)
            fatal(before ? "the parts '" + before->name + "' and '" + part->name + "' overlap: the first holds " +
                               framesOf(*before, fps) + ", the second " + framesOf(*part, fps)
                         : "the part '" + part->name + "' holds " + framesOf(*part, fps) +
                               ", before the range, which begins with frame " + std::to_string(first));
        if (to > end)
            fatal("the part '" + part->name + "' holds " + framesOf(*part, fps) +
                  ", past the range, which ends with frame " + std::to_string(end - 1));
        next = to, before = part;
    }
    if (next < end)
        fatal("the parts leave out " + framesText(next, end, fps) + ": no part holds them (after '" +
              before->name + "', at the range's end)");
    for (size_t i = 0; i < parts.size(); i++)
        if (&parts[i] != sorted[i])
            fatal("the parts are out of order: part " + std::to_string(i + 1) + " is '" + sorted[i]->name +
                  "', which holds " + framesOf(*sorted[i], fps) + ", but '" + parts[i].name +
                  "' is given in its place");
}

// Reads and checks every part: each whole and of the video's kind, all
// made alike, together the range's frames in order.
std::vector<Part> checkParts(const Options& options)
{
    const std::string ffprobe = findInPath("ffprobe");
    if (ffprobe.empty()) fatal("ffprobe not found in PATH (on Debian: apt-get install ffmpeg)");
    std::vector<Part> parts;
    for (const std::string& name : options.joined) parts.push_back(readPart(ffprobe, name, options));
    checkAlike(parts);
    checkTiling(parts, rangeStart(options), rangeEnd(options), options.fps);
    return parts;
}

}  // namespace

int runPrintParts(const Options& options)
{
    const long first = rangeStart(options), end = rangeEnd(options);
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
    const std::vector<long> cuts =
        equalCostCuts(first, end, options.parts, options.width, options.height, options.fps, options.exactBlur,
                      options.supersample);
    for (long k = 0; k < options.parts; k++)
        std::printf("%s %s\n", seconds(cuts[k]).c_str(), seconds(cuts[k + 1]).c_str());
    if (std::fflush(stdout) != 0) fatal("cannot write the parts to standard output");
    return 0;
}

int runJoin(const Options& options)
{
    auto started = std::chrono::steady_clock::now();
    if (findInPath("ffmpeg").empty()) fatal("ffmpeg not found in PATH (on Debian: apt-get install ffmpeg)");
    const long first = rangeStart(options), end = rangeEnd(options);
    const std::vector<Part> parts = checkParts(options);

    EncoderSettings settings;
    settings.output = options.video;
    settings.width = options.width, settings.height = options.height, settings.fps = options.fps;
    for (const Part& part : parts) settings.joined.push_back({part.path, part.record.frames});
    settings.audio = soundtrackFor(first, end, options.fps);
    settings.chapters = chaptersFor(first, end, options.fps);
    settings.tags = videoTags(first, end, options);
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
