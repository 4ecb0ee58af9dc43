#include "mesh/meshbase.h"
#include "support/mesh_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectNear(Vector got, Vector want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << what;
}

TEST(Normals, EmptyMeshStaysEmpty)
{
    TestMesh m;
    m.calculateNormals();
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_TRUE(m.triangles.empty());
}

TEST(Normals, SingleTriangleGetsItsFaceNormalAndArea)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    m.calculateNormals();
    expectNear(m.triangles[0].normal, {0, 0, 1}, "face");
    EXPECT_FLOAT_EQ(m.triangles[0].area, 0.5f);
    for (int i = 0; i < 3; i++) expectNear(m.vertices[i].normal, {0, 0, 1}, "vertex");
}

// Every face counts the same, whatever its size: two faces at a right angle
// (normals +z and +y) meeting on the x axis give their shared vertices the
// diagonal, for any pair of sizes.
TEST(Normals, FacesCountTheSameWhateverTheirSize)
{
    const float r = 1 / std::sqrt(2.0f);
    for (float a : {1.0f, 0.01f, 50.0f})
        for (float b : {1.0f, 7.0f, 0.001f}) {
            TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, a, 0}, {0, 0, b}}, {{0, 1, 2}, {0, 3, 1}});
            m.calculateNormals();
            expectNear(m.triangles[0].normal, {0, 0, 1}, "first face");
            expectNear(m.triangles[1].normal, {0, 1, 0}, "second face");
            EXPECT_FLOAT_EQ(m.triangles[0].area, 0.5f * a);
            EXPECT_FLOAT_EQ(m.triangles[1].area, 0.5f * b);
            expectNear(m.vertices[0].normal, {0, r, r}, "shared");
            expectNear(m.vertices[1].normal, {0, r, r}, "shared");
            expectNear(m.vertices[2].normal, {0, 0, 1}, "first only");
            expectNear(m.vertices[3].normal, {0, 1, 0}, "second only");
        }
}

// Vertices are matched by index: an unused vertex gets (1, 0, 0), and one at
// the same position as a used vertex is not influenced by it.
TEST(Normals, VerticesAreMatchedByIndexOnly)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
               {{0, 1, 2}, {3, 5, 4}});
    m.calculateNormals();
    expectNear(m.vertices[0].normal, {0, 0, 1}, "first face");
    expectNear(m.vertices[3].normal, {0, 1, 0}, "second face, same position as vertex 0");

    TestMesh unused({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
    unused.calculateNormals();
    expectNear(unused.vertices[3].normal, {1, 0, 0}, "unused");
}

// A degenerate face has area 0 and normal (1, 0, 0), and still adds that
// normal once per corner: three times for a face that names one vertex
// three times.
TEST(Normals, DegenerateFacesAddTheFallbackNormalPerCorner)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}, {{0, 1, 2}, {0, 0, 0}, {0, 1, 3}});
    m.calculateNormals();
    EXPECT_EQ(m.triangles[1].area, 0.0f);
    expectNear(m.triangles[1].normal, {1, 0, 0}, "repeated index");
    EXPECT_EQ(m.triangles[2].area, 0.0f);
    expectNear(m.triangles[2].normal, {1, 0, 0}, "collinear");
    // Vertex 0: (0,0,1) + 3 (1,0,0) + (1,0,0) = (4, 0, 1).
    const float l = std::sqrt(17.0f);
    expectNear(m.vertices[0].normal, {4 / l, 0, 1 / l}, "vertex 0");
    // Vertex 3 only in the collinear face.
    expectNear(m.vertices[3].normal, {1, 0, 0}, "vertex 3");
}

// Sums that cancel exactly fall back to (1, 0, 0); a second call recomputes
// from the positions as they are now.
TEST(Normals, CancellingSumsFallBackAndASecondCallRecomputes)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    m.calculateNormals();
    for (int i = 0; i < 3; i++) expectNear(m.vertices[i].normal, {1, 0, 0}, "cancelled");

    m.triangles.resize(1);
    m.vertices[2].position = {0, 0, 2};
    m.calculateNormals();
    expectNear(m.triangles[0].normal, {0, -1, 0}, "moved");
    EXPECT_FLOAT_EQ(m.triangles[0].area, 1.0f);
    for (int i = 0; i < 3; i++) expectNear(m.vertices[i].normal, {0, -1, 0}, "moved");
}

}  // namespace
