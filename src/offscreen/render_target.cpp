#include "offscreen/render_target.h"

#include "base/exit.h"
#include "base/gl.h"

namespace {

// The framebuffer entry points are null without the extension; calling them
// would crash far from the cause, so a driver without either extension ends
// the program here with a message that names it.
void requireExtensions()
{
    if (!GLEW_EXT_framebuffer_object)
        FAIL("Render target: the OpenGL driver lacks GL_EXT_framebuffer_object.\n");
    if (!GLEW_ARB_texture_rectangle)
        FAIL("Render target: the OpenGL driver lacks GL_ARB_texture_rectangle.\n");
}

}  // namespace

// Leaves the colour texture bound to the rectangle target and the depth
// renderbuffer bound; framebuffer completeness is not checked.
int RenderTarget::create(int width, int height, int)
{
    requireExtensions();
    this->width = width;
    this->height = height;
    glGenFramebuffersEXT(1, &framebuffer);
    glGenRenderbuffersEXT(1, &depthBuffer);
    glGenTextures(1, &texture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);

    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, width, height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                              GL_TEXTURE_RECTANGLE_ARB, texture, 0);

    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                 GL_RENDERBUFFER_EXT, depthBuffer);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return 1;
}

void RenderTarget::begin()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

// The rectangle target takes precedence over GL_TEXTURE_2D, so the picture
// is sampled even though 2D texturing stays on.
void RenderTarget::bind()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
}

void RenderTarget::end()
{
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}
