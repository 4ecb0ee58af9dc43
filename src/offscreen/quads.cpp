#include "offscreen/quads.h"

#include "base/gl.h"
#include "base/frame.h"

namespace {

// The rectangle in normalised device coordinates; the window size, not the
// viewport, sets the scale.
struct Corners {
    float x0, y0, x1, y1;
};

Corners placeRect(float x, float y, float width, float height)
{
    Corners c;
    c.x0 = 2.0f * x / screenWidth - 1.0f;
    c.y0 = 1.0f - 2.0f * y / screenHeight;
    c.x1 = c.x0 + 2.0f * width / screenWidth;
    c.y1 = c.y0 - 2.0f * height / screenHeight;
    return c;
}

}  // namespace

void pushScreenSpace()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popScreenSpace()
{
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void drawBitmap(float x, float y, float width, float height,
                float uSpan, float vSpan, float u, float v)
{
    Corners c = placeRect(x, y, width, height);
    pushScreenSpace();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Counter-clockwise on screen, so the quad survives back-face culling.
    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(u, v);
    glVertex3f(c.x0, c.y0, 0);
    glTexCoord2f(u, v + vSpan);
    glVertex3f(c.x0, c.y1, 0);
    glTexCoord2f(u + uSpan, v + vSpan);
    glVertex3f(c.x1, c.y1, 0);
    glTexCoord2f(u + uSpan, v);
    glVertex3f(c.x1, c.y0, 0);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    popScreenSpace();
}

void drawBlock(float x, float y, float width, float height,
               float r, float g, float b, float a)
{
    Corners c = placeRect(x, y, width, height);
    pushScreenSpace();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor4f(r, g, b, a);
    glVertex3f(c.x0, c.y0, 0);
    glColor4f(r, g, b, a);
    glVertex3f(c.x0, c.y1, 0);
    glColor4f(r, g, b, a);
    glVertex3f(c.x1, c.y1, 0);
    glColor4f(r, g, b, a);
    glVertex3f(c.x1, c.y0, 0);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    popScreenSpace();
}

void viewportQuad(float d, float width, float height)
{
    glTexCoord2f(width * d, height * (1.0f - d));
    glVertex2f(-1.0f, 1.0f);
    glTexCoord2f(width * d, height * d);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(width * (1.0f - d), height * d);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(width * (1.0f - d), height * (1.0f - d));
    glVertex2f(1.0f, 1.0f);
}
