// What the show's sources see as OpenGL, GLU and GLEW in the browser: the
// names they call, mapped onto the fixed-function layer or straight onto
// WebGL 2 where the two agree.
#pragma once
#include "fixed_function.h"

#define glEnable vglEnable
#define glDisable vglDisable
#define glMatrixMode vglMatrixMode
#define glLoadIdentity vglLoadIdentity
#define glPushMatrix vglPushMatrix
#define glPopMatrix vglPopMatrix
#define glFrustum vglFrustum
#define glRotatef vglRotatef
#define glRotated vglRotated
#define glTranslatef vglTranslatef
#define gluLookAt vgluLookAt
#define glBegin vglBegin
#define glEnd vglEnd
#define glVertex2f vglVertex2f
#define glVertex3f vglVertex3f
#define glTexCoord2f vglTexCoord2f
#define glColor4f vglColor4f
#define glColor4fv vglColor4fv
#define glGetIntegerv vglGetIntegerv
#define glGetFloatv vglGetFloatv
#define glEnableClientState vglEnableClientState
#define glDisableClientState vglDisableClientState
#define glVertexPointer vglVertexPointer
#define glTexCoordPointer vglTexCoordPointer
#define glNormalPointer vglNormalPointer
#define glDrawElements vglDrawElements
#define glBindTexture vglBindTexture
#define glTexImage2D vglTexImage2D
#define glTexParameteri vglTexParameteri
#define glTexEnvi vglTexEnvi
#define glTexGeni vglTexGeni

// Framebuffer objects are core in WebGL 2.
#define glGenFramebuffersEXT glGenFramebuffers
#define glBindFramebufferEXT glBindFramebuffer
#define glGenRenderbuffersEXT glGenRenderbuffers
#define glBindRenderbufferEXT glBindRenderbuffer
#define glRenderbufferStorageEXT glRenderbufferStorage
#define glFramebufferRenderbufferEXT glFramebufferRenderbuffer
#define glFramebufferTexture2DEXT vglFramebufferTexture2D

// The extension loader: initialising it prepares the layer; the two
// extensions the render target asks for are always there.
#define GLEW_OK 0
#define glewInit vglInit
#define glewGetErrorString vglErrorString
#define GLEW_VERSION 1
#define glewGetString vglLoaderVersion
#define GLEW_EXT_framebuffer_object 1
#define GLEW_ARB_texture_rectangle 1
