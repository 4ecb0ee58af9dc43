// The whole show, played offline by vorne-capture in a small window at two
// frames a second: every timeline entry with a function puts a picture on
// screen (unless a fade from black has just begun), and from 170 s on
// nothing more is drawn.
#include "core/player.h"
#include "core/fade.h"
#include "core/show.h"
#include "core/timeline.h"
#include "support/child.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int fps = 2;                     // every entry time is a multiple of 1 / fps
constexpr int width = 160, height = 100;  // pixels

// The frames during which each entry is current: it is taken at the first
// frame at or after its time, at most one entry per frame.
struct EntryFrames {
    int index;
    long first, last;
};

std::vector<EntryFrames> entryFrames()
{
    std::vector<long> taken(eventCount);
    for (int i = 0; i < eventCount; i++) {
        long due = player::frameAt(eventList[i].time, fps);
        taken[i] = i == 0 ? due : std::max(due, taken[i - 1] + 1);
    }
    std::vector<EntryFrames> frames;
    for (int i = 0; i + 1 < eventCount; i++) frames.push_back({i, taken[i], taken[i + 1] - 1});
    return frames;
}

std::string stillName(long frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "t%07.3f.png", double(frame) / fps);
    return name;
}

std::string timesOf(const std::vector<long>& frames)
{
    std::string list;
    for (long f : frames) {
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", double(f) / fps);
        list += (list.empty() ? "" : ",") + std::string(t);
    }
    return list;
}

struct Picture {
    std::vector<unsigned char> rgb;
    int brightest() const { return rgb.empty() ? -1 : *std::max_element(rgb.begin(), rgb.end()); }
};

Picture load(const std::string& path)
{
    Picture p;
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (data && w == width && h == height) p.rgb.assign(data, data + w * h * 3);
    stbi_image_free(data);
    return p;
}

void removeDir(const std::string& dir)
{
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d))
            if (entry->d_name[0] != '.') std::remove((dir + "/" + entry->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

// Below this every channel of every pixel counts as black: an opaque black
// overlay rounds to 0, and a scene shows far more.
constexpr int blackLevel = 16;

TEST(WholeShow, EveryEntryDrawsAPictureAndNothingIsDrawnAfter170Seconds)
{
    char pattern[] = "/tmp/vorne-show-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    // One still in the middle of each entry with a function (a fade trigger
    // is current for a single frame), the last frame before the end, and
    // three after it.
    const std::vector<EntryFrames> entries = entryFrames();
    std::vector<long> frames;
    for (const EntryFrames& e : entries)
        if (eventList[e.index].func) frames.push_back((e.first + e.last) / 2);
    const long end = entries.back().last + 1;  // the frame that takes the final entry
    ASSERT_EQ(end, long(showLength * fps));
    const std::vector<long> after = {end, end + 2 * fps, end + 5 * fps};
    frames.push_back(end - 1);
    frames.insert(frames.end(), after.begin(), after.end());

    ChildResult run = runProgram(VORNE_SOURCE_DIR,
                                 {VORNE_CAPTURE_BINARY, "--size", std::to_string(width) + "x" + std::to_string(height),
                                  "--fps", std::to_string(fps), "--at", timesOf(frames), "--out", dir},
                                 {}, true);
    ASSERT_EQ(run.status, 0) << run.output;

    for (const EntryFrames& e : entries) {
        void (*func)() = eventList[e.index].func;
        if (!func) continue;
        const long frame = (e.first + e.last) / 2;
        const Picture p = load(dir + "/" + stillName(frame));
        ASSERT_FALSE(p.rgb.empty()) << stillName(frame);
        // A fade from black starts fully opaque: its trigger frame may be black.
        if (func == fadeIn) continue;
        EXPECT_GT(p.brightest(), blackLevel)
            << "entry " << e.index << " (" << eventFunctionName(func) << " at " << eventList[e.index].time
            << " s) shows a black frame at " << double(frame) / fps << " s";
    }

    // The last frame drawn ends the fade to black. Had anything been drawn
    // later, the finished fade would no longer cover it.
    const Picture last = load(dir + "/" + stillName(end - 1));
    ASSERT_FALSE(last.rgb.empty());
    EXPECT_LE(last.brightest(), blackLevel);
    for (long frame : after) {
        const Picture p = load(dir + "/" + stillName(frame));
        EXPECT_TRUE(p.rgb == last.rgb) << "something was drawn by " << double(frame) / fps << " s";
    }
    removeDir(dir);
}

}  // namespace
