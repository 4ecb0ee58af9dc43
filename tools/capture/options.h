// The command line of vorne-capture: which of its jobs to do (still frames,
// a video or a part of one, the join of such parts, a frame profile, a flash
// report, the show's table, the ranges of a split export) and how.
#pragma once
#include "capture/encoder.h"

#include <string>
#include <vector>

enum class Mode { Stills, Video, Join, Profile, FlashReport, PrintTimeline, PrintParts };

struct Options {
    Mode mode = Mode::Stills;
    int width = 640;             // pixels, smallestSide..largestSide
    int height = 400;            // pixels, smallestSide..largestSide
    int fps = 30;                // frames per second of show time, 1..1000
    std::vector<double> times;   // stills: seconds, as requested
    std::string out;             // stills: directory
    std::string sheet;           // stills: contact-sheet PNG, empty for none
    std::string video;           // video: the file to write
    std::string rawCopy;         // video: also the frames as handed to ffmpeg, raw; empty for none
    std::string x264Preset = defaultX264Preset;  // video: x264's speed preset, one of x264Presets
    int crf = defaultCrf;        // video: x264's constant rate factor, 0..51; lower is better and larger
    bool part = false;           // video: the picture alone, without sound or chapters, for --join
    std::vector<std::string> joined;  // join: the parts whose pictures make the video, in order
    int parts = 0;               // print parts: how many parts the range is cut into, 1..frames
    double from = 0;             // video, join, parts, profile and flash report: first second
    double to = -1;              // the same jobs: end second; < 0 for the show's end
    bool exactBlur = false;      // every blur layer drawn at the window's size, as the demo does
    bool calm = false;           // the show's calm version: flashes and fades softened, the blur's pulse halved
    int supersample = 1;         // stills and video: drawn pixels averaged into one, per side; 1 (none)
                                 // or smallestSupersample..largestSupersample
};

extern const char* usage;

// Reads argv; a wrong argument ends the process with a message, the usage
// and status 2.
Options parseArguments(int argc, char** argv);

// Prints "vorne-capture: MESSAGE" and the usage on standard error and exits
// with status 2.
[[noreturn]] void usageError(const std::string& message);
// Prints "vorne-capture: MESSAGE" on standard error and exits with status 2.
[[noreturn]] void fatal(const std::string& message);

// The frames a video, a join, a split, a profile or a flash report covers: from the first at
// or after --from up to, not including, the first at or after --to (the
// show's end if not given).
long rangeStart(const Options& options);
long rangeEnd(const Options& options);
