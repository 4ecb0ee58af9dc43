#include "scenes/metaball_field.h"

#include "metaball_scan.h"
#include "support/child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using M = Metaballs;

// ---------------------------------------------------------------- tables

Vector corner(int c)
{
    return {M::cubeVertices[c][0], M::cubeVertices[c][1], M::cubeVertices[c][2]};
}

Vector edgeMidpoint(int e)
{
    return 0.5f * (corner(M::cubeEdges[e][0]) + corner(M::cubeEdges[e][1]));
}

bool inside(int caseIndex, int c) { return (caseIndex >> c & 1) != 0; }

std::vector<int> rowEdges(int caseIndex)
{
    std::vector<int> edges;
    for (int n = 0; n < 16 && M::cubeTriangles[caseIndex][n] != -1; n++) edges.push_back(M::cubeTriangles[caseIndex][n]);
    return edges;
}

TEST(CubeTables, EdgesJoinNeighbouringCornersTowardIncreasingCoordinates)
{
    for (int e = 0; e < 12; e++) {
        Vector d = corner(M::cubeEdges[e][1]) - corner(M::cubeEdges[e][0]);
        EXPECT_EQ(d.x + d.y + d.z, 1.0f) << "edge " << e;
        EXPECT_EQ(dot(d, d), 1.0f) << "edge " << e;
    }
}

TEST(CubeTables, EveryRowCutsExactlyTheEdgesBetweenInsideAndOutside)
{
    for (int i = 0; i < 256; i++) {
        std::vector<int> edges = rowEdges(i);
        ASSERT_EQ(edges.size() % 3, 0u) << "case " << i;
        for (size_t n = edges.size(); n < 16; n++) EXPECT_EQ(M::cubeTriangles[i][n], -1) << "case " << i;
        std::set<int> used(edges.begin(), edges.end()), crossed;
        for (int e = 0; e < 12; e++)
            if (inside(i, M::cubeEdges[e][0]) != inside(i, M::cubeEdges[e][1])) crossed.insert(e);
        EXPECT_EQ(used, crossed) << "case " << i;
    }
}

TEST(CubeTables, TriangleCountsPerRow)
{
    std::map<int, int> rowsWith;
    int total = 0;
    for (int i = 0; i < 256; i++) {
        int triangles = static_cast<int>(rowEdges(i).size() / 3);
        rowsWith[triangles]++;
        total += triangles;
    }
    EXPECT_EQ(total, 820);
    EXPECT_EQ(rowsWith, (std::map<int, int>{{0, 2}, {1, 16}, {2, 50}, {3, 80}, {4, 76}, {5, 32}}));
    EXPECT_TRUE(rowEdges(0).empty());
    EXPECT_TRUE(rowEdges(255).empty());
}

// With the vertices at the edge midpoints, the right-hand normal of every
// triangle points out of the blob: along the sum of its three edges'
// directions from the inside corner to the outside one. One edge alone may
// lie in the triangle's plane, or cross it against the normal where the
// triangle spans a polygon that is not flat.
TEST(CubeTables, TrianglesFaceAwayFromTheInsideCorners)
{
    for (int i = 0; i < 256; i++) {
        std::vector<int> edges = rowEdges(i);
        for (size_t n = 0; n < edges.size(); n += 3) {
            Vector a = edgeMidpoint(edges[n]), b = edgeMidpoint(edges[n + 1]), c = edgeMidpoint(edges[n + 2]);
            Vector normal = cross(b - a, c - a);
            Vector outward = {0, 0, 0};
            for (int k = 0; k < 3; k++) {
                int from = M::cubeEdges[edges[n + k]][0], to = M::cubeEdges[edges[n + k]][1];
                if (!inside(i, from)) std::swap(from, to);
                outward += corner(to) - corner(from);
            }
            EXPECT_GT(dot(normal, outward), 0.0f) << "case " << i << " triangle " << n / 3;
        }
    }
}

// The published marching-cubes triangle table, 256 rows of 16 in its own
// edge numbering, from the copy beside this test. A row is written as a C
// initialiser on a line of its own; other lines are comments.
std::vector<std::vector<int>> publishedRows()
{
    std::ifstream in(std::string(VORNE_SOURCE_DIR) + "/tests/scenes/marching_cubes_table.txt");
    std::vector<std::vector<int>> rows;
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find_first_not_of(" \t");
        if (open == std::string::npos || line[open] != '{') continue;
        std::vector<int> row;
        const char* p = line.c_str() + open + 1;
        char* end = nullptr;
        for (long v = std::strtol(p, &end, 10); end != p; v = std::strtol(p, &end, 10)) {
            row.push_back(static_cast<int>(v));
            p = end;
            while (*p == ',' || *p == ' ') p++;
        }
        rows.push_back(row);
    }
    return rows;
}

// A published row in this table's notation: edges 10 and 11 trade numbers,
// and each triangle (a, b, c) is written (c, a, b).
std::vector<int> inThisNotation(const std::vector<int>& published)
{
    auto renumber = [](int e) { return e == 10 ? 11 : e == 11 ? 10 : e; };
    std::vector<int> row(16, -1);
    for (size_t n = 0; n + 2 < published.size() && published[n] != -1; n += 3) {
        row[n] = renumber(published[n + 2]);
        row[n + 1] = renumber(published[n]);
        row[n + 2] = renumber(published[n + 1]);
    }
    return row;
}

TEST(CubeTables, RowsAreThePublishedRowsInThisNotation)
{
    const std::vector<std::vector<int>> published = publishedRows();
    ASSERT_EQ(published.size(), 256u) << "the published table is missing or short";
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(published[i].size(), 16u) << "published row " << i;
        EXPECT_EQ(std::vector<int>(M::cubeTriangles[i], M::cubeTriangles[i] + 16), inThisNotation(published[i]))
            << "case " << i;
    }
}

TEST(CubeTables, QuotedRows)
{
    const std::map<int, std::vector<int>> quoted = {
        {1, {3, 0, 8}},   {3, {3, 1, 8, 1, 9, 8}}, {4, {11, 1, 2}},
        {8, {2, 3, 10}},  {251, {2, 1, 11}},       {254, {8, 0, 3}},
    };
    for (const auto& [caseIndex, row] : quoted) EXPECT_EQ(rowEdges(caseIndex), row) << "case " << caseIndex;
}

// The neighbour bits from the corner coordinates: face b lies at coordinate
// 1 (even b) or 0 (odd b) of axis b / 2.
TEST(CubeTables, NeighbourBitsMarkTheFacesWithMixedCorners)
{
    M::buildTables();
    for (int i = 0; i < 256; i++) {
        int expected = 0;
        for (int bit = 0; bit < 6; bit++) {
            const float side = bit % 2 == 0 ? 1.0f : 0.0f;
            int in = 0, out = 0;
            for (int c = 0; c < 8; c++) {
                if (M::cubeVertices[c][bit / 2] != side) continue;
                (inside(i, c) ? in : out)++;
            }
            if (in > 0 && out > 0) expected |= 1 << bit;
        }
        EXPECT_EQ(M::cubeNeighbors[i], expected) << "case " << i;
    }
    EXPECT_EQ(M::cubeNeighbors[0], 0);
    EXPECT_EQ(M::cubeNeighbors[255], 0);
}

// ---------------------------------------------------------- polygoniser

// One drawn triangle, compared bit for bit.
struct TriangleBits {
    Vertex v[3];
    const Vertex& operator[](int k) const { return v[k]; }
};

bool operator<(const TriangleBits& a, const TriangleBits& b)
{
    return std::memcmp(a.v, b.v, sizeof a.v) < 0;
}
bool operator==(const TriangleBits& a, const TriangleBits& b)
{
    return std::memcmp(a.v, b.v, sizeof a.v) == 0;
}

// Keeps every triangle of every batch it is asked to draw.
struct RecordingMesh : MeshBase {
    std::vector<TriangleBits> triangles;
    int batches = 0;
    int largestBatch = 0;  // indices or vertices, whichever is more

    void render() override
    {
        batches++;
        largestBatch = std::max({largestBatch, indexCount, vertexCount});
        EXPECT_EQ(indexCount % 3, 0);
        for (int n = 0; n < indexCount; n += 3) {
            for (int k = 0; k < 3; k++) EXPECT_LT(indices[n + k], vertexCount);
            triangles.push_back({{vertices[indices[n]], vertices[indices[n + 1]], vertices[indices[n + 2]]}});
        }
    }
    void restart()
    {
        triangles.clear();
        batches = largestBatch = 0;
    }
};

using Recorder = Field<RecordingMesh>;

void place(Metaballs& m, std::vector<Vector> centres)
{
    m.ballCount = static_cast<int>(centres.size());
    for (size_t b = 0; b < centres.size(); b++) m.balls[b].position = centres[b];
}

std::vector<TriangleBits> sorted(std::vector<TriangleBits> t)
{
    std::sort(t.begin(), t.end());
    return t;
}

struct Layout {
    const char* name;
    int gridSize;
    std::vector<Vector> centres;  // empty: the twenty balls after `seconds`
    float seconds;
    int minBatches;
};

class SurfaceFollowing : public ::testing::TestWithParam<Layout> {};

TEST_P(SurfaceFollowing, DrawsExactlyTheTrianglesOfTheFullScan)
{
    const Layout& layout = GetParam();
    Recorder f(layout.gridSize);
    if (layout.centres.empty())
        f.advance(layout.seconds);
    else
        place(f.balls, layout.centres);

    f.balls.render();
    std::vector<TriangleBits> followed = sorted(f.mesh.triangles);
    const int batches = f.mesh.batches;
    EXPECT_GE(batches, layout.minBatches);
    EXPECT_LE(f.mesh.largestBatch, 2984);
    EXPECT_EQ(f.balls.neighborCount, 0);

    f.mesh.restart();
    reference::fullScan(f.balls);
    std::vector<TriangleBits> scanned = sorted(f.mesh.triangles);
    ASSERT_FALSE(followed.empty());
    EXPECT_EQ(followed.size(), scanned.size());
    EXPECT_TRUE(followed == scanned);
    EXPECT_EQ(std::adjacent_find(followed.begin(), followed.end()), followed.end()) << "a triangle drawn twice";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SurfaceFollowing,
    ::testing::Values(Layout{"OneBall", 48, {{0.013f, -0.021f, 0.007f}}, 0, 1},
                      Layout{"TwoApart", 48, {{-0.4f, 0.1f, 0.2f}, {0.45f, -0.3f, -0.1f}}, 0, 1},
                      Layout{"TwoOverlapping", 48, {{-0.05f, 0.01f, 0.0f}, {0.06f, 0.0f, 0.02f}}, 0, 1},
                      Layout{"TwentyAfterThreeSeconds", 48, {}, 3.0f, 2},
                      Layout{"TwentyOnAFineGrid", 96, {}, 8.0f, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The surface search computes new grid points four at a time and, where
// the processor has AVX, eight floats to a register. Each cached value must
// still be exactly the field there (0 on the outer faces), and the frame
// the same, with the wide registers or without them. The second layout
// pushes balls against all six faces of the box.
TEST(SurfaceFollowing, GridValuesAndTrianglesAreTheSameWithOrWithoutWideRegisters)
{
    const bool wide = Metaballs::wideRegisters;
    for (int layout = 0; layout < 2; layout++) {
        std::vector<TriangleBits> frames[2];
        for (int narrow = 0; narrow < 2; narrow++) {
            Metaballs::wideRegisters = wide && !narrow;
            Recorder f(48);
            Metaballs& m = f.balls;
            const float s = m.gridStep;
            if (layout == 0)
                f.advance(20.0f);
            else
                place(m, {{1 - s, 0.1f, 0}, {s - 1, 0, 0.2f}, {0.3f, 1 - s, 0}, {0, s - 1, -0.1f}, {0, 0.2f, 1 - s},
                          {-0.3f, 0, s - 1}});
            m.render();
            frames[narrow] = f.mesh.triangles;
            int checked = 0, onFaces = 0;
            for (int k = 0; k <= 48; k++)
                for (int j = 0; j <= 48; j++)
                    for (int i = 0; i <= 48; i++) {
                        const int index = i + 49 * (j + 49 * k);
                        if (!m.energyValid[index]) continue;
                        checked++;
                        const bool face = i == 0 || j == 0 || k == 0 || i == 48 || j == 48 || k == 48;
                        onFaces += face;
                        const float field =
                            face ? 0.0f
                                 : m.ComputeEnergy(m.ConvertGridPointToWorldCoordinate(i),
                                                   m.ConvertGridPointToWorldCoordinate(j),
                                                   m.ConvertGridPointToWorldCoordinate(k));
                        ASSERT_EQ(std::memcmp(&m.energyCache[index], &field, sizeof field), 0)
                            << "layout " << layout << ", grid point " << i << ", " << j << ", " << k
                            << (narrow ? " without" : " with") << " wide registers";
                    }
            EXPECT_GT(checked, 1000);
            if (layout == 1) {
                EXPECT_GT(onFaces, 100);
            }
        }
        ASSERT_FALSE(frames[0].empty());
        EXPECT_TRUE(frames[0] == frames[1]) << "layout " << layout;
    }
    Metaballs::wideRegisters = wide;
}

// The triangles of one ball, with vertices at identical positions merged.
struct Welded {
    std::vector<Vector> points;
    std::vector<std::array<int, 3>> triangles;

    explicit Welded(const std::vector<TriangleBits>& source)
    {
        std::map<std::array<float, 3>, int> ids;
        for (const TriangleBits& t : source) {
            std::array<int, 3> ix;
            for (int k = 0; k < 3; k++) {
                const Vector& p = t[k].position;
                auto [it, added] = ids.emplace(std::array<float, 3>{p.x, p.y, p.z}, static_cast<int>(points.size()));
                if (added) points.push_back(p);
                ix[k] = it->second;
            }
            triangles.push_back(ix);
        }
    }
};

TEST(OneBall, ClosedConsistentSurfaceAtTheThresholdRadius)
{
    Recorder f(48);
    const Vector centre = {0.013f, -0.021f, 0.007f};
    place(f.balls, {centre});
    f.balls.render();
    Welded w(f.mesh.triangles);
    ASSERT_GT(w.triangles.size(), 100u);

    // Every directed edge appears once and its reverse once: closed, and
    // every pair of neighbouring triangles turns the same way.
    std::map<std::pair<int, int>, int> directed;
    for (const auto& t : w.triangles) {
        ASSERT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]);
        for (int k = 0; k < 3; k++) directed[{t[k], t[(k + 1) % 3]}]++;
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }

    // The field 1 / r^2 reaches 100 at r = 0.1; linear interpolation on a
    // grid of 2/48 places the vertices a little outside.
    for (const Vector& p : w.points) {
        float r = length(p - centre);
        EXPECT_GT(r, 0.095f);
        EXPECT_LT(r, 0.115f);
    }
    // Outward: each triangle's right-hand normal and each vertex normal
    // point away from the centre.
    for (const TriangleBits& t : f.mesh.triangles) {
        Vector a = t[0].position, b = t[1].position, c = t[2].position;
        Vector mid = (1.0f / 3.0f) * (a + b + c) - centre;
        EXPECT_GT(dot(cross(b - a, c - a), mid), 0.0f);
        for (const Vertex& v : t.v) {
            EXPECT_NEAR(length(v.normal), 1.0f, 1e-6f);
            EXPECT_GT(dot(v.normal, normalize(v.position - centre)), 0.999f);
            EXPECT_EQ(v.u, 0.5f * v.normal.x + 0.5f);
            EXPECT_EQ(v.v, -0.5f * v.normal.y + 0.5f);
        }
    }
}

TEST(Field, ClampAtTheCentreAndThresholdAtTenthUnit)
{
    Recorder f(48);
    place(f.balls, {{0.2f, 0.1f, -0.3f}});
    EXPECT_FLOAT_EQ(f.balls.ComputeEnergy(0.2f, 0.1f, -0.3f), 10000.0f);
    EXPECT_NEAR(f.balls.ComputeEnergy(0.2f, 0.2f, -0.3f), 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(f.balls.ComputeEnergy(0.205f, 0.1f, -0.3f), 10000.0f);  // inside the clamp
    place(f.balls, {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}});
    EXPECT_FLOAT_EQ(f.balls.ComputeEnergy(0.25f, 0.0f, 0.0f), 32.0f);
}

TEST(Field, GridPointsOnTheOuterFacesAreZero)
{
    Recorder f(48);
    const int n = 48;
    const float s = f.balls.gridStep;
    place(f.balls, {{1 - s, 0, 0}, {s - 1, 0, 0}, {0, 1 - s, 0}, {0, s - 1, 0}, {0, 0, 1 - s}, {0, 0, s - 1}});
    f.balls.BeginFrame();
    const int face[6][3] = {{n, 24, 24}, {0, 24, 24}, {24, n, 24}, {24, 0, 24}, {24, 24, n}, {24, 24, 0}};
    const int inner[6][3] = {{n - 1, 24, 24}, {1, 24, 24}, {24, n - 1, 24}, {24, 1, 24}, {24, 24, n - 1}, {24, 24, 1}};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(f.balls.ComputeGridPointEnergy(face[k][0], face[k][1], face[k][2]), 0.0f) << "face " << k;
        EXPECT_GT(f.balls.ComputeGridPointEnergy(inner[k][0], inner[k][1], inner[k][2]), 100.0f) << "face " << k;
    }
}

TEST(Field, GridPointValuesAreTheFieldThereComputedOncePerFrame)
{
    Recorder f(48);
    place(f.balls, {{0.1f, -0.2f, 0.3f}, {-0.25f, 0.05f, 0.0f}});
    f.balls.BeginFrame();
    const int i = 27, j = 18, k = 31;
    const int index = i + 49 * (j + 49 * k);
    EXPECT_EQ(f.balls.energyValid[index], 0);
    const float value = f.balls.ComputeGridPointEnergy(i, j, k);
    EXPECT_EQ(value, f.balls.ComputeEnergy(f.balls.ConvertGridPointToWorldCoordinate(i),
                                           f.balls.ConvertGridPointToWorldCoordinate(j),
                                           f.balls.ConvertGridPointToWorldCoordinate(k)));
    EXPECT_EQ(f.balls.energyValid[index], 1);
    EXPECT_EQ(f.balls.energyCache[index], value);
    f.balls.energyCache[index] = 12345.0f;  // a cached value is not recomputed
    EXPECT_EQ(f.balls.ComputeGridPointEnergy(i, j, k), 12345.0f);
}

TEST(Field, CornerExactlyAtTheThresholdCountsAsOutside)
{
    Recorder f(48);
    place(f.balls, {{0.011f, 0.013f, -0.007f}});
    f.balls.BeginFrame();
    const int x = 26, y = 26, z = 24;
    const float e0 = f.balls.ComputeGridPointEnergy(x, y, z);
    f.balls.threshold = e0;
    f.balls.BeginFrame();
    EXPECT_EQ(f.balls.ComputeGridVoxel(x, y, z) & 1, 0);
    f.balls.threshold = std::nextafter(e0, 0.0f);
    f.balls.BeginFrame();
    EXPECT_EQ(f.balls.ComputeGridVoxel(x, y, z) & 1, 1);
}

TEST(Field, EmptyAndFullVoxelsEmitNothingAndQueueNothing)
{
    Recorder f(48);
    place(f.balls, {{0.0f, 0.0f, 0.0f}});
    f.balls.BeginFrame();
    EXPECT_EQ(f.balls.ComputeGridVoxel(5, 40, 7), 0);
    EXPECT_EQ(f.balls.ComputeGridVoxel(24, 24, 24), 255);
    EXPECT_EQ(f.balls.batchIndices, 0);
    EXPECT_EQ(f.balls.batchVertices, 0);
    f.balls.AddNeighborsToList(0, 5, 40, 7);
    f.balls.AddNeighborsToList(255, 24, 24, 24);
    EXPECT_EQ(f.balls.neighborCount, 0);
    EXPECT_EQ(f.balls.voxelState[24 + 48 * (24 + 48 * 24)], 1);
}

TEST(Field, NormalWhereTheGradientsCancelIsTheXAxis)
{
    Recorder f(48);
    place(f.balls, {{-0.25f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}});
    f.balls.BeginFrame();
    Vertex v = {};
    f.balls.ComputeNormal(&v);
    EXPECT_EQ(v.normal.x, 1.0f);
    EXPECT_EQ(v.normal.y, 0.0f);
    EXPECT_EQ(v.normal.z, 0.0f);
    EXPECT_EQ(v.u, 1.0f);
    EXPECT_EQ(v.v, 0.5f);
}

// The surface search gives a batch's vertices their normals four at a time;
// each must equal ComputeNormal's bit for bit, the x axis where the
// gradients cancel included, whatever the group it falls in.
TEST(Field, BatchNormalsEqualSingleOnes)
{
    Recorder f(48);
    // Symmetric about the origin, where the gradients cancel exactly.
    place(f.balls, {{-0.25f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.0f}, {0.0f, -0.3f, 0.0f}});
    f.balls.BeginFrame();
    std::srand(7);
    std::vector<Vertex> points(20, Vertex{});
    for (Vertex& v : points)
        v.position = {std::rand() / float(RAND_MAX) - 0.5f, std::rand() / float(RAND_MAX) - 0.5f,
                      std::rand() / float(RAND_MAX) - 0.5f};
    // With 15 vertices, one of these lies in each part of the batch: the
    // eight to a register, the four to a register and the single ones.
    points[5].position = points[10].position = points[13].position = {0.0f, 0.0f, 0.0f};
    for (int count : {1, 3, 4, 7, 8, 11, 15, 20}) {
        std::vector<Vertex> batch(points.begin(), points.begin() + count);
        f.balls.ComputeNormals(batch.data(), count);
        for (int n = 0; n < count; n++) {
            Vertex single = points[n];
            f.balls.ComputeNormal(&single);
            EXPECT_EQ(std::memcmp(&batch[n], &single, sizeof single), 0) << "vertex " << n << " of " << count;
        }
    }
    Vertex centre = points[5];
    f.balls.ComputeNormal(&centre);
    EXPECT_EQ(centre.normal.x, 1.0f);
}

TEST(Field, GridConversions)
{
    Recorder f(48);
    Metaballs& m = f.balls;
    EXPECT_EQ(m.ConvertWorldCoordinateToGridPoint(-1.0f), 0);
    EXPECT_EQ(m.ConvertWorldCoordinateToGridPoint(0.0f), 24);
    EXPECT_EQ(m.ConvertWorldCoordinateToGridPoint(1.0f), 48);
    EXPECT_EQ(m.ConvertWorldCoordinateToGridPoint(-1.0f + 0.49f * m.gridStep), 0);
    EXPECT_EQ(m.ConvertWorldCoordinateToGridPoint(-1.0f + 0.51f * m.gridStep), 1);
    EXPECT_EQ(m.ConvertGridPointToWorldCoordinate(0), -1.0f);
    EXPECT_EQ(m.ConvertGridPointToWorldCoordinate(24), 0.0f);
    EXPECT_FLOAT_EQ(m.ConvertGridPointToWorldCoordinate(48), 1.0f);
}

TEST(Field, NeighbourStackDoublesAndKeepsItsContents)
{
    Recorder f(8);
    Metaballs& m = f.balls;
    m.BeginFrame();
    EXPECT_EQ(m.neighborCapacity, 32);
    for (int n = 0; n < 100; n++) m.AddNeighbor(n % 8, n / 8 % 8, n / 64);
    EXPECT_EQ(m.neighborCount, 100);
    EXPECT_EQ(m.neighborCapacity, 128);
    for (int n = 0; n < 100; n++) {
        const Metaballs::GridVoxel& g = m.neighborList[n];
        EXPECT_EQ(g.x + 8 * (g.y + 8 * g.z), n);
    }
    m.AddNeighbor(3, 0, 0);  // queued already
    m.voxelState[7 + 8 * (7 + 8 * 7)] = 1;
    m.AddNeighbor(7, 7, 7);  // done already
    EXPECT_EQ(m.neighborCount, 100);
    EXPECT_EQ(m.voxelState[3], 2);
}

TEST(Field, NeighboursAreQueuedInBitOrder)
{
    Recorder f(8);
    Metaballs& m = f.balls;
    m.BeginFrame();
    int all = 0;
    while (Metaballs::cubeNeighbors[all] != 63) all++;
    m.AddNeighborsToList(all, 4, 4, 4);
    ASSERT_EQ(m.neighborCount, 6);
    const int expected[6][3] = {{5, 4, 4}, {3, 4, 4}, {4, 5, 4}, {4, 3, 4}, {4, 4, 5}, {4, 4, 3}};
    for (int n = 0; n < 6; n++) {
        EXPECT_EQ(m.neighborList[n].x, expected[n][0]);
        EXPECT_EQ(m.neighborList[n].y, expected[n][1]);
        EXPECT_EQ(m.neighborList[n].z, expected[n][2]);
    }
}

// --------------------------------------------------------------- motion

// U as the C library generator gives it after srand(1), skipping `skip` draws.
std::vector<float> draws(int skip, int count)
{
    std::srand(1);
    for (int n = 0; n < skip; n++) std::rand();
    std::vector<float> u;
    for (int n = 0; n < count; n++) u.push_back(static_cast<float>(std::rand() * 4.656612873077393e-10));
    return u;
}

float targetOf(float u) { return (2.0f * u - 1.0f) * 0.5f; }

TEST(Motion, ConstructionDrawsTargetsThenTimerPerBall)
{
    std::vector<float> u = draws(0, 81);
    Recorder f(48);
    const int next = std::rand();
    for (int b = 0; b < 20; b++) {
        const Metaballs::Ball& ball = f.balls.balls[b];
        EXPECT_EQ(ball.target.x, targetOf(u[4 * b]));
        EXPECT_EQ(ball.target.y, targetOf(u[4 * b + 1]));
        EXPECT_EQ(ball.target.z, targetOf(u[4 * b + 2]));
        EXPECT_EQ(ball.timeLeft, u[4 * b + 3]);
        EXPECT_EQ(ball.strength, 1.0f);
        EXPECT_EQ(ball.position.x, 0.0f);
        EXPECT_EQ(dot(ball.velocity, ball.velocity), 0.0f);
    }
    EXPECT_EQ(static_cast<float>(next * 4.656612873077393e-10), u[80]);
    EXPECT_EQ(f.balls.ballCount, 20);
    EXPECT_EQ(f.balls.threshold, 100.0f);
    EXPECT_EQ(f.mesh.vertexCapacity, 3000);
    EXPECT_EQ(f.mesh.indexCapacity, 3000);
}

// The surface walk stops at the grid's outer faces only because they are
// outside, which takes a threshold above zero; a bad setting ends the
// program with a message before any voxel is visited, in every build.
TEST(MetaballSettings, ThresholdAtOrBelowZeroAndBallCountsOutOfRangeEndTheProgram)
{
    struct Case {
        float threshold;
        int ballCount;
        const char* message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 20, "Metaballs: threshold 0 must be above 0"},
        {-0.0f, 20, "Metaballs: threshold -0 must be above 0"},
        {-100.0f, 20, "Metaballs: threshold -100 must be above 0"},
        {-inf, 20, "Metaballs: threshold -inf must be above 0"},
        {std::nanf(""), 20, "Metaballs: threshold nan must be above 0"},
        {100.0f, -1, "Metaballs: ball count -1 must be 0 to 32"},
        {100.0f, 33, "Metaballs: ball count 33 must be 0 to 32"},
    };
    for (const Case& c : cases) {
        for (bool render : {false, true}) {
            ChildResult r = runInChild([&] {
                Field<> f(48);
                f.balls.threshold = c.threshold;
                f.balls.ballCount = c.ballCount;
                if (render) f.balls.render();
                else f.balls.Update(0.01f);
            });
            EXPECT_EQ(r.status, 255) << c.message << (render ? " (render)" : " (Update)");
            EXPECT_EQ(r.output, std::string(c.message) + "\n") << (render ? " (render)" : " (Update)");
        }
    }
}

// Just above zero every grid point inside the outer faces is inside: the
// surface lies one voxel within the faces, and the walk stays on the grid.
TEST(MetaballSettings, TheSmallestThresholdsAndAllBallCountsPolygoniseInsideTheGrid)
{
    for (float threshold : {std::numeric_limits<float>::denorm_min(), 1e-6f, 100.0f}) {
        for (int count : {0, 1, 20, 32}) {
            Field<> f(24);
            f.balls.threshold = threshold;
            f.balls.ballCount = count;
            for (int b = 20; b < count; b++) f.balls.balls[b] = f.balls.balls[b - 20];
            f.advance(0.5f);
            f.balls.render();
            if (count == 0) EXPECT_EQ(f.mesh.indexCount, 0) << threshold;
            else EXPECT_GT(f.mesh.indexCount, 0) << threshold << ", " << count << " balls";
        }
    }
}

TEST(Motion, ExpiredTimerDrawsTimerThenTarget)
{
    Recorder f(48);
    f.balls.ballCount = 1;
    Metaballs::Ball& ball = f.balls.balls[0];
    ball.timeLeft = 0.01f;
    std::vector<float> u = draws(80, 4);
    std::srand(1);
    for (int n = 0; n < 80; n++) std::rand();
    f.balls.Update(0.02f);
    EXPECT_EQ(ball.timeLeft, u[0]);
    EXPECT_EQ(ball.target.x, targetOf(u[1]));
    EXPECT_EQ(ball.target.y, targetOf(u[2]));
    EXPECT_EQ(ball.target.z, targetOf(u[3]));
    ball.timeLeft = 0.5f;
    const Vector target = ball.target;
    f.balls.Update(0.02f);  // not expired: no draw
    EXPECT_FLOAT_EQ(ball.timeLeft, 0.48f);
    EXPECT_EQ(ball.target.x, target.x);
}

TEST(Motion, SteersTowardTheTargetWithinTheSpeedLimit)
{
    Recorder f(48);
    f.balls.ballCount = 1;
    Metaballs::Ball& ball = f.balls.balls[0];
    ball.timeLeft = 100.0f;
    ball.target = {0.3f, 0.0f, 0.0f};
    ball.position = {0.0f, 0.0f, 0.0f};
    ball.velocity = {0.0f, 0.0f, 0.0f};
    f.balls.Update(0.5f);
    EXPECT_FLOAT_EQ(ball.velocity.x, 0.05f);
    EXPECT_EQ(ball.velocity.y, 0.0f);

    ball.velocity = {0.0f, 1.0f, 0.0f};
    f.balls.Update(0.1f);
    EXPECT_FLOAT_EQ(length(ball.velocity), 0.2f);
    EXPECT_GT(ball.velocity.x, 0.0f);

    // Standing exactly on the target: no direction, no steering.
    ball.position = ball.target;
    ball.velocity = {0.0f, 0.0f, 0.0f};
    f.balls.Update(0.1f);
    EXPECT_EQ(ball.velocity.x, 0.0f);
    EXPECT_EQ(ball.position.x, 0.3f);
}

struct BoxCase {
    Vector position, velocity;
    int axis;
    float expected;  // where the clamped coordinate ends
};

TEST(Motion, TheBoxStopsBallsOneVoxelInside)
{
    Recorder f(48);
    const float s = f.balls.gridStep;
    f.balls.ballCount = 1;
    Metaballs::Ball& ball = f.balls.balls[0];
    const BoxCase cases[] = {
        {{0.99f, 0, 0}, {0.1f, 0.05f, 0}, 0, 1 - s},   {{-0.99f, 0, 0}, {-0.1f, 0, 0.05f}, 0, s - 1},
        {{0, 0.99f, 0}, {0.05f, 0.1f, 0}, 1, 1 - s},   {{0, -0.99f, 0}, {0, -0.1f, 0}, 1, s - 1},
        {{0, 0, 0.99f}, {0, 0.05f, 0.1f}, 2, 1 - s},   {{0, 0, -0.99f}, {0, 0, -0.1f}, 2, s - 1},
    };
    for (const BoxCase& c : cases) {
        ball.position = c.position;
        ball.velocity = c.velocity;
        ball.target = c.position;
        ball.timeLeft = 100.0f;
        f.balls.Update(0.1f);
        const float p[3] = {ball.position.x, ball.position.y, ball.position.z};
        const float v[3] = {ball.velocity.x, ball.velocity.y, ball.velocity.z};
        const float v0[3] = {c.velocity.x, c.velocity.y, c.velocity.z};
        for (int k = 0; k < 3; k++) {
            if (k == c.axis) {
                EXPECT_EQ(p[k], c.expected) << "axis " << k;
                EXPECT_EQ(v[k], 0.0f) << "axis " << k;
            } else {
                EXPECT_NE(v[k] == 0.0f, v0[k] != 0.0f) << "axis " << k << ": only the clamped axis stops";
            }
        }
    }
}

}  // namespace
