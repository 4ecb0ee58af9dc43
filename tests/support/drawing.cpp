#include "support/drawing.h"

#include "assets/render_state.h"
#include "support/gl_context.h"

namespace testgl {

MaterialPtr solidMaterial(uint8_t r, uint8_t g, uint8_t b)
{
    Bitmap* image = makeBitmap(1, 1, 24, [&](unsigned, unsigned) {
        return std::array<uint8_t, 4>{r, g, b, 255};
    });
    MaterialPtr m{SR::createMaterial(image, nullptr, 0)};
    delete image;
    return m;
}

namespace {

void fillBuffers(float r, float g, float b, double depth, std::initializer_list<GLuint> targets)
{
    glClearColor(r, g, b, 1.0f);
    glClearDepth(depth);
    for (GLuint target : targets) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
}

}  // namespace

PicturesOverHeldBuffers picturesOverHeldBuffers(const std::function<void()>& draw,
                                                std::initializer_list<GLuint> targets)
{
    PicturesOverHeldBuffers pictures;
    fillBuffers(0, 0, 0, 1.0, targets);
    draw();
    pictures.overBlack = readBack();
    fillBuffers(1, 0, 1, 0.0, targets);
    draw();
    pictures.overMagenta = readBack();
    return pictures;
}

void makeQuad(Mesh& mesh, bool counterClockwise, Vector normal, float z)
{
    mesh.create(4, 2);
    mesh.addVertex({-1, -1, z}, normal, 0, 0);
    mesh.addVertex({1, -1, z}, normal, 1, 0);
    mesh.addVertex({1, 1, z}, normal, 1, 1);
    mesh.addVertex({-1, 1, z}, normal, 0, 1);
    if (counterClockwise) {
        mesh.addTriangle(0, 1, 2);
        mesh.addTriangle(0, 2, 3);
    } else {
        mesh.addTriangle(0, 2, 1);
        mesh.addTriangle(0, 3, 2);
    }
}

void expectClientArraysOff()
{
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

}  // namespace testgl
