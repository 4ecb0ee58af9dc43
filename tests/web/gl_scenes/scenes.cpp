#include "gl_scenes/scenes.h"

#include "base/gl.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

void perspective()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void clear(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// An RGB texture of `size` x `size` texels from a function of the texel.
template <typename Texel>
GLuint texture2D(int size, Texel texel)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            for (uint8_t c : texel(x, y)) pixels.push_back(c);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return name;
}

struct Rgb {
    uint8_t c[3];
    const uint8_t* begin() const { return c; }
    const uint8_t* end() const { return c + 3; }
};

// A tilted checkerboard, repeated twice, modulated by an orange colour.
void texturedQuad()
{
    static GLuint checker = texture2D(8, [](int x, int y) {
        return ((x / 2 + y / 2) % 2) ? Rgb{{240, 240, 240}} : Rgb{{uint8_t(30 * x), 40, uint8_t(200 - 20 * y)}};
    });
    clear(0.1f, 0.1f, 0.1f);
    perspective();
    glTranslatef(0.0f, 0.0f, -3.0f);
    glRotatef(-40.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, checker);
    glBegin(GL_QUADS);
    glColor4f(1.0f, 0.8f, 0.6f, 1.0f);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(2, 0);
    glVertex3f(1, -1, 0);
    glTexCoord2f(2, 2);
    glVertex3f(1, 1, 0);
    glTexCoord2f(0, 2);
    glVertex3f(-1, 1, 0);
    glEnd();
    glColor4f(1, 1, 1, 1);
}

// A sphere from client arrays (interleaved position, normal, texture
// coordinates as the show's meshes are), sphere-mapped with a gradient.
void sphereMappedMesh()
{
    struct Vertex {
        float position[3], normal[3], u, v;
    };
    static std::vector<Vertex> vertices;
    static std::vector<uint32_t> indices;
    static GLuint gradient = texture2D(16, [](int x, int y) {
        return Rgb{{uint8_t(16 * x), uint8_t(16 * y), uint8_t(255 - 8 * (x + y))}};
    });
    if (vertices.empty()) {
        const int rings = 10, segments = 16;
        for (int r = 0; r <= rings; r++) {
            for (int s = 0; s <= segments; s++) {
                float theta = static_cast<float>(M_PI) * r / rings, phi = 2.0f * static_cast<float>(M_PI) * s / segments;
                float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                vertices.push_back({{n[0], n[1], n[2]}, {n[0], n[1], n[2]}, 0.0f, 0.0f});
            }
        }
        for (int r = 0; r < rings; r++) {
            for (int s = 0; s < segments; s++) {
                uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
                for (uint32_t i : {a, a + 1, b, a + 1, b + 1, b}) indices.push_back(i);
            }
        }
    }
    clear(0.0f, 0.0f, 0.0f);
    perspective();
    gluLookAt(0.5, 1.0, 3.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(25.0f, 0.0f, 1.0f, 0.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gradient);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glFrontFace(GL_CW);  // the rings wind clockwise seen from outside
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), vertices[0].position);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), vertices[0].normal);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFrontFace(GL_CCW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

void quad(float x0, float y0, float x1, float y1, float z)
{
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
}

// Overlapping translucent and additive squares drawn into a framebuffer
// object with a rectangle colour texture and a depth buffer, then shown
// through that texture twice: whole, and added once more shifted.
void blendedLayersThroughFramebuffer()
{
    static GLuint framebuffer = 0, depth = 0, picture = 0;
    if (!framebuffer) {
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &depth);
        glGenTextures(1, &picture);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, picture);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, sceneSize, sceneSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, picture, 0);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, sceneSize, sceneSize);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    clear(0.1f, 0.1f, 0.3f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glColor4f(1.0f, 0.2f, 0.1f, 0.6f);
    quad(-0.8f, -0.8f, 0.3f, 0.3f, 0.2f);
    glColor4f(0.1f, 0.9f, 0.2f, 0.5f);
    quad(-0.3f, -0.3f, 0.8f, 0.8f, -0.2f);
    glColor4f(0.9f, 0.9f, 0.1f, 0.7f);  // behind the red one: hidden there
    quad(-0.9f, 0.1f, 0.0f, 0.9f, 0.5f);
    glEnd();
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.2f, 0.5f, 1.0f);
    quad(0.1f, -0.9f, 0.9f, 0.0f, 0.0f);
    glEnd();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    clear(0.0f, 0.0f, 0.0f);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, picture);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(sceneSize, 0);
    glVertex3f(1, -1, 0);
    glTexCoord2f(sceneSize, sceneSize);
    glVertex3f(1, 1, 0);
    glTexCoord2f(0, sceneSize);
    glVertex3f(-1, 1, 0);
    glEnd();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, 0.4f);
    glTexCoord2f(8, 8);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(sceneSize - 8, 8);
    glVertex3f(1, -1, 0);
    glTexCoord2f(sceneSize - 8, sceneSize - 8);
    glVertex3f(1, 1, 0);
    glTexCoord2f(8, sceneSize - 8);
    glVertex3f(-1, 1, 0);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

// A rectangle texture of 24 x 16 texels, sampled in texel coordinates, while
// 2D texturing is on too: the rectangle target takes precedence.
void rectangleTexture()
{
    static GLuint rect = 0, decoy = 0;
    if (!rect) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 24; x++)
                for (uint8_t c : {uint8_t(10 * x), uint8_t(16 * y), uint8_t((x ^ y) & 1 ? 255 : 60), uint8_t(255)})
                    pixels.push_back(c);
        glGenTextures(1, &rect);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, rect);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, 24, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        decoy = texture2D(2, [](int, int) { return Rgb{{255, 0, 255}}; });
    }
    clear(0.2f, 0.2f, 0.2f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, decoy);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, rect);
    glBegin(GL_QUADS);
    glColor4f(0.9f, 0.9f, 1.0f, 1.0f);
    glTexCoord2f(0, 0);
    glVertex2f(-0.9f, -0.6f);
    glTexCoord2f(24, 0);
    glVertex2f(0.9f, -0.6f);
    glTexCoord2f(24, 16);
    glVertex2f(0.9f, 0.6f);
    glTexCoord2f(0, 16);
    glVertex2f(-0.9f, 0.6f);
    glEnd();
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(1, 1, 1, 1);
}

}  // namespace

const GlScene glScenes[glSceneCount] = {
    {"textured_quad", texturedQuad},
    {"sphere_mapped_mesh", sphereMappedMesh},
    {"blended_layers_through_framebuffer", blendedLayersThroughFramebuffer},
    {"rectangle_texture", rectangleTexture},
};
