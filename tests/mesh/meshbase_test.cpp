#include "mesh/meshbase.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool allZeroBytes(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

void expectEmpty(const MeshBase& m)
{
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.indices, nullptr);
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.indexCount, 0);
    EXPECT_EQ(m.vertexCapacity, 0);
    EXPECT_EQ(m.indexCapacity, 0);
    EXPECT_EQ(m.overSharedEdges, 0);
    EXPECT_FALSE(m.hasAdjacency);
}

TEST(MeshBaseTest, CreateSizesZeroedArraysAndTriangleRecords)
{
    MeshBase m;
    expectEmpty(m);
    m.create(5, 4);
    EXPECT_EQ(m.vertexCapacity, 5);
    EXPECT_EQ(m.indexCapacity, 12);
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.indexCount, 0);
    ASSERT_NE(m.vertices, nullptr);
    ASSERT_NE(m.indices, nullptr);
    EXPECT_TRUE(allZeroBytes(m.vertices, 5 * sizeof(Vertex)));
    EXPECT_TRUE(allZeroBytes(m.indices, 12 * sizeof(int32_t)));
    ASSERT_EQ(m.triangles.size(), 4u);
    EXPECT_TRUE(allZeroBytes(m.triangles.data(), 4 * sizeof(Triangle)));
    m.destroy();

    MeshBase empty;
    empty.create(0, 0);
    EXPECT_EQ(empty.vertexCapacity, 0);
    EXPECT_EQ(empty.indexCapacity, 0);
    EXPECT_TRUE(empty.triangles.empty());
    empty.destroy();
}

TEST(MeshBaseTest, AppendsFillSlotsInOrderAndReturnVertexIndices)
{
    MeshBase m;
    m.create(3, 2);
    EXPECT_EQ(m.addVertex({1, 2, 3}, {0, 0, 1}, 0.25f, 0.75f), 0);
    EXPECT_EQ(m.addVertex({4, 5, 6}, {0, 1, 0}, 0.5f, 1.0f), 1);
    EXPECT_EQ(m.addVertex({7, 8, 9}, {1, 0, 0}, 1.0f, 0.0f), 2);
    EXPECT_EQ(m.vertexCount, 3);
    const Vertex& v = m.vertices[1];
    EXPECT_EQ(v.position.x, 4);
    EXPECT_EQ(v.position.z, 6);
    EXPECT_EQ(v.normal.y, 1);
    EXPECT_EQ(v.u, 0.5f);
    EXPECT_EQ(v.v, 1.0f);

    m.addTriangle(0, 1, 2);
    m.addTriangle(2, 1, 0);
    EXPECT_EQ(m.indexCount, 6);
    const int32_t want[] = {0, 1, 2, 2, 1, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(m.indices[i], want[i]) << "slot " << i;
    // Appends never touch the triangle records.
    EXPECT_TRUE(allZeroBytes(m.triangles.data(), 2 * sizeof(Triangle)));
    m.destroy();
}

TEST(MeshBaseTest, DestroyResetsTheArraysButKeepsListsAndFlags)
{
    MeshBase fresh;
    fresh.destroy();
    expectEmpty(fresh);

    MeshBase m;
    m.create(2, 1);
    m.addVertex({1, 1, 1}, {0, 0, 1}, 0, 0);
    m.addTriangle(0, 0, 0);
    m.flags = 1;
    m.overSharedEdges = 3;
    m.hasAdjacency = true;
    m.edges.push_back({0, 1, 0, -1});
    m.destroy();
    expectEmpty(m);
    EXPECT_EQ(m.flags, 1u);
    EXPECT_EQ(m.triangles.size(), 1u);
    EXPECT_EQ(m.edges.size(), 1u);

    // A destroyed mesh appends from slot 0 again.
    m.create(4, 2);
    EXPECT_EQ(m.addVertex({2, 2, 2}, {0, 0, 1}, 0, 0), 0);
    m.addTriangle(0, 0, 0);
    EXPECT_EQ(m.indexCount, 3);
    EXPECT_EQ(m.indices[0], 0);
    m.destroy();
}

// Appends past the capacity assert in a debug build; in a release build they
// are dropped without writing outside the arrays.
TEST(MeshBaseDeathTest, AppendPastTheCapacityIsDropped)
{
    MeshBase m;
    m.create(1, 1);
    m.addVertex({1, 1, 1}, {0, 0, 1}, 0, 0);
    m.addTriangle(0, 0, 0);
    int result = 0;
    EXPECT_DEBUG_DEATH(result = m.addVertex({2, 2, 2}, {0, 0, 1}, 0, 0), "capacity");
    EXPECT_DEBUG_DEATH(m.addTriangle(1, 1, 1), "capacity");
#ifdef NDEBUG
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m.vertexCount, 1);
    EXPECT_EQ(m.indexCount, 3);
    EXPECT_EQ(m.vertices[0].position.x, 1);
    EXPECT_EQ(m.indices[2], 0);
#endif
    (void)result;

    MeshBase none;
    none.create(0, 0);
    EXPECT_DEBUG_DEATH(result = none.addVertex({0, 0, 0}, {0, 0, 1}, 0, 0), "capacity");
    EXPECT_DEBUG_DEATH(none.addTriangle(0, 0, 0), "capacity");
#ifdef NDEBUG
    EXPECT_EQ(none.vertexCount, 0);
    EXPECT_EQ(none.indexCount, 0);
#endif
    none.destroy();
    m.destroy();
}

TEST(EdgeTest, OrderAndEqualityIgnoreTheTriangleFields)
{
    Edge a{2, 7, 0, -1};
    Edge b{2, 7, 5, 9};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    struct Case {
        Edge lower, higher;
    } cases[] = {
        {{2, 7, 0, 0}, {3, 0, 0, 0}},   // minVertex decides first
        {{2, 7, 9, 9}, {2, 8, 0, -1}},  // then maxVertex
        {{-1, 9, 0, 0}, {0, 0, 0, 0}},  // compared as signed integers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.lower.minVertex << ", " << c.lower.maxVertex
                                          << ") < (" << c.higher.minVertex << ", "
                                          << c.higher.maxVertex << ")");
        EXPECT_TRUE(c.lower < c.higher);
        EXPECT_FALSE(c.higher < c.lower);
        EXPECT_FALSE(c.lower == c.higher);
    }
}

TEST(VectorTest, NormalizeGivesUnitVectorsAndXForZero)
{
    struct Case {
        Vector in, out;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}},
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{0, 0, -2}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Vector n = normalize(c.in);
        EXPECT_FLOAT_EQ(n.x, c.out.x);
        EXPECT_FLOAT_EQ(n.y, c.out.y);
        EXPECT_FLOAT_EQ(n.z, c.out.z);
    }
}

TEST(VectorTest, VertexIsEightPackedFloats)
{
    EXPECT_EQ(offsetof(Vertex, position), 0u);
    EXPECT_EQ(offsetof(Vertex, normal), 3 * sizeof(float));
    EXPECT_EQ(offsetof(Vertex, u), 6 * sizeof(float));
    EXPECT_EQ(offsetof(Vertex, v), 7 * sizeof(float));
}

}  // namespace
