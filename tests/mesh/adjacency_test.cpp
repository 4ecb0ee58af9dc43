#include "mesh/meshbase.h"
#include "support/mesh_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct EdgeRow {
    int minVertex, maxVertex, firstTriangle, secondTriangle;
};

void expectEdges(const MeshBase& m, const std::vector<EdgeRow>& want)
{
    ASSERT_EQ(m.edges.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.edges[i].minVertex, want[i].minVertex);
        EXPECT_EQ(m.edges[i].maxVertex, want[i].maxVertex);
        EXPECT_EQ(m.edges[i].firstTriangle, want[i].firstTriangle);
        EXPECT_EQ(m.edges[i].secondTriangle, want[i].secondTriangle);
    }
}

std::string report(int edges, int interior, int boundary, int overShared)
{
    return "calculating polygon adjacency\nedges " + std::to_string(edges) + " interior edges " +
           std::to_string(interior) + " boundary edges " + std::to_string(boundary) +
           "\nedges shared by more than 2 triangles: " + std::to_string(overShared) + "\n";
}

std::string adjacencyOutput(MeshBase& m)
{
    testing::internal::CaptureStdout();
    m.calculateAdjacency();
    return testing::internal::GetCapturedStdout();
}

// Every linked slot is linked back from the neighbour's named slot, and both
// slots join the same two vertices.
void expectLinkedBothWays(const MeshBase& m)
{
    for (size_t t = 0; t < m.triangles.size(); t++)
        for (int i = 0; i < 3; i++) {
            const Triangle& tri = m.triangles[t];
            int s = tri.neighbor[i];
            if (s < 0) continue;
            int k = tri.neighborEdge[i];
            ASSERT_TRUE(k >= 0 && k < 3) << t << "/" << i;
            const Triangle& other = m.triangles[s];
            EXPECT_EQ(other.neighbor[k], int(t)) << t << "/" << i;
            EXPECT_EQ(other.neighborEdge[k], i) << t << "/" << i;
            int a = tri.vertex[i], b = tri.vertex[(i + 1) % 3];
            int c = other.vertex[k], d = other.vertex[(k + 1) % 3];
            EXPECT_TRUE((a == c && b == d) || (a == d && b == c)) << t << "/" << i;
        }
}

TEST(Adjacency, EmptyMeshReportsZeroesOnceAndSetsTheFlag)
{
    TestMesh m;
    EXPECT_EQ(adjacencyOutput(m), report(0, 0, 0, 0));
    EXPECT_TRUE(m.hasAdjacency);
    EXPECT_TRUE(m.edges.empty());
    EXPECT_EQ(adjacencyOutput(m), "");
}

TEST(Adjacency, SingleTriangleHasThreeBoundaryEdgesInOrder)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(adjacencyOutput(m), report(3, 0, 3, 0));
    expectEdges(m, {{0, 1, 0, -1}, {0, 2, 0, -1}, {1, 2, 0, -1}});
    for (int i = 0; i < 3; i++) EXPECT_EQ(m.triangles[0].neighbor[i], -1);
}

TEST(Adjacency, TwoTrianglesShareOneEdgeLinkedBothWays)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    EXPECT_EQ(adjacencyOutput(m), report(5, 1, 4, 0));
    expectEdges(m, {{0, 1, 0, -1}, {0, 2, 0, -1}, {1, 2, 0, 1}, {1, 3, 1, -1}, {2, 3, 1, -1}});
    const Triangle& t0 = m.triangles[0];
    const Triangle& t1 = m.triangles[1];
    EXPECT_EQ(t0.neighbor[0], -1);
    EXPECT_EQ(t0.neighbor[1], 1);
    EXPECT_EQ(t0.neighborEdge[1], 0);
    EXPECT_EQ(t0.neighbor[2], -1);
    EXPECT_EQ(t1.neighbor[0], 0);
    EXPECT_EQ(t1.neighborEdge[0], 1);
    EXPECT_EQ(t1.neighbor[1], -1);
    EXPECT_EQ(t1.neighbor[2], -1);
}

TEST(Adjacency, ClosedTetrahedronHasOnlyInteriorEdges)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
    EXPECT_EQ(adjacencyOutput(m), report(6, 6, 0, 0));
    EXPECT_EQ(m.overSharedEdges, 0);
    for (const Triangle& t : m.triangles)
        for (int i = 0; i < 3; i++) EXPECT_GE(t.neighbor[i], 0);
    expectLinkedBothWays(m);
}

// The first two triangles on an edge are linked; the third only counts, and
// a fourth counts again (occurrences, not edges).
TEST(Adjacency, ThirdAndLaterTrianglesOnAnEdgeAreCountedNotLinked)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
               {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}});
    std::string out = adjacencyOutput(m);
    EXPECT_EQ(m.overSharedEdges, 2);
    EXPECT_EQ(out, report(9, 1, 8, 2));
    EXPECT_EQ(m.edges[0].minVertex, 0);
    EXPECT_EQ(m.edges[0].maxVertex, 1);
    EXPECT_EQ(m.edges[0].firstTriangle, 0);
    EXPECT_EQ(m.edges[0].secondTriangle, 1);
    EXPECT_EQ(m.triangles[0].neighbor[0], 1);
    EXPECT_EQ(m.triangles[1].neighbor[0], 0);
    EXPECT_EQ(m.triangles[2].neighbor[0], -1);
    EXPECT_EQ(m.triangles[3].neighbor[0], -1);
}

// Exactly three triangles on the edge (0, 1): the first two in list order
// are linked through the slots where each has the edge, the third keeps -1
// there, and the edge counts once as over-shared. The cases put the edge in
// other slots and directions, and among unrelated triangles.
TEST(Adjacency, ExactlyThreeTrianglesOnOneEdge)
{
    struct Case {
        const char* name;
        std::vector<FaceIndices> faces;
        int first, second, third;              // the triangles on the edge, in list order
        int firstSlot, secondSlot, thirdSlot;  // the edge's slot in each
        int edges;                             // distinct edges; all but (0, 1) are boundary
    };
    const Case cases[] = {
        {"slot 0 in each", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, 0, 1, 2, 0, 0, 0, 7},
        {"slots 1, 2 and 1", {{2, 0, 1}, {1, 3, 0}, {4, 1, 0}}, 0, 1, 2, 1, 2, 1, 7},
        {"among others", {{2, 5, 6}, {0, 1, 2}, {3, 4, 5}, {0, 3, 1}, {4, 1, 0}}, 1, 3, 4, 0, 2, 1, 13},
    };
    const std::vector<Vector> positions(7, Vector{0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMesh m(positions, c.faces);
        EXPECT_EQ(adjacencyOutput(m), report(c.edges, 1, c.edges - 1, 1));
        EXPECT_EQ(m.overSharedEdges, 1);
        ASSERT_EQ(m.edges.size(), size_t(c.edges));
        EXPECT_EQ(m.edges[0].minVertex, 0);
        EXPECT_EQ(m.edges[0].maxVertex, 1);
        EXPECT_EQ(m.edges[0].firstTriangle, c.first);
        EXPECT_EQ(m.edges[0].secondTriangle, c.second);
        const Triangle& first = m.triangles[c.first];
        const Triangle& second = m.triangles[c.second];
        EXPECT_EQ(first.neighbor[c.firstSlot], c.second);
        EXPECT_EQ(first.neighborEdge[c.firstSlot], c.secondSlot);
        EXPECT_EQ(second.neighbor[c.secondSlot], c.first);
        EXPECT_EQ(second.neighborEdge[c.secondSlot], c.firstSlot);
        EXPECT_EQ(m.triangles[c.third].neighbor[c.thirdSlot], -1);
        int linked = 0;
        for (const Triangle& t : m.triangles)
            for (int i = 0; i < 3; i++) linked += t.neighbor[i] >= 0;
        EXPECT_EQ(linked, 2) << "only the first two are linked, once each way";
        expectLinkedBothWays(m);
    }
}

// A second call neither prints nor changes anything; destroy() clears the
// flag so that the pass runs again.
TEST(Adjacency, RunsOnceUntilDestroy)
{
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    adjacencyOutput(m);
    m.triangles.push_back(Triangle{{0, 0, 0}, 0, {2, 1, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(adjacencyOutput(m), "");
    EXPECT_EQ(m.edges.size(), 3u);
    EXPECT_EQ(m.triangles[0].neighbor[0], -1);

    m.destroy();
    EXPECT_FALSE(m.hasAdjacency);
    EXPECT_EQ(adjacencyOutput(m), report(3, 3, 0, 0));
}

TEST(Adjacency, VolumeObjectIsClosedAndFullyLinked)
{
    std::ifstream in(std::string(VORNE_SOURCE_DIR) + "/data/obj03.3ds", std::ios::binary);
    std::vector<unsigned char> file(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(file.empty());
    TestMesh m;
    char name[] = "Object01";
    ASSERT_TRUE(m.load(file.data(), int(file.size()), name, 0, 0));
    ASSERT_GT(m.triangles.size(), 0u);
    std::string out = adjacencyOutput(m);
    const int edges = int(m.edges.size());
    EXPECT_EQ(out, report(edges, edges, 0, 0));
    EXPECT_EQ(edges * 2, int(m.triangles.size()) * 3);
    for (const Triangle& t : m.triangles)
        for (int i = 0; i < 3; i++) EXPECT_GE(t.neighbor[i], 0);
    expectLinkedBothWays(m);
    for (size_t i = 1; i < m.edges.size(); i++) EXPECT_TRUE(m.edges[i - 1] < m.edges[i]);
}

}  // namespace
