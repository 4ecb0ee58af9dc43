// The video export of vorne-capture, checked from outside as a user would:
// ffprobe's view of the file, its decoded frames and sound, and what is
// left on disk when something goes wrong.
#include "capture/encoder.h"
#include "core/player.h"
#include "core/timeline.h"
#include "scenes/metaballs.h"
#include "support/child.h"
#include "support/files.h"
#include "support/video_probe.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <stb_image.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRate = 44100;

// Every name in a directory, hidden ones included.
std::vector<std::string> entries(const TempDir& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

ChildResult capture(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    std::vector<std::string> argv = {VORNE_CAPTURE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(VORNE_SOURCE_DIR, argv, env, true);
}

std::string decodedFrames(const std::string& file)
{
    return commandOutput("ffmpeg -v error -i '" + file + "' -map 0:v -f rawvideo -pix_fmt rgb24 -");
}

// libopenmpt's own rendering of the show's music, stereo frames first..end-1.
std::vector<float> musicBetween(long first, long end)
{
    std::ifstream in(VORNE_SOURCE_DIR "/data/music.xm", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt::module mod(bytes);
    mod.set_repeat_count(0);
    std::vector<float> all(static_cast<size_t>(end) * 2);
    size_t done = 0;
    while (done < static_cast<size_t>(end)) {
        size_t n = mod.read_interleaved_stereo(kRate, std::min<size_t>(4096, end - done), &all[done * 2]);
        if (n == 0) break;
        done += n;
    }
    return std::vector<float>(all.begin() + first * 2, all.end());
}

// Loudness every 10 ms, both channels together.
std::vector<double> envelope(const std::vector<float>& audio)
{
    const size_t window = kRate / 100;
    std::vector<double> rms;
    for (size_t start = 0; (start + window) * 2 <= audio.size(); start += window) {
        double sum = 0;
        for (size_t i = start * 2; i < (start + window) * 2; i++) sum += double(audio[i]) * audio[i];
        rms.push_back(std::sqrt(sum / (window * 2)));
    }
    return rms;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b, int lag)
{
    double ab = 0, aa = 0, bb = 0, ma = 0, mb = 0;
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) {
        long j = long(i) + lag;
        if (j < 0 || j >= long(b.size())) continue;
        ma += a[i], mb += b[j], n++;
    }
    ma /= n, mb /= n;
    for (size_t i = 0; i < a.size(); i++) {
        long j = long(i) + lag;
        if (j < 0 || j >= long(b.size())) continue;
        ab += (a[i] - ma) * (b[j] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[j] - mb) * (b[j] - mb);
    }
    return ab / std::sqrt(aa * bb + 1e-30);
}

std::vector<double> asDouble(const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); }

// Two seconds around the white flash at 7.0 s.
const std::vector<std::string> kShortExport = {"--size", "160x100", "--fps", "30", "--from", "6", "--to", "8"};

ChildResult exportShort(const std::string& file)
{
    std::vector<std::string> args = {"--video", file};
    args.insert(args.end(), kShortExport.begin(), kShortExport.end());
    return capture(args);
}

TEST(VideoExport, ShortExportHasH264AndAacOfTheRightShapeAndTheMusicOfItsRange)
{
    TempDir dir("vorne-video");
    std::string file = dir.path() + "/short.mp4";
    ChildResult run = exportShort(file);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(entries(dir), std::vector<std::string>{"short.mp4"}) << "a temporary file was left";
    // Standard output and standard error in one pipe, as a log file gets
    // them, keep their order: the loading report, the progress, the result.
    EXPECT_TRUE(std::regex_match(
        run.output, std::regex("(calculating polygon adjacency\n(edges[^\n]*\n)+)+"
                               "(vorne-capture: [0-9]+%: [^\n]*\n)+"
                               "wrote [^\n]*short\\.mp4: [^\n]*\ncost: [^\n]*\nVORNE by DRUMVEX\\.\n\n")))
        << run.output;

    auto video = probeStream(file, "v:0");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "160");
    EXPECT_EQ(video["height"], "100");
    EXPECT_EQ(video["r_frame_rate"], "30/1");
    EXPECT_EQ(video["nb_read_frames"], "60");
    auto audio = probeStream(file, "a:0");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["channels"], "2");
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_NEAR(std::atof(audio["duration"].c_str()), 2.0, 0.03);

    // The flash armed at 7.0 s is frame 30 of a video that starts at 6.0 s.
    std::string frames = decodedFrames(file);
    const size_t frameBytes = 160 * 100 * 3;
    ASSERT_EQ(frames.size(), 60 * frameBytes);
    auto mean = [&](int k) {
        double sum = 0;
        for (size_t i = k * frameBytes; i < (k + 1) * frameBytes; i++) sum += (unsigned char)frames[i];
        return sum / frameBytes;
    };
    EXPECT_GT(mean(30), 150);
    EXPECT_GT(mean(30), mean(29) + 60);

    // The sound is libopenmpt's render of 6.0 to 8.0 s: same loudness over
    // time at no offset, and the same waveform within what AAC changes.
    std::vector<float> decoded = decodedAudio(file);
    std::vector<float> reference = musicBetween(6 * kRate, 8 * kRate);
    ASSERT_NEAR(double(decoded.size()), double(reference.size()), 2 * 1024.0);
    decoded.resize(std::min(decoded.size(), reference.size()));
    reference.resize(decoded.size());
    std::vector<double> a = envelope(decoded), b = envelope(reference);
    double referenceLevel = 0;
    for (double x : b) referenceLevel = std::max(referenceLevel, x);
    ASSERT_GT(referenceLevel, 0.01) << "the music should be playing at 6 to 8 s";
    int bestLag = 0;
    for (int lag = -5; lag <= 5; lag++)
        if (correlation(a, b, lag) > correlation(a, b, bestLag)) bestLag = lag;
    EXPECT_EQ(bestLag, 0) << "the sound is shifted by about " << bestLag * 10 << " ms";
    EXPECT_GT(correlation(a, b, 0), 0.95);
    EXPECT_GT(correlation(asDouble(decoded), asDouble(reference), 0), 0.9);
}

// What video sites ask of an upload: H.264 High profile with a key frame at
// least every two seconds, AAC-LC stereo at 48 kHz and at least 256
// kbit/s, the title and the artist; and a date and a comment that names the
// show and the group. Six seconds (three key frames' spans at 30 fps) of
// the metaballs, the water and their flashes, at 30 and 60 fps.
TEST(VideoExport, TheFileIsWhatVideoSitesAskFor)
{
    for (int fps : {30, 60}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        TempDir dir("vorne-video");
        const std::string file = dir.path() + "/v.mp4";
        ChildResult run = capture({"--video", file, "--size", "160x100", "--fps", std::to_string(fps), "--from", "38",
                                   "--to", "44"});
        ASSERT_EQ(run.status, 0) << run.output;
        auto video = probeStream(file, "v:0"), audio = probeStream(file, "a:0");
        EXPECT_EQ(video["profile"], "High");
        const VideoTiming timing = videoTiming(file);
        ASSERT_EQ(long(timing.packets.size()), 6L * fps);
        ASSERT_TRUE(timing.packets.front().key);
        long last = 0, keys = 0;
        for (long k = 0; k < long(timing.packets.size()); k++) {
            if (!timing.packets[k].key) continue;
            EXPECT_LE(k - last, 2 * fps) << "key frames " << last << " and " << k;
            last = k, keys++;
        }
        EXPECT_LE(long(timing.packets.size()) - last, 2 * fps) << "the last key frame is " << last;
        EXPECT_GE(keys, 3);
        EXPECT_EQ(audio["codec_name"], "aac");
        EXPECT_EQ(audio["profile"], "LC");
        EXPECT_EQ(audio["channels"], "2");
        EXPECT_EQ(audio["sample_rate"], "48000");
        EXPECT_GE(std::atol(audio["bit_rate"].c_str()), 250000);
        std::map<std::string, std::string> tags = formatTags(file);
        EXPECT_EQ(tags["title"], "VORNE");
        EXPECT_EQ(tags["artist"], "DRUMVEX");
        EXPECT_TRUE(std::regex_match(tags["date"], std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]"))) << tags["date"];
        EXPECT_EQ(tags["comment"], "VORNE by DRUMVEX, a real-time demo, drawn frame by frame at 160x100, " +
                                       std::to_string(fps) + " fps: 38 to 44 s of the show");
    }
}

// Each preset gives its size and rate; a few frames of the show's start.
TEST(VideoExport, PresetsGiveTheirSizeAndRate)
{
    struct Case {
        const char* preset;
        const char* width;
        const char* height;
        const char* rate;
        const char* frames;  // in the first 0.05 s
    } cases[] = {
        {"720p30", "1280", "720", "30/1", "2"},
        {"1080p60", "1920", "1080", "60/1", "3"},
        {"2160p60", "3840", "2160", "60/1", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        TempDir dir("vorne-video");
        const std::string file = dir.path() + "/preset.mp4";
        ChildResult run = capture({"--video", file, "--preset", c.preset, "--to", "0.05"});
        ASSERT_EQ(run.status, 0) << run.output;
        auto video = probeStream(file, "v:0");
        EXPECT_EQ(video["width"], c.width);
        EXPECT_EQ(video["height"], c.height);
        EXPECT_EQ(video["r_frame_rate"], c.rate);
        EXPECT_EQ(video["nb_read_frames"], c.frames);
        EXPECT_EQ(video["profile"], "High");
    }
}

// x264's speed presets by the sub-pixel refinement each sets, which its
// settings string in the stream names.
const std::map<std::string, int> kSubmeOfPreset = {{"ultrafast", 0}, {"superfast", 1}, {"veryfast", 2},
                                                   {"faster", 4},    {"fast", 6},      {"medium", 7},
                                                   {"slow", 8},      {"slower", 9},    {"veryslow", 10}};

// The encoder's preset and CRF, the defaults or those given, are the ones
// x264 wrote into the stream's settings string, with a key frame every two
// seconds; ultrafast has the 8x8 transform and two B-frames, the other
// presets their own B-frames.
TEST(VideoExport, TheEncodersPresetAndCrfReachTheStream)
{
    struct Case {
        std::vector<std::string> args;
        std::string preset;
        int crf;
        int bframes;
    };
    const std::vector<Case> cases = {
        {{}, defaultX264Preset, defaultCrf, 2},
        {{"--x264-preset", "ultrafast", "--crf", "17"}, "ultrafast", 17, 2},
        {{"--x264-preset", "slow", "--crf", "30"}, "slow", 30, 3},
        {{"--crf", "9"}, defaultX264Preset, 9, 2},
    };
    for (const Case& c : cases) {
        std::string shown = "settings:";
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        TempDir dir("vorne-video");
        const std::string file = dir.path() + "/v.mp4";
        std::vector<std::string> args = {"--video", file, "--size", "160x100", "--fps", "20", "--to", "0.1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildResult run = capture(args);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string bytes = readFile(file);
        std::smatch settings;
        ASSERT_TRUE(std::regex_search(bytes, settings, std::regex("x264 - core [^\\n]*? subme=([0-9]+) [^\\n]*? crf=([0-9.]+) ")))
            << "no x264 settings string in the stream";
        EXPECT_EQ(std::stoi(settings[1]), kSubmeOfPreset.at(c.preset)) << "not the preset " << c.preset;
        EXPECT_EQ(std::stod(settings[2]), c.crf);
        const std::string line = settings[0];
        EXPECT_NE(line.find(" 8x8dct=1 "), std::string::npos) << line;
        EXPECT_NE(line.find(" bframes=" + std::to_string(c.bframes) + " "), std::string::npos) << line;
        EXPECT_NE(line.find(" keyint=40 "), std::string::npos) << line;
    }
}

// The frames handed to ffmpeg, as the raw copy of them shows, are the
// stills that --at writes for the same times and size, pixel for pixel: the
// export's own read-back may neither change a frame nor shift one. The
// ranges hold the show's first frame, fade triggers (drawn over the
// previous picture) and the first frames of the blurred metaballs, drawn
// through the blur's intermediate target as both do by default.
TEST(VideoExport, FramesHandedToTheEncoderAreTheStillsOfTheirTimes)
{
    const int width = 160, height = 100;
    struct Range {
        std::string from;
        std::string to;
        std::vector<std::string> stills;  // one per frame at 20 fps
    };
    // Two frames before the table's first blurred scene and three from its
    // fade trigger on.
    float blurred = 0.0f;
    for (const Event& e : eventList)
        if (e.func == meta_blur) {
            blurred = e.time;
            break;
        }
    ASSERT_GT(blurred, 0.1f);
    auto at = [](double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", seconds);
        return std::string(text);
    };
    const long first = player::frameAt(blurred, 20) - 2;
    Range blur{at(first / 20.0), at((first + 5) / 20.0), {}};
    for (long k = first; k < first + 5; k++) blur.stills.push_back(at(k / 20.0));
    const std::vector<Range> ranges = {{"0", "0.1", {"0", "0.05"}}, blur};
    for (const Range& range : ranges) {
        SCOPED_TRACE("from " + range.from + " to " + range.to);
        TempDir dir("vorne-video");
        const std::string raw = dir.path() + "/frames.raw";
        ChildResult run = capture({"--video", dir.path() + "/v.mp4", "--size", "160x100", "--fps", "20",
                                   "--from", range.from, "--to", range.to, "--raw-frames", raw});
        ASSERT_EQ(run.status, 0) << run.output;
        std::string times;
        for (const std::string& t : range.stills) times += (times.empty() ? "" : ",") + t;
        run = capture({"--size", "160x100", "--fps", "20", "--at", times, "--out", dir.path()});
        ASSERT_EQ(run.status, 0) << run.output;

        const std::string frames = readFile(raw);
        const size_t frameBytes = width * height * 4;  // red, green, blue, unused
        ASSERT_EQ(frames.size(), range.stills.size() * frameBytes);
        for (size_t k = 0; k < range.stills.size(); k++) {
            char name[32];
            std::snprintf(name, sizeof name, "/t%07.3f.png", std::atof(range.stills[k].c_str()));
            int w = 0, h = 0, channels = 0;
            unsigned char* still = stbi_load((dir.path() + name).c_str(), &w, &h, &channels, 3);
            ASSERT_TRUE(still) << name;
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            int differing = 0;
            for (int p = 0; p < width * height; p++) {
                const unsigned char* rgb = reinterpret_cast<const unsigned char*>(&frames[k * frameBytes + p * 4]);
                differing += rgb[0] != still[p * 3] || rgb[1] != still[p * 3 + 1] || rgb[2] != still[p * 3 + 2];
            }
            stbi_image_free(still);
            EXPECT_EQ(differing, 0) << "frame " << k << " of the range differs from " << name;
        }
    }
}

// Decoded as its tags say, the export has the colours of the stills of the
// same moments: the mean difference per channel (what a wrong matrix or
// range shifts; the encoder's noise averages out) stays within 1.5 levels,
// over the blurred metaballs, a white flash and the water, at an HD and an
// SD size.
TEST(VideoExport, DecodedAsTaggedTheColoursAreTheStills)
{
    struct Size {
        int width, height;
    };
    const int first = 36, last = 45;  // whole seconds, one frame a second
    for (Size size : {Size{1280, 720}, Size{640, 360}}) {
        const std::string wxh = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(wxh);
        TempDir dir("vorne-video");
        std::string times;
        for (int t = first; t <= last; t++) times += (times.empty() ? "" : ",") + std::to_string(t);
        ChildResult run = capture({"--size", wxh, "--fps", "1", "--at", times, "--out", dir.path()});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string file = dir.path() + "/v.mp4";
        run = capture({"--video", file, "--size", wxh, "--fps", "1", "--from", std::to_string(first), "--to",
                       std::to_string(last + 1)});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(videoTag(file, "color_space"), "bt709");
        EXPECT_EQ(videoTag(file, "color_primaries"), "bt709");
        EXPECT_EQ(videoTag(file, "color_transfer"), "bt709");
        EXPECT_EQ(videoTag(file, "color_range"), "tv");

        const std::string frames = decodedAsTagged(file, size.height);
        const size_t pixels = static_cast<size_t>(size.width) * size.height;
        ASSERT_EQ(frames.size(), (last - first + 1) * pixels * 3);
        for (int t = first; t <= last; t++) {
            char name[32];
            std::snprintf(name, sizeof name, "/t%07.3f.png", double(t));
            int w = 0, h = 0, channels = 0;
            unsigned char* still = stbi_load((dir.path() + name).c_str(), &w, &h, &channels, 3);
            ASSERT_TRUE(still) << name;
            ASSERT_EQ(w * h, static_cast<int>(pixels));
            const unsigned char* frame = reinterpret_cast<const unsigned char*>(frames.data()) + (t - first) * pixels * 3;
            double sum[3] = {0, 0, 0};
            for (size_t p = 0; p < pixels * 3; p++) sum[p % 3] += double(frame[p]) - still[p];
            stbi_image_free(still);
            std::printf("%s at %d s: mean difference %+.2f %+.2f %+.2f\n", wxh.c_str(), t, sum[0] / pixels,
                        sum[1] / pixels, sum[2] / pixels);
            for (int c = 0; c < 3; c++)
                EXPECT_LE(std::fabs(sum[c] / pixels), 1.5) << "channel " << "RGB"[c] << " at " << t << " s";
        }
    }
}

std::string seconds(long frame, int fps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(frame) / fps);
    return text;
}

// Every export carries a chapter per scene change in its range, from the
// first frame that shows the scene, named for it; the first chapter begins
// with the video (also where the range starts on the black frame before the
// show's first picture), the last ends with it.
TEST(VideoExport, ChaptersMarkEverySceneChangeOfTheRangeToTheFrame)
{
    const int fps = 10;
    struct Range {
        std::string from;
        std::string to;
        long first, end;  // frames
    };
    const std::vector<Range> ranges = {
        {"0", std::to_string(int(showLength)), 0, long(showLength) * fps},
        {"100", "140", 1000, 1400},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE("from " + range.from + " to " + range.to);
        TempDir dir("vorne-video");
        const std::string file = dir.path() + "/v.mp4";
        ChildResult run = capture({"--video", file, "--size", "160x100", "--fps", std::to_string(fps), "--from",
                                   range.from, "--to", range.to});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<Chapter> chapters = probeChapters(file);
        // The table's chapters clipped to the range, named as the table
        // names them; the first one begins with the video. Where a scene
        // follows a fade trigger of its own time, its chapter begins a
        // frame after that time (player::chapterStarts, held to the frame
        // loop by the timeline's tests).
        struct Expected {
            long first, end;
            std::string title;
        };
        std::vector<Expected> expected;
        const std::vector<player::ChapterStart> starts = player::chapterStarts(fps);
        for (size_t i = 0; i < starts.size(); i++) {
            long from = std::max(starts[i].frame, range.first);
            long to = std::min(i + 1 < starts.size() ? starts[i + 1].frame : range.end, range.end);
            if (from < to) expected.push_back({expected.empty() ? range.first : from, to, starts[i].name});
        }
        ASSERT_GT(expected.size(), 1u);
        ASSERT_EQ(expected.size(), chapters.size());
        for (size_t i = 0; i < chapters.size(); i++) {
            EXPECT_EQ(chapters[i].title, expected[i].title) << "chapter " << i;
            EXPECT_EQ(chapters[i].start, seconds(expected[i].first - range.first, fps)) << chapters[i].title;
            EXPECT_EQ(chapters[i].end, seconds(expected[i].end - range.first, fps)) << chapters[i].title;
        }
        if (range.first == 0) {
            EXPECT_EQ(chapters[0].start, "0.000000");
        }
    }
}

TEST(VideoExport, TwoExportsDecodeToTheSameFrames)
{
    TempDir dir("vorne-video");
    std::string first = dir.path() + "/first.mp4", second = dir.path() + "/second.mp4";
    ASSERT_EQ(exportShort(first).status, 0);
    ASSERT_EQ(exportShort(second).status, 0);
    std::string a = decodedFrames(first), b = decodedFrames(second);
    ASSERT_EQ(a.size(), 60u * 160 * 100 * 3);
    EXPECT_TRUE(a == b) << "the decoded frames differ between runs";
}

TEST(VideoExport, ErrorsEndWithStatus2AndLeaveNoFile)
{
    TempDir dir("vorne-video"), fakeBin("vorne-fake-bin");
    // An ffmpeg that fails at once, as one would on a full disk.
    std::string fake = fakeBin.path() + "/ffmpeg";
    writeFile(fake, "#!/bin/sh\nexit 1\n");
    chmod(fake.c_str(), 0755);
    // One that dies of a signal in the middle, as one the OOM killer ends.
    TempDir killedBin("vorne-fake-bin");
    std::string killed = killedBin.path() + "/ffmpeg";
    writeFile(killed, "#!/bin/sh\nkill -KILL $$\n");
    chmod(killed.c_str(), 0755);
    std::string file = dir.path() + "/show.mp4";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--video", file, "--preset", "480p24"}, {}, "unknown preset"},
        {{"--video", file, "--from", "9", "--to", "8"}, {}, "nothing to render"},
        {{"--video", file, "--to", "1000"}, {}, "bad time"},
        {{"--video", file, "--size", "161x100"}, {}, "even width and height"},
        {{"--video", file, "--x264-preset", "turbo"}, {}, "unknown x264 preset 'turbo' (expected ultrafast, "},
        {{"--video", file, "--x264-preset", "Medium"}, {}, "unknown x264 preset 'Medium'"},
        {{"--video", file, "--x264-preset", "placebo"}, {}, "unknown x264 preset 'placebo'"},
        {{"--video", file, "--crf", "52"}, {}, "bad CRF '52' (expected 0 to 51)"},
        {{"--video", file, "--crf", "-1"}, {}, "bad CRF '-1'"},
        {{"--video", file, "--crf", "18.5"}, {}, "bad CRF '18.5'"},
        {{"--video", file, "--crf", ""}, {}, "bad CRF ''"},
        {{"--crf", "20", "--at", "1", "--out", dir.path()}, {}, "--x264-preset and --crf belong to --video"},
        {{"--x264-preset", "slow", "--profile"}, {}, "--x264-preset and --crf belong to --video"},
        {{"--video", dir.path() + "/show.avi"}, {}, "must end in .mp4"},
        {{"--video", file, "--at", "1"}, {}, "not a video"},
        {{"--video", file, "--profile"}, {}, "separate runs"},
        {{"--preset", "720p30", "--at", "1", "--out", dir.path()}, {}, "--preset belongs to --video"},
        {{"--video", dir.path() + "/missing/show.mp4", "--to", "1"}, {}, "cannot write"},
        {{"--video", file, "--to", "1", "--raw-frames", dir.path() + "/missing/f.raw"}, {}, "cannot write"},
        {{"--raw-frames", dir.path() + "/f.raw", "--at", "1", "--out", dir.path()}, {}, "--raw-frames belongs to --video"},
        {{"--video", file, "--to", "1"}, {"PATH=/nonexistent"}, "ffmpeg not found"},
        {{"--video", file, "--to", "1"}, {"PATH=" + fakeBin.path()}, "ffmpeg failed with status 1"},
        {{"--video", file, "--to", "1"}, {"PATH=" + killedBin.path()}, "ffmpeg was killed by signal 9"},
    };
    for (const Case& c : cases) {
        ChildResult run = capture(c.args, c.env);
        std::string shown = c.message + ":";
        for (const std::string& a : c.args) shown += " " + a;
        EXPECT_EQ(run.status, 2) << shown << "\n" << run.output;
        EXPECT_NE(run.output.find("vorne-capture: "), std::string::npos) << shown;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << shown << "\n" << run.output;
        EXPECT_TRUE(entries(dir).empty()) << shown << ": left " << entries(dir)[0];
    }
}

// A parent that ignores SIGCHLD passes that on to the exporter, whose child
// is then reaped by the system: ffmpeg's exit status is lost, and the export
// must not be taken for a success.
TEST(VideoExport, AnExportThatCannotWaitForFfmpegFailsAndLeavesNoFile)
{
    TempDir dir("vorne-video");
    std::string file = dir.path() + "/show.mp4";
    ChildResult run = runProgram(VORNE_SOURCE_DIR,
                                 {"/usr/bin/perl", "-e", "$SIG{CHLD} = 'IGNORE'; exec @ARGV or exit 127",
                                  VORNE_CAPTURE_BINARY, "--video", file, "--size", "160x100", "--to", "0.5"},
                                 {}, true);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("vorne-capture: cannot learn how ffmpeg ended (No child processes)"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(entries(dir).empty()) << "left " << entries(dir)[0];
}

// Starts an export of the whole show with its output thrown away.
pid_t startLongExport(const std::string& file)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (chdir(VORNE_SOURCE_DIR) != 0) _exit(127);
        execl(VORNE_CAPTURE_BINARY, VORNE_CAPTURE_BINARY, "--video", file.c_str(), "--size", "160x100", nullptr);
        _exit(127);
    }
    return pid;
}

TEST(VideoExport, InterruptionLeavesNothingUnderTheNameOrBesideIt)
{
    for (int sig : {SIGINT, SIGTERM}) {
        TempDir dir("vorne-video");
        pid_t pid = startLongExport(dir.path() + "/show.mp4");
        ASSERT_GT(pid, 0);
        // Wait until ffmpeg has written into its temporary file.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : entries(dir)) {
                struct stat info;
                if (stat((dir.path() + "/" + name).c_str(), &info) == 0 && info.st_size > 0) writing = true;
            }
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(writing) << "the export never started writing";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        std::vector<std::string> left = entries(dir);
        EXPECT_TRUE(left.empty()) << "signal " << sig << " left " << left[0];
    }
}

}  // namespace
