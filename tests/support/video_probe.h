// What ffprobe and ffmpeg find in an exported video, read as a user's
// player would: the streams' shapes, the chapters, the decoded pictures and
// sound. The tests of the export check it from outside through these.
#pragma once
#include <map>
#include <string>
#include <vector>

// `text` as one word for the shell, whatever it holds.
std::string shellQuoted(const std::string& text);

// ffprobe's entries for one stream ("v:0" or "a:0"): codec_name, profile,
// width, height, r_frame_rate, nb_read_frames (counted by decoding),
// channels, sample_rate, bit_rate, start_time and duration.
std::map<std::string, std::string> probeStream(const std::string& file, const std::string& stream);

// One entry of the video stream ("color_space"), "unknown" when not set.
std::string videoTag(const std::string& file, const std::string& entry);

// The file's global tags (title, artist, ...), by key.
std::map<std::string, std::string> formatTags(const std::string& file);

// The video stream's packets in the order they are stored, in its time
// base's ticks.
struct Packet {
    long long pts = 0, dts = 0, duration = 0;
    bool key = false;
};
struct VideoTiming {
    long long ticksPerSecond = 0;  // the stream's time base is 1 / this
    long long durationTicks = 0;   // the stream's duration
    double fileSeconds = 0;        // the file's duration, the longest stream's
    std::string averageRate;       // "30/1": frames over the stream's duration
    std::vector<Packet> packets;
};
VideoTiming videoTiming(const std::string& file);

struct Chapter {
    std::string start, end, title;  // seconds as ffprobe prints them
};
// The chapters ffprobe finds in a file.
std::vector<Chapter> probeChapters(const std::string& file);

// The pictures as a player decodes them: with the matrix and range the
// stream names, or, where it names none, the matrix players assume for its
// size (BT.709 from 720 lines up, BT.601 below) in limited range. Rounding
// is exact and chroma interpolated, as a player's shader does it; ffmpeg's
// fast default conversion comes out about a level darker on every channel.
// RGB, three bytes a pixel, frame after frame.
std::string decodedAsTagged(const std::string& file, int height);

// The sound decoded to interleaved stereo floats at 44.1 kHz.
std::vector<float> decodedAudio(const std::string& file);
