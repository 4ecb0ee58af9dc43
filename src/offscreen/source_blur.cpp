#include "offscreen/source_blur.h"

#include "base/gl.h"
#include "offscreen/exact_blur.h"
#include "offscreen/quads.h"

#include <algorithm>
#include <cmath>

namespace {

// The intermediate target: a framebuffer with a rectangle colour texture
// of the blur's last size, made on first use and resized when the size
// changes. No depth: the layers are drawn without depth test.
struct Intermediate {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0, height = 0;  // pixels; 0 before the first use
    bool halfFloat = false;     // the texture's channels: 16-bit floats or 8 bits
};
Intermediate intermediate;

void prepareIntermediate(DetailSize size, bool halfFloat)
{
    if (!intermediate.framebuffer) {
        glGenFramebuffersEXT(1, &intermediate.framebuffer);
        glGenTextures(1, &intermediate.texture);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, intermediate.framebuffer);
    if (size.width == intermediate.width && size.height == intermediate.height &&
        halfFloat == intermediate.halfFloat)
        return;
    intermediate.width = size.width, intermediate.height = size.height;
    intermediate.halfFloat = halfFloat;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, intermediate.texture);
    // The source's format and filter. 8 bits a channel, so the layers
    // round and saturate as they do on the window: each layer's sum is
    // rounded to a level there, and a deeper intermediate would miss that
    // rounding's bias (about 43 dB from the exact drawing at any size).
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, halfFloat ? GL_RGBA16F : GL_RGBA, size.width, size.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                              intermediate.texture, 0);
}

// Clears the intermediate to transparent black, keeping the clear colour.
void clearIntermediate()
{
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

// Adds the intermediate's picture once over the viewport: colour and alpha
// as the layers would have added them, saturating where they would.
void stretchIntermediate()
{
    const float w = static_cast<float>(intermediate.width), h = static_cast<float>(intermediate.height);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, intermediate.texture);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    pushScreenSpace();
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    viewportQuad(0.0f, w, h);
    glEnd();
    popScreenSpace();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace

DetailSize sourceDetailSize(int width, int height, int viewportWidth, int viewportHeight, float scale)
{
    auto scaled = [scale](int source, int viewport) {
        int wanted = static_cast<int>(std::ceil(scale * static_cast<float>(source)));
        return std::max(1, std::min(wanted, viewport));
    };
    return {scaled(width, viewportWidth), scaled(height, viewportHeight)};
}

void renderBlurAtSourceDetail(int count, float spread, int width, int height, DetailOptions options)
{
    GLint viewport[4], framebuffer = 0, source = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (count <= 0 || viewport[2] <= 0 || viewport[3] <= 0)
        return renderBlur(count, spread, width, height);  // nothing to draw
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &source);

    prepareIntermediate(sourceDetailSize(width, height, viewport[2], viewport[3], options.scale),
                        options.halfFloat);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(source));
    glViewport(0, 0, intermediate.width, intermediate.height);
    clearIntermediate();
    renderBlur(count, spread, width, height);
    GLfloat colour[4];  // the last layer's, which renderBlur leaves current
    glGetFloatv(GL_CURRENT_COLOR, colour);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    stretchIntermediate();
    glColor4fv(colour);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(source));
}

void renderBlurAtSourceDetail(int count, float spread, int width, int height)
{
    renderBlurAtSourceDetail(count, spread, width, height, DetailOptions{});
}
