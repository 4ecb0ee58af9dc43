// Hands frames, the sound track, the chapters and the tags to Debian's
// ffmpeg through pipes, which encodes them into an MP4 (H.264 High profile
// yuv420p, AAC-LC at 48 kHz, chapters, tags) while the next frames render;
// or joins the pictures of such MP4s, made without sound, as they are and
// adds the sound track, chapters and tags to them. Every picture lies at an
// exact multiple of the frame duration.
// The file appears under its name only when it is complete: until
// then ffmpeg writes a hidden temporary file beside it, which every failure,
// exit and SIGINT/SIGTERM removes again.
#pragma once
#include <string>
#include <utility>
#include <vector>

// A chapter of the video, in its frames (the first frame is 0).
struct VideoChapter {
    long start = 0, end = 0;  // frames start..end-1
    std::string title;
};

// x264's speed presets, fastest first; each slower one spends more time on
// a smaller file of the same quality.
extern const std::vector<std::string> x264Presets;
// The exporter's default preset and constant rate factor (encoder.cpp says
// why).
constexpr const char* defaultX264Preset = "ultrafast";
constexpr int defaultCrf = 23;

// One of the MP4s whose pictures a join copies.
struct JoinedPart {
    std::string path;  // absolute
    long frames = 0;   // pictures it holds, as checked before the join
};

// The sound track's rate in the video: the rate video sites ask for, to
// which the encoder resamples the show's own.
constexpr int videoSoundRate = 48000;  // frames per second

struct EncoderSettings {
    std::string output;        // the MP4 to write
    int width = 0, height = 0; // pixels, even
    int fps = 30;              // frames per second
    std::string x264Preset = defaultX264Preset;  // one of x264Presets
    int crf = defaultCrf;      // x264's constant rate factor, 0..51
    // False for a part of a split export: the picture alone, no sound track
    // and no chapters; its tags are then keyed metadata, which holds keys of
    // its own (the part's record), where a whole video has the common tags
    // that players and video sites read.
    bool sound = true;
    // If not empty, no frames come: the video's picture is these MP4s'
    // pictures one after the other, copied as they are (made alike by this
    // encoder).
    std::vector<JoinedPart> joined;
    std::vector<float> audio;  // interleaved stereo at soundtrackRate, the whole track
    std::vector<std::pair<std::string, std::string>> tags;  // the file's metadata: key, value
    // If not empty: every frame is also written here exactly as ffmpeg gets
    // it (raw, rows top-down, four bytes a pixel: red, green, blue, unused).
    std::string rawCopy;
    std::vector<VideoChapter> chapters;  // in order, not overlapping
};

// What the hand-over and the encoder have cost, known once finishEncoder
// has returned true.
struct EncoderCosts {
    double handOverCpu = 0;    // seconds of CPU spent writing frames to ffmpeg
    double waitedForFree = 0;  // seconds the renderer waited for a free buffer
    double encoderCpu = 0;     // user + system seconds of ffmpeg
};
EncoderCosts encoderCosts();

// Finds ffmpeg in PATH, creates the temporary file and starts ffmpeg and
// the threads that feed it. Returns false with a reason if any of it fails.
// When joining, finishEncoder follows at once.
bool startEncoder(EncoderSettings settings, std::string& error);

// A free frame buffer of width * height * 4 bytes, RGBA rows bottom-up as
// GL reads them (the encoder flips them and ignores the fourth byte); waits
// while every buffer is queued. Null if the encoder has failed.
unsigned char* nextFrameBuffer();
// Queues the buffer that nextFrameBuffer returned last.
void queueFrame();

// Ends the input, waits for ffmpeg and moves the file to its name. Returns
// false with a reason (and no file left) if anything went wrong.
bool finishEncoder(std::string& error);

// The full path of the ffmpeg program found in PATH, or empty.
std::string findInPath(const std::string& program);
