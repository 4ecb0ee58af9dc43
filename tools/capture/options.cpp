#include "capture/options.h"

#include "capture/supersample.h"
#include "core/show.h"
#include "core/player.h"
#include "options/option_values.h"

#include <cstdio>
#include <cstdlib>

const char* usage =
    "usage: vorne-capture [--size WxH] [--fps N] --at SECONDS[,SECONDS...] --out DIR [--sheet FILE.png]\n"
    "                     [--supersample 2..4]\n"
    "       vorne-capture --video FILE.mp4 [--preset 720p30|1080p60|2160p60] [--size WxH] [--fps N]\n"
    "                     [--from SECONDS] [--to SECONDS] [--raw-frames FILE]\n"
    "                     [--x264-preset ultrafast|superfast|veryfast|faster|fast|medium|slow|slower|veryslow]\n"
    "                     [--crf 0..51] [--supersample 2..4] [--part]\n"
    "       vorne-capture --video FILE.mp4 [--preset ...] [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "                     --join PART.mp4 [--join PART.mp4...]\n"
    "       vorne-capture --print-parts N [--preset ...] [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "                     [--x264-preset NAME] [--crf N] [--supersample 2..4]\n"
    "       vorne-capture --profile [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "       vorne-capture --flash-report [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]\n"
    "       any of them with --exact-blur: the zoom blur's every layer at full size, as the demo draws it\n"
    "       any of them with --calm: the calm version, its white flashes and fades soft and below the flash\n"
    "                                rule's transitions, its zoom blur pulsing half as far\n"
    "       --supersample N: every frame drawn N times wider and higher, each N x N block averaged in linear\n"
    "                        light into one pixel\n"
    "       vorne-capture --print-timeline: the show's table as JSON on standard output\n";

namespace {

const OptionValues values("vorne-capture", usage);
const double latestTime = 999;  // seconds: the show ends at 170, stills after it are allowed

// A video's presets: size and frame rate.
struct Preset {
    const char* name;
    int width, height, fps;
};
const Preset presets[] = {{"720p30", 1280, 720, 30}, {"1080p60", 1920, 1080, 60}, {"2160p60", 3840, 2160, 60}};

void applyPreset(const std::string& name, Options& options)
{
    std::vector<std::string> names;
    for (const Preset& p : presets) names.push_back(p.name);
    const Preset& p = presets[values.choice(name, names, "preset")];
    options.width = p.width, options.height = p.height, options.fps = p.fps;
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

// What the command line says, read in order, before the job is known.
struct Given {
    Options options;                // the values read; size and rate still the stills' defaults
    std::string preset = "720p30";  // --preset, for a video
    int width = 0, height = 0;      // --size, if given
    int fps = 0;                    // --fps, if given
    bool sizeGiven = false, fpsGiven = false, rangeGiven = false, presetGiven = false;
    bool encodingGiven = false;     // --x264-preset or --crf
    bool supersampleGiven = false;  // --supersample
    bool profile = false, flashReport = false, printTimeline = false;
};

// Takes `arg` if it is an option without a value; false if it is not one.
bool readFlag(const std::string& arg, Given& given)
{
    values.answerHelp(arg);
    if (arg == "--profile") given.profile = true;
    else if (arg == "--exact-blur") given.options.exactBlur = true;
    else if (arg == "--calm") given.options.calm = true;
    else if (arg == "--flash-report") given.flashReport = true;
    else if (arg == "--print-timeline") given.printTimeline = true;
    else if (arg == "--part") given.options.part = true;
    else return false;
    return true;
}

// Takes an option and its value (`next`, null where the command line ends
// after the option); any other option, or a value left off, is a usage error.
void readValue(const std::string& arg, const char* next, Given& given)
{
    Options& options = given.options;
    const auto value = [&]() -> std::string {
        if (!next) usageError("missing value after '" + arg + "'");
        return next;
    };
    if (arg == "--size") {
        values.size(value(), given.width, given.height);
        given.sizeGiven = true;
    } else if (arg == "--fps") {
        given.fps = values.integer(value(), 1, 1000, "frame rate");
        given.fpsGiven = true;
    } else if (arg == "--at") {
        const std::vector<double> times = values.secondsList(value(), latestTime);
        options.times.insert(options.times.end(), times.begin(), times.end());
    }
    else if (arg == "--out") options.out = value();
    else if (arg == "--sheet") options.sheet = value();
    else if (arg == "--video") options.video = value();
    else if (arg == "--raw-frames") options.rawCopy = value();
    else if (arg == "--preset") given.preset = value(), given.presetGiven = true;
    else if (arg == "--x264-preset") {
        options.x264Preset = x264Presets[values.choice(value(), x264Presets, "x264 preset")];
        given.encodingGiven = true;
    } else if (arg == "--crf") {
        options.crf = values.integer(value(), 0, 51, "CRF");
        given.encodingGiven = true;
    } else if (arg == "--supersample") {
        options.supersample = values.integer(value(), smallestSupersample, largestSupersample, "supersampling factor");
        given.supersampleGiven = true;
    } else if (arg == "--join") options.joined.push_back(value());
    else if (arg == "--print-parts") options.parts = values.integer(value(), 1, 1000000, "number of parts");
    else if (arg == "--from") options.from = values.seconds(value(), latestTime), given.rangeGiven = true;
    else if (arg == "--to") options.to = values.seconds(value(), latestTime), given.rangeGiven = true;
    else usageError("unknown option '" + arg + "'");
}

Given readArguments(int argc, char** argv)
{
    Given given;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (readFlag(arg, given)) continue;
        readValue(arg, i + 1 < argc ? argv[i + 1] : nullptr, given);
        i++;
    }
    return given;
}

// The one job the options ask for; two jobs at once, or options that
// belong to another job than the one chosen, are usage errors.
Mode chooseMode(const Given& given)
{
    const Options& options = given.options;
    const bool video = !options.video.empty(), printParts = options.parts > 0;
    if (video && given.profile) usageError("--video and --profile are separate runs");
    if (given.flashReport && (given.profile || video))
        usageError("--flash-report, --video and --profile are separate runs");
    if (printParts && (video || given.profile || given.flashReport))
        usageError("--print-parts only prints the ranges: --video, --profile and --flash-report are separate runs");
    if (!video && !options.rawCopy.empty()) usageError("--raw-frames belongs to --video");
    if (!video && !printParts && given.presetGiven) usageError("--preset belongs to --video");
    if (!video && !printParts && given.encodingGiven) usageError("--x264-preset and --crf belong to --video");
    if (!video && options.part) usageError("--part belongs to --video");
    if (given.supersampleGiven && (given.profile || given.flashReport))
        usageError("--supersample belongs to --video and stills (--at)");
    if (!video && !options.joined.empty()) usageError("--join belongs to --video");
    if (printParts) return Mode::PrintParts;
    if (video && !options.joined.empty()) return Mode::Join;
    if (video) return Mode::Video;
    if (given.profile) return Mode::Profile;
    if (given.flashReport) return Mode::FlashReport;
    if (given.rangeGiven) usageError("--from and --to belong to --video, --profile or --flash-report");
    if (options.times.empty()) usageError("no frame times given (--at)");
    if (options.out.empty()) usageError("no output directory given (--out)");
    return Mode::Stills;
}

// A video takes its preset's size and rate, a flash report those of the
// 720p30 export its figures speak of; --size and --fps override them.
void applySizeAndRate(const Given& given, Options& options)
{
    if (options.mode == Mode::Video || options.mode == Mode::Join || options.mode == Mode::PrintParts)
        applyPreset(given.preset, options);
    if (options.mode == Mode::FlashReport) applyPreset("720p30", options);
    if (given.sizeGiven) options.width = given.width, options.height = given.height;
    if (given.fpsGiven) options.fps = given.fps;
}

// What the chosen job needs of the other options.
void checkMode(const Given& given, const Options& options)
{
    const bool stills = !options.times.empty() || !options.out.empty();
    if (options.mode == Mode::Video || options.mode == Mode::Join) checkVideo(options, given.sizeGiven);
    if (options.mode == Mode::Join && (given.encodingGiven || options.part || options.exactBlur ||
                                       !options.rawCopy.empty() || given.supersampleGiven))
        usageError("--join copies the parts' pictures as they are: --x264-preset, --crf, --part, "
                   "--raw-frames, --exact-blur and --supersample belong to the runs that make the parts");
    if (options.mode == Mode::Join && options.calm)
        usageError("--join copies the parts' pictures as they are: --calm belongs to the runs that make the parts");
    if (options.mode == Mode::PrintParts && stills)
        usageError("--print-parts takes the options of a video export, not --at and --out");
    if (options.mode == Mode::Profile && stills) usageError("--at and --out make stills, not a profile");
    if (options.mode == Mode::FlashReport && stills) usageError("--at and --out make stills, not a flash report");
    if (options.mode != Mode::Stills) checkRange(options);
    if (options.mode == Mode::PrintParts && options.parts > rangeEnd(options) - rangeStart(options))
        usageError("cannot cut the range's " + std::to_string(rangeEnd(options) - rangeStart(options)) +
                   " frames into " + std::to_string(options.parts) + " parts");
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
    const Given given = readArguments(argc, argv);
    if (given.printTimeline) {
        if (argc != 2) usageError("--print-timeline takes no other option");
        Options options;
        options.mode = Mode::PrintTimeline;
        return options;
    }
    Options options = given.options;
    options.mode = chooseMode(given);
    applySizeAndRate(given, options);
    checkMode(given, options);
    return options;
}
