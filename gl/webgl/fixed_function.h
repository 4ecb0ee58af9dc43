// The fixed-function OpenGL calls the show makes, on WebGL 2: a matrix
// stack, immediate-mode quads and client vertex arrays turned into buffers,
// 2D and rectangle textures modulated by the current colour, sphere-map
// texture generation, and framebuffer objects. Everything else (blending,
// depth, culling, the viewport, clearing) goes to WebGL as it is.
//
// Needs a current WebGL 2 context; vglInit prepares the layer on it.
#pragma once
#include <GLES3/gl3.h>

// The enums of desktop OpenGL that WebGL 2 lacks, with their desktop values.
#define GL_QUADS 0x0007
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_MODULATE 0x2100
#define GL_S 0x2000
#define GL_T 0x2001
#define GL_TEXTURE_GEN_MODE 0x2500
#define GL_SPHERE_MAP 0x2402
#define GL_TEXTURE_GEN_S 0x0C60
#define GL_TEXTURE_GEN_T 0x0C61
#define GL_VERTEX_ARRAY 0x8074
#define GL_NORMAL_ARRAY 0x8075
#define GL_TEXTURE_COORD_ARRAY 0x8078
#define GL_FRAMEBUFFER_EXT GL_FRAMEBUFFER
#define GL_RENDERBUFFER_EXT GL_RENDERBUFFER
#define GL_COLOR_ATTACHMENT0_EXT GL_COLOR_ATTACHMENT0
#define GL_DEPTH_ATTACHMENT_EXT GL_DEPTH_ATTACHMENT
#define GL_FRAMEBUFFER_BINDING_EXT GL_FRAMEBUFFER_BINDING
#define GL_TEXTURE_BINDING_RECTANGLE_ARB 0x84F6
#define GL_CURRENT_COLOR 0x0B00

// Prepares the layer on the current context: its shaders and buffers, and
// the state a new desktop context starts with (identity matrices, white,
// texturing off). Returns 0, or 1 when no WebGL 2 context is current.
int vglInit();
// "Missing GL version" for 1, the desktop loader's words for the same case.
const char* vglErrorString(int code);
// What stands for the extension loader's version in the start-up line: the
// page has no loader, only this layer.
const unsigned char* vglLoaderVersion(int name);

// Capabilities: GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_GEN_S
// and GL_TEXTURE_GEN_T are the layer's; the others are WebGL's.
void vglEnable(GLenum cap);
void vglDisable(GLenum cap);

void vglMatrixMode(GLenum mode);
void vglLoadIdentity();
void vglPushMatrix();
void vglPopMatrix();
void vglFrustum(double left, double right, double bottom, double top, double zNear, double zFar);
void vglRotatef(float angle, float x, float y, float z);
void vglRotated(double angle, double x, double y, double z);
void vglTranslatef(float x, float y, float z);
void vgluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
                double centerZ, double upX, double upY, double upZ);

// Immediate mode: GL_QUADS only, the only primitive the show begins.
void vglBegin(GLenum mode);
void vglEnd();
void vglVertex2f(float x, float y);
void vglVertex3f(float x, float y, float z);
void vglTexCoord2f(float s, float t);
void vglColor4f(float r, float g, float b, float a);
void vglColor4fv(const float* rgba);

// State queries: the current colour and the rectangle texture's binding
// are the layer's; every other name is WebGL's.
void vglGetIntegerv(GLenum name, GLint* values);
void vglGetFloatv(GLenum name, GLfloat* values);

// Client arrays of floats, drawn by vglDrawElements as GL_TRIANGLES.
void vglEnableClientState(GLenum array);
void vglDisableClientState(GLenum array);
void vglVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void vglTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void vglNormalPointer(GLenum type, GLsizei stride, const void* pointer);
void vglDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

// Textures: a rectangle texture is a 2D texture sampled with coordinates in
// texels. The environment is GL_MODULATE; texture generation is the sphere map.
void vglBindTexture(GLenum target, GLuint texture);
void vglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const void* pixels);
void vglTexParameteri(GLenum target, GLenum name, GLint value);
void vglTexEnvi(GLenum target, GLenum name, GLint value);
void vglTexGeni(GLenum coord, GLenum name, GLint value);

// Framebuffer objects; a colour attachment on the rectangle target attaches
// the texture's 2D image.
void vglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                             GLint level);
