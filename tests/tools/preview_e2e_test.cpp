// vorne-preview as its user runs it, on a private X server, driven with
// keys: the pictures it shows after seeks are the show's golden frames, the
// music follows every seek, pause and loop, pausing stops picture and
// sound, and Escape quits.
#include "core/player.h"
#include "desktop/sound_fixture.h"
#include "core/timeline.h"
#include "support/demo_process.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<unsigned char>;  // RGB, rows top first

// A window that is not mapped yet makes the server refuse a grab; that
// only means "nothing seen yet".
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The window's pixels as the X server holds them; empty if it has none yet.
Picture grabWindow(const std::string& display, unsigned long window, int width, int height)
{
    Picture rgb;
    XSetErrorHandler(ignoreXError);
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return rgb;
    XImage* image = XGetImage(x, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image) {
        rgb.reserve(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; y++)
            for (int i = 0; i < width; i++) {
                unsigned long p = XGetPixel(image, i, y);
                rgb.push_back((p >> 16) & 0xff), rgb.push_back((p >> 8) & 0xff), rgb.push_back(p & 0xff);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return rgb;
}

Picture readPng(const std::string& path)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    Picture rgb;
    if (data) rgb.assign(data, data + w * h * 3);
    stbi_image_free(data);
    return rgb;
}

// As the golden frame test measures it, in dB; infinite for equal pictures.
double psnr(const Picture& a, const Picture& b)
{
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// The time the preview reports for the frame at `seconds`: the first frame
// at or after it, as vorne-capture renders it.
std::string shownTime(double seconds, int fps)
{
    long frame = player::frameAt(seconds, fps);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(frame) / fps);
    return text;
}

// Waits for a line of the program's output that starts with `start`,
// among those written after its first `from` characters (a line's end:
// the program writes whole lines); returns the line, or "".
std::string waitForLine(DemoProcess& preview, size_t from, const std::string& start, double seconds = 120)
{
    std::string found;
    waitFor(seconds, [&] {
        std::string out = preview.output();
        for (size_t begin = from, end; begin < out.size(); begin = end + 1) {
            end = out.find('\n', begin);
            if (end == std::string::npos) break;
            if (out.compare(begin, start.size(), start) != 0) continue;
            found = out.substr(begin, end - begin);
            return true;
        }
        return !preview.running();
    });
    return found;
}

// Puts the window's top left corner on the screen's, so that all of it can
// be grabbed (the toolkit places it one pixel beyond).
void moveToCorner(DemoProcess& preview)
{
    std::string command = "DISPLAY=" + preview.display() + " xdotool windowmove --sync " +
                          std::to_string(preview.window()) + " 0 0 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << preview.diagnose();
}

struct Step {
    const char* keys;  // to reach the moment from the one before
    double moment;     // a moment of tests/golden
};

const int goldenWidth = 320, goldenHeight = 200, goldenFps = 15;

// Starts the preview paused at the first moment and moves on with keys,
// comparing each picture with its golden frame.
void seeGoldenFrames(double at, const std::vector<Step>& steps)
{
    char start[32];
    std::snprintf(start, sizeof start, "%g", at);
    DemoProcess preview({"-win", "-nosound", "--size", "320x200", "--fps", "15", "--at", start, "--paused"},
                        VORNE_SOURCE_DIR, {}, VORNE_PREVIEW_BINARY);
    ASSERT_NE(waitForLine(preview, 0, "paused at " + shownTime(at, goldenFps)), "") << preview.diagnose();
    ASSERT_TRUE(preview.focusWindow()) << preview.diagnose();
    moveToCorner(preview);
    for (const Step& step : steps) {
        size_t from = preview.output().size();
        if (*step.keys) preview.key(step.keys);
        const std::string when = shownTime(std::min(step.moment, 170.0), goldenFps);  // seeks stop at the end
        if (*step.keys) {
            ASSERT_NE(waitForLine(preview, from, "seek to " + when), "") << step.keys << "; " << preview.diagnose();
        }
        char name[32];
        std::snprintf(name, sizeof name, "t%07.3f.png", step.moment);
        Picture golden = readPng(std::string(VORNE_SOURCE_DIR) + "/tests/golden/" + name);
        ASSERT_EQ(golden.size(), size_t(goldenWidth) * goldenHeight * 3) << name;
        double quality = 0;
        waitFor(10, [&] {
            quality = psnr(grabWindow(preview.display(), preview.window(), goldenWidth, goldenHeight), golden);
            return quality >= 35.0;
        });
        EXPECT_GE(quality, 35.0) << "the picture after a seek to " << when << " is not " << name;
    }
    preview.key("Escape");
    EXPECT_EQ(preview.waitExit(60), 0) << preview.diagnose();
}

double number(const std::string& text) { return std::atof(text.c_str()); }

// "... at S s, music at M s": the show time and the music's position.
bool showAndMusic(const std::string& line, double& show, double& music)
{
    std::smatch m;
    static const std::regex times(R"(([0-9]+\.[0-9]+) s.*music at ([0-9]+\.[0-9]+) s)");
    if (!std::regex_search(line, m, times)) return false;
    show = number(m[1]), music = number(m[2]);
    return true;
}

}  // namespace

// Every golden moment, reached with the seek keys forwards and backwards:
// flashes and fades, every scene, the picture left after the end.
TEST(PreviewProgram, SeeksWithTheKeysShowTheGoldenFrames)
{
    seeGoldenFrames(5, {
                           {"", 5},
                           {"Right Right", 7},
                           {"Next Next Next", 37},
                           {"Right Right Right Right Right Right Right", 44},
                           {"Next Right", 55},
                           {"Next Right", 66},
                           {"Next Right Right Right Right", 80},
                           {"Right Right Right Right", 84},
                           {"Next Right Right Right Right Right", 99},
                           {"Next Right Right Right Right", 113},
                           {"Right Right Right Right Right Right", 119},
                           {"Next Next Right Right Right", 142},
                           {"Next Right Right Right Right Right Right Right Right", 160},
                           {"Next Next", 171},
                           {"Prior", 160},
                           {"Home Right Right Right Right Right", 5},
                       });
}

TEST(PreviewProgram, SeeksToHalfSecondsShowTheGoldenFrames)
{
    seeGoldenFrames(2.5, {
                             {"", 2.5},
                             {"Next Next Next Right", 33.5},
                             {"Next Next Next Next Next Next Next Right", 104.5},
                         });
}

// The music layer's own position against the show time after a seek, a
// pause and a loop; paused, the picture stands still and the output is
// silent; Escape quits with status 0.
TEST(PreviewProgram, MusicFollowsSeekPauseAndLoopAndPauseStopsEverything)
{
    sndtest::DiskCapture audio("preview.raw");
    const std::vector<std::string> disk = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.path()};
    DemoProcess preview({"-win", "--size", "160x100", "--at", "10"}, VORNE_SOURCE_DIR, disk,
                        VORNE_PREVIEW_BINARY);
    ASSERT_NE(waitForLine(preview, 0, "seek to 10.000 s"), "") << preview.diagnose();
    ASSERT_TRUE(preview.focusWindow()) << preview.diagnose();
    moveToCorner(preview);
    const double block = double(sndtest::blockFrames) / sndtest::rate;
    double show = -1, music = -1;

    size_t from = preview.output().size();
    preview.key("Right");
    std::string line = waitForLine(preview, from, "seek to ");
    ASSERT_TRUE(showAndMusic(line, show, music)) << preview.diagnose();
    EXPECT_NEAR(music, show, block) << line;

    from = preview.output().size();
    preview.key("space");
    line = waitForLine(preview, from, "paused at ");
    ASSERT_TRUE(showAndMusic(line, show, music)) << preview.diagnose();
    EXPECT_NEAR(music, show, block) << line;
    Picture still = grabWindow(preview.display(), preview.window(), 160, 100);
    size_t pausedAt = audio.frames();
    audio.waitForFrames(pausedAt + 20 * sndtest::blockFrames);
    EXPECT_EQ(grabWindow(preview.display(), preview.window(), 160, 100), still) << "the picture moved while paused";
    std::vector<float> heard = audio.read();
    EXPECT_EQ(sndtest::firstSound(heard, pausedAt + 2 * sndtest::blockFrames), sndtest::frameCount(heard))
        << "sound while paused";

    from = preview.output().size();
    preview.key("space l");
    line = waitForLine(preview, from, "loop ");
    std::smatch range;
    ASSERT_TRUE(std::regex_search(line, range, std::regex(R"(loop ([0-9.]+) s to ([0-9.]+) s)"))) << line;
    const double loopStart = number(range[1]), loopEnd = number(range[2]);
    EXPECT_LE(loopStart, show);
    EXPECT_GT(loopEnd, show);
    line = waitForLine(preview, from, "loop back to ");
    ASSERT_TRUE(showAndMusic(line, show, music)) << preview.diagnose();
    EXPECT_EQ(show, loopStart) << line;
    EXPECT_NEAR(music, show, block) << line;

    preview.key("Escape");
    EXPECT_EQ(preview.waitExit(60), 0) << preview.diagnose();
    EXPECT_NE(preview.output().find("VORNE by DRUMVEX.\n"), std::string::npos) << preview.diagnose();
}
