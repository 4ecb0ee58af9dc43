// The zoom blur at its source's detail against the exact one: the same
// picture within what 8-bit colour resolves, and the same state afterwards.
#include "offscreen/source_blur.h"

#include "offscreen/exact_blur.h"
#include "offscreen/render_target.h"
#include "support/gl_context.h"
#include "support/picture_diff.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(SourceDetailSize, IsTheScaledSourceButNeverMoreThanTheViewport)
{
    struct Case {
        int width, height, viewportWidth, viewportHeight;
        DetailSize expected;
    } cases[] = {
        {256, 256, 3840, 2160, {640, 640}},  // the scenes' target on a 4K frame
        {256, 256, 1920, 1080, {640, 640}},
        {256, 256, 1280, 600, {640, 600}},
        {256, 256, 160, 100, {160, 100}},    // a copy at the viewport's size
        {101, 30, 3840, 2160, {253, 75}},    // 252.5 rounded up
        {1, 1, 1, 1, {1, 1}},
        {256, 256, 0, 0, {1, 1}},              // a window of no size still gets a target
    };
    for (const Case& c : cases) {
        DetailSize got = sourceDetailSize(c.width, c.height, c.viewportWidth, c.viewportHeight);
        EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height << " on " << c.viewportWidth;
        EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height << " on " << c.viewportHeight;
    }
}

const int width = 1280, height = 800;  // the surface blurred onto
const int sourceSize = 256;             // the scenes' render targets

// A picture of the show (a golden frame, 320 x 200) stretched with hard
// pixel edges onto the 256 x 256 source, with an alpha of its own.
std::vector<uint8_t> showPicture(const char* name, uint8_t (*alpha)(int x, int y))
{
    int w = 0, h = 0, channels = 0;
    const std::string path = std::string(VORNE_SOURCE_DIR) + "/tests/golden/" + name;
    unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
    EXPECT_TRUE(rgb) << path;
    std::vector<uint8_t> rgba(sourceSize * sourceSize * 4, 0);
    for (int y = 0; rgb && y < sourceSize; y++)
        for (int x = 0; x < sourceSize; x++) {
            const unsigned char* p = rgb + ((h - 1 - y * h / sourceSize) * w + x * w / sourceSize) * 3;
            uint8_t* q = &rgba[(y * sourceSize + x) * 4];
            q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = alpha(x, y);
        }
    stbi_image_free(rgb);
    return rgba;
}

uint8_t opaque(int, int) { return 255; }
uint8_t alphaRamp(int x, int y) { return static_cast<uint8_t>((x + y) * 255 / (2 * sourceSize - 2)); }

// A source target holding a picture and a surface of 1280 x 800 to blur it
// onto, cleared as the scenes clear the window.
class SourceDetailBlur : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        source.create(sourceSize, sourceSize, 0);
        surface.create(width, height, 0);
    }
    void TearDown() override
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glViewport(0, 0, testgl::windowWidth, testgl::windowHeight);
    }

    void upload(const std::vector<uint8_t>& rgba)
    {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, source.texture);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, sourceSize, sourceSize, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.data());
    }

    // The surface after one blur drawn with `draw`, RGBA.
    std::vector<uint8_t> blurred(void (*draw)(int, float, int, int), int count, float spread)
    {
        source.bind();
        surface.begin();
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw(count, spread, source.width, source.height);
        std::vector<uint8_t> rgba = testgl::readBack(width, height);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        source.end();
        return rgba;
    }

    RenderTarget source, surface;
};

// The most layers the scenes draw (bright parts saturate), one, and layers
// turning inside out past half the picture and reaching past its edges, on
// pictures of both blurred scenes; and a picture whose own alpha weights
// every layer. Each drawing rounds every layer at its own pixels, so they
// differ by a level here and there: held to what a viewer cannot tell
// apart (45 dB, no channel's mean off by a quarter of a level). These
// pictures are stretched onto the source with hard pixel edges, which the
// scenes' own pictures lack, so a lone pixel may lie further off than on
// the show's frames (18 levels with 20 layers spread 0.011); the show's
// frames are held to 16 levels by BlurDrawings.
TEST_F(SourceDetailBlur, MatchesTheExactBlurOnPicturesOfTheShow)
{
    struct Case {
        const char* picture;
        uint8_t (*alpha)(int, int);
        int count;
        float spread;
    } cases[] = {
        {"t055.000.png", opaque, 41, 0.035f},    // inside out from layer 15
        {"t099.000.png", opaque, 41, 0.052f},    // inside out from layer 10, past the edges from 20
        {"t099.000.png", opaque, 1, 0.052f},
        {"t055.000.png", opaque, 20, 0.011f},
        {"t055.000.png", alphaRamp, 41, 0.03f},
        {"t099.000.png", alphaRamp, 20, 0.045f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + ", " + std::to_string(c.count) + " layers, spread " +
                     std::to_string(c.spread) + (c.alpha == opaque ? "" : ", alpha ramp"));
        upload(showPicture(c.picture, c.alpha));
        const std::vector<uint8_t> exact = blurred(renderBlur, c.count, c.spread);
        const std::vector<uint8_t> fast = blurred(renderBlurAtSourceDetail, c.count, c.spread);
        const testgl::Difference d = testgl::compare(exact, fast);
        EXPECT_GE(d.psnr, 45.0) << d.describe();
        EXPECT_LE(d.largest, 24) << d.describe();
        EXPECT_LE(d.largestMean(), 0.25) << d.describe();
        EXPECT_NE(exact, fast) << "the same bytes: the intermediate was not drawn through";
    }
}

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// Everything the blur may leave changed.
struct BlurState {
    bool depthTest, blend;
    GLint depthMask, blendSrc, blendDst, matrixMode, framebuffer, texture;
    std::array<GLint, 4> viewport;
    std::array<float, 4> colour;
    std::array<float, 16> modelview, projection;
    bool operator==(const BlurState& o) const
    {
        return depthTest == o.depthTest && blend == o.blend && depthMask == o.depthMask &&
               blendSrc == o.blendSrc && blendDst == o.blendDst && matrixMode == o.matrixMode &&
               framebuffer == o.framebuffer && texture == o.texture && viewport == o.viewport &&
               colour == o.colour && modelview == o.modelview && projection == o.projection;
    }
};

BlurState blurState()
{
    BlurState s{};
    s.depthTest = testgl::isEnabled(GL_DEPTH_TEST);
    s.blend = testgl::isEnabled(GL_BLEND);
    s.depthMask = testgl::getInt(GL_DEPTH_WRITEMASK);
    s.blendSrc = testgl::getInt(GL_BLEND_SRC);
    s.blendDst = testgl::getInt(GL_BLEND_DST);
    s.matrixMode = testgl::getInt(GL_MATRIX_MODE);
    s.framebuffer = testgl::getInt(GL_FRAMEBUFFER_BINDING_EXT);
    s.texture = testgl::getInt(GL_TEXTURE_BINDING_RECTANGLE_ARB);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
    s.modelview = matrix(GL_MODELVIEW_MATRIX);
    s.projection = matrix(GL_PROJECTION_MATRIX);
    return s;
}

// On the window and on another target, with odd state before, however
// many layers (none and a negative count included): the state afterwards
// is the exact blur's, with the framebuffer, the viewport and the source's
// binding as found.
TEST_F(SourceDetailBlur, LeavesTheStateAsTheExactBlurDoes)
{
    upload(showPicture("t055.000.png", opaque));
    for (bool onTarget : {false, true})
        for (int count : {-3, 0, 1, 41}) {
            SCOPED_TRACE((onTarget ? "on a target, " : "on the window, ") + std::to_string(count) + " layers");
            BlurState after[2];
            for (int fast = 0; fast < 2; fast++) {
                source.bind();
                if (onTarget) surface.begin();
                glViewport(3, 5, onTarget ? 700 : 60, onTarget ? 500 : 40);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glTranslatef(1, 2, 3);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glScalef(2, 3, 4);
                glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
                glDisable(GL_DEPTH_TEST);
                glDepthMask(GL_FALSE);
                glEnable(GL_BLEND);
                glBlendFunc(GL_ZERO, GL_SRC_COLOR);
                const BlurState before = blurState();
                if (fast) renderBlurAtSourceDetail(count, 0.05f, source.width, source.height);
                else renderBlur(count, 0.05f, source.width, source.height);
                after[fast] = blurState();
                EXPECT_EQ(after[fast].framebuffer, before.framebuffer);
                EXPECT_EQ(after[fast].viewport, before.viewport);
                EXPECT_EQ(after[fast].texture, static_cast<GLint>(source.texture));
                EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            }
            EXPECT_TRUE(after[1] == after[0]) << "the state differs from the exact blur's";
        }
}

}  // namespace
