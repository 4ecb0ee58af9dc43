#include "mesh/meshbase.h"

#include <cassert>

namespace {

bool namesVerticesOf(const Triangle& t, int vertexCount)
{
    for (int k = 0; k < 3; k++)
        if (t.vertex[k] < 0 || t.vertex[k] >= vertexCount) return false;
    return true;
}

}  // namespace

// Every face counts the same in a vertex normal, whatever its size or corner
// angle; a vertex named twice by one face receives its normal twice.
// Vertices are matched by index only. A record naming a vertex the mesh does
// not have (the reader never keeps one) is left unchanged and adds nothing.
void MeshBase::calculateNormals()
{
    for (int i = 0; i < vertexCount; i++) vertices[i].normal = {0, 0, 0};

    for (Triangle& t : triangles) {
        bool valid = namesVerticesOf(t, vertexCount);
        assert(valid && "triangle record names a missing vertex");
        if (!valid) continue;
        Vector p0 = vertices[t.vertex[0]].position;
        Vector p1 = vertices[t.vertex[1]].position;
        Vector p2 = vertices[t.vertex[2]].position;
        Vector n = cross(p1 - p0, p2 - p0);
        t.area = 0.5f * length(n);
        t.normal = normalize(n);
        for (int k = 0; k < 3; k++) vertices[t.vertex[k]].normal += t.normal;
    }

    for (int i = 0; i < vertexCount; i++) vertices[i].normal = normalize(vertices[i].normal);
}
