#include "fixed_function.h"

#include "matrix.h"
#include "shaders.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// One vertex as immediate mode records it and as the buffers carry it.
struct Vertex {
    float position[3];
    float color[4];
    float texCoord[2];
    float normal[3];
};
static_assert(sizeof(Vertex) == 12 * sizeof(float), "the vertex attributes read packed floats");

struct ClientArray {
    bool enabled = false;
    GLint size = 0;            // floats per element
    GLsizei stride = 0;        // bytes from one element to the next; 0: packed
    const void* pointer = nullptr;
    GLuint buffer = 0;         // what the elements in use are copied into per draw
};

struct TextureSize {
    int width = 0, height = 0;  // texels; 0 until an image is given
};

struct Layer {
    bool ready = false;
    MatrixStack modelview, projection;
    MatrixStack* current = &modelview;

    float color[4] = {1, 1, 1, 1};
    float texCoord[2] = {0, 0};
    float normal[3] = {0, 0, 1};

    bool texture2D = false, textureRect = false;
    bool genS = false, genT = false;     // texture generation enabled per coordinate
    bool sphereS = false, sphereT = false;  // its mode is the sphere map
    GLuint bound2D = 0, boundRect = 0;
    std::unordered_map<GLuint, TextureSize> sizes;

    bool inBegin = false;
    std::vector<Vertex> immediate;   // the vertices since glBegin
    std::vector<Vertex> triangles;   // the quads split into triangles
    GLuint immediateBuffer = 0;

    ClientArray vertexArray, texCoordArray, normalArray;
    GLuint indexBuffer = 0;

    ProgramFamily programs;
};
Layer layer;

enum Attribute : GLuint { positionAttr = 0, colorAttr = 1, texCoordAttr = 2, normalAttr = 3 };

// The texture a draw samples: the rectangle target takes precedence over the
// 2D one, as on the desktop; a name without an image samples nothing.
struct Sampling {
    GLuint texture = 0;
    float scaleS = 1, scaleT = 1;  // texture coordinates to WebGL's 0..1
};

Sampling sampling()
{
    Sampling s;
    GLuint name = layer.textureRect ? layer.boundRect : layer.texture2D ? layer.bound2D : 0;
    if (name == 0) return s;
    auto found = layer.sizes.find(name);
    if (found == layer.sizes.end() || found->second.width == 0) return s;
    s.texture = name;
    if (layer.textureRect) {
        s.scaleS = 1.0f / found->second.width;
        s.scaleT = 1.0f / found->second.height;
    }
    return s;
}

// Chooses the program for the state of the draw, binds the texture it samples
// and sets the uniforms. Returns whether normals are read.
bool prepareDraw()
{
    Sampling s = sampling();
    bool textured = s.texture != 0;
    bool sphereMap = textured && layer.genS && layer.genT && layer.sphereS && layer.sphereT;
    const Program& program = layer.programs.select(textured, sphereMap);
    glUseProgram(program.id);
    const Matrix& mv = layer.modelview.top();
    glUniformMatrix4fv(program.modelview, 1, GL_FALSE, mv.m);
    glUniformMatrix4fv(program.projection, 1, GL_FALSE, layer.projection.top().m);
    if (textured) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glUniform2f(program.texScale, s.scaleS, s.scaleT);
    }
    if (sphereMap) {
        float normalMatrix[9];
        mv.normalMatrix(normalMatrix);
        glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, normalMatrix);
    }
    return sphereMap;
}

// Puts the real 2D binding back to what the show bound to the target, so
// that image and parameter calls reach the right texture.
void bindForUpdate(GLenum target)
{
    glBindTexture(GL_TEXTURE_2D, target == GL_TEXTURE_RECTANGLE_ARB ? layer.boundRect : layer.bound2D);
}

void flushQuads()
{
    const std::vector<Vertex>& quads = layer.immediate;
    layer.triangles.clear();
    for (size_t q = 0; q + 3 < quads.size(); q += 4) {
        for (int corner : {0, 1, 2, 0, 2, 3}) layer.triangles.push_back(quads[q + corner]);
    }
    if (layer.triangles.empty()) return;
    bool normals = prepareDraw();
    glBindBuffer(GL_ARRAY_BUFFER, layer.immediateBuffer);
    glBufferData(GL_ARRAY_BUFFER, layer.triangles.size() * sizeof(Vertex), layer.triangles.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(positionAttr);
    glVertexAttribPointer(positionAttr, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, position));
    glEnableVertexAttribArray(colorAttr);
    glVertexAttribPointer(colorAttr, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, color));
    glEnableVertexAttribArray(texCoordAttr);
    glVertexAttribPointer(texCoordAttr, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, texCoord));
    if (normals) {
        glEnableVertexAttribArray(normalAttr);
        glVertexAttribPointer(normalAttr, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, normal));
    } else {
        glDisableVertexAttribArray(normalAttr);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(layer.triangles.size()));
}

// Copies elements 0..count-1 of a client array into its buffer and points the
// attribute at it, or gives the attribute the current value (`currentSize`
// floats) when the array is off.
void feedArray(ClientArray& array, GLuint attribute, GLsizei count, const float* current, int currentSize)
{
    if (!array.enabled || !array.pointer) {
        glDisableVertexAttribArray(attribute);
        float value[4] = {0, 0, 0, 1};
        std::copy_n(current, currentSize, value);
        glVertexAttrib4fv(attribute, value);
        return;
    }
    const GLsizei elementBytes = array.size * static_cast<GLsizei>(sizeof(float));
    const GLsizei stride = array.stride ? array.stride : elementBytes;
    const size_t bytes = static_cast<size_t>(count - 1) * stride + elementBytes;
    glBindBuffer(GL_ARRAY_BUFFER, array.buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, array.pointer, GL_STREAM_DRAW);
    glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(attribute, array.size, GL_FLOAT, GL_FALSE, stride, nullptr);
}

}  // namespace

int vglInit()
{
    if (emscripten_webgl_get_current_context() == 0) return 1;
    if (layer.ready) return 0;
    layer.programs.build();
    GLuint buffers[5];
    glGenBuffers(5, buffers);
    layer.immediateBuffer = buffers[0];
    layer.vertexArray.buffer = buffers[1];
    layer.texCoordArray.buffer = buffers[2];
    layer.normalArray.buffer = buffers[3];
    layer.indexBuffer = buffers[4];
    layer.ready = true;
    return 0;
}

const char* vglErrorString(int code)
{
    return code == 0 ? "No error" : "Missing GL version";
}

const unsigned char* vglLoaderVersion(int)
{
    return reinterpret_cast<const unsigned char*>("none (fixed-function layer on WebGL 2)");
}

void vglEnable(GLenum cap)
{
    switch (cap) {
    case GL_TEXTURE_2D: layer.texture2D = true; break;
    case GL_TEXTURE_RECTANGLE_ARB: layer.textureRect = true; break;
    case GL_TEXTURE_GEN_S: layer.genS = true; break;
    case GL_TEXTURE_GEN_T: layer.genT = true; break;
    default: glEnable(cap);
    }
}

void vglDisable(GLenum cap)
{
    switch (cap) {
    case GL_TEXTURE_2D: layer.texture2D = false; break;
    case GL_TEXTURE_RECTANGLE_ARB: layer.textureRect = false; break;
    case GL_TEXTURE_GEN_S: layer.genS = false; break;
    case GL_TEXTURE_GEN_T: layer.genT = false; break;
    default: glDisable(cap);
    }
}

void vglMatrixMode(GLenum mode)
{
    assert(mode == GL_MODELVIEW || mode == GL_PROJECTION);
    layer.current = mode == GL_PROJECTION ? &layer.projection : &layer.modelview;
}

void vglLoadIdentity() { layer.current->top() = Matrix(); }
void vglPushMatrix() { layer.current->push(); }
void vglPopMatrix() { layer.current->pop(); }

void vglFrustum(double left, double right, double bottom, double top, double zNear, double zFar)
{
    layer.current->top() *= Matrix::frustum(left, right, bottom, top, zNear, zFar);
}

void vglRotatef(float angle, float x, float y, float z)
{
    layer.current->top() *= Matrix::rotation(angle, x, y, z);
}

void vglRotated(double angle, double x, double y, double z)
{
    layer.current->top() *= Matrix::rotation(static_cast<float>(angle), static_cast<float>(x),
                                             static_cast<float>(y), static_cast<float>(z));
}

void vglTranslatef(float x, float y, float z)
{
    layer.current->top() *= Matrix::translation(x, y, z);
}

void vgluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                double upX, double upY, double upZ)
{
    layer.current->top() *= Matrix::lookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void vglBegin(GLenum mode)
{
    assert(mode == GL_QUADS && !layer.inBegin);
    (void)mode;
    layer.inBegin = true;
    layer.immediate.clear();
}

void vglEnd()
{
    assert(layer.inBegin);
    layer.inBegin = false;
    flushQuads();
}

void vglVertex3f(float x, float y, float z)
{
    Vertex v;
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    std::copy_n(layer.color, 4, v.color);
    std::copy_n(layer.texCoord, 2, v.texCoord);
    std::copy_n(layer.normal, 3, v.normal);
    layer.immediate.push_back(v);
}

void vglVertex2f(float x, float y) { vglVertex3f(x, y, 0.0f); }

void vglTexCoord2f(float s, float t)
{
    layer.texCoord[0] = s, layer.texCoord[1] = t;
}

void vglColor4f(float r, float g, float b, float a)
{
    layer.color[0] = r, layer.color[1] = g, layer.color[2] = b, layer.color[3] = a;
}

void vglColor4fv(const float* rgba)
{
    vglColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void vglGetIntegerv(GLenum name, GLint* values)
{
    if (name == GL_TEXTURE_BINDING_RECTANGLE_ARB) values[0] = static_cast<GLint>(layer.boundRect);
    else glGetIntegerv(name, values);
}

void vglGetFloatv(GLenum name, GLfloat* values)
{
    if (name == GL_CURRENT_COLOR) std::copy_n(layer.color, 4, values);
    else glGetFloatv(name, values);
}

namespace {

ClientArray& clientArray(GLenum array)
{
    switch (array) {
    case GL_TEXTURE_COORD_ARRAY: return layer.texCoordArray;
    case GL_NORMAL_ARRAY: return layer.normalArray;
    default: assert(array == GL_VERTEX_ARRAY); return layer.vertexArray;
    }
}

void setPointer(ClientArray& array, GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    assert(type == GL_FLOAT);
    (void)type;
    array.size = size;
    array.stride = stride;
    array.pointer = pointer;
}

}  // namespace

void vglEnableClientState(GLenum array) { clientArray(array).enabled = true; }
void vglDisableClientState(GLenum array) { clientArray(array).enabled = false; }

void vglVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    setPointer(layer.vertexArray, size, type, stride, pointer);
}

void vglTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    setPointer(layer.texCoordArray, size, type, stride, pointer);
}

void vglNormalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    setPointer(layer.normalArray, 3, type, stride, pointer);
}

// Copies the indices and the vertices up to the largest index into buffers
// and draws them; the client arrays themselves never leave the heap.
void vglDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    assert(mode == GL_TRIANGLES && type == GL_UNSIGNED_INT);
    (void)mode, (void)type;
    if (count <= 0 || !indices || !layer.vertexArray.enabled || !layer.vertexArray.pointer) return;
    const uint32_t* index = static_cast<const uint32_t*>(indices);
    const GLsizei vertices = static_cast<GLsizei>(*std::max_element(index, index + count)) + 1;
    bool normals = prepareDraw();
    feedArray(layer.vertexArray, positionAttr, vertices, nullptr, 0);
    feedArray(layer.texCoordArray, texCoordAttr, vertices, layer.texCoord, 2);
    if (normals) feedArray(layer.normalArray, normalAttr, vertices, layer.normal, 3);
    else glDisableVertexAttribArray(normalAttr);
    glDisableVertexAttribArray(colorAttr);
    glVertexAttrib4fv(colorAttr, layer.color);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * sizeof(uint32_t), indices, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

void vglBindTexture(GLenum target, GLuint texture)
{
    if (target == GL_TEXTURE_RECTANGLE_ARB) layer.boundRect = texture;
    else layer.bound2D = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void vglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const void* pixels)
{
    bindForUpdate(target);
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, border, format, type, pixels);
    GLuint name = target == GL_TEXTURE_RECTANGLE_ARB ? layer.boundRect : layer.bound2D;
    if (level == 0 && name != 0) layer.sizes[name] = {width, height};
    if (target == GL_TEXTURE_RECTANGLE_ARB) {
        // A rectangle texture has no mipmaps and does not repeat.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void vglTexParameteri(GLenum target, GLenum name, GLint value)
{
    bindForUpdate(target);
    glTexParameteri(GL_TEXTURE_2D, name, value);
}

void vglTexEnvi(GLenum target, GLenum name, GLint value)
{
    assert(target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_MODE && value == GL_MODULATE);
    (void)target, (void)name, (void)value;
}

void vglTexGeni(GLenum coord, GLenum name, GLint value)
{
    assert(name == GL_TEXTURE_GEN_MODE);
    (void)name;
    bool sphere = value == GL_SPHERE_MAP;
    if (coord == GL_S) layer.sphereS = sphere;
    if (coord == GL_T) layer.sphereT = sphere;
}

void vglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                             GLint level)
{
    (void)textarget;
    glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
}
