#include "capture/options.h"

#include "core/show.h"
#include "core/player.h"
#include "options/option_values.h"

#include <cstdio>
#include <cstdlib>

const char* usage =
    "usage: vorne-capture [--size WxH] [--fps N] --at SECONDS[,SECONDS...] --out DIR [--sheet FILE.png]\n"
    "       vorne-capture --video FILE.mp4 [--preset 720p30|1080p60|2160p60] [--size WxH] [--fps N]\n"
    "                     [--from SECONDS] [--to SECONDS] [--raw-frames FILE]\n"
    "       vorne-capture --profile [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "       vorne-capture --flash-report [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "       any of them with --exact-blur: the zoom blur's every layer at full size, as the demo draws it\n";

namespace {

const OptionValues values("vorne-capture", usage);
const double latestTime = 999;  // seconds: the show ends at 170, stills after it are allowed

void applyPreset(const std::string& name, Options& options)
{
    if (name == "720p30") {
        options.width = 1280, options.height = 720, options.fps = 30;
    } else if (name == "1080p60") {
        options.width = 1920, options.height = 1080, options.fps = 60;
    } else if (name == "2160p60") {
        options.width = 3840, options.height = 2160, options.fps = 60;
    } else {
        usageError("unknown preset '" + name + "' (expected 720p30, 1080p60 or 2160p60)");
    }
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void checkVideo(const Options& options, bool sizeGiven)
{
    if (!options.times.empty() || !options.out.empty() || !options.sheet.empty())
        usageError("--at, --out and --sheet make stills, not a video");
    if (!endsWith(options.video, ".mp4")) usageError("the video file must end in .mp4");
    // The encoder's 4:2:0 chroma needs even sizes.
    if (sizeGiven && (options.width % 2 || options.height % 2))
        usageError("a video needs an even width and height");
}

void checkRange(const Options& options)
{
    double to = options.to < 0 ? showLength : options.to;
    if (to * options.fps - options.from * options.fps < 1)
        usageError("nothing to render: --to must be at least one frame after --from");
}

}  // namespace

void usageError(const std::string& message)
{
    values.usageError(message);
}

void fatal(const std::string& message)
{
    std::fprintf(stderr, "vorne-capture: %s\n", message.c_str());
    std::exit(2);
}

long rangeStart(const Options& options)
{
    return player::frameAt(options.from, options.fps);
}

long rangeEnd(const Options& options)
{
    return player::frameAt(options.to < 0 ? showLength : options.to, options.fps);
}

Options parseArguments(int argc, char** argv)
{
    Options options;
    std::string preset = "720p30";
    bool sizeGiven = false, fpsGiven = false, rangeGiven = false, presetGiven = false, profile = false;
    bool flashReport = false;
    int sizeW = 0, sizeH = 0, fps = 0;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", usage);
            std::exit(0);
        }
        if (arg == "--profile") {
            profile = true;
            continue;
        }
        if (arg == "--exact-blur") {
            options.exactBlur = true;
            continue;
        }
        if (arg == "--flash-report") {
            flashReport = true;
            continue;
        }
        if (i + 1 >= argc) usageError("missing value after '" + arg + "'");
        std::string value = argv[++i];
        if (arg == "--size") {
            values.size(value, options.width, options.height);
            sizeGiven = true, sizeW = options.width, sizeH = options.height;
        } else if (arg == "--fps") {
            fps = values.integer(value, 1, 1000, "frame rate");
            fpsGiven = true;
        } else if (arg == "--at") {
            const std::vector<double> times = values.secondsList(value, latestTime);
            options.times.insert(options.times.end(), times.begin(), times.end());
        }
        else if (arg == "--out") options.out = value;
        else if (arg == "--sheet") options.sheet = value;
        else if (arg == "--video") options.video = value;
        else if (arg == "--raw-frames") options.rawCopy = value;
        else if (arg == "--preset") preset = value, presetGiven = true;
        else if (arg == "--from") options.from = values.seconds(value, latestTime), rangeGiven = true;
        else if (arg == "--to") options.to = values.seconds(value, latestTime), rangeGiven = true;
        else usageError("unknown option '" + arg + "'");
    }
    if (!options.video.empty() && profile) usageError("--video and --profile are separate runs");
    if (flashReport && (profile || !options.video.empty()))
        usageError("--flash-report, --video and --profile are separate runs");
    if (options.video.empty() && !options.rawCopy.empty()) usageError("--raw-frames belongs to --video");
    if (!options.video.empty()) {
        options.mode = Mode::Video;
        applyPreset(preset, options);  // --size and --fps override the preset's values
    } else if (presetGiven) {
        usageError("--preset belongs to --video");
    } else if (profile) {
        options.mode = Mode::Profile;
    } else if (flashReport) {
        options.mode = Mode::FlashReport;
        applyPreset("720p30", options);  // the export its figures speak of; --size and --fps override
    } else {
        if (rangeGiven) usageError("--from and --to belong to --video, --profile or --flash-report");
        if (options.times.empty()) usageError("no frame times given (--at)");
        if (options.out.empty()) usageError("no output directory given (--out)");
    }
    if (sizeGiven) options.width = sizeW, options.height = sizeH;
    if (fpsGiven) options.fps = fps;
    if (options.mode == Mode::Video) checkVideo(options, sizeGiven);
    if (options.mode == Mode::Profile && (!options.times.empty() || !options.out.empty()))
        usageError("--at and --out make stills, not a profile");
    if (options.mode == Mode::FlashReport && (!options.times.empty() || !options.out.empty()))
        usageError("--at and --out make stills, not a flash report");
    if (options.mode != Mode::Stills) checkRange(options);
    return options;
}
