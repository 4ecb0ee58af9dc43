// Small meshes built in tests the way the 3DS reader builds them: vertex
// positions, an index array and one triangle record per face.
#pragma once
#include "mesh/meshbase.h"

#include <array>
#include <vector>

using FaceIndices = std::array<int, 3>;

// Replaces the mesh's arrays and records with the given positions and faces
// (vertex capacity and count = positions, index capacity and count = 3 per
// face). Normals, texture coordinates and neighbour fields are zero.
inline void fillMesh(MeshBase& mesh, const std::vector<Vector>& positions,
                     const std::vector<FaceIndices>& faces)
{
    mesh.destroy();
    mesh.create(int(positions.size()), int(faces.size()));
    for (const Vector& p : positions) mesh.addVertex(p, {0, 0, 0}, 0, 0);
    for (size_t f = 0; f < faces.size(); f++) {
        mesh.addTriangle(faces[f][0], faces[f][1], faces[f][2]);
        for (int k = 0; k < 3; k++) mesh.triangles[f].vertex[k] = faces[f][k];
    }
}

// A mesh that releases its arrays when it goes out of scope.
struct TestMesh : MeshBase {
    TestMesh() = default;
    TestMesh(const std::vector<Vector>& positions, const std::vector<FaceIndices>& faces)
    {
        fillMesh(*this, positions, faces);
    }
    ~TestMesh() { destroy(); }
};
