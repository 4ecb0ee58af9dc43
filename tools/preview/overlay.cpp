#include "preview/overlay.h"

#include "base/frame.h"
#include "base/gl.h"
#include "preview/player.h"

#include <GL/freeglut.h>

#include <cstdio>

void drawOverlay()
{
    const preview::Status s = preview::status();
    char text[160];
    int n = std::snprintf(text, sizeof text, "%8.3f s  %s  %.1f ms", s.seconds, s.entry, s.frameMs);
    if (s.paused && n > 0 && n < static_cast<int>(sizeof text))
        n += std::snprintf(text + n, sizeof text - n, "  paused");
    if (s.looping && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, "  loop %.3f-%.3f s", s.loopStart, s.loopEnd);

    void* font = GLUT_BITMAP_8_BY_13;
    const int w = static_cast<int>(screenWidth), h = static_cast<int>(screenHeight);
    const int textWidth = glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text));
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, w, 0, h);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glRecti(4, h - 24, 16 + textWidth, h - 4);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glRasterPos2i(10, h - 18);
    glutBitmapString(font, reinterpret_cast<const unsigned char*>(text));
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
