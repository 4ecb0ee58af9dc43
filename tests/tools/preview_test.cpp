// vorne-preview's player in a test GL context: a seek anywhere shows the
// picture, and leaves the state, that playing every frame from the start
// reaches, whichever way it jumps.
#include "core/player.h"
#include "base/random.h"
#include "core/replay.h"
#include "core/startup.h"
#include "offscreen/blur.h"
#include "preview/player.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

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

// Late in every period of every timeline function, a flash's own frame
// (drawn over the frame before it), and the show's end.
const std::vector<Moment> moments = {
    {7.0, "fadeStrobo"},           {42.5, "fadeStrobo"},      {31.0, "volumes_render"},  {38.5, "meta_blur"},
    {45.5, "inter_water_render"},  {63.5, "meta_render"},     {77.5, "alpha_render"},
    {84.5, "nelk_render"},         {96.5, "nelk_blur"},       {116.5, "alpha_render2"},
    {123.5, "meta_blur"},          {131.0, "inter_water_render"}, {138.0, "meta_render"},
    {145.0, "inter_tunnel_render"}, {169.5, "volumes_render"}, {170.0, "end"},
};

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
        if (player::secondsOf(f) < 165) {  // then the show fades to black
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
