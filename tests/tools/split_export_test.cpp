// The split export: scripts/export.sh cuts a range into parts, GNU parallel
// exports them with vorne-capture --part, and vorne-capture --join joins
// their pictures without encoding them again and adds the range's music
// and chapters. Checked from outside against one export of the same range.
#include "capture/frame_costs.h"
#include "core/player.h"
#include "core/show.h"
#include "support/child.h"
#include "support/files.h"
#include "support/video_probe.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kWidth = 160, kHeight = 100, kFps = 10;
// 41 to 45 s: the blurred metaballs, the flash at 42.5 s and the water's
// first frames; three parts cut where they cost equally much, at 41.6 and
// 42.2 s (a blurred frame costs several plain ones).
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
    // 42.6 s, in the third part.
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
    // close to it as one export's pictures around it, and no closer to the
    // frame before or after it (as a picture shifted by a frame would be).
    // Around it: x264 codes key frames finer than the frames between them
    // and B-frames coarser, and the join's key frames fall where its parts
    // begin, one export's every two seconds, so one picture may be a key
    // frame in one and a B-frame in the other.
    const std::string pictures = decodedAsTagged(joined, kHeight), reference = decodedAsTagged(single, kHeight);
    ASSERT_EQ(pictures.size(), kFrames * pixels * 3);
    ASSERT_EQ(reference.size(), pictures.size());
    auto picture = [&](const std::string& frames, long k) {
        return reinterpret_cast<const unsigned char*>(frames.data()) + k * pixels * 3;
    };
    auto frame = [&](long k) { return reinterpret_cast<const unsigned char*>(rendered.data()) + k * pixels * 4; };
    const double slack = 1.5;  // dB
    for (long k = 0; k < kFrames; k++) {
        const double loss = psnr(picture(pictures, k), frame(k), pixels);
        double around = 99;  // the worst of one export's pictures k - 2 to k + 2
        for (long j = std::max(0L, k - 2); j <= std::min(kFrames - 1, k + 2); j++)
            around = std::min(around, psnr(picture(reference, j), frame(j), pixels));
        EXPECT_GE(loss, around - slack) << "frame " << k;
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
// exactly, fall on their frames when read back as --from and --to are, and
// cost equally much by the cost model at the video's size: no part's cost
// is farther from an equal share than the dearest frame's.
TEST(SplitExport, PrintedPartsCoverTheRangeFrameByFrameAtEqualCost)
{
    struct Case {
        std::vector<std::string> args;
        int width, height, fps;  // the video's: the 720p30 preset's size unless told otherwise
        long first, end;         // the range's frames
        bool exactBlur;
    };
    const std::vector<Case> cases = {
        {{"--print-parts", "3", "--fps", "10", "--from", "41", "--to", "45"}, 1280, 720, 10, 410, 450, false},
        {{"--print-parts", "7", "--preset", "1080p60", "--from", "1.01"}, 1920, 1080, 60, 61, 10200, false},
        {{"--print-parts", "3", "--preset", "1080p60", "--from", "60", "--to", "90"}, 1920, 1080, 60, 3600, 5400, false},
        {{"--print-parts", "3", "--preset", "1080p60", "--from", "60", "--to", "90", "--exact-blur"},
         1920, 1080, 60, 3600, 5400, true},
        {{"--print-parts", "5", "--preset", "2160p60", "--from", "100", "--to", "200"}, 3840, 2160, 60, 6000, 12000, false},
        {{"--print-parts", "4", "--fps", "30", "--from", "0", "--to", "0.1"}, 1280, 720, 30, 0, 3, false},
        {{"--print-parts", "1", "--preset", "720p30"}, 1280, 720, 30, 0, 5100, false},
        {{"--print-parts", "3", "--fps", "7", "--from", "10", "--to", "10.5"}, 1280, 720, 7, 70, 74, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        ChildResult run = capture(c.args);
        const long count = std::stol(c.args[1]);
        if (c.end - c.first < count) {
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_NE(run.output.find("cannot cut the range's"), std::string::npos) << run.output;
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::vector<std::pair<long, long>> parts;
        for (std::string from, to; lines >> from >> to;)
            parts.push_back({player::frameAt(std::stod(from), c.fps), player::frameAt(std::stod(to), c.fps)});
        ASSERT_EQ(long(parts.size()), count);
        EXPECT_EQ(parts.front().first, c.first);
        EXPECT_EQ(parts.back().second, c.end);
        const std::vector<double> costs = frameCosts(c.first, c.end, c.width, c.height, c.fps, c.exactBlur);
        ASSERT_EQ(long(costs.size()), c.end - c.first);
        double total = 0, dearest = 0;
        for (double cost : costs) total += cost, dearest = std::max(dearest, cost);
        for (size_t i = 0; i < parts.size(); i++) {
            if (i > 0) {
                EXPECT_EQ(parts[i].first, parts[i - 1].second) << "part " << i;
            }
            EXPECT_GE(parts[i].second - parts[i].first, 1) << "part " << i;
            if (c.end - c.first < 10 * count) continue;  // too few frames for shares to be equal
            double cost = 0;
            for (long f = parts[i].first; f < parts[i].second; f++) cost += costs[f - c.first];
            EXPECT_NEAR(cost, total / count, dearest) << "part " << i;
        }
    }
}

// A supersampled part draws N times the width and height and encodes its
// own size: each frame costs the larger picture's drawing and the smaller
// one's encoding, so the cuts of a supersampled export follow its drawing.
TEST(SplitExport, ASupersampledFrameCostsTheDrawingOfTheLargerPicture)
{
    const long first = player::frameAt(60.0, 30), end = player::frameAt(90.0, 30);
    const std::vector<double> plain = frameCosts(first, end, 640, 360, 30, false);
    const std::vector<double> drawnLarger = frameCosts(first, end, 640, 360, 30, false, 2);
    const std::vector<double> larger = frameCosts(first, end, 1280, 720, 30, false);
    ASSERT_EQ(plain.size(), drawnLarger.size());
    const double encodingDifference = larger[0] - drawnLarger[0];
    EXPECT_GT(encodingDifference, 0);
    for (size_t i = 0; i < plain.size(); i++) {
        EXPECT_GT(drawnLarger[i], plain[i]) << "frame " << first + long(i);
        EXPECT_NEAR(larger[i] - drawnLarger[i], encodingDifference, 1e-9) << "frame " << first + long(i);
    }
}

// The cost model was measured on this show: it has a row for every entry
// that draws a scene and for every fade trigger (with the exact blur, for
// every entry of the blurred scenes), each row stands for an entry of the
// table, and every cost grows with the picture. (A scene
// added or moved since would be costed as its function's mean, or as the
// dearest row: profile the show again.)
TEST(SplitExport, TheCostModelHasARowForEveryEntryOfTheShow)
{
    auto rowOf = [](const Table<EntryCost>& rows, const Event& e) -> const EntryCost* {
        for (const EntryCost& row : rows)
            if (std::string(row.name) == eventFunctionName(e.func) && (row.time == e.time || row.time < 0))
                return &row;
        return nullptr;
    };
    for (const Event& e : eventList) {
        if (!e.func) continue;
        SCOPED_TRACE(std::string(eventFunctionName(e.func)) + " at " + std::to_string(e.time) + " s");
        EXPECT_TRUE(rowOf(entryCosts, e)) << "no row in the cost model";
        // The exact blur's rows cover every entry of the functions they name.
        bool blurred = false;
        for (const EntryCost& row : exactBlurCosts) blurred |= std::string(row.name) == eventFunctionName(e.func);
        if (blurred) {
            EXPECT_TRUE(rowOf(exactBlurCosts, e)) << "no row for the exact blur";
        }
    }
    for (const Table<EntryCost>* rows : {&entryCosts, &exactBlurCosts})
        for (const EntryCost& row : *rows) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.time) + " s");
            bool inTable = false;
            for (const Event& e : eventList)
                inTable |= e.func && std::string(eventFunctionName(e.func)) == row.name && (row.time < 0 || row.time == e.time);
            EXPECT_TRUE(inTable) << "a row for no entry of the show";
            for (int k = 0; k + 1 < costSizeCount; k++) EXPECT_LT(row.ms[k], row.ms[k + 1]) << "sizes " << k << ", " << k + 1;
        }
}

// The frames of `file` lie exactly on their frames at `fps`: every
// picture's time a multiple of the frame duration, each of them once, each
// lasting one frame, the stream as long as its frames, the file within half
// a frame of that, and the average rate exactly fps/1.
void expectExactFrameTimes(const std::string& file, int fps, long frames)
{
    SCOPED_TRACE(file);
    const VideoTiming timing = videoTiming(file);
    ASSERT_GT(timing.ticksPerSecond, 0);
    ASSERT_EQ(timing.ticksPerSecond % fps, 0) << "a frame is not a whole number of ticks";
    const long long frame = timing.ticksPerSecond / fps;
    ASSERT_EQ(long(timing.packets.size()), frames);
    std::vector<long long> times;
    for (const Packet& p : timing.packets) {
        EXPECT_EQ(p.pts % frame, 0) << "a picture at tick " << p.pts;
        EXPECT_EQ(p.duration, frame) << "the picture at tick " << p.pts;
        times.push_back(p.pts);
    }
    std::sort(times.begin(), times.end());
    for (long k = 0; k < frames; k++) EXPECT_EQ(times[k], k * frame) << "picture " << k;
    EXPECT_EQ(timing.durationTicks, frames * frame);
    EXPECT_NEAR(timing.fileSeconds, double(frames) / fps, 0.5 / fps);
    EXPECT_EQ(timing.averageRate, std::to_string(fps) + "/1");
}

// Joins of three parts whose lengths are not whole milliseconds (a third
// of a second each at 30 fps, a sixth at 60), with the B-frames of the
// default encoder, have their pictures exactly where one export's are.
TEST(SplitExport, AJoinsFramesLieExactlyOnTheFrameStep)
{
    for (int fps : {30, 60}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        TempDir dir("vorne-split");
        const std::vector<std::string> range = {"--size", "96x60", "--fps", std::to_string(fps), "--from", "41",
                                                "--to", "42"};
        std::vector<std::string> join = with({"--video", dir / "joined.mp4"}, range);
        // The parts' ends in seconds that read back as their frames.
        auto at = [fps](int third) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", double(41 * fps + third * fps / 3) / fps);
            return std::string(text);
        };
        for (int k = 0; k < 3; k++) {
            const std::string part = dir / ("part" + std::to_string(k) + ".mp4");
            ChildResult run = capture({"--video", part, "--part", "--size", "96x60", "--fps", std::to_string(fps),
                                       "--from", at(k), "--to", at(k + 1)});
            ASSERT_EQ(run.status, 0) << run.output;
            join.insert(join.end(), {"--join", part});
        }
        ChildResult run = capture(join);
        ASSERT_EQ(run.status, 0) << run.output;
        expectExactFrameTimes(dir / "joined.mp4", fps, fps);
        run = capture(with({"--video", dir / "single.mp4"}, range));
        ASSERT_EQ(run.status, 0) << run.output;
        expectExactFrameTimes(dir / "single.mp4", fps, fps);
    }
}

// Parts that do not make the range are refused before anything is written:
// status 2, a message that names the part and what is wrong with it, and
// no file. The same parts in order make the video.
TEST(SplitExport, AJoinOfPartsThatDoNotMakeTheRangeFailsAndLeavesNoFile)
{
    TempDir dir("vorne-split");
    // 41 to 41.6 s at 10 fps: frames 410 to 415, in three parts of two.
    const std::vector<std::string> range = {"--size", "160x100", "--fps", "10", "--from", "41", "--to", "41.6"};
    struct Part {
        std::string name;
        std::vector<std::string> args;
    };
    const std::vector<Part> parts = {
        {"a.mp4", {"--from", "41", "--to", "41.2"}},
        {"b.mp4", {"--from", "41.2", "--to", "41.4"}},
        {"c.mp4", {"--from", "41.4", "--to", "41.6"}},
        {"early.mp4", {"--from", "40.8", "--to", "41"}},
        {"late.mp4", {"--from", "41.6", "--to", "41.8"}},
        {"overlapping.mp4", {"--from", "41.3", "--to", "41.6"}},
        {"other size.mp4", {"--from", "41.4", "--to", "41.6", "--size", "96x60"}},
        {"other crf.mp4", {"--from", "41.4", "--to", "41.6", "--crf", "30"}},
        {"exact blur.mp4", {"--from", "41.4", "--to", "41.6", "--exact-blur"}},
        {"supersampled.mp4", {"--from", "41.4", "--to", "41.6", "--supersample", "2"}},
        {"calm.mp4", {"--from", "41.4", "--to", "41.6", "--calm"}},
        {"whole.mp4", {"--from", "41.4", "--to", "41.6"}},
    };
    for (const Part& part : parts) {
        std::vector<std::string> args = {"--video", dir / part.name, "--size", "160x100", "--fps", "10"};
        if (part.name != "whole.mp4") args.push_back("--part");
        ChildResult run = capture(with(args, part.args));
        ASSERT_EQ(run.status, 0) << part.name << "\n" << run.output;
    }
    const std::string b = readFile(dir / "b.mp4");
    writeFile(dir / "a copy.mp4", readFile(dir / "a.mp4"));
    writeFile(dir / "b cut.mp4", b.substr(0, b.size() * 3 / 4));
    writeFile(dir / "notes.mp4", "not a video\n");
    const std::set<std::string> made = entries(dir.path());
    const std::string out = dir / "joined.mp4";
    auto named = [&](const std::string& name) { return "'" + dir / name + "'"; };
    struct Case {
        std::vector<std::string> joined;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"a.mp4", "c.mp4", "b.mp4"},
         "the parts are out of order: part 2 is " + named("b.mp4") +
             ", which holds frames 412 to 413 (41.2 to 41.4 s), but " + named("c.mp4") + " is given in its place"},
        {{"b.mp4", "a.mp4", "c.mp4"}, "the parts are out of order: part 1 is " + named("a.mp4")},
        {{"a.mp4", "a.mp4", "c.mp4"}, "the part " + named("a.mp4") + " is given twice; each part is joined once"},
        {{"a.mp4", "a copy.mp4", "b.mp4", "c.mp4"},
         "the part " + named("a copy.mp4") + " repeats " + named("a.mp4") + ": both hold frames 410 to 411 (41 to 41.2 s)"},
        {{"a.mp4", "c.mp4"},
         "the parts leave out frames 412 to 413 (41.2 to 41.4 s): no part holds them (after " + named("a.mp4") +
             ", before " + named("c.mp4") + ")"},
        {{"b.mp4", "c.mp4"}, "the parts leave out frames 410 to 411 (41 to 41.2 s): no part holds them (before " +
                                 named("b.mp4") + ")"},
        {{"a.mp4", "b.mp4"}, "the parts leave out frames 414 to 415 (41.4 to 41.6 s): no part holds them (after " +
                                 named("b.mp4") + ", at the range's end)"},
        {{"a.mp4", "b.mp4", "overlapping.mp4"},
         "the parts " + named("b.mp4") + " and " + named("overlapping.mp4") +
             " overlap: the first holds frames 412 to 413 (41.2 to 41.4 s), the second frames 413 to 415"},
        {{"early.mp4", "a.mp4", "b.mp4", "c.mp4"},
         "the part " + named("early.mp4") + " holds frames 408 to 409 (40.8 to 41 s), before the range, which "
                                             "begins with frame 410"},
        {{"a.mp4", "b.mp4", "c.mp4", "late.mp4"},
         "the part " + named("late.mp4") + " holds frames 416 to 417 (41.6 to 41.8 s), past the range, which ends "
                                            "with frame 415"},
        {{"a.mp4", "b.mp4", "other crf.mp4"},
         "the part " + named("other crf.mp4") + " is from another export: it was made with crf=30, " +
             named("a.mp4") + " with crf=23"},
        {{"a.mp4", "b.mp4", "exact blur.mp4"},
         "the part " + named("exact blur.mp4") + " is from another export: it was made with exact-blur=yes, " +
             named("a.mp4") + " with exact-blur=no"},
        {{"a.mp4", "b.mp4", "supersampled.mp4"},
         "the part " + named("supersampled.mp4") + " is from another export: it was made with supersample=2, " +
             named("a.mp4") + " with supersample=1"},
        {{"a.mp4", "b.mp4", "calm.mp4"},
         "the part " + named("calm.mp4") + " is from another export: it was made with calm=yes, " +
             named("a.mp4") + " with calm=no"},
        {{"a.mp4", "b.mp4", "other size.mp4"},
         "the part " + named("other size.mp4") + " is h264 96x60 at 10/1 frames a second; the video is h264 160x100 at 10/1"},
        {{"a.mp4", "b.mp4", "whole.mp4"},
         "the part " + named("whole.mp4") + " is not a part of a split export: it carries no record of the frames it "
                                             "holds (parts are made with --part)"},
        {{"a.mp4", "b cut.mp4", "c.mp4"},
         "the part " + named("b cut.mp4") + " is damaged or cut short: ffprobe cannot read it whole ("},
        {{"a.mp4", "notes.mp4"}, "the part " + named("notes.mp4") + " is damaged or not a video: ffprobe finds no video in it"},
        {{"a.mp4", "missing.mp4"}, "cannot read the part '" + dir / "missing.mp4" + "': No such file"},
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
    // In order, the same parts make the range's video.
    ChildResult run = capture(
        with(with({"--video", out}, range), {"--join", dir / "a.mp4", "--join", dir / "b.mp4", "--join", dir / "c.mp4"}));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(probeStream(out, "v:0")["nb_read_frames"], "6");
    EXPECT_EQ(probeStream(out, "a:0")["duration"], probeStream(out, "v:0")["duration"]);
    expectExactFrameTimes(out, 10, 6);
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
