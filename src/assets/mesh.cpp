#include "assets/mesh.h"

#include "assets/file.h"
#include "base/gl.h"

#include <cstddef>

namespace {

// Address of one field of the first vertex, for an interleaved array
// pointer; null while the mesh has no vertex array.
const void* firstField(const Vertex* vertices, size_t offset)
{
    return vertices ? reinterpret_cast<const char*>(vertices) + offset : nullptr;
}

}  // namespace

// Draws with client arrays straight from the interleaved vertex array. A mesh
// without a material draws nothing and leaves every state alone.
void Mesh::render()
{
    if (!material) return;
    bool twoSided = (flags & 1) != 0;
    bool sendNormals = material->sphereMap != 0;
    const GLsizei stride = sizeof(Vertex);

    if (twoSided) glDisable(GL_CULL_FACE);
    material->enable();

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (sendNormals) glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, firstField(vertices, offsetof(Vertex, position)));
    glTexCoordPointer(2, GL_FLOAT, stride, firstField(vertices, offsetof(Vertex, u)));
    if (sendNormals) glNormalPointer(GL_FLOAT, stride, firstField(vertices, offsetof(Vertex, normal)));

    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);

    if (sendNormals) glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    material->disable();
    if (twoSided) glEnable(GL_CULL_FACE);
}

void deleteMesh(Mesh*& mesh)
{
    if (!mesh) return;
    mesh->destroy();
    delete mesh;
    mesh = nullptr;
}

Mesh* loadMesh(char* path, char* name, float a, float b)
{
    int size = 0;
    unsigned char* file = loadFile(path, size);
    if (!file) return nullptr;
    Mesh* mesh = new Mesh;
    // A file without the object gives an empty mesh, by design silently.
    mesh->load(file, size, name, a, b);
    delete[] file;
    return mesh;
}
