// The split export: scripts/export.sh cuts a range into parts, GNU parallel
// exports them with vorne-capture --part, and vorne-capture --join joins
// their pictures without encoding them again and adds the range's music
// and chapters. Checked from outside against one export of the same range.
#include "core/player.h"
#include "support/child.h"
#include "support/files.h"
#include "support/video_probe.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kWidth = 160, kHeight = 100, kFps = 10;
// 41 to 45 s: the blurred metaballs, the flash at 42.5 s and the water's
// first frames; three parts cut at 42.3 and 43.6 s.
const std::vector<std::string> kRange = {"--size", "160x100", "--fps", "10", "--from", "41", "--to", "45"};
const long kFrames = 40;

ChildResult capture(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    std::vector<std::string> argv = {VORNE_CAPTURE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(VORNE_SOURCE_DIR, argv, env, true);
}

// The split export script, run from another directory than the sources, as
// a user may; it uses the capture tool under test.
ChildResult splitExport(const std::vector<std::string>& args, const std::string& dir,
                        std::vector<std::string> env = {})
{
    std::vector<std::string> argv = {VORNE_SOURCE_DIR "/scripts/export.sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back(std::string("VORNE_CAPTURE=") + VORNE_CAPTURE_BINARY);
    return runProgram(dir, argv, env, true);
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Every name in a directory, hidden ones included.
std::set<std::string> entries(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        closedir(d);
    }
    return names;
}

// Peak signal to noise of an RGB picture against the rendered frame (RGB
// and an unused byte a pixel), in dB; 99 where they are equal.
double psnr(const unsigned char* rgb, const unsigned char* rendered, size_t pixels)
{
    double sum = 0;
    for (size_t p = 0; p < pixels; p++)
        for (int c = 0; c < 3; c++) {
            double d = double(rgb[p * 3 + c]) - rendered[p * 4 + c];
            sum += d * d;
        }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (pixels * 3)));
}

// A file name that a shell, parallel's replacement strings or ffmpeg's list
// of files would take apart if it were passed through them unquoted.
const std::string kHostileName = "it's $(touch injected) {1} {#} \"x\"; `touch injected` & dir";

// Exports kRange in three parts and in one run, both with the encoder's
// options `encoding`, and compares them.
void expectThreePartsJoinedToBeOneExport(const std::vector<std::string>& encoding)
{
    TempDir top("vorne-split");
    const std::string dir = top / kHostileName;
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string joined = dir + "/joined 'video'.mp4", joinedRaw = dir + "/joined.raw";
    ChildResult run = splitExport(
        with(with({"--parts", "3", "--video", joined, "--raw-frames", joinedRaw}, kRange), encoding), top.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("exporting 3 parts with GNU parallel"), std::string::npos) << run.output;
    EXPECT_EQ(entries(dir), (std::set<std::string>{"joined 'video'.mp4", "joined.raw"})) << "the parts were left";
    EXPECT_EQ(entries(top.path()), std::set<std::string>{kHostileName}) << "a name was run as a command";
    EXPECT_FALSE(fileExists(std::string(VORNE_SOURCE_DIR) + "/injected")) << "a name was run as a command";

    const std::string single = top / "single.mp4", singleRaw = top / "single.raw";
    run = capture(with(with({"--video", single, "--raw-frames", singleRaw}, kRange), encoding));
    ASSERT_EQ(run.status, 0) << run.output;

    // The parts rendered exactly the frames of one export.
    const std::string rendered = readFile(singleRaw);
    const size_t pixels = kWidth * kHeight;
    ASSERT_EQ(rendered.size(), kFrames * pixels * 4);
    EXPECT_TRUE(readFile(joinedRaw) == rendered) << "the parts' frames are not those of one export";

    // The same frames, duration and start of picture and sound.
    for (const char* stream : {"v:0", "a:0"}) {
        SCOPED_TRACE(stream);
        auto a = probeStream(joined, stream), b = probeStream(single, stream);
        for (const char* entry : {"codec_name", "width", "height", "r_frame_rate", "nb_read_frames", "channels",
                                  "sample_rate", "start_time", "duration"})
            EXPECT_EQ(a[entry], b[entry]) << entry;
    }
    EXPECT_EQ(probeStream(joined, "v:0")["nb_read_frames"], std::to_string(kFrames));
    EXPECT_EQ(probeStream(joined, "v:0")["duration"], "4.000000");
    EXPECT_EQ(videoTag(joined, "color_space"), "bt709");
    EXPECT_EQ(videoTag(joined, "color_range"), "tv");

    // The chapters of the whole range, not of a part: the water begins at
    // 42.6 s, in the second part.
    const std::vector<Chapter> a = probeChapters(joined), b = probeChapters(single);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].title, b[i].title) << "chapter " << i;
        EXPECT_EQ(a[i].start, b[i].start) << a[i].title;
        EXPECT_EQ(a[i].end, b[i].end) << a[i].title;
    }
    EXPECT_EQ(a[1].title, "Water");
    EXPECT_EQ(a[1].start, "1.600000");

    // Every picture within the encoder's loss of its rendered frame: as
    // close to it as one export's picture, give or take what a key frame at
    // a part's start changes, and no closer to the frame before or after it
    // (as a picture shifted by a frame would be).
    const std::string pictures = decodedAsTagged(joined, kHeight), reference = decodedAsTagged(single, kHeight);
    ASSERT_EQ(pictures.size(), kFrames * pixels * 3);
    ASSERT_EQ(reference.size(), pictures.size());
    auto picture = [&](const std::string& frames, long k) {
        return reinterpret_cast<const unsigned char*>(frames.data()) + k * pixels * 3;
    };
    auto frame = [&](long k) { return reinterpret_cast<const unsigned char*>(rendered.data()) + k * pixels * 4; };
    const double slack = 3;  // dB
    for (long k = 0; k < kFrames; k++) {
        const double loss = psnr(picture(pictures, k), frame(k), pixels);
        EXPECT_GE(loss, psnr(picture(reference, k), frame(k), pixels) - slack) << "frame " << k;
        for (long neighbour : {k - 1, k + 1}) {
            if (neighbour < 0 || neighbour >= kFrames) continue;
            EXPECT_GE(loss, psnr(picture(pictures, k), frame(neighbour), pixels))
                << "picture " << k << " is closer to frame " << neighbour;
        }
    }

    // The sound is the single export's, at the same offset: the same samples
    // encoded alike, so within AAC's loss of each other.
    const std::vector<float> joinedSound = decodedAudio(joined), singleSound = decodedAudio(single);
    ASSERT_EQ(joinedSound.size(), singleSound.size());
    ASSERT_GT(joinedSound.size(), 4u * 44100 * 2 - 2 * 1024 * 2);
    double loudest = 0, largest = 0;
    for (size_t i = 0; i < singleSound.size(); i++) {
        loudest = std::max(loudest, std::fabs(double(singleSound[i])));
        largest = std::max(largest, std::fabs(double(joinedSound[i]) - singleSound[i]));
    }
    ASSERT_GT(loudest, 0.05) << "the music should be playing at 41 to 45 s";
    EXPECT_LE(largest, 0.01 * loudest) << "the sound differs from one export's";
}

// With the default encoder (no B-frames) and with one whose B-frames make
// each part's decoding times start before its first picture.
TEST(SplitExport, ThreePartsJoinedAreOneExportOfTheRange)
{
    const std::vector<std::vector<std::string>> encodings = {{}, {"--x264-preset", "veryfast", "--crf", "20"}};
    for (const std::vector<std::string>& encoding : encodings) {
        SCOPED_TRACE(encoding.empty() ? "the default encoder" : encoding[1]);
        expectThreePartsJoinedToBeOneExport(encoding);
    }
}

// The ranges printed for a split are consecutive, cover the range's frames
// exactly, differ by at most a frame in length, and fall on their frames
// when read back as --from and --to are.
TEST(SplitExport, PrintedPartsCoverTheRangeFrameByFrame)
{
    struct Case {
        std::vector<std::string> args;
        int fps;
        long first, end;  // the range's frames
    };
    const std::vector<Case> cases = {
        {{"--print-parts", "3", "--fps", "10", "--from", "41", "--to", "45"}, 10, 410, 450},
        {{"--print-parts", "7", "--preset", "1080p60", "--from", "1.01"}, 60, 61, 10200},
        {{"--print-parts", "4", "--fps", "30", "--from", "0", "--to", "0.1"}, 30, 0, 3 + 0},
        {{"--print-parts", "1", "--preset", "720p30"}, 30, 0, 5100},
        {{"--print-parts", "3", "--fps", "7", "--from", "10", "--to", "10.5"}, 7, 70, 74},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        ChildResult run = capture(c.args);
        if (c.end - c.first < std::stol(c.args[1])) {
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_NE(run.output.find("cannot cut the range's"), std::string::npos) << run.output;
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::vector<std::pair<long, long>> parts;
        for (std::string from, to; lines >> from >> to;)
            parts.push_back({player::frameAt(std::stod(from), c.fps), player::frameAt(std::stod(to), c.fps)});
        ASSERT_EQ(parts.size(), std::stoul(c.args[1]));
        EXPECT_EQ(parts.front().first, c.first);
        EXPECT_EQ(parts.back().second, c.end);
        const long shortest = (c.end - c.first) / long(parts.size());
        for (size_t i = 0; i < parts.size(); i++) {
            if (i > 0) {
                EXPECT_EQ(parts[i].first, parts[i - 1].second) << "part " << i;
            }
            EXPECT_GE(parts[i].second - parts[i].first, shortest) << "part " << i;
            EXPECT_LE(parts[i].second - parts[i].first, shortest + 1) << "part " << i;
        }
    }
}

// Parts that do not make the range are refused before anything is written:
// status 2, the reason, and no file.
TEST(SplitExport, AJoinOfPartsThatDoNotMakeTheRangeFailsAndLeavesNoFile)
{
    TempDir dir("vorne-split");
    const std::vector<std::string> range = {"--size", "160x100", "--fps", "10", "--from", "41", "--to", "41.6"};
    struct Part {
        std::string name;
        std::vector<std::string> args;
    };
    const std::vector<Part> parts = {
        {"a.mp4", {"--from", "41", "--to", "41.3"}},
        {"b.mp4", {"--from", "41.3", "--to", "41.6"}},
        {"other size.mp4", {"--from", "41.3", "--to", "41.6", "--size", "96x60"}},
        {"other crf.mp4", {"--from", "41.3", "--to", "41.6", "--crf", "30"}},
        {"with sound.mp4", {"--from", "41.3", "--to", "41.6"}},
    };
    for (const Part& part : parts) {
        std::vector<std::string> args = {"--video", dir / part.name, "--size", "160x100", "--fps", "10"};
        if (part.name != "with sound.mp4") args.push_back("--part");
        ChildResult run = capture(with(args, part.args));
        ASSERT_EQ(run.status, 0) << part.name << "\n" << run.output;
    }
    writeFile(dir / "notes.mp4", "not a video\n");
    const std::set<std::string> made = entries(dir.path());
    const std::string out = dir / "joined.mp4";
    struct Case {
        std::vector<std::string> joined;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"a.mp4"}, "the parts hold 3 frames; the range holds 6"},
        {{"a.mp4", "b.mp4", "b.mp4"}, "the parts hold 9 frames; the range holds 6"},
        {{"a.mp4", "other size.mp4"}, "the part '" + dir / "other size.mp4" + "' is h264 96x60 at 10/1"},
        {{"a.mp4", "other crf.mp4"}, "was encoded with other settings than '" + dir / "a.mp4" + "'"},
        {{"a.mp4", "missing.mp4"}, "cannot read the part '" + dir / "missing.mp4" + "': No such file"},
        {{"a.mp4", "notes.mp4"}, "no video that ffprobe reads"},
        {{"a.mp4", "line\nbreak.mp4"}, "cannot hold a line break"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = with({"--video", out}, range);
        for (const std::string& name : c.joined) args.insert(args.end(), {"--join", dir / name});
        ChildResult run = capture(args);
        EXPECT_EQ(run.status, 2) << c.message << "\n" << run.output;
        EXPECT_EQ(run.output.rfind("vorne-capture: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(entries(dir.path()), made) << c.message;
    }
    // A part made with sound still joins: its picture is taken, the sound
    // is the range's.
    ChildResult run = capture(with(with({"--video", out}, range), {"--join", dir / "a.mp4", "--join", dir / "with sound.mp4"}));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(probeStream(out, "v:0")["nb_read_frames"], "6");
    EXPECT_EQ(probeStream(out, "a:0")["duration"], probeStream(out, "v:0")["duration"]);
}

// The script's own errors: status 2 for a bad option with the capture
// tool's or its own message, 1 when a part fails; nothing is left.
TEST(SplitExport, TheScriptStopsAtTheFirstFailingStepAndLeavesNothing)
{
    TempDir dir("vorne-split"), fakeBin("vorne-fake-bin");
    // An ffmpeg that fails at once, as one would on a full disk.
    writeFile(fakeBin / "ffmpeg", "#!/bin/sh\nexit 1\n");
    chmod((fakeBin / "ffmpeg").c_str(), 0755);
    const std::string out = dir / "v.mp4";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--video", out, "--to", "1"}, {}, 2, "export.sh: no number of parts given (--parts)"},
        {{"--parts", "2", "--to", "1"}, {}, 2, "export.sh: no video file given (--video)"},
        {{"--parts", "2", "--video", dir / "v.avi"}, {}, 2, "export.sh: the video file must end in .mp4"},
        {{"--parts", "2", "--video", out, "--frobnicate", "1"}, {}, 2, "export.sh: unknown option '--frobnicate'"},
        {{"--parts", "2", "--video", out, "--jobs", "0"}, {}, 2, "export.sh: bad number of jobs '0'"},
        {{"--parts", "2", "--video", out, "--to"}, {}, 2, "export.sh: missing value after '--to'"},
        {{"--parts", "0", "--video", out}, {}, 2, "vorne-capture: bad number of parts '0'"},
        {{"--parts", "5", "--video", out, "--fps", "10", "--to", "0.3"}, {}, 2, "cannot cut the range's 3 frames into 5"},
        {{"--parts", "2", "--video", out, "--preset", "480p"}, {}, 2, "vorne-capture: unknown preset '480p'"},
        {{"--parts", "2", "--video", dir / "missing/v.mp4", "--to", "1"}, {}, 1, "no such directory"},
        {{"--parts", "2", "--video", out, "--crf", "99"}, {}, 2, "vorne-capture: bad CRF '99'"},
        {{"--parts", "2", "--video", out, "--x264-preset", "turbo"}, {}, 2, "vorne-capture: unknown x264 preset"},
        {{"--parts", "2", "--video", out, "--size", "160x100", "--fps", "10", "--to", "0.4"},
         {"PATH=" + fakeBin.path() + ":" + std::getenv("PATH")}, 1, "export.sh: a part failed; nothing written"},
    };
    for (const Case& c : cases) {
        std::string shown = c.message + ":";
        for (const std::string& a : c.args) shown += " " + a;
        ChildResult run = splitExport(c.args, dir.path(), c.env);
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << shown << "\n" << run.output;
        EXPECT_TRUE(entries(dir.path()).empty()) << shown << ": left " << *entries(dir.path()).begin();
    }
}

}  // namespace
