// vorne-preview's player in a test GL context: a seek anywhere shows the
// picture, and leaves the state, that playing every frame from the start
// reaches, whichever way it jumps.
#include "core/player.h"
#include "base/random.h"
#include "core/fade.h"
#include "core/replay.h"
#include "core/startup.h"
#include "offscreen/blur.h"
#include "preview/player.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int fps = 10;  // a coarse step keeps playing the whole show cheap

std::vector<uint8_t> shown;  // the picture of the last frame shown

// Runs where the overlay is drawn, just before the swap: the frame is done.
void keepPicture()
{
    shown.assign(testgl::windowWidth * testgl::windowHeight * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testgl::windowWidth, testgl::windowHeight, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
}

// The picture of the frame shown since the last call; empty if none was.
std::vector<uint8_t> takePicture()
{
    std::vector<uint8_t> picture;
    picture.swap(shown);
    return picture;
}

// Pixels that are not black.
int lit(const std::vector<uint8_t>& rgb)
{
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] + rgb[i + 1] + rgb[i + 2] > 0;
    return n;
}

struct Moment {
    double seconds;
    const char* entry;  // the timeline function current after the frame
};

// From the show's table: half a second before the end of the last period
// of every timeline function that lasts a second or more, the frames of
// the first flash and of the first that brings a new picture (each drawn
// over the frame before it), and the show's end; in time order.
std::vector<Moment> showMoments()
{
    std::vector<Moment> moments;
    std::map<void (*)(), size_t> last;  // function -> its moment
    for (int i = 0; i + 1 < eventCount; i++) {
        const Event& e = eventList[i];
        const double end = eventList[i + 1].time;
        if (end - e.time < 1.0) continue;
        const Moment m{end - 0.5, eventFunctionName(e.func)};
        if (last.count(e.func)) moments[last[e.func]] = m;
        else last[e.func] = moments.size(), moments.push_back(m);
    }
    bool flash = false, intoPicture = false;
    for (int i = 0; i + 1 < eventCount; i++) {
        if (eventList[i].func != fadeStrobo) continue;
        const bool bringsPicture = eventList[i + 1].chapter != nullptr;
        if (flash && (intoPicture || !bringsPicture)) continue;
        moments.push_back({eventList[i].time, "fadeStrobo"});
        flash = true;
        intoPicture |= bringsPicture;
    }
    moments.push_back({showLength, "end"});
    std::sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) { return a.seconds < b.seconds; });
    return moments;
}
const std::vector<Moment> moments = showMoments();

// The last fade to black begins here: from then on a frame may be dark.
double lastFadeOut()
{
    double last = 0.0;
    for (const Event& e : eventList)
        if (e.func == fadeOut) last = e.time;
    return last;
}

}  // namespace

TEST(PreviewPlayer, ASeekAnywhereShowsWhatPlayingFromTheStartShows)
{
    testgl::ensureContext();
    initWindowState();  // as the program's start-up leaves it
    NOSOUND = true;
    preview::reportTo = nullptr;
    preview::overlay = keepPicture;
    blurDrawing = BlurDrawing::SourceDetail;  // as the preview draws, through the intermediate target
    rewindRandom(0);  // the show's sequence, whatever ran before in this process
    preview::open(fps);

    std::map<long, std::vector<uint8_t>> pictures;  // of the frames at and after each moment
    std::map<long, ShowState> states;
    for (const Moment& m : moments)
        for (long f : {player::frameAt(m.seconds), player::frameAt(m.seconds) + 1}) pictures[f], states[f];
    const long end = player::endFrame();
    pictures[end - 1];
    preview::seek(0);
    for (long f = 1; f <= end; f++) {
        shown.clear();
        preview::step();
        ASSERT_EQ(preview::status().frame, f);
        if (!pictures.count(f)) continue;
        pictures[f] = takePicture();
        if (player::secondsOf(f) < lastFadeOut()) {  // then the show fades to black
            EXPECT_GT(lit(pictures[f]), 0) << "frame " << f << " shows nothing";
        }
        states[f] = saveShow();
    }
    // The picture left after the end is that of the last frame drawn.
    pictures[end] = pictures[end - 1];
    takePicture();

    // Backwards through the moments, then forwards: every seek has to put
    // the show back to its start or play on from where it stands.
    std::vector<Moment> order(moments.rbegin(), moments.rend());
    order.insert(order.end(), moments.begin(), moments.end());
    for (const Moment& m : order) {
        const long k = player::frameAt(m.seconds);
        preview::seek(k);
        ASSERT_EQ(preview::status().frame, k);
        EXPECT_STREQ(preview::status().entry, m.entry) << m.seconds << " s";
        EXPECT_TRUE(saveShow() == states[k]) << "state after a seek to " << m.seconds << " s";
        EXPECT_TRUE(takePicture() == pictures[k]) << "picture after a seek to " << m.seconds << " s";
        if (k == end) continue;
        preview::step();
        EXPECT_TRUE(saveShow() == states[k + 1]) << "state one frame after " << m.seconds << " s";
        EXPECT_TRUE(takePicture() == pictures[k + 1]) << "picture one frame after " << m.seconds << " s";
    }
    blurDrawing = BlurDrawing::Exact;
}
