// The walk over the metaball surface: from each ball's centre toward
// smaller z to the surface, then from voxel to voxel along it by the case
// tables, each voxel's triangles into the batch with the vertices it shares
// with its neighbours, and the batch drawn whenever the mesh fills.
#include "scenes/metaball_field.h"

#include <algorithm>
#include <cassert>
#include <immintrin.h>

namespace {

// A voxel adds at most 15 indices, so a batch flushed past this mark never
// exceeds 2984 indices or vertices.
constexpr int flushMark = 2969;
// A voxel writes all 16 entries of its index row at once.
static_assert(flushMark + 16 <= 3 * Metaballs::meshTriangles, "a voxel's index row must fit after the flush mark");

}  // namespace

inline int Metaballs::polygoniseVoxel(int x, int y, int z)
{
    const int base = x + (gridSize + 1) * (y + (gridSize + 1) * z);
    const float level = threshold;
    float e[8];
    int caseIndex = 0;
    for (int c = 0; c < 8; c++) {
        const int index = base + cornerOffset[c];
        e[c] = energyValid[index] ? energyCache[index]
                                  : computeGridPoint(index, x + cornerStep[c][0], y + cornerStep[c][1],
                                                     z + cornerStep[c][2]);
        if (e[c] > level) caseIndex |= 1 << c;
    }
    const CaseRow& row = caseRows[caseIndex];
    if (row.indexCount) emitTriangles(row, base, x, y, z, e);
    voxelState[x + gridSize * (y + gridSize * z)] = 1;
    if (batchIndices > flushMark) flushBatch();
    return caseIndex;
}

// The first half of polygoniseVoxel for the surface search: the corners,
// the case index and the voxel's state. Its voxels mostly straddle the
// surface and often bring a whole new face of four corners, so the missing
// corners are found without a branch per corner and computed together, and
// the case index comes from two compares of four corners each.
inline void Metaballs::classifyVoxel(int x, int y, int z, FollowedVoxel& v)
{
    const int side = gridSize + 1, layer = side * side;
    const int base = x + side * y + layer * z;
    // Corners 0 and 1, 3 and 2, 4 and 5, 7 and 6 are neighbours along x.
    const uint8_t* valid = energyValid + base;
    const unsigned missing = unsigned(valid[0] == 0) | unsigned(valid[1] == 0) << 1 |
                             unsigned(valid[layer + 1] == 0) << 2 | unsigned(valid[layer] == 0) << 3 |
                             unsigned(valid[side] == 0) << 4 | unsigned(valid[side + 1] == 0) << 5 |
                             unsigned(valid[side + layer + 1] == 0) << 6 | unsigned(valid[side + layer] == 0) << 7;
    if (missing) fillCorners(missing, base, x, y, z);
    const float* near = energyCache + base;
    const float* far = near + side;
    __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(near)),
                              reinterpret_cast<const __m64*>(near + layer));
    __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(far)),
                               reinterpret_cast<const __m64*>(far + layer));
    low = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 1, 0));
    high = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 3, 1, 0));
    const __m128 level = _mm_set1_ps(threshold);
    v.caseIndex = _mm_movemask_ps(_mm_cmpgt_ps(low, level)) | _mm_movemask_ps(_mm_cmpgt_ps(high, level)) << 4;
    _mm_store_ps(v.e, low);
    _mm_store_ps(v.e + 4, high);
    v.x = x;
    v.y = y;
    v.z = z;
    v.base = base;
    voxelState[x + gridSize * y + gridSize * gridSize * z] = 1;
}

// The second half: the voxel's triangles, and the flush.
inline void Metaballs::emitVoxel(const FollowedVoxel& v)
{
    const CaseRow& row = caseRows[v.caseIndex];
    if (row.indexCount) emitTriangles(row, v.base, v.x, v.y, v.z, v.e);
    if (batchIndices > flushMark) flushBatch();
}

int Metaballs::ComputeGridVoxel(int x, int y, int z)
{
    const int caseIndex = polygoniseVoxel(x, y, z);
    if (batchFilled != batchVertices) finishVertices();
    return caseIndex;
}

// Vertex k of the voxel is batch vertex batchVertices + k, as numbering the
// edges in the order the row first uses them gives. A vertex that a
// neighbouring voxel made this frame is named again; only a new one is
// placed. All 16 index entries are written: a batch starts a voxel with at
// most 2969 indices, so they stay within the mesh's 3000.
void Metaballs::emitTriangles(const CaseRow& row, int base, int x, int y, int z, const float* e)
{
    const int first = batchVertices;
    uint32_t* named = batchSlot + first;
    uint32_t* slots = edgeSlot + 3 * base;
    for (int k = 0; k < row.vertexCount; k++) {
        const int edge = row.edges[k];
        uint32_t& slot = slots[edgeSlotOffset[edge]];
        if (slot == noVertex) slot = placeEdgeVertex(edge, x, y, z, e);
        named[k] = slot;
    }
    int32_t* indices = mesh->indices + batchIndices;
    for (int n = 0; n < 16; n++) indices[n] = first + row.local[n];
    batchVertices = first + row.vertexCount;
    batchIndices += row.indexCount;
}

// The vertex lies at t = (threshold - e_a) / (e_b - e_a) from the edge's
// first corner a toward b. It is placed from corner a's world coordinates
// (edges run toward increasing coordinates), so it depends on the edge
// alone and the copy that a neighbour made serves as well. The step along
// the edge is added on all three axes, times 1 on the edge's own and 0 on
// the others, which leaves those exactly as they were.
inline uint32_t Metaballs::placeEdgeVertex(int edge, int x, int y, int z, const float* e)
{
    if (edgeVertexCount == edgeVertexCapacity) growEdgeVertices();
    const int a = cubeEdges[edge][0];
    const int b = cubeEdges[edge][1];
    const float along = gridStep * ((threshold - e[a]) / (e[b] - e[a]));
    const float* unit = edgeUnit[edge];
    Vector& p = edgeVertices[edgeVertexCount].position;
    p.x = gridCoordinate[x + cornerStep[a][0]] + unit[0] * along;
    p.y = gridCoordinate[y + cornerStep[a][1]] + unit[1] * along;
    p.z = gridCoordinate[z + cornerStep[a][2]] + unit[2] * along;
    return edgeVertexCount++;
}

void Metaballs::finishVertices()
{
    frameBalls.normals(edgeVertices + normalsDone, static_cast<int>(edgeVertexCount - normalsDone));
    normalsDone = edgeVertexCount;
    for (int k = batchFilled; k < batchVertices; k++) mesh->vertices[k] = edgeVertices[batchSlot[k]];
    batchFilled = batchVertices;
    mesh->vertexCount = batchVertices;
    mesh->indexCount = batchIndices;
}

void Metaballs::growEdgeVertices()
{
    const uint32_t capacity = edgeVertexCapacity ? 2 * edgeVertexCapacity : 1024;
    Vertex* grown = new Vertex[capacity];
    std::copy(edgeVertices, edgeVertices + edgeVertexCount, grown);
    delete[] edgeVertices;
    edgeVertices = grown;
    edgeVertexCapacity = capacity;
}

void Metaballs::flushBatch()
{
    finishVertices();
    mesh->render();
    batchVertices = batchIndices = batchFilled = 0;
    mesh->vertexCount = mesh->indexCount = 0;
}

void Metaballs::AddNeighbor(int x, int y, int z)
{
    uint8_t& state = voxelState[x + gridSize * (y + gridSize * z)];
    if (state != 0) return;
    if (neighborCount == neighborCapacity) growNeighborList();
    neighborList[neighborCount++] = {x, y, z};
    state = 2;
}

void Metaballs::growNeighborList()
{
    GridVoxel* grown = new GridVoxel[2 * neighborCapacity];
    std::copy(neighborList, neighborList + neighborCount, grown);
    delete[] neighborList;
    neighborList = grown;
    neighborCapacity *= 2;
}

void Metaballs::AddNeighborsToList(int caseIndex, int x, int y, int z)
{
    const uint8_t bits = cubeNeighbors[caseIndex];
    if (bits & 1) AddNeighbor(x + 1, y, z);
    if (bits & 2) AddNeighbor(x - 1, y, z);
    if (bits & 4) AddNeighbor(x, y + 1, z);
    if (bits & 8) AddNeighbor(x, y - 1, z);
    if (bits & 16) AddNeighbor(x, y, z + 1);
    if (bits & 32) AddNeighbor(x, y, z - 1);
}

inline void Metaballs::queueVoxel(int x, int y, int z, int index)
{
    if (voxelState[index] != 0) return;
    if (neighborCount == neighborCapacity) growNeighborList();
    neighborList[neighborCount++] = {x, y, z};
    voxelState[index] = 2;
}

// Each of the six candidates is written to the top of the stack and kept
// only when its bit is set and the voxel is untouched, so no branch depends
// on the surface's shape. A candidate is written as four lanes, its three
// coordinates and a spare that lands on the next, still unused, entry. A
// candidate without its bit looks at the voxel's own state, which is done,
// so it never reads outside the grid. Near a full stack the plain pushes
// grow it as AddNeighbor does. The search keeps the stack's count in
// `count`, which this returns updated, and neighborCount is brought up to
// date when the search ends.
inline int Metaballs::queueNeighbors(int caseIndex, int x, int y, int z, int count)
{
    const unsigned bits = cubeNeighbors[caseIndex];
    if (count + 7 > neighborCapacity) {
        neighborCount = count;
        queueNeighborsNearFull(bits, x, y, z);
        return neighborCount;
    }
    static_assert(sizeof(GridVoxel) == 12, "a voxel is three coordinates");
    const __m128i here = _mm_setr_epi32(x, y, z, 0);
    const int32_t* step = neighborStep[bits];
    uint8_t* state = voxelState + (x + gridSize * y + gridSize * gridSize * z);
    GridVoxel* list = neighborList;
    // A candidate that is not queued marks `sink` instead of its voxel, so
    // the candidates that look at the voxel's own state do not wait for one
    // another's stores.
    uint8_t sink;
    const auto offer = [&](int d, __m128i move) {
        uint8_t* cell = state + step[d];
        const bool queued = *cell == 0;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count), _mm_add_epi32(here, move));
        count += queued;
        *(queued ? cell : &sink) = 2;
    };
    offer(0, _mm_setr_epi32(1, 0, 0, 0));
    offer(1, _mm_setr_epi32(-1, 0, 0, 0));
    offer(2, _mm_setr_epi32(0, 1, 0, 0));
    offer(3, _mm_setr_epi32(0, -1, 0, 0));
    offer(4, _mm_setr_epi32(0, 0, 1, 0));
    offer(5, _mm_setr_epi32(0, 0, -1, 0));
    return count;
}

__attribute__((noinline)) void Metaballs::queueNeighborsNearFull(unsigned bits, int x, int y, int z)
{
    const int row = gridSize, layer = gridSize * gridSize;
    const int index = x + row * y + layer * z;
    if (bits & 1) queueVoxel(x + 1, y, z, index + 1);
    if (bits & 2) queueVoxel(x - 1, y, z, index - 1);
    if (bits & 4) queueVoxel(x, y + 1, z, index + row);
    if (bits & 8) queueVoxel(x, y - 1, z, index - row);
    if (bits & 16) queueVoxel(x, y, z + 1, index + layer);
    if (bits & 32) queueVoxel(x, y, z - 1, index - layer);
}

// Voxels of the layer z = 0 have corners on the grid's outer face, which are
// outside, so the walk reaches the surface before it leaves the grid.
void Metaballs::polygoniseFrom(int x, int y, int z)
{
    for (;; z--) {
        assert(z >= 0);
        if (voxelState[x + gridSize * (y + gridSize * z)] == 1) return;
        int caseIndex = polygoniseVoxel(x, y, z);
        if (caseIndex == 255) continue;
        int count = queueNeighbors(caseIndex, x, y, z, neighborCount);
        // Each voxel's triangles are made after the next voxel's corners
        // have been asked for, so that work fills the wait for the field;
        // they are still made in the order of the voxels, so every batch is
        // the same.
        FollowedVoxel voxels[2];
        int current = 0;
        bool pending = false;
        while (count > 0) {
            const GridVoxel g = neighborList[--count];
            FollowedVoxel& v = voxels[current];
            classifyVoxel(g.x, g.y, g.z, v);
            if (pending) emitVoxel(voxels[current ^ 1]);
            pending = true;
            count = queueNeighbors(v.caseIndex, g.x, g.y, g.z, count);
            current ^= 1;
        }
        neighborCount = 0;
        if (pending) emitVoxel(voxels[current ^ 1]);
        return;
    }
}
