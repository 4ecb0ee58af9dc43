// The command line of vorne-capture: which of its jobs to do (still frames,
// a video, a frame profile, a flash report, the show's table) and how.
#pragma once
#include <string>
#include <vector>

enum class Mode { Stills, Video, Profile, FlashReport, PrintTimeline };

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
    double from = 0;             // video, profile and flash report: first second
    double to = -1;              // video, profile and flash report: end second; < 0 for the show's end
    bool exactBlur = false;      // every blur layer drawn at the window's size, as the demo does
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

// The frames a video, a profile or a flash report covers: from the first at
// or after --from up to, not including, the first at or after --to (the
// show's end if not given).
long rangeStart(const Options& options);
long rangeEnd(const Options& options);
