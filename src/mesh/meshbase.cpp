#include "mesh/meshbase.h"

#include <cassert>
#include <cstring>

void MeshBase::create(int vertexCap, int triangleCap)
{
    assert(vertexCap >= 0 && triangleCap >= 0);
    vertexCapacity = vertexCap;
    indexCapacity = 3 * triangleCap;
    vertices = new Vertex[vertexCapacity];
    std::memset(vertices, 0, sizeof(Vertex) * vertexCapacity);
    indices = new int32_t[indexCapacity];
    std::memset(indices, 0, sizeof(int32_t) * indexCapacity);
    // Nothing reads the records of a procedural mesh; they start as zeroes.
    triangles.assign(triangleCap, Triangle{});
}

int MeshBase::addVertex(Vector position, Vector normal, float u, float v)
{
    assert(vertexCount < vertexCapacity && "addVertex past the vertex capacity");
    if (vertexCount >= vertexCapacity) return -1;
    vertices[vertexCount] = Vertex{position, normal, u, v};
    return vertexCount++;
}

void MeshBase::addTriangle(int a, int b, int c)
{
    assert(indexCount + 3 <= indexCapacity && "addTriangle past the index capacity");
    if (indexCount + 3 > indexCapacity) return;
    indices[indexCount] = a;
    indices[indexCount + 1] = b;
    indices[indexCount + 2] = c;
    indexCount += 3;
}

void MeshBase::destroy()
{
    delete[] vertices;
    delete[] indices;
    vertices = nullptr;
    indices = nullptr;
    indexCount = 0;
    vertexCount = 0;
    indexCapacity = 0;
    vertexCapacity = 0;
    overSharedEdges = 0;
    hasAdjacency = false;
}

void MeshBase::render() {}
