#include "support/child.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string tempDir()
{
    char name[] = "/tmp/vorne-capture-XXXXXX";
    return mkdtemp(name) ? name : "";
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

ChildResult capture(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VORNE_CAPTURE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(VORNE_SOURCE_DIR, argv, {}, true);
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int minLevel() const { return *std::min_element(rgb.begin(), rgb.end()); }
};

Image decode(const std::string& path)
{
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (data) {
        image.rgb.assign(data, data + image.width * image.height * 3);
        stbi_image_free(data);
    }
    return image;
}

TEST(Capture, WritesTheSameFramesOnEveryRunWithTheStrobeAtItsTime)
{
    std::string first = tempDir(), second = tempDir();
    for (const std::string& dir : {first, second}) {
        ChildResult run = capture({"--size", "96x60", "--fps", "30", "--at", "7.2,7.0", "--out", dir});
        ASSERT_EQ(run.status, 0) << run.output;
    }
    for (const char* name : {"/t007.000.png", "/t007.200.png"}) {
        std::string a = readFile(first + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, readFile(second + name)) << name << " differs between runs";
    }

    Image flash = decode(first + "/t007.000.png");
    Image after = decode(first + "/t007.200.png");
    ASSERT_EQ(flash.width, 96);
    ASSERT_EQ(flash.height, 60);
    // The flash armed at 7.0 s covers the whole frame at alpha 1 - (1/30)/0.1.
    EXPECT_GE(flash.minLevel(), 160);
    EXPECT_LT(after.minLevel(), 100) << "the flash is still there 0.2 s later";
    removeDir(first);
    removeDir(second);
}

TEST(Capture, RejectsBadArgumentsWithStatus2)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out", "/tmp"},
        {"--at", "1"},
        {"--at", "abc", "--out", "/tmp"},
        {"--at", "-1", "--out", "/tmp"},
        {"--at", "1,,2", "--out", "/tmp"},
        {"--size", "640", "--at", "1", "--out", "/tmp"},
        {"--size", "0x400", "--at", "1", "--out", "/tmp"},
        {"--fps", "0", "--at", "1", "--out", "/tmp"},
        {"--fps", "30x", "--at", "1", "--out", "/tmp"},
        {"--frobnicate", "1", "--at", "1", "--out", "/tmp"},
        {"--at"},
    };
    for (const auto& args : cases) {
        ChildResult run = capture(args);
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_NE(run.output.find("vorne-capture: "), std::string::npos) << shown;
        EXPECT_NE(run.output.find("usage: "), std::string::npos) << shown;
    }
}

}  // namespace
